#include "ui/panels.h"

#include <utility>

#include "json/codec.h"
#include "json/writer.h"

namespace av::ui {

bool DockHeightsCodec::read(json::Value&& v, std::map<DockPanel, float>& out,
                            json::ValueCtx& cx) {
  json::Object* o = v.object_if();
  if (!o) return cx.fail(json::invalid_type(json::describe(v), json::kExpectMap));
  out.clear();
  for (json::Member& m : *o) {
    const std::optional<DockPanel> panel = json::enum_from_name<DockPanel>(m.key);
    if (!panel) {
      return cx.fail(json::unknown_variant(m.key, json::EnumTraits<DockPanel>::names));
    }
    float height = 0;
    if (!json::Codec<float>::read(std::move(m.value), height, cx)) return false;
    out.insert_or_assign(*panel, height);
  }
  return true;
}

json::Value DockHeightsCodec::to_value(const std::map<DockPanel, float>& x) {
  json::Object o;
  for (const auto& [panel, height] : x) {
    o.insert_or_assign(std::string(json::enum_name(panel)), json::Codec<float>::to_value(height));
  }
  return json::Value(std::move(o));
}

void DockHeightsCodec::write(json::Writer& w, const std::map<DockPanel, float>& x) {
  // Keys in byte order, as the value form has them.
  std::map<std::string_view, float> sorted;
  for (const auto& [panel, height] : x) sorted.emplace(json::enum_name(panel), height);
  w.begin_object();
  for (const auto& [key, height] : sorted) {
    w.key(key);
    w.f32(height);
  }
  w.end_object();
}

namespace {
template <typename T>
core::Result<T, std::string> read_as(json::Value value) {
  auto r = json::from_value<T>(std::move(value));
  if (!r.ok()) return core::Err{r.error().message()};
  return std::move(r).value();
}
}  // namespace

json::Value panels_to_json(const Panels& panels) { return json::to_value(panels); }
core::Result<Panels, std::string> panels_read(json::Value value) {
  return read_as<Panels>(std::move(value));
}
json::Value dock_layout_to_json(const DockLayout& layout) { return json::to_value(layout); }
core::Result<DockLayout, std::string> dock_layout_from_json(json::Value value) {
  return read_as<DockLayout>(std::move(value));
}
json::Value dock_tabs_to_json(const DockTabs& tabs) { return json::to_value(tabs); }
core::Result<DockTabs, std::string> dock_tabs_from_json(json::Value value) {
  return read_as<DockTabs>(std::move(value));
}

}  // namespace av::ui
