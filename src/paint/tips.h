#pragma once
// A brush prepared for painting: its settings brought into their working
// ranges and the images the rasteriser samples (the sampled main tip and
// dual tip as mip pyramids, the texture plane). The images are immutable
// and shared between copies of a set.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/schema/brush_settings.h"

namespace av::paint {

using engine::BrushSettings;
using engine::GrayTile;

// One mip level: width × height coverages in 0..1, row by row.
struct TipLevel {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<float> samples;
};

// Level 0 first; halved (rounded up) down to a level below 2 × 2.
struct TipPyramid {
  std::vector<TipLevel> levels;
};

// A repeating grey texture, width × height values in 0..1.
struct TexturePlane {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<float> values;
};

struct BrushTipSet {
  BrushSettings settings;  // normalised
  std::shared_ptr<const TipPyramid> main_tip;
  std::shared_ptr<const TipPyramid> dual_tip;
  std::shared_ptr<const TexturePlane> texture;
};

// Size and dual size into 0.5..5000 (non-finite: 0.5), scatter amounts into
// 0..10 (NaN: 0); nothing else changes.
BrushSettings brush_settings_normalised(BrushSettings settings);

// Never fails: an unusable sampled tip or texture tile yields no image.
BrushTipSet brush_tips_from_settings(const BrushSettings& settings);

// The tile must be non-empty with width × height samples.
TipPyramid tip_pyramid_from_gray_tile(const GrayTile& tile);

}  // namespace av::paint
