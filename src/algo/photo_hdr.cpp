#include "algo/photo_hdr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "algo/photo_box_filters.h"
#include "algo/photo_util.h"
#include "core/parallel.h"

namespace av::algo {

namespace {

float luma709(const float* p) { return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]; }

double hat(int z) { return z <= 127 ? z : 255 - z; }

std::int64_t order_key(double v) {
  std::int64_t i;
  std::memcpy(&i, &v, sizeof i);
  return i < 0 ? i ^ 0x7fffffffffffffffLL : i;
}

// g at a channel value, interpolated between codes.
double curve_at(const ResponseCurve& g, float v) {
  const double z = static_cast<double>(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f)) * 255.0;
  const auto e = std::min<std::size_t>(static_cast<std::size_t>(z), 254);
  const double f = z - static_cast<double>(e);
  return f * g[e + 1] + (1.0 - f) * g[e];
}

// NaN-ignoring min and max of the monotone clean-up.
double min_ignoring_nan(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }
double max_ignoring_nan(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }

ResponseCurve fallback_curve() {
  ResponseCurve g{};
  for (int z = 0; z < 256; ++z) {
    float v = static_cast<float>(z) / 255.0f;
    v = v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    g[static_cast<std::size_t>(z)] = std::log(std::max(static_cast<double>(v), 1e-5)) + 1.5331227708922206;
  }
  return g;
}

}  // namespace

std::vector<double> estimate_exposures(std::span<const std::span<const float>> images) {
  const std::size_t n = images.size();
  std::vector<double> mean(n, 0.0), exposure(n, 1.0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t count = images[i].size() / 4;
    double sum = 0.0;
    for (std::size_t p = 0; p < count; ++p) sum += luma709(images[i].data() + p * 4);
    mean[i] = sum / static_cast<double>(std::max<std::size_t>(count, 1));
  }
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return order_key(mean[a]) < order_key(mean[b]); });
  const auto lin = [](float v) { return std::pow((v + 0.055f) / 1.055f, 2.4f); };
  for (std::size_t k = 1; k < n; ++k) {
    const auto& dark = images[order[k - 1]];
    const auto& bright = images[order[k]];
    const std::size_t m = std::min(dark.size(), bright.size()) / 4;
    std::vector<double> ratios;
    for (std::size_t p = 0; p < m; p += 7) {
      const float ld = luma709(dark.data() + p * 4), lb = luma709(bright.data() + p * 4);
      if (!(ld >= 0.08f && ld < 0.92f && lb >= 0.08f && lb < 0.92f)) continue;
      ratios.push_back(static_cast<double>(lin(lb)) / static_cast<double>(std::max(lin(ld), 1e-6f)));
    }
    double factor = 2.0;
    if (!ratios.empty()) {
      std::sort(ratios.begin(), ratios.end(), [](double a, double b) { return order_key(a) < order_key(b); });
      const double median = ratios[ratios.size() / 2];
      factor = median >= 1.0 ? median : 1.0;  // NaN too
    }
    exposure[order[k]] = factor * exposure[order[k - 1]];
  }
  return exposure;
}

std::vector<float> mtb_half_size(std::size_t width, std::size_t height, std::span<const float> image) {
  const std::size_t hw = width / 2, hh = height / 2;
  std::vector<float> out(hw * hh);
  if (image.size() < width * height) return out;
  for (std::size_t y = 0; y < hh; ++y)
    for (std::size_t x = 0; x < hw; ++x) {
      const std::size_t x0 = 2 * x, y0 = 2 * y;
      const std::size_t x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
      out[y * hw + x] = (image[y0 * width + x0] + image[y0 * width + x1] + image[y1 * width + x0] +
                         image[y1 * width + x1]) / 4.0f;
    }
  return out;
}

