#pragma once
// Box means, the three-box Gaussian and guided filters on single-channel
// f32 planes (row-major), with their row kernels run as one pool job per
// row. Window sums are kept in double precision. The edges repeat: a
// window reaching past the plane reads the nearest edge value.

#include <cstddef>
#include <span>
#include <vector>

namespace av::algo {

// Horizontal pass: every output row k is the running mean of input row k
// with radius r (>= 1) divided by q (2r + 1). `out` has the input's size.
void box_mean_rows(std::span<const float> in, std::size_t w, std::size_t r, double q,
                   std::span<float> out);

// The mean over the (2r + 1)^2 window; a copy when r is 0 or the plane is
// empty.
std::vector<float> box_mean_plane(std::span<const float> plane, std::size_t width,
                                  std::size_t height, std::size_t radius);

// The radii of the three boxes approximating a Gaussian of sigma.
std::vector<std::size_t> gaussian_box_radii(float sigma);
// Three box means approximating a Gaussian; a copy when sigma < 0.3.
std::vector<float> gaussian_blur_plane(std::span<const float> plane, std::size_t width,
                                       std::size_t height, float sigma);

// The guided filter of `input` by `guide` at full resolution.
std::vector<float> guided_filter_full(std::span<const float> guide, std::span<const float> input,
                                      std::size_t width, std::size_t height, std::size_t radius,
                                      float eps);
// The same filter with its coefficients computed on a grid reduced by
// floor(radius / 8) (at most 8) for radii of 16 and more (block means).
std::vector<float> guided_filter_fast(std::span<const float> guide, std::span<const float> input,
                                      std::size_t width, std::size_t height, std::size_t radius,
                                      float eps);

// Last step of the fast guided filter: the coefficient grids A and B
// (gw x gh, cells of `scale` pixels) sampled bilinearly at pixel centres
// and applied to the full-resolution guide: out = A' guide + B'.
void guided_filter_upsample_rows(std::span<const float> a, std::span<const float> b,
                                 std::size_t gw, std::size_t gh, float scale,
                                 std::span<const float> guide, std::size_t width,
                                 std::span<float> out);

// Edge weight that masks sharpening: the smoothstep of the central-difference
// gradient magnitude between threshold / 2 and threshold.
std::vector<float> sharpen_edge_mask(std::span<const float> plane, std::size_t width,
                                     std::size_t height, float threshold);

// Horizontal pass of a mask box blur over a window of a larger plane:
// output row k reads D values from (k + first_row + oy) * stride + ox and
// writes min(D, out_width) means of radius r; a window running past the
// plane (or D = 0) leaves its row zero. `out` holds whole rows of
// out_width values.
struct MaskBoxWindow {
  std::size_t stride = 0, ox = 0, oy = 0, length = 0;  // length: D
  std::size_t radius = 0;
  std::size_t out_width = 0;                           // t
  std::size_t first_row = 0;
};
void mask_box_mean_rows(std::span<const float> in, const MaskBoxWindow& window,
                        std::span<float> out);

}  // namespace av::algo
