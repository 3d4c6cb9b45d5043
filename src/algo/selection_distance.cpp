#include "algo/selection_distance.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "algo/selection_blur.h"
#include "compose/fx_distance.h"
#include "algo/selection_window_internal.h"
#include "core/checked.h"
#include "core/contract.h"
#include "core/parallel.h"
#include "core/saturate.h"

namespace av::algo {

namespace {

constexpr float kFar = 1e20f;

float sharpen(float v) {
  return std::clamp((v - 0.5f) * 4.0f + 0.5f, 0.0f, 1.0f);
}

std::size_t buffer_size(std::size_t width, std::size_t height) {
  const std::optional<std::size_t> n = core::checked_mul(width, height);
  return n ? *n : std::numeric_limits<std::size_t>::max();
}

}  // namespace

std::vector<float> mask_distance_transform(std::span<const std::uint8_t> mask, std::size_t width,
                                           std::size_t height) {
  if (buffer_size(width, height) != mask.size() || mask.empty() ||
      width > std::numeric_limits<std::uint32_t>::max() ||
      height > std::numeric_limits<std::uint32_t>::max()) {
    std::vector<float> f(mask.size());
    for (std::size_t i = 0; i < mask.size(); ++i) f[i] = mask[i] != 0 ? 0.0f : std::sqrt(kFar);
    return f;
  }
  return compose::exact_distance_transform(mask, static_cast<std::uint32_t>(width),
                                           static_cast<std::uint32_t>(height))
      .distance;
}

std::vector<float> mask_expand(std::span<const float> coverage, std::size_t width,
                               std::size_t height, float radius) {
  std::vector<std::uint8_t> sites(coverage.size());
  for (std::size_t i = 0; i < coverage.size(); ++i) sites[i] = coverage[i] >= 0.5f ? 1 : 0;
  const std::vector<float> d = mask_distance_transform(sites, width, height);
  std::vector<float> out(coverage.size());
  for (std::size_t i = 0; i < coverage.size(); ++i) {
    const float ramp = std::clamp(radius + 1.0f - d[i], 0.0f, 1.0f);
    out[i] = std::isnan(ramp) ? coverage[i] : std::max(coverage[i], ramp);
  }
  return out;
}

std::vector<float> mask_contract(std::span<const float> coverage, std::size_t width,
                                 std::size_t height, float radius) {
  std::vector<float> inverse(coverage.size());
  for (std::size_t i = 0; i < coverage.size(); ++i) inverse[i] = 1.0f - coverage[i];
  std::vector<float> out = mask_expand(inverse, width, height, radius);
  for (float& v : out) v = 1.0f - v;
  return out;
}

std::vector<float> mask_border(std::span<const float> coverage, std::size_t width,
                               std::size_t height, float radius) {
  const std::vector<float> e = mask_expand(coverage, width, height, radius / 2.0f);
  const std::vector<float> c = mask_contract(coverage, width, height, radius / 2.0f);
  std::vector<float> out(e.size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = std::max(e[i] - c[i], 0.0f);
  return out;
}

std::vector<float> mask_smooth(std::span<const float> coverage, std::size_t width,
                               std::size_t height, float radius) {
  const std::size_t n = buffer_size(width, height);
  if (n != coverage.size() || n == 0) {
    std::vector<float> out(coverage.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = sharpen(coverage[i]);
    return out;
  }
  constexpr std::size_t kMaxRadius = 16777216;
  std::size_t R = 0;
  if (std::isinf(radius) && radius > 0) {
    R = kMaxRadius;
  } else if (radius > 0.0f) {
    R = std::min(core::saturating_cast<std::size_t>(std::round(radius)), kMaxRadius);
  }
  std::vector<float> out(n, 0.0f);
  const std::optional<detail::Box> box = detail::nonzero_box(coverage, width, height);
  if (!box) return out;
  const detail::Box win = detail::grow_box(*box, R + 1, width, height);
  const std::size_t W = win.x1 - win.x0, H = win.y1 - win.y0, rows = box->y1 - box->y0;
  std::vector<float> across(core::checked_size(rows, W));
  const double norm = 1.0 / (2.0 * static_cast<double>(R) + 1.0);
  core::parallel_for(rows, [&](std::size_t r) {
    const float* v = coverage.data() + (box->y0 + r) * width + win.x0;
    float* o = across.data() + r * W;
    if (R == 0) {
      std::copy(v, v + W, o);
      return;
    }
    const std::size_t last = W - 1;
    double sum = static_cast<double>(R) * static_cast<double>(v[0]);
    for (std::size_t k = 0; k <= std::min(R, last); ++k) sum += static_cast<double>(v[k]);
    if (R > last) sum += static_cast<double>(R - last) * static_cast<double>(v[last]);
    for (std::size_t x = 0; x < W; ++x) {
      o[x] = static_cast<float>(sum * norm);
      sum += static_cast<double>(v[std::min(x + R + 1, last)]);
      sum -= static_cast<double>(v[x >= R ? x - R : 0]);
    }
  });
  const StripPlane plane{across, W, W, rows, box->y0 - win.y0, H};
  std::vector<std::vector<float>> strips(selection_strip_count(W));
  core::parallel_for(strips.size(),
                     [&](std::size_t s) { strips[s] = selection_box_strip(R, plane, s); });
  core::parallel_for(H, [&](std::size_t r) {
    float* dst = out.data() + (win.y0 + r) * width + win.x0;
    for (std::size_t s = 0; s < strips.size(); ++s) {
      const std::size_t c0 = s * 64, sw = std::min<std::size_t>(64, W - c0);
      const float* src = strips[s].data() + r * sw;
      for (std::size_t c = 0; c < sw; ++c) dst[c0 + c] = sharpen(src[c]);
    }
  });
  return out;
}

}  // namespace av::algo
