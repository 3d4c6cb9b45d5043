#pragma once
// Feathering: a Gaussian blur (sigma = radius / 2) of selection coverage,
// computed only over the window around the non-zero content.

#include <cstddef>
#include <span>
#include <vector>

namespace av::algo {

// The feathered coverage (same length as the input); a copy of the input
// when the radius is below 0.2, the size does not match width x height or
// nothing is non-zero. Values are not clamped.
std::vector<float> selection_feather(std::span<const float> coverage, std::size_t width,
                                     std::size_t height, float radius);

// How far feathering by the radius spreads content, in pixels (the blur's
// pad, ceil(3 sigma); 0 when it changes nothing).
std::size_t selection_feather_reach(float radius) noexcept;

}  // namespace av::algo
