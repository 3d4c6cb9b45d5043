#pragma once
// Small conversions several parts of the interface share: the filter
// gallery's effect stack as command parameters, grey samples as pixels.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "json/value.h"

namespace av::ui {

// The gallery effect ids, by kind.
inline constexpr std::array<std::string_view, 47> kGalleryEffectIds = {
    "coloredPencil", "cutout",        "dryBrush",      "filmGrain",    "fresco",
    "neonGlow",      "paintDaubs",    "paletteKnife",  "plasticWrap",  "posterEdges",
    "roughPastels",  "smudgeStick",   "sponge",        "underpainting", "watercolor",
    "accentedEdges", "angledStrokes", "crosshatch",    "darkStrokes",  "inkOutlines",
    "spatter",       "sprayedStrokes", "sumiE",        "diffuseGlow",  "glass",
    "oceanRipple",   "basRelief",     "chalkCharcoal", "charcoal",     "chrome",
    "conteCrayon",   "graphicPen",    "halftonePattern", "notePaper",  "photocopy",
    "plaster",       "reticulation",  "stamp",         "tornEdges",    "waterPaper",
    "glowingEdges",  "craquelure",    "grain",         "mosaicTiles",  "patchwork",
    "stainedGlass",  "texturizer"};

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
