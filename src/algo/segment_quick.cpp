#include "algo/segment_quick.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "algo/segment_finish.h"
#include "algo/segment_grabcut.h"
#include "algo/segment_maxflow.h"
#include "core/checked.h"
#include "core/contract.h"
#include "core/parallel.h"
#include "core/saturate.h"

namespace av::algo {

namespace {

constexpr float kEdgeDistance = 0.06f;
constexpr std::size_t kMaxSamples = 20000;

std::int32_t total_key(float v) {
  const auto bits = std::bit_cast<std::int32_t>(v);
  return bits < 0 ? bits ^ 0x7fffffff : bits;
}

}  // namespace

Gmm uniform_color_model() {
  const std::vector<ColourSample> corners{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                          {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  std::optional<Gmm> g = gmm_fit(corners, 1, 0.0f, 3);
  if (!g) core::contract_violation("non-degenerate");
  return std::move(*g);
}

FeatureImage smooth_rgb_box3(const FeatureImage& image) {
  const std::size_t w = image.width, h = image.height;
  FeatureImage tmp = image, out = image;
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const auto& l = image.pixels[y * w + (x > 0 ? x - 1 : x)];
      const auto& c = image.pixels[y * w + x];
      const auto& r = image.pixels[y * w + (x + 1 < w ? x + 1 : x)];
      for (int k = 0; k < 3; ++k) tmp.pixels[y * w + x][k] = (l[k] + c[k] + r[k]) / 3.0f;
    }
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const auto& u = tmp.pixels[(y > 0 ? y - 1 : y) * w + x];
      const auto& c = tmp.pixels[y * w + x];
      const auto& d = tmp.pixels[(y + 1 < h ? y + 1 : y) * w + x];
      for (int k = 0; k < 3; ++k) out.pixels[y * w + x][k] = (u[k] + c[k] + d[k]) / 3.0f;
    }
  return out;
}

std::vector<std::uint8_t> brush_stroke_seed_mask(std::span<const PointF> points, float r,
                                                 std::size_t w, std::size_t h) {
  std::vector<std::uint8_t> seeds(core::checked_size(w, h), 0);
  if (points.empty()) return seeds;
  auto lower = [](float v) {
    return static_cast<std::size_t>(std::max<std::int64_t>(core::saturating_cast<std::int64_t>(std::floor(v)), 0));
  };
  auto upper = [](float v, std::size_t limit) {
    const std::int64_t c = core::saturating_cast<std::int64_t>(std::ceil(v));
    return static_cast<std::size_t>(std::clamp<std::int64_t>(c, 0, static_cast<std::int64_t>(limit)));
  };
  const std::size_t segments = points.size() == 1 ? 1 : points.size() - 1;
  for (std::size_t s = 0; s < segments; ++s) {
    const PointF a = points[s], b = points.size() == 1 ? points[0] : points[s + 1];
    const std::size_t i0 = lower(std::min(a.x, b.x) - r), i1 = upper(std::max(a.x, b.x) + r, w);
    const std::size_t j0 = lower(std::min(a.y, b.y) - r), j1 = upper(std::max(a.y, b.y) + r, h);
    const float dx = b.x - a.x, dy = b.y - a.y, L = dx * dx + dy * dy;
    for (std::size_t j = j0; j < j1; ++j)
      for (std::size_t i = i0; i < i1; ++i) {
        const float cx = static_cast<float>(i) + 0.5f, cy = static_cast<float>(j) + 0.5f;
        float nx = a.x, ny = a.y;
        if (L > 0.0f) {
          const float t = std::clamp(((cx - a.x) * dx + (cy - a.y) * dy) / L, 0.0f, 1.0f);
          nx = a.x + t * dx;
          ny = a.y + t * dy;
        }
        if ((cx - nx) * (cx - nx) + (cy - ny) * (cy - ny) <= r * r) seeds[j * w + i] = 1;
      }
  }
  for (const PointF& p : points) {
    if (!(p.x >= 0.0f && p.y >= 0.0f)) continue;
    const auto tx = core::saturating_cast<std::size_t>(p.x), ty = core::saturating_cast<std::size_t>(p.y);
    if (tx < w && ty < h) seeds[ty * w + tx] = 1;
  }
  return seeds;
}

std::vector<float> stroke_geodesic_distance(const FeatureImage& image,
                                            std::span<const std::uint8_t> seeds) {
  const std::size_t w = image.width, h = image.height, n = core::checked_size(w, h);
  core::require(seeds.size() >= n && image.pixels.size() >= n,
                "geodesic distance: the seeds do not cover the image");
  const FeatureImage J = smooth_rgb_box3(smooth_rgb_box3(image));
  std::vector<float> g(n);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const auto& l = J.pixels[y * w + (x > 0 ? x - 1 : x)];
      const auto& r = J.pixels[y * w + (x + 1 < w ? x + 1 : x)];
      const auto& u = J.pixels[(y > 0 ? y - 1 : y) * w + x];
      const auto& d = J.pixels[(y + 1 < h ? y + 1 : y) * w + x];
      float s = 0.0f;
      for (int k = 0; k < 3; ++k) s += (r[k] - l[k]) * (r[k] - l[k]) + (d[k] - u[k]) * (d[k] - u[k]);
      g[y * w + x] = std::sqrt(0.25f * s);
    }
  std::vector<std::uint8_t> zone(n, 0);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      if (!seeds[y * w + x]) continue;
      for (std::size_t yy = y > 2 ? y - 2 : 0; yy <= std::min(y + 2, h - 1); ++yy)
        for (std::size_t xx = x > 2 ? x - 2 : 0; xx <= std::min(x + 2, w - 1); ++xx) zone[yy * w + xx] = 1;
    }
  std::vector<float> zg;
  for (std::size_t i = 0; i < n; ++i)
    if (zone[i]) zg.push_back(g[i]);
  float t = 0.03f;
  if (!zg.empty()) {
    const std::size_t mid = zg.size() / 2;
    std::nth_element(zg.begin(), zg.begin() + static_cast<std::ptrdiff_t>(mid), zg.end(),
                     [](float a, float b) { return total_key(a) < total_key(b); });
    t = std::max(2.0f * zg[mid], 0.03f);
  }
  std::vector<float> c(n);
  for (std::size_t i = 0; i < n; ++i) c[i] = std::max(g[i] - t, 0.0f);
  std::vector<float> D(n, std::numeric_limits<float>::infinity());
  for (std::size_t i = 0; i < n; ++i)
    if (seeds[i]) D[i] = 0.0f;
  auto relax = [&](std::size_t p, std::int64_t nx, std::int64_t ny, bool diagonal) {
    if (nx < 0 || ny < 0 || nx >= static_cast<std::int64_t>(w) || ny >= static_cast<std::int64_t>(h)) return;
    const std::size_t q = static_cast<std::size_t>(ny) * w + static_cast<std::size_t>(nx);
    float step = (c[p] + c[q]) * 0.5f + 0.000001f;
    if (diagonal) step *= 1.4142135f;
    D[p] = std::min(D[p], D[q] + step);
  };
  for (int it = 0; it < 2; ++it) {
    for (std::size_t y = 0; y < h; ++y)
      for (std::size_t x = 0; x < w; ++x) {
        const std::size_t p = y * w + x;
        const auto X = static_cast<std::int64_t>(x), Y = static_cast<std::int64_t>(y);
        relax(p, X - 1, Y, false);
        relax(p, X - 1, Y - 1, true);
        relax(p, X, Y - 1, false);
        relax(p, X + 1, Y - 1, true);
      }
    for (std::size_t y = h; y-- > 0;)
      for (std::size_t x = w; x-- > 0;) {
        const std::size_t p = y * w + x;
        const auto X = static_cast<std::int64_t>(x), Y = static_cast<std::int64_t>(y);
        relax(p, X + 1, Y, false);
        relax(p, X + 1, Y + 1, true);
        relax(p, X, Y + 1, false);
        relax(p, X - 1, Y + 1, true);
      }
  }
  return D;
}

