#include "algo/segment_focus.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "algo/matting_filters.h"
#include "core/checked.h"
#include "core/parallel.h"
#include "core/saturate.h"

namespace av::algo {

namespace {

std::size_t box_radius(std::size_t w, std::size_t h) {
  const std::size_t b = std::min(w, h) / 60;
  return b < 4 ? 3 : b;
}

std::int32_t total_key(float v) {
  const auto bits = std::bit_cast<std::int32_t>(v);
  return bits < 0 ? bits ^ 0x7fffffff : bits;
}

}  // namespace

std::vector<float> focus_measure_map(const FeatureImage& image, float noise) {
  const std::size_t w = image.width, h = image.height, n = core::checked_size(w, h);
  if (n == 0) return {};
  std::vector<float> g(n), lap(n);
  for (std::size_t i = 0; i < n; ++i)
    g[i] = 0.299f * image.pixels[i][0] + 0.587f * image.pixels[i][1] + 0.114f * image.pixels[i][2];
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const float c = g[y * w + x];
      const float u = g[(y > 0 ? y - 1 : y) * w + x], d = g[(y + 1 < h ? y + 1 : y) * w + x];
      const float l = g[y * w + (x > 0 ? x - 1 : x)], r = g[y * w + (x + 1 < w ? x + 1 : x)];
      lap[y * w + x] = std::fabs(2.0f * c - u - d) + std::fabs(2.0f * c - l - r);
    }
  std::vector<float> avg = box_mean(lap, w, h, box_radius(w, h));
  std::vector<float> sorted = avg;
  const std::size_t K = std::min(static_cast<std::size_t>(static_cast<float>(n) * 0.99f), n - 1);
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(K), sorted.end(),
                   [](float a, float b) { return total_key(a) < total_key(b); });
  const float q = std::max(sorted[K], 0.000001f);
  const float d = std::clamp(noise, 0.0f, 1.0f) * 0.5f;
  for (float& v : avg) v = std::max(std::min(v / q, 1.0f) - d, 0.0f) / std::max(1.0f - d, 0.001f);
  return avg;
}

std::optional<ByteMask> focus_area_select(const ImageSource& source, color::Rect rect, float range,
                                          float noise) {
  if (rect.x1 <= rect.x0 || rect.y1 <= rect.y0 || rect.width() < 4 || rect.height() < 4) return std::nullopt;
  const std::size_t W = rect.width(), H = rect.height();
  const std::uint64_t f = std::max<std::uint64_t>(
      1, core::saturating_cast<std::uint64_t>(std::ceil(std::sqrt(static_cast<double>(rect.area()) / 1000000.0))));
  const FeatureImage image = source.read_features_at_scale(rect, f);
  const std::size_t w = image.width, h = image.height, n = core::checked_size(w, h);
  const std::vector<float> F = focus_measure_map(image, noise);
  const float t = (1.0f - range) * (1.0f - range) * 0.9f + 0.05f;
  std::vector<float> B(n);
  for (std::size_t i = 0; i < n; ++i) B[i] = F[i] >= t ? 1.0f : 0.0f;
  std::size_t r = (std::min(w, h) / 2) / 25;
  if (r < 3) r = 2;
  const std::vector<float> G = guided_filter_rgb(image, B, r, 0.01f);
  std::vector<std::uint8_t> M(n);
  for (std::size_t i = 0; i < n; ++i) M[i] = G[i] >= 0.5f ? 1 : 0;
  M = mask_cleanup_components(M, w, h, 0.05f, 0.02f);
  if (std::none_of(M.begin(), M.end(), [](std::uint8_t b) { return b == 1; })) return std::nullopt;
  std::vector<float> S(n);
  for (std::size_t i = 0; i < n; ++i)
    S[i] = M[i] ? std::clamp(G[i], 0.5f, 1.0f) : std::clamp(G[i], 0.0f, 0.5f);
  ByteMask out{std::vector<std::uint8_t>(core::checked_size(W, H)), rect};
  const float s = static_cast<float>(f);
  core::parallel_for(H, [&](std::size_t y) {
    const float sy = std::clamp((static_cast<float>(y) + 0.5f) / s - 0.5f, 0.0f, static_cast<float>(h - 1));
    const auto y0 = static_cast<std::size_t>(std::floor(sy));
    const std::size_t y1 = std::min(y0 + 1, h - 1);
    const float fy = sy - std::trunc(sy);
    for (std::size_t x = 0; x < W; ++x) {
      const float sx = std::clamp((static_cast<float>(x) + 0.5f) / s - 0.5f, 0.0f, static_cast<float>(w - 1));
      const auto x0 = static_cast<std::size_t>(std::floor(sx));
      const std::size_t x1 = std::min(x0 + 1, w - 1);
      const float fx = sx - std::trunc(sx);
      const float v = (1.0f - fy) * ((1.0f - fx) * S[y0 * w + x0] + fx * S[y0 * w + x1]) +
                      fy * ((1.0f - fx) * S[y1 * w + x0] + fx * S[y1 * w + x1]);
      out.data[y * W + x] = static_cast<std::uint8_t>(
          std::clamp(std::round(255.0f * std::clamp((v - 0.5f) * 3.0f + 0.5f, 0.0f, 1.0f)), 0.0f, 255.0f));
    }
  });
  return byte_mask_crop_to_content(out);
}

}  // namespace av::algo
