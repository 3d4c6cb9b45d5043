#pragma once
// Small array operations: a sparse matrix times a dense vector, the
// complement of coverage, and the horizontal pass of the filter engine's
// repeated box blur.

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace av::algo {

// Rows of (column, value) entries in any order.
using SparseRow = std::vector<std::pair<std::uint64_t, double>>;

// One value per row: the sum of value x x[column] in entry order. A
// column beyond x is a contract violation.
std::vector<double> sparse_matrix_vector_product(std::span<const SparseRow> rows,
                                                 std::span<const double> x);
// 1 - v for every value (no clamping).
std::vector<float> complement_f32(std::span<const float> values);

// out pixel j = the mean of in pixels j .. j + 2r, channel by channel; out
// holds (in pixels - 2r) pixels of `channels` samples.
void box_filter_line_f32(std::span<const float> in, std::span<float> out, std::size_t channels,
                         std::size_t r);

// The horizontal pass of a repeated box blur over rows of an image.
struct BoxBlurRowPass {
  std::size_t channels = 4;     // interleaved f32 samples per pixel, alpha last
  std::size_t out_width = 0;    // pixels per output row
  // Fills the buffer with the image pixels of row y from x0 to x1 (clipped
  // to the image; may return fewer); called from several threads at once.
  std::function<void(std::int64_t x0, std::int64_t y, std::int64_t x1, std::vector<float>&)> fetch;
  std::function<bool()> cancelled;
  bool premultiply = false;
  std::size_t pad_left = 0, pad_right = 0;  // wanted pixels beyond the image's borders
  std::int64_t x0 = 0;                      // image column of the first fetched pixel
  std::vector<std::size_t> radii;           // in order of application
  std::int64_t first_row = 0;
};

// Fills the output rows (out_width x channels samples each), in work items
// of 8 rows; a cancelled row and the rest of its item are left untouched.
void box_blur_row_pass(const BoxBlurRowPass& op, std::span<float> out);

}  // namespace av::algo
