// Runs paint.stroke with hostile parameters on a small document: the input is
// the command's parameter object (random brush patches, overrides, targets
// and point lists). The command must answer a value or an error, never
// crash, and leave the history walkable. The harness keeps the work small:
// at most 256 points, coordinates within ±300 and sizes within 300 px (the
// command itself allows far larger strokes, which only cost time).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/runner.h"
#include "engine/session.h"
#include "engine/table/command_table.h"
#include "json/reader.h"
#include "json/value.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// A number limited to ±limit (non-numbers are left for the command).
void limit_number(av::json::Value& v, double limit) {
  if (!v.is_number()) return;
  const double n = v.number_to_f64();
  if (std::isfinite(n) && std::abs(n) <= limit) return;
  v = av::json::Value(std::isnan(n) ? 0.0 : std::clamp(n, -limit, limit));
}

void limit_sizes(av::json::Value& brush) {
  if (!brush.is_object()) return;
  av::json::Object& o = brush.as_object();
  if (o.find("size")) limit_number(o["size"], 300.0);
  if (o.find("dualBrush") && o["dualBrush"].is_object() && o["dualBrush"].as_object().find("size"))
    limit_number(o["dualBrush"].as_object()["size"], 300.0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  av::engine::install_command_table();
  auto parsed = av::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed.ok() || !parsed.value().is_object()) return 0;
  av::json::Value params = std::move(parsed).value();
  av::json::Object& o = params.as_object();
  if (o.find("size")) limit_number(o["size"], 300.0);
  if (o.find("brush")) limit_sizes(o["brush"]);
  if (o.find("points") && o["points"].is_array()) {
    av::json::Array& points = o["points"].as_array();
    if (points.size() > 256) points.resize(256);
    for (av::json::Value& p : points) {
      if (p.is_array()) {
        for (std::size_t i = 0; i < p.as_array().size() && i < 2; ++i)
          limit_number(p.as_array()[i], 300.0);
      } else if (p.is_object()) {
        for (const char* k : {"x", "y"})
          if (p.as_object().find(k)) limit_number(p.as_object()[k], 300.0);
      }
    }
  }
  av::engine::Session s;
  check(av::engine::run_command(s, "file.new",
                                *av::json::parse(R"({"width":40,"height":30,"depth":16})"), false)
            .ok());
  check(av::engine::run_command(s, "layer.new.layer", av::json::Value::object(), false).ok());
  (void)av::engine::run_command(s, "paint.stroke", params, false);
  (void)av::engine::run_command(s, "paint.stroke", std::move(params), false);
  while (av::engine::session_undo_step(s)) check(s.active.has_value());
  while (av::engine::session_redo_step(s)) check(s.active.has_value());
  return 0;
}
