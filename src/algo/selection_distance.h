#pragma once
// The exact Euclidean distance transform of a mask and the selection
// modify operations built on it (expand, contract, border), plus smoothing
// by a box mean and a sharpening step. All take row-major f32 coverage of
// width x height and return new buffers.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace av::algo {

// Distance from every pixel centre to the nearest site (non-zero byte); 0
// on sites, about 1e10 everywhere when there is no site. The exact
// transform of the compositor's distance fields (its one-dimensional pass
// is compose::distance_transform_1d).
std::vector<float> mask_distance_transform(std::span<const std::uint8_t> mask, std::size_t width,
                                           std::size_t height);

std::vector<float> mask_expand(std::span<const float> coverage, std::size_t width,
                               std::size_t height, float radius);
std::vector<float> mask_contract(std::span<const float> coverage, std::size_t width,
                                 std::size_t height, float radius);
// A band of width radius centred on the selection's edge.
std::vector<float> mask_border(std::span<const float> coverage, std::size_t width,
                               std::size_t height, float radius);
// Box mean of the whole-pixel radius, then sharpened around 0.5; zero
// outside the window around the non-zero content.
std::vector<float> mask_smooth(std::span<const float> coverage, std::size_t width,
                               std::size_t height, float radius);

}  // namespace av::algo
