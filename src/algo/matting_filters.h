#pragma once
// Single-channel filters of the matting code: a box mean whose cost does
// not depend on the radius, guided filters with a grey and an RGB guide,
// running window extremes, a clamp-to-edge Gaussian blur and a
// morphological edge shift; and the D65 Lab conversion of one sRGB colour.
// Plain row-major f32 buffers in, new buffers out, on the caller's thread.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "algo/segment_masks.h"

namespace av::algo {

// Mean over the (2r + 1)^2 window clipped to the image (never padded).
std::vector<float> box_mean(std::span<const float> values, std::size_t width, std::size_t height,
                            std::size_t r);

// p filtered so that its edges follow those of the guide.
std::vector<float> guided_filter_gray(std::span<const float> guide, std::span<const float> p,
                                      std::size_t width, std::size_t height, std::size_t r,
                                      float eps);
std::vector<float> guided_filter_rgb(const FeatureImage& guide, std::span<const float> p,
                                     std::size_t r, float eps);

// CIE L*a*b* against the D65 white of a gamma-encoded sRGB colour.
std::array<float, 3> srgb_to_lab_d65(float r, float g, float b);

// Scratch buffers of running_min_max, reused across calls.
struct MinMaxScratch {
  std::vector<float> prefix, suffix;
};

// out[i] = extreme of in[i - R ..= i + R] within the line (NaN samples
// ignored), at constant cost per sample.
void running_min_max(std::span<const float> in, std::span<float> out, std::size_t R,
                     bool take_max, MinMaxScratch& scratch);
// The extreme over the (2R + 1)^2 window clipped to the image.
std::vector<float> min_max_filter_2d(std::span<const float> values, std::size_t width,
                                     std::size_t height, std::size_t R, bool take_max);
// Separable Gaussian blur, border values repeated; a copy below sigma 0.1.
std::vector<float> gaussian_blur_mask(std::span<const float> values, std::size_t width,
                                      std::size_t height, float sigma);
// passes of 3 x 3 square and cross maxima (grow) or minima (shrink) in turn.
std::vector<float> shift_edge_morph(std::span<const float> values, std::size_t width,
                                    std::size_t height, std::size_t passes, bool grow);

}  // namespace av::algo
