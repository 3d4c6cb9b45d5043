// Feeds JSON text to the adjustment parameter reader as the parameters of
// every adjustment kind in the three channel spaces, alone and over a base.
// Whatever reads must be written back as parameters that read again, with
// only the keys the kind declares.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/adjust/adjustment_params.h"
#include "engine/json_params.h"
#include "json/reader.h"
#include "json/value.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = av::json::parse(text);
  if (!parsed.ok()) return 0;
  av::json::Value params = std::move(parsed).value();
  // "file" names a file to read: the fuzzer must not open paths.
  if (auto* o = params.object_if()) o->erase("file");
  (void)av::engine::params_without_reserved_keys(params, av::engine::ReservedKeys::Adjustment);
  using av::color::ColorMode;
  for (ColorMode mode : {ColorMode::Rgb, ColorMode::Cmyk, ColorMode::Lab}) {
    for (const av::engine::AdjustmentKindParams& k : av::engine::adjustment_kind_params()) {
      const std::string_view kind = k.key;
      auto read = av::engine::adjustment_from_params(kind, params, nullptr, mode);
      if (!read.ok()) continue;
      const av::doc::Adjustment& a = read.value();
      check(a.kind() == k.variant);
      const av::json::Value written = av::engine::adjustment_to_params(a);
      for (const av::json::Member& m : written.as_object()) check(k.schema->find(m.key) != nullptr);
      auto again = av::engine::adjustment_from_params(kind, written, nullptr, mode);
      check(again.ok());
      check(again.value().kind() == a.kind());
      // Over itself as the base, the same parameters read again.
      (void)av::engine::adjustment_from_params(kind, params, &a, mode);
    }
  }
  return 0;
}