void mtb_bitmaps(std::span<const float> image, std::vector<std::uint8_t>& threshold,
                 std::vector<std::uint8_t>& exclusion) {
  threshold.assign(image.size(), 0);
  exclusion.assign(image.size(), 0);
  if (image.empty()) return;
  std::vector<float> sorted(image.begin(), image.end());
  std::sort(sorted.begin(), sorted.end(), [](float a, float b) {
    return order_key(static_cast<double>(a)) < order_key(static_cast<double>(b));
  });
  const float median = sorted[sorted.size() / 2];
  for (std::size_t i = 0; i < image.size(); ++i) {
    threshold[i] = image[i] > median ? 1 : 0;
    exclusion[i] = std::fabs(image[i] - median) > 0.015686275f ? 1 : 0;
  }
}

MtbShift mtb_align(std::size_t width, std::size_t height, std::span<const float> first,
                   std::span<const float> second, std::size_t levels) {
  if (width < 16 || height < 16 || levels == 0 || first.size() < width * height ||
      second.size() < width * height)
    return {};
  const MtbShift coarse = mtb_align(width / 2, height / 2, mtb_half_size(width, height, first),
                                    mtb_half_size(width, height, second), levels - 1);
  std::vector<std::uint8_t> t1, e1, t2, e2;
  mtb_bitmaps(first.first(width * height), t1, e1);
  mtb_bitmaps(second.first(width * height), t2, e2);
  MtbShift best{};
  std::uint64_t best_error = std::numeric_limits<std::uint64_t>::max();
  const auto w = static_cast<std::int64_t>(width), h = static_cast<std::int64_t>(height);
  for (std::int64_t sy = 2 * std::int64_t{coarse.dy} - 1; sy <= 2 * std::int64_t{coarse.dy} + 1; ++sy)
    for (std::int64_t sx = 2 * std::int64_t{coarse.dx} - 1; sx <= 2 * std::int64_t{coarse.dx} + 1; ++sx) {
      std::uint64_t error = 0;
      for (std::int64_t y = std::max<std::int64_t>(0, sy); y < std::min(h, h + sy); ++y)
        for (std::int64_t x = std::max<std::int64_t>(0, sx); x < std::min(w, w + sx); ++x) {
          const auto a = static_cast<std::size_t>(y * w + x);
          const auto b = static_cast<std::size_t>((y - sy) * w + (x - sx));
          if (t1[a] != t2[b] && e1[a] && e2[b]) ++error;
        }
      if (error < best_error) {
        best_error = error;
        best = {static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy)};
      }
    }
  return best;
}

