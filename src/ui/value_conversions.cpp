#include "ui/value_conversions.h"

#include "core/contract.h"

namespace av::ui {

json::Value::Array gallery_effects_to_json(const std::vector<GalleryEffectEntry>& stack) {
  json::Value::Array out;
  out.reserve(stack.size());
  for (const GalleryEffectEntry& e : stack) {
    core::require(e.kind < kGalleryEffectIds.size(), core::kIndexOutOfRange);
    json::Object params;
    for (const auto& [key, value] : e.params) params.insert_or_assign(key, value);
    json::Object o;
    o.insert_or_assign("filter", json::Value(std::string(kGalleryEffectIds[e.kind])));
    o.insert_or_assign("params", json::Value(std::move(params)));
    o.insert_or_assign("visible", json::Value(e.visible));
    out.push_back(json::Value(std::move(o)));
  }
  return out;
}

std::vector<std::array<float, 4>> gray_to_rgba(std::vector<float> samples) {
  std::vector<std::array<float, 4>> out;
  out.reserve(samples.size());
  for (float g : samples) out.push_back({g, g, g, 1.0f});
  return out;
}

}  // namespace av::ui
