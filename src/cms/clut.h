#pragma once
// Colour lookup tables: a sampled function from 1..15 inputs to 1..15
// outputs on a regular grid over the unit cube, interpolated in single
// precision (linear for one input, tetrahedral for three, tetrahedral plus a
// linear step for four, multilinear otherwise).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace av::cms {

inline constexpr std::size_t kClutMaxChannels = 15;

// Node value k of the node (i0, i1, ...) lies at sum(ij * strides[j]) + k:
// first input slowest, output channels innermost. Built by clut_new and not
// changed afterwards.
struct Clut {
  std::vector<std::uint64_t> grid_points;  // per input, first input first
  std::vector<float> data;
  std::vector<std::uint64_t> strides;  // derived from grid_points and outputs
  std::uint64_t inputs = 0;
  std::uint64_t outputs = 0;

  friend bool operator==(const Clut&, const Clut&) = default;
};

// Takes ownership of the arrays and derives the strides. Fatal stop "bad
// CLUT dimensions" for input or output counts outside 1..15, "CLUT data
// length" when data does not hold exactly the expected number of values
// (grid counts of 0 count as 1).
Clut clut_new(std::vector<std::uint64_t> grid_points, std::uint64_t outputs,
              std::vector<float> data);

// Number of values a table of these dimensions holds, or 0 on overflow.
std::size_t clut_expected_length(std::span<const std::uint64_t> grid_points,
                                 std::uint64_t outputs) noexcept;

// Interpolates `outputs` values from the first `inputs` values of `in`.
void clut_interpolate(const Clut& clut, std::span<const float> in, std::span<float> out);

// The three rules that clut_interpolate chooses among.
void clut_eval_1d(const Clut& clut, std::span<const float> in, std::span<float> out);
// Tetrahedral interpolation in the cell at `base` spanned by strides s0..s2
// with fractions fx, fy, fz; also the building block of the four-input rule.
void clut_eval_3d(const Clut& clut, std::size_t base, std::size_t s0, std::size_t s1,
                  std::size_t s2, float fx, float fy, float fz, std::span<float> out);
void clut_eval(const Clut& clut, std::span<const float> in, std::span<float> out);

}  // namespace av::cms
