#pragma once
// The coverage a stroke accumulates, in sparse 64 × 64 tiles (apart from the
// 256 × 256 tiles of a surface): per pixel the coverage reached so far and,
// for strokes whose colour varies, the coverage-weighted colour.

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "color/rect.h"

namespace av::paint {

inline constexpr std::int32_t kCoverageTileSize = 64;
inline constexpr std::size_t kCoverageTilePixels = 64 * 64;

// (tile column, tile row); ordered by column, then row.
using CoverageKey = std::pair<std::int32_t, std::int32_t>;

struct CoverageTile {
  std::vector<float> coverage = std::vector<float>(kCoverageTilePixels, 0.0f);
  // Empty, or kCoverageTilePixels × channels values, pixel-interleaved.
  std::vector<float> color;
};

struct CoverageTiles {
  std::map<CoverageKey, CoverageTile> tiles;
  std::set<CoverageKey> touched;
  std::size_t channels = 0;
  color::Rect bounds;  // union of every accumulated dab rectangle
};

constexpr CoverageKey coverage_key_of(std::int32_t x, std::int32_t y) noexcept {
  return {x >> 6, y >> 6};
}

constexpr color::Rect coverage_tile_rect(const CoverageKey& k) noexcept {
  return color::Rect{k.first * 64, k.second * 64, k.first * 64 + 64, k.second * 64 + 64};
}

}  // namespace av::paint
