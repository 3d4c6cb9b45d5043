#include "algo/segment_sky.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "algo/matting_filters.h"
#include "algo/segment_gmm.h"
#include "algo/segment_grabcut.h"
#include "core/checked.h"
#include "core/parallel.h"
#include "core/saturate.h"

namespace av::algo {

namespace {

float smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

float luma(const std::array<float, 3>& p) {
  return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
}

std::int32_t total_key(float v) {
  const auto bits = std::bit_cast<std::int32_t>(v);
  return bits < 0 ? bits ^ 0x7fffffff : bits;
}

}  // namespace

float sky_color_likelihood(float r, float g, float b) {
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const float S = mx > 0.0001f ? (mx - mn) / mx : 0.0f;
  const float Y = 0.299f * r + 0.587f * g + 0.114f * b;
  const float A = smoothstep(0.02f, 0.12f, b - r) * smoothstep(-0.12f, 0.0f, b - g) * smoothstep(0.18f, 0.40f, Y);
  const float B = 0.6f * smoothstep(0.0f, 0.1f, r - b) * smoothstep(0.55f, 0.80f, Y) *
                  (1.0f - smoothstep(0.05f, 0.25f, g - b - 0.2f));
  const float C = smoothstep(0.5f, 0.75f, Y) * (1.0f - smoothstep(0.12f, 0.30f, S));
  return std::max({A, B, C});
}

std::vector<float> sky_probability_map(const FeatureImage& img) {
  const std::size_t w = img.width, h = img.height, n = core::checked_size(w, h);
  std::vector<float> Y(n), G(n);
  for (std::size_t i = 0; i < n; ++i) Y[i] = luma(img.pixels[i]);
  auto at = [&](std::int64_t x, std::int64_t y) {
    x = std::clamp<std::int64_t>(x, 0, static_cast<std::int64_t>(w) - 1);
    y = std::clamp<std::int64_t>(y, 0, static_cast<std::int64_t>(h) - 1);
    return Y[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)];
  };
  for (std::size_t yy = 0; yy < h; ++yy)
    for (std::size_t xx = 0; xx < w; ++xx) {
      const auto x = static_cast<std::int64_t>(xx), y = static_cast<std::int64_t>(yy);
      const float gx = (at(x + 1, y - 1) + 2.0f * at(x + 1, y) + at(x + 1, y + 1)) -
                       (at(x - 1, y - 1) + 2.0f * at(x - 1, y) + at(x - 1, y + 1));
      const float gy = (at(x - 1, y + 1) + 2.0f * at(x, y + 1) + at(x + 1, y + 1)) -
                       (at(x - 1, y - 1) + 2.0f * at(x, y - 1) + at(x + 1, y - 1));
      G[yy * w + xx] = std::sqrt(gx * gx + gy * gy) * 0.125f;
    }
  const std::vector<float> T = box_mean(G, w, h, 2);
  std::vector<float> P(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& p = img.pixels[i];
    P[i] = (1.0f - smoothstep(0.015f, 0.07f, T[i])) * sky_color_likelihood(p[0], p[1], p[2]);
  }
  return P;
}

