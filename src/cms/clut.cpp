#include "cms/clut.h"
#include "cms/tetra_cell.h"

#include <optional>

#include "core/checked.h"
#include "core/contract.h"
#include "core/saturate.h"

namespace av::cms {

namespace {

struct GridPos {
  std::size_t offset = 0;  // offset contribution
  std::size_t stride = 0;  // 0 for an input with fewer than two points
  float fraction = 0.0f;
};

GridPos grid_position(const Clut& clut, std::size_t j, float x) {
  const std::uint64_t g = clut.grid_points[j];
  if (g < 2) return {};
  float c = x < 0.0f ? 0.0f : x;  // NaN passes
  c = c > 1.0f ? 1.0f : c;
  const float p = c * static_cast<float>(g - 1);
  std::size_t i = core::saturating_cast<std::size_t>(p);
  if (i > g - 2) i = g - 2;
  GridPos pos;
  pos.fraction = p - static_cast<float>(i);
  pos.offset = i * clut.strides[j];
  pos.stride = clut.strides[j];
  return pos;
}

inline void check_reach(const Clut& clut, std::size_t base, std::size_t reach) {
  require_cell(clut.data.size(), base, reach, clut.outputs);
}

}  // namespace

std::size_t clut_expected_length(std::span<const std::uint64_t> grid_points,
                                 std::uint64_t outputs) noexcept {
  std::optional<std::size_t> n = outputs;
  for (std::uint64_t g : grid_points) {
    if (!n) return 0;
    n = core::checked_mul(*n, g == 0 ? 1 : g);
  }
  return n ? *n : 0;
}

Clut clut_new(std::vector<std::uint64_t> grid_points, std::uint64_t outputs,
              std::vector<float> data) {
  const std::size_t inputs = grid_points.size();
  core::require(
      outputs >= 1 && outputs <= kClutMaxChannels && inputs >= 1 && inputs <= kClutMaxChannels,
      "bad CLUT dimensions");
  Clut c;
  c.inputs = inputs;
  c.outputs = outputs;
  c.strides.assign(inputs, 0);
  std::size_t stride = outputs;
  bool overflow = false;
  for (std::size_t j = inputs; j-- > 0;) {
    c.strides[j] = stride;
    const auto next = core::checked_mul(stride, grid_points[j] == 0 ? 1 : grid_points[j]);
    if (!next) {
      overflow = true;
      break;
    }
    stride = *next;
  }
  // An overflowing size can never equal a real data length.
  core::require(!overflow && data.size() == stride, "CLUT data length");
  c.grid_points = std::move(grid_points);
  c.data = std::move(data);
  return c;
}

void clut_eval_1d(const Clut& clut, std::span<const float> in, std::span<float> out) {
  const std::size_t outs = clut.outputs;
  core::require(!in.empty() && out.size() >= outs, core::kIndexOutOfRange);
  const GridPos p = grid_position(clut, 0, in[0]);
  check_reach(clut, p.offset, p.stride);
  const float* d = clut.data.data();
  if (p.stride == 0) {  // a single grid point: the constant node
    for (std::size_t k = 0; k < outs; ++k) out[k] = d[k];
    return;
  }
  for (std::size_t k = 0; k < outs; ++k) {
    const float lo = d[p.offset + k];
    const float hi = d[p.offset + p.stride + k];
    out[k] = lo + (hi - lo) * p.fraction;
  }
}

void clut_eval_3d(const Clut& clut, std::size_t base, std::size_t s0, std::size_t s1,
                  std::size_t s2, float x, float y, float z, std::span<float> out) {
  const std::size_t outs = clut.outputs;
  core::require(out.size() >= outs, core::kIndexOutOfRange);
  const TetraCell cell = tetra_cell(s0, s1, s2, x, y, z);
  check_reach(clut, base, s0 + s1 + s2);
  tetra_blend(clut.data.data() + base, cell, outs, out.data());
}

void clut_eval(const Clut& clut, std::span<const float> in, std::span<float> out) {
  const std::size_t n = clut.inputs;
  const std::size_t outs = clut.outputs;
  core::require(n <= kClutMaxChannels && in.size() >= n && out.size() >= outs,
                core::kIndexOutOfRange);
  GridPos pos[kClutMaxChannels];
  std::size_t base = 0, reach = 0;
  for (std::size_t j = 0; j < n; ++j) {
    pos[j] = grid_position(clut, j, in[j]);
    base += pos[j].offset;
    reach += pos[j].stride;
  }
  check_reach(clut, base, reach);
  for (std::size_t k = 0; k < outs; ++k) out[k] = 0.0f;
  const float* d = clut.data.data();
  const std::size_t corners = std::size_t{1} << n;
  for (std::size_t c = 0; c < corners; ++c) {
    float weight = 1.0f;
    std::size_t offset = base;
    for (std::size_t j = 0; j < n; ++j) {
      if (c & (std::size_t{1} << j)) {
        weight *= pos[j].fraction;
        offset += pos[j].stride;
      } else {
        weight *= 1.0f - pos[j].fraction;
      }
    }
    if (weight == 0.0f) continue;
    for (std::size_t k = 0; k < outs; ++k) out[k] += d[offset + k] * weight;
  }
}

void clut_interpolate(const Clut& clut, std::span<const float> in, std::span<float> out) {
  switch (clut.inputs) {
    case 1:
      clut_eval_1d(clut, in, out);
      return;
    case 3: {
      core::require(in.size() >= 3, core::kIndexOutOfRange);
      const GridPos a = grid_position(clut, 0, in[0]);
      const GridPos b = grid_position(clut, 1, in[1]);
      const GridPos c = grid_position(clut, 2, in[2]);
      clut_eval_3d(clut, a.offset + b.offset + c.offset, a.stride, b.stride, c.stride, a.fraction,
                   b.fraction, c.fraction, out);
      return;
    }
    case 4: {
      core::require(in.size() >= 4 && out.size() >= clut.outputs, core::kIndexOutOfRange);
      const GridPos p0 = grid_position(clut, 0, in[0]);
      const GridPos p1 = grid_position(clut, 1, in[1]);
      const GridPos p2 = grid_position(clut, 2, in[2]);
      const GridPos p3 = grid_position(clut, 3, in[3]);
      const std::size_t base = p0.offset + p1.offset + p2.offset + p3.offset;
      float a[kClutMaxChannels];
      clut_eval_3d(clut, base, p1.stride, p2.stride, p3.stride, p1.fraction, p2.fraction,
                   p3.fraction, std::span<float>(a, kClutMaxChannels));
      if (p0.fraction > 0.0f && clut.grid_points[0] >= 2) {
        float b[kClutMaxChannels];
        clut_eval_3d(clut, base + clut.strides[0], p1.stride, p2.stride, p3.stride, p1.fraction,
                     p2.fraction, p3.fraction, std::span<float>(b, kClutMaxChannels));
        for (std::size_t k = 0; k < clut.outputs; ++k) out[k] = a[k] + (b[k] - a[k]) * p0.fraction;
      } else {
        for (std::size_t k = 0; k < clut.outputs; ++k) out[k] = a[k];
      }
      return;
    }
    default:
      clut_eval(clut, in, out);
      return;
  }
}

}  // namespace av::cms
