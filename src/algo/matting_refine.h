#pragma once
// Refine edge: a rough selection becomes a soft matte that follows the
// image's edges (a guided filter in a band around the mask's binary edge),
// then smooth, feather, contrast and shift edge. Works in 256 x 256 tiles,
// each computed from its own expanded rect.

#include <optional>
#include <span>
#include <vector>

#include "algo/cancel.h"
#include "algo/segment_masks.h"

namespace av::algo {

struct RefineEdgeSettings {
  float radius = 0.0f;       // pixels; 0 turns matting off
  float smooth = 0.0f;       // 0..100
  float feather = 0.0f;      // pixels; the blur sigma is half of it
  float contrast = 0.0f;     // 0..100
  float shift_edge = 0.0f;   // percent, -100..100
  bool smart_radius = false;
};

// Coverage in 0..1 of a rect, row-major; read from several threads at once.
class MaskSource {
 public:
  virtual ~MaskSource() = default;
  virtual std::vector<float> read_coverage(color::Rect rect) const = 0;
};

// The refined matte of the area of interest (clipped to bounds), cropped to
// its content; none when nothing stays selected or when cancelled.
std::optional<ByteMask> matte_refine_edge(const ImageSource& image, const MaskSource& mask,
                                          color::Rect area, color::Rect bounds,
                                          const RefineEdgeSettings& settings,
                                          const CancelCheck& cancelled = {});

// The refined coverage of one expanded tile (guide absent: no matting).
std::vector<float> refine_edge_tile(const FeatureImage* guide, std::span<const float> coverage,
                                    std::size_t width, std::size_t height,
                                    const RefineEdgeSettings& settings);

// Per pixel, the local luma range over the steepest local slope: how many
// pixels the edge transition spans.
std::vector<float> smart_radius_map(const FeatureImage& guide, std::size_t R);

}  // namespace av::algo