std::optional<std::vector<std::uint8_t>> detect_sky_mask(const FeatureImage& img, float threshold) {
  const std::size_t w = img.width, h = img.height;
  if (w < 2 || h < 2) return std::nullopt;
  const std::size_t n = core::checked_size(w, h);
  const std::vector<float> P = sky_probability_map(img);
  const float c = std::clamp(threshold, 0.0f, 100.0f) / 100.0f * 0.6f + 0.12f;
  std::vector<std::uint8_t> mask(n, 0);
  std::vector<std::size_t> stack;
  const std::size_t band = w * std::max<std::size_t>(h / 40, 1);
  for (std::size_t i = 0; i < band; ++i)
    if (P[i] > c) {
      mask[i] = 1;
      stack.push_back(i);
    }
  if (stack.size() * 20 < band) return std::nullopt;
  auto close = [&](std::size_t a, std::size_t b) {
    const auto& p = img.pixels[a];
    const auto& q = img.pixels[b];
    const float d0 = p[0] - q[0], d1 = p[1] - q[1], d2 = p[2] - q[2];
    return std::sqrt(d0 * d0 + d1 * d1 + d2 * d2) < 0.12f;
  };
  while (!stack.empty()) {
    const std::size_t i = stack.back();
    stack.pop_back();
    const std::size_t x = i % w, y = i / w;
    auto visit = [&](std::size_t j) {
      if (!mask[j] && P[j] > c && close(i, j)) {
        mask[j] = 1;
        stack.push_back(j);
      }
    };
    if (x > 0) visit(i - 1);
    if (x + 1 < w) visit(i + 1);
    if (y > 0) visit(i - w);
    if (y + 1 < h) visit(i + w);
  }
  std::vector<ColourSample> region;
  for (std::size_t i = 0; i < n; ++i)
    if (mask[i]) region.push_back(img.pixels[i]);
  if (region.size() >= 16) {
    const std::optional<Gmm> model = gmm_fit(thin_samples(region, 4000), 3, 0.0001f, 3);
    if (model) {
      auto cost = [&](const ColourSample& s) {
        return static_cast<float>(std::clamp(-gmm_log_likelihood(&*model, s), -50.0, 200.0));
      };
      std::vector<float> costs;
      for (const ColourSample& s : thin_samples(region, 2000)) costs.push_back(cost(s));
      std::sort(costs.begin(), costs.end(), [](float a, float b) { return total_key(a) < total_key(b); });
      const std::size_t m = costs.size();
      const float q95 = costs[std::min(m * 95 / 100, m - 1)];
      for (std::size_t i = 0; i < n; ++i)
        if (!mask[i] && P[i] > c + 0.1f && cost(img.pixels[i]) <= q95) mask[i] = 1;
    }
  }
  mask = mask_cleanup_components(mask, w, h, 0.002f, 0.01f);
  if (std::none_of(mask.begin(), mask.end(), [](std::uint8_t b) { return b != 0; })) return std::nullopt;
  return mask;
}

