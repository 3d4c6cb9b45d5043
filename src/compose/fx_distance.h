#pragma once
// Distance fields of effect coverage maps: for every pixel of an effect
// region, how far it lies from the edge of the layer's shape, outside it
// (outer glows, dilation, outside strokes) or inside it (inner glows, inside
// strokes, chisel bevels). Two qualities: an exact Euclidean transform with
// sub-pixel correction and a 5 x 5 chamfer approximation seeded with partial
// coverage.
//
// Finished fields are signed: pixels of the side that is not measured hold
// -0.5, measured pixels their distance minus 0.5, so that a band of width w
// around the edge is clamp(w + 0.5 - d, 0, 1). A map without seeds leaves
// distances far (about 1e10 exact, 1e20 chamfer).

#include <cstdint>
#include <span>
#include <vector>

#include "compose/fx_map.h"

namespace av::compose {

// The initial distance of pixels that are not seeds.
inline constexpr float kFarDistance = 1e20f;

enum class DistanceFieldKind : std::uint8_t {
  OutsideExact = 0,
  InsideExact = 1,
  OutsideChamfer = 2,
  OutsideChamferInverted = 3,  // outside distance of 1 - v
  InsideChamfer = 4,
  OutsideChamferLocalPeak = 5,  // outside distance of the local-peak map
};

// Distances and, per pixel, the linear index (row * width + column) of the
// nearest seed.
struct DistanceTransform {
  std::vector<float> distance;
  std::vector<std::uint32_t> nearest;
};

// The field of `kind` (any unknown code counts as OutsideExact) of a
// width x height coverage plane.
std::vector<float> distance_field(std::uint32_t kind, std::span<const float> coverage,
                                  std::uint32_t width, std::uint32_t height);

std::vector<float> outside_distance(const Map& coverage, bool chamfer);
std::vector<float> inside_distance(const Map& coverage, bool chamfer);

// Exact Euclidean distances to the nearest pixel whose mask byte is non-zero.
DistanceTransform exact_distance_transform(std::span<const std::uint8_t> seeds, std::uint32_t width,
                                           std::uint32_t height);
// Chamfer (5 x 5) propagation of the initial distances.
DistanceTransform chamfer_distance_transform(std::vector<float> initial, std::uint32_t width,
                                             std::uint32_t height);

// One-dimensional squared distance transform: d[q] = min over p of
// (q - p)^2 + f[p], and the minimising p; f32 values, the envelope's
// boundaries in double.
struct DistanceTransform1d {
  std::vector<float> squared;
  std::vector<std::uint32_t> nearest;
};
DistanceTransform1d distance_transform_1d(std::span<const float> f);

// Covered pixels divided by the largest value of their 3 x 3 neighbourhood
// (capped at 1): thin or faint anti-aliased lines become solid.
Map local_peak_normalise(const Map& coverage);

}  // namespace av::compose