std::optional<QuickLabels> quick_select_labels(const FeatureImage& image,
                                               std::span<const std::uint8_t> seeds,
                                               const CancelCheck& cancelled) {
  const std::size_t w = image.width, h = image.height, n = core::checked_size(w, h);
  const std::vector<float> D = stroke_geodesic_distance(image, seeds);
  std::vector<ColourSample> fg_samples, bg_samples;
  for (std::size_t i = 0; i < n; ++i) {
    if (seeds[i] == 1) fg_samples.push_back(image.pixels[i]);
    if (D[i] > kEdgeDistance) bg_samples.push_back(image.pixels[i]);
  }
  fg_samples = thin_samples(fg_samples, kMaxSamples);
  bg_samples = thin_samples(bg_samples, kMaxSamples);
  const std::size_t K = fg_samples.size() < 40 ? 1 : std::min<std::size_t>(fg_samples.size() / 40, 4);
  std::optional<Gmm> fg = gmm_fit(fg_samples, K, 0.0006f, 3);
  if (!fg) fg = uniform_color_model();
  std::optional<Gmm> bg;
  if (bg_samples.size() >= 30) bg = gmm_fit(bg_samples, 6, 0.0006f, 3);
  std::vector<float> fg_cost(n), bg_cost(n, 0.0f);
  core::parallel_for_chunks(n, 4096, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i) {
      fg_cost[i] = static_cast<float>(std::clamp(-gmm_log_likelihood(&*fg, image.pixels[i]), -50.0, 200.0)) +
                   2.0f * std::min(D[i] / kEdgeDistance, 4.0f);
      if (bg)
        bg_cost[i] = static_cast<float>(
            -std::log(0.85 * std::exp(gmm_log_likelihood(&*bg, image.pixels[i])) + 0.15));
    }
  });
  std::vector<std::uint8_t> fixed(seeds.begin(), seeds.begin() + static_cast<std::ptrdiff_t>(n));
  for (auto& f : fixed) f = f == 1 ? 1 : 0;
  const std::optional<std::vector<std::uint8_t>> cut =
      graph_cut_segment(image, fg_cost, bg_cost, fixed, 50.0f, graph_cut_beta(image), cancelled);
  if (!cut) return std::nullopt;
  std::vector<std::uint8_t> labels = keep_seeded_components(*cut, seeds, w, h);
  return QuickLabels{std::move(labels), std::move(*fg), bg ? std::move(*bg) : uniform_color_model()};
}