std::optional<ByteMask> select_sky(const ImageSource& image, color::Rect rect, float threshold,
                                   float softness) {
  if (rect.x1 <= rect.x0 || rect.y1 <= rect.y0 || rect.width() < 4 || rect.height() < 4) return std::nullopt;
  const std::size_t W = rect.width(), H = rect.height();
  const std::uint64_t f = std::max<std::uint64_t>(
      1, core::saturating_cast<std::uint64_t>(std::ceil(std::sqrt(static_cast<double>(H) * static_cast<double>(W) / 160000.0))));
  const FeatureImage small = image.read_features_at_scale(rect, f);
  const std::optional<std::vector<std::uint8_t>> m = detect_sky_mask(small, threshold);
  if (!m) return std::nullopt;
  const std::size_t sw = small.width, sh = small.height;
  std::vector<float> cov(m->size());
  for (std::size_t i = 0; i < cov.size(); ++i) cov[i] = (*m)[i] ? 1.0f : 0.0f;
  const float t = std::clamp(softness, 0.0f, 100.0f) / 100.0f;
  auto rs = static_cast<std::int64_t>(std::ceil((2.0f * t + 1.0f) * static_cast<float>(f)));
  if (rs < 4) rs = 3;
  const float eps = 0.004f * t + 0.0001f, s = 0.42f * t + 0.08f;
  const float ff = static_cast<float>(f);
  std::vector<color::Rect> tiles;
  for (std::int64_t y = rect.y0; y < rect.y1; y += 256)
    for (std::int64_t x = rect.x0; x < rect.x1; x += 256)
      tiles.push_back(color::Rect{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                  core::clamp_i32(std::min<std::int64_t>(x + 256, rect.x1)),
                                  core::clamp_i32(std::min<std::int64_t>(y + 256, rect.y1))});
  std::vector<std::vector<std::uint8_t>> results(tiles.size());
  core::parallel_for(tiles.size(), [&](std::size_t ti) {
    const color::Rect T = tiles[ti];
    const color::Rect E = color::rect_intersect(
        color::Rect{core::sat_add(T.x0, -rs), core::sat_add(T.y0, -rs), core::sat_add(T.x1, rs), core::sat_add(T.y1, rs)}, rect);
    const std::size_t ew = E.width(), eh = E.height();
    std::vector<float> up(core::checked_size(ew, eh));
    bool all_one = true, all_zero = true;
    auto sample = [&](std::int64_t i, std::int64_t j) {
      i = std::clamp<std::int64_t>(i, 0, static_cast<std::int64_t>(sw) - 1);
      j = std::clamp<std::int64_t>(j, 0, static_cast<std::int64_t>(sh) - 1);
      return cov[static_cast<std::size_t>(j) * sw + static_cast<std::size_t>(i)];
    };
    for (std::size_t k = 0; k < up.size(); ++k) {
      const std::int64_t x = E.x0 + static_cast<std::int64_t>(k % ew), y = E.y0 + static_cast<std::int64_t>(k / ew);
      const float sx = (static_cast<float>(x - rect.x0) + 0.5f) / ff - 0.5f;
      const float sy = (static_cast<float>(y - rect.y0) + 0.5f) / ff - 0.5f;
      const auto i0 = static_cast<std::int64_t>(std::floor(sx)), j0 = static_cast<std::int64_t>(std::floor(sy));
      const float fx = sx - static_cast<float>(i0), fy = sy - static_cast<float>(j0);
      up[k] = (1 - fy) * ((1 - fx) * sample(i0, j0) + fx * sample(i0 + 1, j0)) +
              fy * ((1 - fx) * sample(i0, j0 + 1) + fx * sample(i0 + 1, j0 + 1));
      all_one = all_one && up[k] >= 1.0f;
      all_zero = all_zero && up[k] <= 0.0f;
    }
    std::vector<std::uint8_t>& bytes = results[ti];
    if (all_one || all_zero) {
      bytes.assign(T.area(), all_one ? 255 : 0);
      return;
    }
    const FeatureImage full = image.read_features(E);
    std::vector<float> Y(full.pixels.size());
    for (std::size_t k = 0; k < Y.size(); ++k) Y[k] = luma(full.pixels[k]);
    const std::vector<float> q = guided_filter_gray(Y, up, ew, eh, static_cast<std::size_t>(rs), eps);
    bytes.assign(T.area(), 0);
    const std::size_t tw = T.width();
    for (std::int64_t y = T.y0; y < T.y1; ++y)
      for (std::int64_t x = T.x0; x < T.x1; ++x) {
        const float v = q[static_cast<std::size_t>(y - E.y0) * ew + static_cast<std::size_t>(x - E.x0)];
        bytes[static_cast<std::size_t>(y - T.y0) * tw + static_cast<std::size_t>(x - T.x0)] =
            static_cast<std::uint8_t>(std::clamp(std::round(255.0f * smoothstep(0.5f - s, 0.5f + s, v)), 0.0f, 255.0f));
      }
  });
  ByteMask all{std::vector<std::uint8_t>(core::checked_size(W, H), 0), rect};
  for (std::size_t ti = 0; ti < tiles.size(); ++ti) {
    const color::Rect T = tiles[ti];
    const std::size_t tw = T.width();
    for (std::int64_t y = T.y0; y < T.y1; ++y)
      std::copy_n(results[ti].data() + static_cast<std::size_t>(y - T.y0) * tw, tw,
                  all.data.data() + static_cast<std::size_t>(y - rect.y0) * W + static_cast<std::size_t>(T.x0 - rect.x0));
  }
  return byte_mask_crop_to_content(all);
}

}  // namespace av::algo
