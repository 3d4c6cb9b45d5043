#pragma once
// Quick selection: a brush stroke becomes a selection that snaps to the
// edges of the painted object. A reduced working image around the stroke,
// a geodesic edge distance from the stroke, colour models of the stroke
// and of the far side of the edges, a graph cut with the stroke fixed to
// foreground, then the finishing step back to full resolution.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "algo/cancel.h"
#include "algo/segment_gmm.h"
#include "algo/segment_masks.h"
#include "algo/selection_shape.h"

namespace av::algo {

std::optional<ByteMask> segment_quick_select(const ImageSource& source, color::Rect bounds,
                                             std::span<const PointF> points, float size,
                                             std::uint64_t pixel_budget,
                                             const CancelCheck& cancelled = {});

// 1 under the stroke (discs of radius r along its segments, and the pixel
// of every point).
std::vector<std::uint8_t> brush_stroke_seed_mask(std::span<const PointF> points, float radius,
                                                 std::size_t width, std::size_t height);

struct QuickLabels {
  std::vector<std::uint8_t> labels;
  Gmm foreground;
  Gmm background;
};
// None when cancelled.
std::optional<QuickLabels> quick_select_labels(const FeatureImage& image,
                                               std::span<const std::uint8_t> seeds,
                                               const CancelCheck& cancelled = {});

// 0 on seeds, growing with every strong edge crossed.
std::vector<float> stroke_geodesic_distance(const FeatureImage& image,
                                            std::span<const std::uint8_t> seeds);

// A 3 x 3 box smoothing, edge pixels counting themselves twice.
FeatureImage smooth_rgb_box3(const FeatureImage& image);

// The one-component model over the corners of the RGB cube.
Gmm uniform_color_model();

}  // namespace av::algo
