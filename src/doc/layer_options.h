#pragma once
// What a layer carries besides its content: locks, label colour, the raster
// mask with its coverage rule, blend-if ranges and the advanced blending
// options. Plain values copied with the layer.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "color/rect.h"
#include "json/enum_traits.h"
#include "raster/surface.h"

namespace av::doc {

using color::Rect;
using raster::Surface;

// Protection flags. What applies to a layer is the OR of its own flags and
// those of every enclosing group (effective_locks_at_path).
struct Locks {
  bool transparency = false;  // transparent pixels may not be painted
  bool pixels = false;        // pixels may not be edited
  bool position = false;      // the layer may not be moved
  bool artboard = false;      // may not move into or out of artboards
  bool all = false;           // fully locked

  friend bool operator==(const Locks&, const Locks&) = default;
};

// The colour tag of the Layers panel.
enum class LabelColor : std::uint8_t {
  None = 0,
  Red = 1,
  Orange = 2,
  Yellow = 3,
  Green = 4,
  Blue = 5,
  Violet = 6,
  Gray = 7,
  Seafoam = 8,
  Indigo = 9,
  Magenta = 10,
  Fuchsia = 11,
};
inline constexpr int kLabelColorCount = 12;

// "None" ... "Fuchsia".
std::string_view label_color_name(LabelColor c) noexcept;
// The lower-case word of the JSON form: "none" ... "fuchsia".
std::string_view label_color_word(LabelColor c) noexcept;
// Exact lower-case word to colour; anything else is invalid.
std::optional<LabelColor> parse_label_color(std::string_view text) noexcept;

// A raster layer mask: one Grayscale channel, normally U8; 0 hides, full
// scale reveals. coverage = 1 - (1 - v) * density.
struct Mask {
  // The default mask reveals everything (default pixel 255).
  Mask();

  Surface surface;
  bool enabled = true;
  bool linked = true;
  float density = 1.0f;
  float feather = 0.0f;  // pixels; applied by the compositor

  friend bool operator==(const Mask&, const Mask&) = default;
};

// A mask that hides everything (default pixel 0); callers paint what it
// reveals.
Mask layer_mask_new();

// Replaces `out` with one coverage value per pixel of `rect`, row-major.
// Feather is not applied here.
void mask_coverage(const Mask& mask, Rect rect, std::vector<float>& out);
// The coverage at one pixel.
float mask_sample_at(const Mask& mask, std::int32_t x, std::int32_t y);

// One blend-if range: black (low, high) and white (low, high).
struct BlendRange {
  std::array<std::uint8_t, 2> black{0, 0};
  std::array<std::uint8_t, 2> white{255, 255};

  friend bool operator==(const BlendRange&, const BlendRange&) = default;
};

// (this layer's range, underlying layer's range)
using BlendRangePair = std::pair<BlendRange, BlendRange>;

// ranges[i] is the pair of blend channel i: 0 gray, i >= 1 the document's
// colour channel i - 1. No trailing default pairs are kept: an empty list
// means no restriction.
struct BlendIf {
  std::vector<BlendRangePair> ranges;

  friend bool operator==(const BlendIf&, const BlendIf&) = default;
};

void blend_if_set_range(BlendIf& blend_if, std::size_t channel, const BlendRangePair& pair);
bool blend_if_is_default(const BlendIf& blend_if);

enum class Knockout : std::uint8_t { None = 0, Shallow = 1, Deep = 2 };

// ASCII-case-insensitive "none", "shallow" or "deep"; anything else invalid.
std::optional<Knockout> parse_knockout(std::string_view text) noexcept;

struct AdvancedBlending {
  Knockout knockout = Knockout::None;
  bool blendInterior = false;
  bool blendClipped = true;
  bool transparencyShapes = true;
  bool layerMaskHidesEffects = false;
  bool vectorMaskHidesEffects = false;

  friend bool operator==(const AdvancedBlending&, const AdvancedBlending&) = default;
};

}  // namespace av::doc

template <>
struct av::json::EnumTraits<av::doc::LabelColor> {
  static constexpr std::array<std::string_view, 12> names = {
      "None",   "Red",  "Orange",  "Yellow", "Green",   "Blue",
      "Violet", "Gray", "Seafoam", "Indigo", "Magenta", "Fuchsia"};
};
template <>
struct av::json::EnumTraits<av::doc::Knockout> {
  static constexpr std::array<std::string_view, 3> names = {"none", "shallow", "deep"};
};
