#include "ui/tool_session.h"

#include <cmath>
#include <span>

#include "engine/schema/warp_records.h"

namespace av::ui {

namespace {

json::Value number(double v) { return std::isfinite(v) ? json::Value(v) : json::Value(); }

json::Value numbers(std::span<const double> values) {
  json::Value::Array out;
  for (double v : values) out.push_back(number(v));
  return json::Value(std::move(out));
}

}  // namespace

json::Value tool_session_to_json(const ToolSession& s) {
  static constexpr std::array<std::string_view, 2> kMade = {"copy", "place"};
  static constexpr std::array<std::string_view, 4> kMode = {"free", "skew", "distort", "perspective"};
  json::Object o;
  o.insert_or_assign("session", json::Value(s.session));
  o.insert_or_assign("layer", json::Value(s.layer));
  o.insert_or_assign("rect", numbers(s.rect));
  json::Value::Array quad;
  for (const auto& p : s.quad) quad.push_back(numbers(p));
  o.insert_or_assign("quad", json::Value(std::move(quad)));
  o.insert_or_assign("pivot", numbers(s.pivot));
  o.insert_or_assign("interpolation", json::Value(s.interpolation));
  o.insert_or_assign("warp", s.warp ? engine::warp_to_json_value(*s.warp) : json::Value());
  o.insert_or_assign("selection", json::Value(s.selection));
  o.insert_or_assign("target", s.target ? *s.target : json::Value());
  o.insert_or_assign("made", s.made ? json::Value(std::string(kMade[static_cast<std::size_t>(*s.made)]))
                                    : json::Value());
  o.insert_or_assign("mode", json::Value(std::string(kMode[static_cast<std::size_t>(s.mode)])));
  return json::Value(std::move(o));
}

}  // namespace av::ui