std::optional<ByteMask> segment_quick_select(const ImageSource& source, color::Rect bounds,
                                             std::span<const PointF> points, float size,
                                             std::uint64_t pixel_budget,
                                             const CancelCheck& cancelled) {
  if (points.empty()) return std::nullopt;
  if (std::isnan(size)) size = 1.0f;
  const float R = std::max(size, 1.0f) / 2.0f;
  float mnx = std::numeric_limits<float>::infinity(), mny = mnx, mxx = -mnx, mxy = -mnx;
  for (const PointF& p : points) {
    if (!std::isnan(p.x)) {
      mnx = std::min(mnx, p.x - R);
      mxx = std::max(mxx, p.x + R);
    }
    if (!std::isnan(p.y)) {
      mny = std::min(mny, p.y - R);
      mxy = std::max(mxy, p.y + R);
    }
  }
  const color::Rect box = color::rect_intersect(
      color::Rect{core::saturating_cast<std::int32_t>(std::floor(mnx)),
                  core::saturating_cast<std::int32_t>(std::floor(mny)),
                  core::sat_add(core::saturating_cast<std::int32_t>(std::ceil(mxx)), 1),
                  core::sat_add(core::saturating_cast<std::int32_t>(std::ceil(mxy)), 1)},
      bounds);
  if (box.is_empty()) return std::nullopt;
  const auto M = static_cast<std::int64_t>(std::max(6.0f * std::max(size, 1.0f), 512.0f));
  const color::Rect rect = color::rect_intersect(
      color::Rect{core::sat_add(box.x0, -M), core::sat_add(box.y0, -M), core::sat_add(box.x1, M),
                  core::sat_add(box.y1, M)},
      bounds);
  const double A = static_cast<double>(rect.area());
  const std::uint64_t s = std::max<std::uint64_t>(
      core::saturating_cast<std::uint64_t>(
          std::ceil(std::sqrt(A / static_cast<double>(std::max<std::uint64_t>(pixel_budget, 1))))),
      1);
  const FeatureImage image = source.read_features_at_scale(rect, s);
  const std::size_t w = image.width, h = image.height;
  std::vector<PointF> mapped;
  mapped.reserve(points.size());
  const float sf = static_cast<float>(s);
  for (const PointF& p : points)
    mapped.push_back({(p.x - static_cast<float>(rect.x0)) / sf, (p.y - static_cast<float>(rect.y0)) / sf});
  const float r = std::max(R / sf, 0.75f);
  const std::vector<std::uint8_t> seeds = brush_stroke_seed_mask(mapped, r, w, h);
  if (std::none_of(seeds.begin(), seeds.end(), [](std::uint8_t b) { return b != 0; })) return std::nullopt;
  const std::optional<QuickLabels> q = quick_select_labels(image, seeds, cancelled);
  if (!q || std::none_of(q->labels.begin(), q->labels.end(), [](std::uint8_t b) { return b == 1; }))
    return std::nullopt;
  return segment_finish_mask(source, rect,
                             CoarseSegmentation{s, q->labels, w, h, &q->foreground, &q->background},
                             cancelled);
}

}  // namespace av::algo
