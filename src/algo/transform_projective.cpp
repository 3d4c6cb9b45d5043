#include "algo/transform_projective.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/checked.h"
#include "core/parallel.h"
#include "core/saturate.h"
#include "raster/convert.h"
#include "raster/region.h"

namespace av::algo {

namespace {

constexpr double kLimit = 1048576.0;

struct P2 {
  double x, y;
};

std::optional<P2> apply(const ProjectiveMatrix& m, double x, double y) {
  const double X = m[0] * x + m[1] * y + m[2];
  const double Y = m[3] * x + m[4] * y + m[5];
  const double W = m[6] * x + m[7] * y + m[8];
  const P2 p{X / W, Y / W};
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  return p;
}

double catmull_rom(double t) {
  t = std::fabs(t);
  if (t < 1.0) return 1.5 * t * t * t - 2.5 * t * t + 1.0;
  if (t < 2.0) return -0.5 * t * t * t + 2.5 * t * t - 4.0 * t + 2.0;
  return 0.0;
}

std::array<double, 4> cubic_weights(double t) {
  return {-0.5 * t * t * t + t * t - 0.5 * t, 1.5 * t * t * t - 2.5 * t * t + 1.0,
          -1.5 * t * t * t + 2.0 * t * t + 0.5 * t, 0.5 * t * t * t - 0.5 * t * t};
}

std::int32_t to_i32(double v) {
  return core::saturating_cast<std::int32_t>(v);
}

// One axis of the reduction: for every output index, its input taps and
// normalised weights.
struct Taps {
  std::vector<std::int64_t> first;
  std::vector<std::vector<double>> weights;
};

Taps axis_taps(std::int64_t in0, std::int64_t in1, std::int64_t out0, std::int64_t out1, double s) {
  Taps t;
  const double support = s < 1.0 ? 2.0 / s : 2.0;
  const double scale = s < 1.0 ? s : 1.0;
  for (std::int64_t o = out0; o < out1; ++o) {
    const double c = (static_cast<double>(o) + 0.5) / s - 0.5;
    const auto lo = static_cast<std::int64_t>(std::floor(c - support)) + 1;
    const auto hi = static_cast<std::int64_t>(std::floor(c + support));
    std::vector<double> w;
    double sum = 0.0;
    for (std::int64_t i = lo; i <= hi; ++i) {
      const double v = (i >= in0 && i < in1) ? catmull_rom((static_cast<double>(i) - c) * scale) : 0.0;
      w.push_back(v);
      sum += v;
    }
    if (sum != 0.0)
      for (double& v : w) v /= sum;
    t.first.push_back(lo);
    t.weights.push_back(std::move(w));
  }
  return t;
}

}  // namespace

raster::Surface surface_resample_scale(const raster::Surface& input, double sx, double sy) {
  raster::Surface out =
      raster::surface_new_with_default(input.format(), raster::surface_default_pixel_f32(input));
  const color::Rect src = raster::surface_content_bounds(input);
  if (src.is_empty() || !(sx > 0.0) || !(sy > 0.0)) return out;
  const color::Rect dst{to_i32(std::floor(src.x0 * sx)), to_i32(std::floor(src.y0 * sy)),
                        to_i32(std::ceil(src.x1 * sx)), to_i32(std::ceil(src.y1 * sy))};
  if (dst.is_empty()) return out;
  const std::size_t k = input.sample_count();
  const std::vector<float> in = raster::surface_read_region_f32(input, src);
  const std::size_t sw = src.width();
  const Taps tx = axis_taps(src.x0, src.x1, dst.x0, dst.x1, sx);
  const Taps ty = axis_taps(src.y0, src.y1, dst.y0, dst.y1, sy);
  const std::size_t dw = dst.width(), dh = dst.height();
  // Horizontal pass over every source row, then vertical.
  std::vector<float> across(core::checked_size(src.height(), dw, k), 0.0f);
  core::parallel_for(src.height(), [&](std::size_t r) {
    for (std::size_t o = 0; o < dw; ++o)
      for (std::size_t c = 0; c < k; ++c) {
        double acc = 0.0;
        for (std::size_t j = 0; j < tx.weights[o].size(); ++j) {
          const std::int64_t i = tx.first[o] + static_cast<std::int64_t>(j);
          if (i < src.x0 || i >= src.x1) continue;
          acc += tx.weights[o][j] * in[(r * sw + static_cast<std::size_t>(i - src.x0)) * k + c];
        }
        across[(r * dw + o) * k + c] = static_cast<float>(acc);
      }
  });
  std::vector<float> result(core::checked_size(dh, dw, k), 0.0f);
  core::parallel_for(dh, [&](std::size_t o) {
    for (std::size_t x = 0; x < dw; ++x)
      for (std::size_t c = 0; c < k; ++c) {
        double acc = 0.0;
        for (std::size_t j = 0; j < ty.weights[o].size(); ++j) {
          const std::int64_t i = ty.first[o] + static_cast<std::int64_t>(j);
          if (i < src.y0 || i >= src.y1) continue;
          acc += ty.weights[o][j] * across[(static_cast<std::size_t>(i - src.y0) * dw + x) * k + c];
        }
        result[(o * dw + x) * k + c] = static_cast<float>(acc);
      }
  });
  raster::surface_write_region_f32(out, dst, result);
  raster::surface_drop_default_tiles(out);
  return out;
}

raster::Surface transform_surface_projective(const raster::Surface& input_surface, color::Rect area,
                                             const ProjectiveMatrix& matrix,
                                             std::uint8_t interpolation) {
  const color::PixelFormat in_fmt = input_surface.format();
  const color::PixelFormat out_fmt{in_fmt.mode, in_fmt.sample, true};
  raster::Surface result(out_fmt);
  if (area.is_empty()) return result;
  raster::Surface input = in_fmt.alpha ? input_surface : raster::surface_convert_format(input_surface, out_fmt);
  ProjectiveMatrix M = matrix;
  // Prefilter strong reductions.
  {
    const double cx = (static_cast<double>(area.x0) + area.x1) / 2.0;
    const double cy = (static_cast<double>(area.y0) + area.y1) / 2.0;
    const auto a = apply(M, cx - 0.5, cy), b = apply(M, cx + 0.5, cy);
    const auto c = apply(M, cx, cy - 0.5), d = apply(M, cx, cy + 0.5);
    if (a && b && c && d && interpolation != 0) {
      const double dxx = b->x - a->x, dxy = b->y - a->y, dyx = d->x - c->x, dyy = d->y - c->y;
      const double det = dxx * dyy - dxy * dyx;
      const double s = std::sqrt(std::fabs(det));
      if (det != 0.0 && s < 0.5) {
        const double G = std::min(std::exp2(std::ceil(std::log2(s))), 1.0);
        input = surface_resample_scale(input, G, G);
        for (int r = 0; r < 3; ++r) {
          M[r * 3 + 0] /= G;
          M[r * 3 + 1] /= G;
        }
        area = color::Rect{to_i32(std::floor(area.x0 * G)), to_i32(std::floor(area.y0 * G)),
                           to_i32(std::ceil(area.x1 * G)), to_i32(std::ceil(area.y1 * G))};
        if (area.is_empty()) return result;
      }
    }
  }
  const double det = M[0] * (M[4] * M[8] - M[5] * M[7]) - M[1] * (M[3] * M[8] - M[5] * M[6]) +
                     M[2] * (M[3] * M[7] - M[4] * M[6]);
  if (!(std::fabs(det) >= 1e-12)) return result;
  const ProjectiveMatrix inv{(M[4] * M[8] - M[5] * M[7]) / det, (M[2] * M[7] - M[1] * M[8]) / det,
                             (M[1] * M[5] - M[2] * M[4]) / det, (M[5] * M[6] - M[3] * M[8]) / det,
                             (M[0] * M[8] - M[2] * M[6]) / det, (M[2] * M[3] - M[0] * M[5]) / det,
                             (M[3] * M[7] - M[4] * M[6]) / det, (M[1] * M[6] - M[0] * M[7]) / det,
                             (M[0] * M[4] - M[1] * M[3]) / det};
  double mnx = 1e300, mny = 1e300, mxx = -1e300, mxy = -1e300;
  for (const auto& [px, py] : {std::pair<double, double>{area.x0, area.y0}, {area.x1, area.y0},
                               {area.x1, area.y1}, {area.x0, area.y1}}) {
    const auto p = apply(M, px, py);
    if (!p) return result;
    mnx = std::min(mnx, p->x);
    mny = std::min(mny, p->y);
    mxx = std::max(mxx, p->x);
    mxy = std::max(mxy, p->y);
  }
  const color::Rect dest{core::sat_add(to_i32(std::max(std::floor(mnx), -kLimit)), -1),
                         core::sat_add(to_i32(std::max(std::floor(mny), -kLimit)), -1),
                         core::sat_add(to_i32(std::min(std::ceil(mxx), kLimit)), 1),
                         core::sat_add(to_i32(std::min(std::ceil(mxy), kLimit)), 1)};
  if (dest.is_empty()) return result;
  std::vector<color::Rect> tiles;
  for (std::int32_t ty = dest.y0 >> 8; ty <= (dest.y1 - 1) >> 8; ++ty)
    for (std::int32_t tx = dest.x0 >> 8; tx <= (dest.x1 - 1) >> 8; ++tx)
      tiles.push_back(color::rect_intersect(raster::tile_rect(tx, ty), dest));
  const std::size_t n = input.sample_count();
  const std::size_t colours = n - 1;
  std::vector<std::optional<std::vector<float>>> out(tiles.size());
  core::parallel_for(tiles.size(), [&](std::size_t ti) {
    const color::Rect T = tiles[ti];
    double wx0 = 1e300, wy0 = 1e300, wx1 = -1e300, wy1 = -1e300;
    for (const auto& [px, py] : {std::pair<double, double>{T.x0, T.y0}, {T.x1, T.y0}, {T.x1, T.y1}, {T.x0, T.y1}}) {
      const auto p = apply(inv, px, py);
      if (!p) return;
      wx0 = std::min(wx0, p->x);
      wy0 = std::min(wy0, p->y);
      wx1 = std::max(wx1, p->x);
      wy1 = std::max(wy1, p->y);
    }
    const color::Rect win = color::rect_intersect(
        color::Rect{to_i32(std::floor(wx0) - 3), to_i32(std::floor(wy0) - 3), to_i32(std::ceil(wx1) + 3),
                    to_i32(std::ceil(wy1) + 3)},
        area);
    if (win.is_empty() || !raster::surface_has_tiles_in(input, win)) return;
    std::vector<float> src = raster::surface_read_region_f32(input, win);
    const std::size_t ww = win.width();
    for (std::size_t p = 0; p < src.size() / n; ++p)
      for (std::size_t c = 0; c < colours; ++c) src[p * n + c] *= src[p * n + colours];
    std::vector<float> samples(core::checked_size(T.area(), n), 0.0f);
    bool wrote = false;
    std::vector<double> acc(n);
    auto tap = [&](std::int64_t x, std::int64_t y, double w) {
      if (w == 0.0 || x < win.x0 || y < win.y0 || x >= win.x1 || y >= win.y1) return;
      const float* s = src.data() + (static_cast<std::size_t>(y - win.y0) * ww + static_cast<std::size_t>(x - win.x0)) * n;
      for (std::size_t c = 0; c < n; ++c) acc[c] += w * s[c];
    };
    const std::size_t tw = T.width();
    for (std::int64_t y = T.y0; y < T.y1; ++y)
      for (std::int64_t x = T.x0; x < T.x1; ++x) {
        const auto sp = apply(inv, static_cast<double>(x) + 0.5, static_cast<double>(y) + 0.5);
        if (!sp) continue;
        const double u = sp->x - 0.5, v = sp->y - 0.5;
        if (u < area.x0 - 1.0 || v < area.y0 - 1.0 || u > area.x1 || v > area.y1) continue;
        std::fill(acc.begin(), acc.end(), 0.0);
        if (interpolation == 0) {
          tap(static_cast<std::int64_t>(std::floor(u + 0.5)), static_cast<std::int64_t>(std::floor(v + 0.5)), 1.0);
        } else if (interpolation == 1) {
          const double fu = u - std::floor(u), fv = v - std::floor(v);
          const auto iu = static_cast<std::int64_t>(std::floor(u)), iv = static_cast<std::int64_t>(std::floor(v));
          tap(iu, iv, (1 - fu) * (1 - fv));
          tap(iu + 1, iv, fu * (1 - fv));
          tap(iu, iv + 1, (1 - fu) * fv);
          tap(iu + 1, iv + 1, fu * fv);
        } else {
          const auto iu = static_cast<std::int64_t>(std::floor(u)), iv = static_cast<std::int64_t>(std::floor(v));
          const auto wu = cubic_weights(u - std::floor(u)), wv = cubic_weights(v - std::floor(v));
          for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) tap(iu - 1 + i, iv - 1 + j, wu[i] * wv[j]);
        }
        const double a = std::clamp(acc[colours], 0.0, 1.0);
        if (!(a > 0.0)) continue;
        float* o = samples.data() + (static_cast<std::size_t>(y - T.y0) * tw + static_cast<std::size_t>(x - T.x0)) * n;
        for (std::size_t c = 0; c < colours; ++c) o[c] = static_cast<float>(std::clamp(acc[c] / a, 0.0, 1.0));
        o[colours] = static_cast<float>(a);
        wrote = true;
      }
    if (wrote) out[ti] = std::move(samples);
  });
  for (std::size_t ti = 0; ti < tiles.size(); ++ti)
    if (out[ti]) raster::surface_write_region_f32(result, tiles[ti], *out[ti]);
  raster::surface_drop_default_tiles(result);
  return result;
}

}  // namespace av::algo
