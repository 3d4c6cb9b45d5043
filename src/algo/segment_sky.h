#pragma once
// Sky selection: a per-pixel sky probability from colour and texture on a
// reduced image, seeds along the top, region growth by colour, extension
// through a colour model, clean-up, and an edge snapped to the image by a
// guided filter at full resolution.

#include <optional>
#include <vector>

#include "algo/segment_masks.h"

namespace av::algo {

// threshold and softness 0..100. None when no sky is found.
std::optional<ByteMask> select_sky(const ImageSource& image, color::Rect rect, float threshold,
                                   float softness);
// The reduced 0/1 sky mask, none without sky.
std::optional<std::vector<std::uint8_t>> detect_sky_mask(const FeatureImage& small, float threshold);
std::vector<float> sky_probability_map(const FeatureImage& small);
float sky_color_likelihood(float r, float g, float b);

}  // namespace av::algo
