#pragma once
// Small conversions several parts of the interface share: the filter
// gallery's effect stack as command parameters, grey samples as pixels.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/schema/filter_params.h"
#include "json/value.h"

namespace av::ui {

// The gallery effect ids, by kind: the filter records' names.
inline constexpr const auto& kGalleryEffectIds =
    json::EnumTraits<engine::filter::GalleryEffect>::names;

// One entry of the filter gallery's effect stack.
struct GalleryEffectEntry {
  std::map<std::string, json::Value, std::less<>> params;
  std::uint8_t kind = 0;  // index into kGalleryEffectIds
  bool visible = true;
};

// One {"filter", "params", "visible"} object per entry, in stack order.
json::Value::Array gallery_effects_to_json(const std::vector<GalleryEffectEntry>& stack);

// Each sample g as the opaque pixel [g, g, g, 1], unclamped.
std::vector<std::array<float, 4>> gray_to_rgba(std::vector<float> samples);

}  // namespace av::ui
