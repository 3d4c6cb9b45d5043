#pragma once
// The steps after Auto-Align and Panorama Merge placed their images: the
// rows that report each aligned layer's placement, and the interpolation the
// command asks for.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "doc/layer.h"
#include "json/value.h"

namespace av::engine {

// Where one image lands in the common frame: its pixels are centred on
// (cx, cy), corrected for radial distortion k, wrapped onto a plane, a
// cylinder or a sphere, then placed by the row-major projective matrix m.
struct ImagePlacement {
  enum Projection : std::uint8_t { Plane = 0, Cylindrical = 1, Spherical = 2, NotPlaced = 255 };
  double focal = 0.0;
  double cx = 0.0;
  double cy = 0.0;
  double k = 0.0;
  std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::uint8_t projection = NotPlaced;

  bool placed() const noexcept { return projection != NotPlaced; }
};

// 0 for "nearest" or "nearestNeighbor", 1 for "bilinear", 2 (bicubic) for
// anything else or nothing.
std::uint8_t auto_align_interpolation(const json::Value& params);

// {"layer", "mode", "matches", "matrix"} for every index whose image is
// placed, in index order. "matrix" is m x translation(-cx, -cy) for a plane
// placement without distortion (entries that are not finite as null), else
// null.
std::vector<json::Value> auto_align_result_rows(std::span<const std::size_t> indices,
                                                std::span<const ImagePlacement> placements,
                                                std::span<const doc::LayerId> layers,
                                                std::string_view mode,
                                                std::span<const std::uint64_t> matches);

}  // namespace av::engine
