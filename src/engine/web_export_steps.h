#pragma once
// Two steps of the web export: the pixels the indexed encoders see (only
// fully transparent or fully opaque, cut at half coverage, composited over
// the matte), and the rectangles, in the scaled export image, of the stored
// slices that lie over the slice being exported.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "color/rect.h"
#include "doc/document.h"

namespace av::engine {

struct IndexedPixelRules {
  bool transparency = true;
  bool matte_chosen = false;
  std::array<float, 3> matte{1.0f, 1.0f, 1.0f};  // the effective matte
};

// The rectangle's pixels of a straight RGBA f32 buffer (four samples a pixel,
// `stride` floats a row), row by row.
std::vector<std::array<float, 4>> web_indexed_pixels(std::span<const float> rgba,
                                                     std::size_t stride,
                                                     const color::Rect& rect,
                                                     const IndexedPixelRules& rules);

// One rectangle per chosen entry that is a stored slice of the document
// standing after `exported` in the stored list (every stored one when
// `exported` is none or not stored): scaled, rounded, clamped to the image;
// (0, 0, 0, 0) when nothing remains. Automatic slices give none.
std::vector<color::Rect> later_slice_rects(std::span<const doc::ExportSlice> chosen,
                                           const doc::Document& document,
                                           std::optional<std::uint32_t> exported, double sx,
                                           double sy, std::int32_t width, std::int32_t height);

}  // namespace av::engine
