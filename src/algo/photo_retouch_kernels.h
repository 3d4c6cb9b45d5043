#pragma once
// Inner steps of the retouching algorithms: the PatchMatch band pass and
// the patch vote of inpainting, the Liquify tile test and preview row, and
// the bicubic sampler of lens correction.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "algo/cancel.h"
#include "color/rect.h"

namespace av::algo {

// What the inpainting passes read. Masks hold one byte per pixel.
struct InpaintContext {
  std::span<const float> image;  // width x height pixels of `channels` f32
  std::size_t width = 0, height = 0, channels = 0;
  std::span<const std::uint8_t> hole;         // pixels to fill
  std::span<const std::uint8_t> valid_centre; // where a patch may come from
  std::span<const std::uint8_t> matched;      // pixels whose match may vote
  std::size_t radius = 3;                     // patch radius e
  std::uint64_t max_search = 0;               // R
  std::uint64_t pass = 0, seed = 0;
  bool forward = true;
  float sigma2 = 1.0f;
  CancelCheck cancelled;
};

using PatchMatch = std::array<std::uint32_t, 2>;

// Mean squared difference per sample between the patches at target t and
// candidate s over the offsets whose target pixel is inside the image
// (candidate pixels past the border read the nearest edge pixel); +inf
// once a window row's partial sum exceeds (2e + 1)^2 P bound, or when no
// sample was taken.
float patch_distance(const InpaintContext& ctx, std::int64_t tx, std::int64_t ty, std::int64_t sx,
                     std::int64_t sy, float bound);

inline constexpr std::size_t kPatchMatchBandRows = 16;
// One propagation and random-search pass over band b (rows 16 b ..), whose
// slices of the field and distances are given. Returns the rows processed
// (0 when cancelled, leaving the band unchanged).
std::size_t patchmatch_band_pass(const InpaintContext& ctx, std::size_t band,
                                 std::span<PatchMatch> matches, std::span<float> distances);

struct PatchVote {
  std::uint32_t x = 0, y = 0;
  std::vector<float> colour;
};
// The weighted vote of the neighbours' matches for each hole pixel of row
// y (the whole field given); pixels without votes are left out.
std::vector<PatchVote> patch_vote_row(const InpaintContext& ctx, std::size_t y,
                                      std::span<const PatchMatch> matches,
                                      std::span<const float> distances);

struct LiquifyMesh {
  std::int32_t origin_x = 0, origin_y = 0;
  double spacing = 1.0;
  std::size_t columns = 0, rows = 0;
  std::vector<std::array<float, 2>> displacement;  // per node, row-major
};
// The bilinear displacement at mesh position (mx, my); zero outside
// (-1, columns) x (-1, rows).
std::array<double, 2> liquify_mesh_displacement_at(const LiquifyMesh& mesh, double mx, double my);
// The part of tile (tx, ty) inside the region whose mesh nodes (with two
// nodes of margin) move anything; none when nothing moves there.
std::optional<color::Rect> liquify_tile_changed(std::int32_t tx, std::int32_t ty,
                                                const color::Rect& region, const LiquifyMesh& mesh);
// Output row y of the Liquify preview: every pixel sampled bilinearly from
// the RGBA f32 preview input through the mesh and stored as R, G, B, A
// bytes (R lowest).
void liquify_preview_row(std::size_t y, std::span<std::uint32_t> row, double scale, double ox,
                         double oy, const LiquifyMesh& mesh, std::span<const float> input,
                         std::size_t input_width, std::size_t input_height);

// A buffer of n-channel f32 samples covering [bx0, bx1) x [by0, by1) of an
// image whose valid area is [ix0, ix1) x [iy0, iy1) (not empty).
struct LensSampler {
  std::span<const float> samples;
  std::size_t channels = 1;
  std::int32_t bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
  std::int32_t ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
};
// Catmull-Rom sample of channel c at (x, y) (pixel centres at +0.5),
// unclamped.
float lens_sample_bicubic(const LensSampler& s, std::size_t c, double x, double y);

}  // namespace av::algo
