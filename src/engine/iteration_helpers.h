#pragma once
// Small walks several command families consume: keywords of a text, the
// pixels of a merged spot channel, the rows of a pixel region, and the moves of aligned or
// distributed layers (each with the layers linked to it).

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "color/pixel_format.h"
#include "color/rect.h"
#include "doc/document.h"

namespace av::engine {

// The pieces between the separators, trimmed of white space; empty pieces
// dropped.
std::vector<std::string> split_keywords(std::string_view text, char first, char second);

// The samples of the composite with a spot ink merged in, pixel by pixel in
// the document's format: each channel c + a x (ink x ((1 - s) x c + s) - c),
// a the pixel's coverage (0..1), s the ink's solidity; alpha 1.
std::vector<float> merge_spot_pixels(std::span<const float> coverage,
                                     const std::array<float, 3>& ink, float solidity,
                                     std::span<const std::array<float, 3>> composite,
                                     color::PixelFormat format);

struct LayerMove {
  doc::LayerId id = 0;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  friend bool operator==(const LayerMove&, const LayerMove&) = default;
};
struct LayerBounds {
  doc::LayerId id = 0;
  std::array<std::int32_t, 4> bounds{};  // x0, y0, x1, y1
};

// Modes 0 top, 1 vertical centres, 2 bottom, 3 left, 4 horizontal centres,
// 5 right; `target2` is twice the coordinate of the alignment line. The
// shift halves with floor, so a centre 3 half-pixels off moves by -2.
std::vector<LayerMove> align_layer_moves(std::span<const LayerBounds> items, std::uint8_t mode,
                                         std::int64_t target2, const doc::Document& document);
// Each item's move, given to the layer and every layer linked to it.
std::vector<LayerMove> distribute_layer_moves(std::span<const LayerMove> items,
                                              const doc::Document& document);

// Pixels held row by row in a flat buffer: row y of `rect` starts at byte
// (y - rect.y0) * row_stride and holds rect.width() pixels of `format`.
struct PixelRegion {
  std::span<const std::uint8_t> bytes;
  color::Rect rect;
  std::size_t row_stride = 0;
  color::PixelFormat format;
};

// Visits the rows first..last (exclusive) that lie in the region, top to
// bottom, with the bytes of each. A row that would run past the buffer ends
// the walk (false); otherwise true.
bool region_row_walk(const PixelRegion& region, std::int32_t first, std::int32_t last,
                     const std::function<void(std::int32_t, std::span<const std::uint8_t>)>& visit);

}  // namespace av::engine
