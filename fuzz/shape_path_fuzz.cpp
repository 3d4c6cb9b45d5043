// Parses the input as a custom-shape outline text. A success must be a
// well-formed path (closed, non-empty subpaths, only Combine or Subtract,
// finite coordinates within the number bound); commas and spaced-out "!"
// must give exactly the same outcome as the text itself.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/schema/builtin_shapes.h"

namespace {

using av::engine::parse_preset_path;

void check(bool ok) {
  if (!ok) std::abort();
}

bool sane(const av::doc::Point& p) {
  // Circle handles reach r + 0.56 r past a centre, both within the bound.
  const double limit = 3.0 * av::engine::kPresetPathMaxMagnitude;
  return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= limit &&
         std::fabs(p.y) <= limit;
}

void check_same(const av::core::Result<av::doc::Path, std::string>& a,
                const av::core::Result<av::doc::Path, std::string>& b) {
  check(a.ok() == b.ok());
  if (a.ok()) {
    check(a.value() == b.value());
  } else {
    check(a.error() == b.error());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto result = parse_preset_path(text);
  if (result.ok()) {
    const auto& path = result.value();
    check(!path.subpaths.empty());
    check(path.fill_rule == av::doc::FillRule::NonZero && !path.inverted);
    for (const auto& s : path.subpaths) {
      check(s.closed && !s.knots.empty());
      check(s.op == av::doc::PathOp::Combine || s.op == av::doc::PathOp::Subtract);
      for (const auto& k : s.knots) check(sane(k.anchor) && sane(k.in_ctrl) && sane(k.out_ctrl));
    }
  } else {
    check(!result.error().empty());
  }

  std::string commas(text);
  for (char& c : commas) {
    if (c == ' ') c = ',';
  }
  check_same(result, parse_preset_path(commas));

  std::string spaced;
  for (char c : text) {
    if (c == '!') {
      spaced += " ! ";
    } else {
      spaced += c;
    }
  }
  if (spaced.size() <= av::engine::kPresetPathMaxBytes)
    check_same(result, parse_preset_path(spaced));
  return 0;
}