std::vector<std::size_t> select_response_samples(std::size_t width, std::size_t height,
                                                 std::span<const float> pixels, std::size_t n) {
  std::vector<std::size_t> out;
  if (pixels.size() < width * height * 4 || n == 0) return out;
  const std::size_t q = width * height / std::max<std::size_t>(40 * n, 1);
  const std::size_t d = std::max<std::size_t>(static_cast<std::size_t>(std::sqrt(static_cast<double>(q))), 1);
  std::array<std::vector<std::size_t>, 32> buckets;
  const auto luma_at = [&](std::size_t p) { return luma709(pixels.data() + p * 4); };
  for (std::size_t y = 2; y + 2 < height; y += d)
    for (std::size_t x = 2; x + 2 < width; x += d) {
      const std::size_t p = y * width + x;
      const float l = luma_at(p);
      bool flat = true;
      for (std::size_t nb : {p - 2, p + 2, p - 2 * width, p + 2 * width})
        if (!(std::fabs(luma_at(nb) - l) < 0.04f)) {
          flat = false;
          break;
        }
      if (!flat) continue;
      const float scaled = l * 31.99f;
      const std::size_t b = scaled > 0.0f ? std::min<std::size_t>(static_cast<std::size_t>(std::min(scaled, 31.0f)), 31) : 0;
      buckets[b].push_back(p);
    }
  for (std::size_t j = 0; out.size() < n; ++j) {
    bool any = false;
    for (const auto& bucket : buckets) {
      if (bucket.size() <= j) continue;
      any = true;
      out.push_back(bucket[(7 * j) % bucket.size()]);
      if (out.size() == n) break;
    }
    if (!any) break;
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

ResponseCurve recover_response_curve(std::span<const std::vector<std::uint8_t>> codes,
                                     std::span<const double> log_exposures, double smoothness) {
  const std::size_t frames = std::min(codes.size(), log_exposures.size());
  std::size_t p = codes.empty() ? 0 : codes[0].size();
  for (std::size_t i = 0; i < frames; ++i) p = std::min(p, codes[i].size());
  const std::size_t n = 256 + p;
  std::vector<double> m(n * n, 0.0), rhs(n, 0.0);
  const auto at = [&](std::size_t r, std::size_t c) -> double& { return m[r * n + c]; };
  for (std::size_t i = 0; i < frames; ++i)
    for (std::size_t j = 0; j < p; ++j) {
      const std::size_t z = codes[i][j];
      const double w = hat(static_cast<int>(z)) + 1.0;
      const double h = w * w;
      at(z, z) += h;
      at(256 + j, 256 + j) += h;
      at(z, 256 + j) -= h;
      at(256 + j, z) -= h;
      rhs[z] += log_exposures[i] * h;
      rhs[256 + j] -= log_exposures[i] * h;
    }
  at(128, 128) += 10000.0;
  const double root = std::sqrt(smoothness);
  for (std::size_t k = 1; k <= 254; ++k) {
    const double w = (hat(static_cast<int>(k)) + 1.0) * root;
    const double s = w * w;
    static constexpr double kBlock[3][3] = {{1, -2, 1}, {-2, 4, -2}, {1, -2, 1}};
    for (std::size_t a = 0; a < 3; ++a)
      for (std::size_t b = 0; b < 3; ++b) at(k - 1 + a, k - 1 + b) += s * kBlock[a][b];
  }
  const auto x = solve_linear_system(std::move(m), n, std::move(rhs));
  if (!x) return fallback_curve();
  ResponseCurve g{};
  std::copy_n(x->begin(), 256, g.begin());
  for (std::size_t z = 128; z-- > 0;) g[z] = min_ignoring_nan(g[z], g[z + 1] - 1e-4);
  for (std::size_t z = 129; z < 256; ++z) g[z] = max_ignoring_nan(g[z], g[z - 1] + 1e-4);
  return g;
}

HdrMergeResult merge_hdr(std::size_t width, std::size_t height,
                         std::span<const std::span<const float>> frames,
                         const HdrMergeOptions& o) {
  HdrMergeResult res;
  const std::size_t count = width * height, nf = frames.size();
  if (nf == 0 || o.exposures.size() < nf || count == 0) return res;
  for (const auto& f : frames)
    if (f.size() < count * 4) return res;
  std::vector<double> lt(nf);
  for (std::size_t i = 0; i < nf; ++i) lt[i] = std::log(std::max(o.exposures[i], 1e-12));
  // Reference frame.
  std::size_t r = 0;
  if (o.ghost_base_given && o.ghost_base < nf) {
    r = o.ghost_base;
  } else {
    std::size_t best = 0;
    for (std::size_t i = 0; i < nf; ++i) {
      std::size_t score = 0;
      for (std::size_t p = 0; p < count; p += 3) {
        const float l = luma709(frames[i].data() + p * 4);
        score += (l >= 0.1f && l < 0.9f) ? 1 : 0;
      }
      if (i == 0 || score >= best) {
        best = score;
        r = i;
      }
    }
  }
  res.reference = r;
  // Response curves from the median exposure's samples.
  std::vector<std::size_t> order(nf);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return order_key(o.exposures[a]) < order_key(o.exposures[b]);
  });
  const auto samples = select_response_samples(width, height, frames[order[nf / 2]], 160);
  std::array<ResponseCurve, 3> curves;
  for (std::size_t c = 0; c < 3; ++c) {
    std::vector<std::vector<std::uint8_t>> codes(nf);
    for (std::size_t i = 0; i < nf; ++i)
      for (std::size_t s : samples) {
        const float v = frames[i][s * 4 + c];
        const float cl = std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f);
        codes[i].push_back(static_cast<std::uint8_t>(std::clamp(std::lround(cl * 255.0f), 0L, 255L)));
      }
    curves[c] = recover_response_curve(codes, lt, 40.0);
  }
  res.pixels.assign(count * 4, 0.0f);
  hdr_merge_radiance_rows(res.pixels, width, frames, curves, lt);
  // Ghost removal.
  if (o.remove_ghosts && nf >= 2) {
    std::vector<float> mask(count);
    core::parallel_for_chunks(count, 4096, [&](std::size_t begin, std::size_t end) {
      for (std::size_t p = begin; p < end; ++p) {
        double wsum = 0, s1 = 0, s2 = 0;
        for (std::size_t i = 0; i < nf; ++i) {
          const float* px = frames[i].data() + p * 4;
          const double y = static_cast<double>(luma709(px)) * 255.0;
          double w = y <= 127.5 ? y : 255.0 - y;
          w = std::max(w, 0.0);
          if (!(w >= 20.0)) continue;
          const double x = 0.33 * (curve_at(curves[0], px[0]) - lt[i]) +
                           0.33 * (curve_at(curves[1], px[1]) - lt[i]) +
                           0.33 * (curve_at(curves[2], px[2]) - lt[i]);
          wsum += w;
          s1 += w * x;
          s2 += w * x * x;
        }
        const float dev = wsum > 0.0
                              ? static_cast<float>(std::sqrt(std::max(s2 / wsum - (s1 / wsum) * (s1 / wsum), 0.0)))
                              : 0.0f;
        mask[p] = dev > 0.35f ? 1.0f : 0.0f;
      }
    });
    mask = gaussian_blur_plane(mask, width, height,
                               std::max(static_cast<float>(std::max(width, height)) / 200.0f, 2.0f));
    std::size_t ghosts = 0;
    for (std::size_t p = 0; p < count; ++p) {
      const float m = std::min(3.0f * mask[p], 1.0f);
      if (m > 0.5f) ++ghosts;
      if (!(m > 0.0f)) continue;
      for (std::size_t c = 0; c < 3; ++c) {
        const float ref = static_cast<float>(std::exp(curve_at(curves[c], frames[r][p * 4 + c]) - lt[r]));
        float& out = res.pixels[p * 4 + c];
        out = ref * m + (1.0f - m) * out;
      }
    }
    res.ghost_fraction = static_cast<double>(ghosts) / static_cast<double>(std::max<std::size_t>(count, 1));
  }
  // Normalisation to the reference frame, channel by channel.
  const double exposure_r = o.exposures[r];
  for (std::size_t c = 0; c < 3; ++c) {
    std::vector<double> ratios;
    for (std::size_t p = 0; p < count; p += 37) {
      const float w = frames[r][p * 4 + c];
      const float x = res.pixels[p * 4 + c];
      if (!(w >= 0.15f && w < 0.85f) || !(x > 0.0f)) continue;
      const float lin = std::pow((w + 0.055f) / 1.055f, 2.4f);
      ratios.push_back(static_cast<double>(lin) / (exposure_r * static_cast<double>(x)));
    }
    std::sort(ratios.begin(), ratios.end(), [](double a, double b) { return order_key(a) < order_key(b); });
    const double k = ratios.empty() ? 1.0 : ratios[ratios.size() / 2];
    const double scale = k * exposure_r;
    for (std::size_t p = 0; p < count; ++p)
      res.pixels[p * 4 + c] = static_cast<float>(static_cast<double>(res.pixels[p * 4 + c]) * scale);
  }
  // Dynamic range: 99.9th over 1st percentile of the visible luma.
  std::vector<float> lumas;
  for (std::size_t p = 0; p < count; p += 13) {
    const float* px = res.pixels.data() + p * 4;
    if (px[3] > 0.0f) lumas.push_back(std::max(luma709(px), 1e-9f));
  }
  if (!lumas.empty()) {
    std::sort(lumas.begin(), lumas.end(), [](float a, float b) {
      return order_key(static_cast<double>(a)) < order_key(static_cast<double>(b));
    });
    const std::size_t k = lumas.size();
    const auto hi = static_cast<std::size_t>(std::floor(0.999 * static_cast<double>(k))) % k;
    res.stops = std::log2(static_cast<double>(lumas[hi]) / static_cast<double>(lumas[k / 100]));
  }
  return res;
}

}  // namespace av::algo
