#pragma once
// Subject selection: the main subject of an image found without user
// input, from a saliency map (superpixel boundary connectivity and colour
// contrast, plus a pixel colour cue), an Otsu split into a GrabCut trimap,
// GrabCut, clean-up and the finishing step.

#include <optional>
#include <span>
#include <vector>

#include "algo/cancel.h"
#include "algo/segment_masks.h"

namespace av::algo {

std::optional<ByteMask> segment_select_subject(const ImageSource& source, color::Rect rect,
                                               const CancelCheck& cancelled = {});

// The Otsu threshold of the values (0..1, over 256 bins).
float otsu_threshold(std::span<const float> values);

// One value per pixel in 0..1: how likely the pixel belongs to the subject.
std::vector<float> subject_saliency_map(const FeatureImage& image);

}  // namespace av::algo
