#include "algo/array_ops.h"

#include <algorithm>
#include <numeric>

#include "core/contract.h"
#include "core/parallel.h"

namespace av::algo {

std::vector<double> sparse_matrix_vector_product(std::span<const SparseRow> rows,
                                                 std::span<const double> x) {
  std::vector<double> out(rows.size(), 0.0);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    double sum = 0.0;
    for (const auto& [col, value] : rows[r]) {
      core::require(col < x.size(), "sparse product: column beyond the vector");
      sum += value * x[col];
    }
    out[r] = sum;
  }
  return out;
}

std::vector<float> complement_f32(std::span<const float> values) {
  std::vector<float> out(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) out[i] = 1.0f - values[i];
  return out;
}

void box_filter_line_f32(std::span<const float> in, std::span<float> out, std::size_t C,
                         std::size_t r) {
  if (C == 0) return;
  const std::size_t n_in = in.size() / C;
  if (n_in < 2 * r + 1) return;
  const std::size_t n_out = std::min(n_in - 2 * r, out.size() / C);
  const double norm = 1.0 / static_cast<double>(2 * r + 1);
  for (std::size_t c = 0; c < C; ++c) {
    double sum = 0.0;
    for (std::size_t k = 0; k <= 2 * r; ++k) sum += static_cast<double>(in[k * C + c]);
    for (std::size_t j = 0; j < n_out; ++j) {
      out[j * C + c] = static_cast<float>(sum * norm);
      if (j + 2 * r + 1 < n_in)
        sum += static_cast<double>(in[(j + 2 * r + 1) * C + c]) - static_cast<double>(in[j * C + c]);
    }
  }
}

void box_blur_row_pass(const BoxBlurRowPass& op, std::span<float> out) {
  const std::size_t C = op.channels;
  if (C == 0 || op.out_width == 0) return;
  const std::size_t row_len = op.out_width * C;
  const std::size_t rows = out.size() / row_len;
  const std::size_t R = std::accumulate(op.radii.begin(), op.radii.end(), std::size_t{0});
  const std::size_t padded = op.out_width + 2 * R;
  const std::size_t inner = padded > op.pad_left + op.pad_right ? padded - op.pad_left - op.pad_right : 0;
  const std::size_t items = (rows + 7) / 8;
  core::parallel_for(items, [&](std::size_t item) {
    std::vector<float> fetched, row, scratch;
    for (std::size_t r = item * 8; r < std::min(rows, item * 8 + 8); ++r) {
      if (op.cancelled && op.cancelled()) return;
      const std::int64_t y = op.first_row + static_cast<std::int64_t>(r);
      fetched.clear();
      op.fetch(op.x0, y, op.x0 + static_cast<std::int64_t>(inner), fetched);
      const std::size_t got = fetched.size() / C;
      if (got < 1) return;
      if (op.premultiply)
        for (std::size_t p = 0; p < got; ++p)
          for (std::size_t c = 0; c + 1 < C; ++c) fetched[p * C + c] *= fetched[p * C + C - 1];
      row.clear();
      for (std::size_t k = 0; k < op.pad_left; ++k) row.insert(row.end(), fetched.begin(), fetched.begin() + static_cast<std::ptrdiff_t>(C));
      row.insert(row.end(), fetched.begin(), fetched.begin() + static_cast<std::ptrdiff_t>(got * C));
      for (std::size_t k = 0; k < op.pad_right; ++k)
        row.insert(row.end(), fetched.end() - static_cast<std::ptrdiff_t>(C), fetched.end());
      row.resize(padded * C, 0.0f);
      std::span<float> dst = out.subspan(r * row_len, row_len);
      if (op.radii.empty()) {
        std::copy_n(row.begin(), row_len, dst.begin());
        continue;
      }
      std::size_t remaining = R;
      for (std::size_t i = 0; i < op.radii.size(); ++i) {
        const std::size_t ri = op.radii[i];
        remaining -= ri;
        if (i + 1 == op.radii.size()) {
          box_filter_line_f32(row, dst, C, ri);
        } else {
          scratch.assign((op.out_width + 2 * remaining) * C, 0.0f);
          box_filter_line_f32(row, scratch, C, ri);
          std::swap(row, scratch);
        }
      }
    }
  });
}

}  // namespace av::algo
