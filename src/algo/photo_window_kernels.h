#pragma once
// One-axis running-window passes and a block reduction over plain
// row-major buffers. Each returns a new buffer and runs on the caller's
// thread (callers run them inside their own row-band jobs). Indices past a
// line's ends read the nearest edge sample unless said otherwise. Lines
// must hold at least one sample.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace av::algo {

// Running mean of radius r along rows (horizontal) or columns, with an f32
// running sum; radius 0 copies.
std::vector<float> box_blur_axis(std::span<const float> samples, std::size_t height,
                                 std::size_t width, std::size_t r, bool horizontal);
// The same over n interleaved channels, each independently.
std::vector<float> box_blur_axis_channels(std::span<const float> samples, std::size_t height,
                                          std::size_t width, std::size_t r, std::size_t channels,
                                          bool horizontal);
// Minimum over the (2m + 1)^2 window clipped to the image; NaN samples are
// skipped (a window of NaN only gives the largest float).
std::vector<float> min_filter_2d(std::span<const float> samples, std::size_t width,
                                 std::size_t height, std::size_t m);
// Dilate (OR of the window's bytes inside the mask) or erode (1 when every
// window position is inside and non-zero) along one axis; a negative
// radius gives 0 for dilation and 1 for erosion.
std::vector<std::uint8_t> mask_morph_axis(std::span<const std::uint8_t> mask, std::size_t width,
                                          std::size_t height, std::int64_t r, bool dilate,
                                          bool horizontal);
// Means of k x k blocks (cells receiving no sample are 0).
std::vector<float> block_average(std::span<const float> samples, std::size_t columns,
                                 std::size_t rows, std::size_t k, std::size_t out_width,
                                 std::size_t out_height);

}  // namespace av::algo
