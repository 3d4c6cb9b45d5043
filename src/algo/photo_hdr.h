#pragma once
// Merge to HDR: response-curve recovery from the bracket itself, the
// hat-weighted radiance merge with optional ghost removal, normalisation
// to the reference frame and the dynamic range in stops. Frames are RGBA
// f32 (sRGB-encoded, straight alpha) of one size.

#include <cstdint>
#include <span>
#include <vector>

#include "algo/photo_tone_rows.h"

namespace av::algo {

// Relative exposures of a bracket from its pixels, in input order, the
// darkest frame 1 (frames ordered by mean luma; consecutive ratios from the
// median of well-exposed pixels; one stop where no pixel qualifies).
std::vector<double> estimate_exposures(std::span<const std::span<const float>> images);

// Grey images for bracket alignment (width x height f32, row-major).
struct MtbShift {
  std::int32_t dx = 0, dy = 0;
  friend bool operator==(const MtbShift&, const MtbShift&) = default;
};
// 2 x 2 block means at half size (an odd last row or column dropped).
std::vector<float> mtb_half_size(std::size_t width, std::size_t height, std::span<const float> image);
// Threshold (above the upper median) and exclusion (farther than 4/255
// from it) bitmaps.
void mtb_bitmaps(std::span<const float> image, std::vector<std::uint8_t>& threshold,
                 std::vector<std::uint8_t>& exclusion);
// The integer shift laying `second` over `first`, refined coarse to fine
// over `levels` halvings of median threshold bitmaps.
MtbShift mtb_align(std::size_t width, std::size_t height, std::span<const float> first,
                   std::span<const float> second, std::size_t levels);

// Up to n flat pixels of a sparse grid, spread over 32 luma buckets,
// ascending and distinct.
std::vector<std::size_t> select_response_samples(std::size_t width, std::size_t height,
                                                 std::span<const float> pixels, std::size_t n);
// g(z) = ln exposure of code z (g(128) = 0, strictly increasing) from the
// codes of every frame at the samples (codes[frame][sample]), the frames'
// log exposures and the smoothness; an sRGB-based curve when unsolvable.
ResponseCurve recover_response_curve(std::span<const std::vector<std::uint8_t>> codes,
                                     std::span<const double> log_exposures, double smoothness);

struct HdrMergeOptions {
  bool ghost_base_given = false;
  std::size_t ghost_base = 0;
  std::vector<double> exposures;  // linear, one per frame
  bool remove_ghosts = false;
};
struct HdrMergeResult {
  std::vector<float> pixels;  // scene-linear RGBA
  std::size_t reference = 0;
  double ghost_fraction = 0.0;
  double stops = 0.0;
};
// Frames hold width x height pixels each; at least one frame and one
// exposure per frame (an empty result otherwise).
HdrMergeResult merge_hdr(std::size_t width, std::size_t height,
                         std::span<const std::span<const float>> frames,
                         const HdrMergeOptions& options);

}  // namespace av::algo
