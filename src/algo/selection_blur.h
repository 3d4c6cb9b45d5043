#pragma once
// One-dimensional blurs of selection coverage along rows or down strips of
// columns: a Gaussian operator in a direct form (sampled weights) or, for
// wide kernels, a cosine-series form whose cost per sample does not depend
// on the radius; and a box mean for smoothing. Values beyond a line's ends
// count as 0 for the Gaussian; the box mean repeats the end values. No
// operator clamps its results.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

namespace av::algo {

// The cosine-series form: on offsets -n..n the weight at offset k is
// c[0] + sum over m of c[m] cos(w_m k), with w_m = m pi / (n + 1).
struct CosineKernel {
  std::size_t n = 0;
  double c[6] = {};
  double rot_re[6] = {}, rot_im[6] = {};      // exp(-i w_m)
  double leave_re[6] = {}, leave_im[6] = {};  // exp(-i w_m n)
  double enter_re[6] = {}, enter_im[6] = {};  // exp(+i w_m n)
  double window_sum[6] = {};                  // sum over -n..n of cos(w_m k)
};

struct SelectionBlurKernel {
  // Direct form: 2n+1 symmetric weights, the centre at n. Empty when the
  // cosine form is used.
  std::vector<float> weights;
  std::shared_ptr<const CosineKernel> cosine;
  bool is_cosine() const noexcept { return cosine != nullptr; }
};

// The Gaussian operator of standard deviation sigma truncated at `radius`
// (and at length - 1), normalised over the whole radius.
SelectionBlurKernel selection_blur_kernel(double sigma, std::uint64_t radius, std::size_t length);

// Blurs one line; output has the input's length.
void selection_blur_row(const SelectionBlurKernel& kernel, std::span<const float> input,
                        std::span<float> output);

// A plane of rows for the strip passes: `rows` rows of `width` values with
// stride `stride`, standing at rows first_row .. first_row + rows - 1 of
// lines of `length` values; every other row counts as 0.
struct StripPlane {
  std::span<const float> values;
  std::size_t stride = 0;
  std::size_t width = 0;
  std::size_t rows = 0;
  std::size_t first_row = 0;
  std::size_t length = 0;
};

// The number of 64-column strips of a plane width.
std::size_t selection_strip_count(std::size_t width) noexcept;

// Blurs every column of strip `strip` as a line; row-major, the strip's
// width as stride, `length` rows.
std::vector<float> selection_blur_strip(const SelectionBlurKernel& kernel, const StripPlane& plane,
                                        std::size_t strip);

// Box mean of radius g down every column of the strip, the end rows
// repeated beyond the line.
std::vector<float> selection_box_strip(std::uint64_t g, const StripPlane& plane,
                                       std::size_t strip);

}  // namespace av::algo
