#pragma once
// Focus-area selection: the parts of a photograph that are in focus, from
// local sharpness (averaged second differences of luma, normalised by the
// 99th percentile), thresholded by the in-focus range and made to follow
// the image's edges.

#include <optional>
#include <vector>

#include "algo/segment_masks.h"

namespace av::algo {

// range 0..1 (larger selects more), noise 0..1 (larger ignores more weak
// detail). None when nothing is in focus.
std::optional<ByteMask> focus_area_select(const ImageSource& source, color::Rect rect, float range,
                                          float noise);

// One value per working pixel in 0..1.
std::vector<float> focus_measure_map(const FeatureImage& image, float noise);

}  // namespace av::algo
