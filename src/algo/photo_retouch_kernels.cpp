#include "algo/photo_retouch_kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/saturate.h"

namespace av::algo {

namespace {

constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15ULL;

std::uint64_t mix64(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

bool in_image(const InpaintContext& c, std::int64_t x, std::int64_t y) {
  return x >= 0 && y >= 0 && x < static_cast<std::int64_t>(c.width) &&
         y < static_cast<std::int64_t>(c.height);
}
std::size_t index_of(const InpaintContext& c, std::int64_t x, std::int64_t y) {
  return static_cast<std::size_t>(y) * c.width + static_cast<std::size_t>(x);
}
bool valid_centre(const InpaintContext& c, std::int64_t x, std::int64_t y) {
  return in_image(c, x, y) && index_of(c, x, y) < c.valid_centre.size() &&
         c.valid_centre[index_of(c, x, y)] != 0;
}

std::array<double, 4> cubic_weights(double t) {
  return {-0.5 * t * t * t + t * t - 0.5 * t, 1.5 * t * t * t - 2.5 * t * t + 1.0,
          -1.5 * t * t * t + 2.0 * t * t + 0.5 * t, 0.5 * t * t * t - 0.5 * t * t};
}

}  // namespace

float patch_distance(const InpaintContext& ctx, std::int64_t tx, std::int64_t ty, std::int64_t sx,
                     std::int64_t sy, float bound) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const std::size_t p = ctx.channels;
  if (p == 0 || ctx.width == 0 || ctx.height == 0 ||
      ctx.image.size() < ctx.width * ctx.height * p)
    return kInf;
  const auto e = static_cast<std::int64_t>(ctx.radius);
  const double side = static_cast<double>(2 * e + 1);
  const double limit = side * side * static_cast<double>(p) * bound;
  const auto last_x = static_cast<std::int64_t>(ctx.width) - 1;
  const auto last_y = static_cast<std::int64_t>(ctx.height) - 1;
  double sum = 0.0;
  std::size_t samples = 0;
  for (std::int64_t dy = -e; dy <= e; ++dy) {
    for (std::int64_t dx = -e; dx <= e; ++dx) {
      if (!in_image(ctx, tx + dx, ty + dy)) continue;
      const float* a = ctx.image.data() + index_of(ctx, tx + dx, ty + dy) * p;
      const float* b = ctx.image.data() +
                       index_of(ctx, std::clamp(sx + dx, std::int64_t{0}, last_x),
                                std::clamp(sy + dy, std::int64_t{0}, last_y)) *
                           p;
      for (std::size_t c = 0; c < p; ++c) {
        const double d = static_cast<double>(a[c]) - b[c];
        sum += d * d;
      }
      samples += p;
    }
    if (sum > limit) return kInf;
  }
  if (samples == 0) return kInf;
  return static_cast<float>(sum / static_cast<double>(samples));
}

std::size_t patchmatch_band_pass(const InpaintContext& ctx, std::size_t band,
                                 std::span<PatchMatch> matches, std::span<float> distances) {
  if (is_cancelled(ctx.cancelled)) return 0;
  const std::size_t w = ctx.width;
  if (w == 0) return 0;
  const std::size_t y0 = band * kPatchMatchBandRows;
  if (y0 >= ctx.height) return 0;
  const std::size_t rows =
      std::min({kPatchMatchBandRows, ctx.height - y0, matches.size() / w, distances.size() / w});
  const std::int64_t c = ctx.forward ? 1 : -1;
  std::uint64_t state = (ctx.pass << 40) ^ (static_cast<std::uint64_t>(band) * 0x2545f4914f6cdd1dULL) ^
                        ctx.seed ^ kGolden;
  const auto try_candidate = [&](std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy,
                                 PatchMatch& best, float& e) {
    const float d = patch_distance(ctx, x, y, cx, cy, e);
    if (d < e) {
      e = d;
      best = {static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy)};
    }
  };
  for (std::size_t i = 0; i < rows; ++i) {
    const std::size_t ly = ctx.forward ? i : rows - 1 - i;
    const auto y = static_cast<std::int64_t>(y0 + ly);
    for (std::size_t j = 0; j < w; ++j) {
      const std::size_t lx = ctx.forward ? j : w - 1 - j;
      const auto x = static_cast<std::int64_t>(lx);
      const std::size_t gi = index_of(ctx, x, y);
      if (gi >= ctx.hole.size() || ctx.hole[gi] == 0) continue;
      const std::size_t li = ly * w + lx;
      PatchMatch best = matches[li];
      float e = distances[li];
      const auto propagate = [&](const PatchMatch& n, std::int64_t ddx, std::int64_t ddy) {
        const std::int64_t cx = std::int64_t{n[0]} + ddx, cy = std::int64_t{n[1]} + ddy;
        if (!valid_centre(ctx, cx, cy)) return;
        if (cx == best[0] && cy == best[1]) return;
        try_candidate(x, y, cx, cy, best, e);
      };
      if (x - c >= 0 && x - c < static_cast<std::int64_t>(w))
        propagate(matches[ly * w + static_cast<std::size_t>(x - c)], c, 0);
      const auto ny = static_cast<std::int64_t>(ly) - c;
      if (ny >= 0 && ny < static_cast<std::int64_t>(rows))
        propagate(matches[static_cast<std::size_t>(ny) * w + lx], 0, c);
      for (std::uint64_t r = ctx.max_search; r > 0; r /= 2) {
        const std::uint64_t u1 = mix64(state + kGolden);
        state += 2 * kGolden;
        const std::uint64_t u2 = mix64(state);
        const std::uint64_t span = 2 * r + 1;
        const auto ox = static_cast<std::int64_t>(u1 % span) - static_cast<std::int64_t>(r);
        const auto oy = static_cast<std::int64_t>(u2 % span) - static_cast<std::int64_t>(r);
        if (ox == 0 && oy == 0) continue;
        const std::int64_t cx = std::int64_t{best[0]} + ox, cy = std::int64_t{best[1]} + oy;
        if (!valid_centre(ctx, cx, cy)) continue;
        try_candidate(x, y, cx, cy, best, e);
      }
      matches[li] = best;
      distances[li] = e;
    }
  }
  return rows;
}

std::vector<PatchVote> patch_vote_row(const InpaintContext& ctx, std::size_t y,
                                      std::span<const PatchMatch> matches,
                                      std::span<const float> distances) {
  std::vector<PatchVote> out;
  const std::size_t n = ctx.width * ctx.height, p = ctx.channels;
  if (y >= ctx.height || matches.size() < n || distances.size() < n || ctx.hole.size() < n ||
      ctx.matched.size() < n || ctx.image.size() < n * p)
    return out;
  const auto e = static_cast<std::int64_t>(ctx.radius);
  const auto yi = static_cast<std::int64_t>(y);
  std::vector<double> acc(p);
  for (std::size_t xs = 0; xs < ctx.width; ++xs) {
    const auto x = static_cast<std::int64_t>(xs);
    if (ctx.hole[index_of(ctx, x, yi)] == 0) continue;
    std::fill(acc.begin(), acc.end(), 0.0);
    double total = 0.0;
    for (std::int64_t dy = -e; dy <= e; ++dy)
      for (std::int64_t dx = -e; dx <= e; ++dx) {
        if (!in_image(ctx, x + dx, yi + dy)) continue;
        const std::size_t q = index_of(ctx, x + dx, yi + dy);
        const float d = distances[q];
        if (ctx.matched[q] == 0 || !std::isfinite(d)) continue;
        const std::int64_t px = std::int64_t{matches[q][0]} - dx, py = std::int64_t{matches[q][1]} - dy;
        if (!in_image(ctx, px, py)) continue;  // a proposal outside the image cannot be read
        const double wgt =
            std::max(std::exp(-static_cast<double>(d) / (2.0 * static_cast<double>(ctx.sigma2))), 1e-8);
        const float* colour = ctx.image.data() + index_of(ctx, px, py) * p;
        for (std::size_t c = 0; c < p; ++c) acc[c] += wgt * colour[c];
        total += wgt;
      }
    if (total > 0.0) {
      PatchVote v{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), std::vector<float>(p)};
      for (std::size_t c = 0; c < p; ++c) v.colour[c] = static_cast<float>(acc[c] / total);
      out.push_back(std::move(v));
    }
  }
  return out;
}

std::array<double, 2> liquify_mesh_displacement_at(const LiquifyMesh& mesh, double mx, double my) {
  const auto cols = static_cast<double>(mesh.columns), rows = static_cast<double>(mesh.rows);
  if (mesh.columns == 0 || mesh.rows == 0 || mesh.displacement.size() < mesh.columns * mesh.rows ||
      !(mx > -1.0 && mx < cols && my > -1.0 && my < rows))
    return {0.0, 0.0};
  const double gx = std::clamp(mx, 0.0, cols - 1), gy = std::clamp(my, 0.0, rows - 1);
  const auto i = static_cast<std::size_t>(std::clamp(std::floor(gx), 0.0, std::max(cols - 2, 0.0)));
  const auto j = static_cast<std::size_t>(std::clamp(std::floor(gy), 0.0, std::max(rows - 2, 0.0)));
  const std::size_t i1 = std::min(i + 1, mesh.columns - 1), j1 = std::min(j + 1, mesh.rows - 1);
  const double fx = gx - static_cast<double>(i), fy = gy - static_cast<double>(j);
  std::array<double, 2> out{};
  for (int k = 0; k < 2; ++k) {
    const auto at = [&](std::size_t a, std::size_t b) {
      return static_cast<double>(mesh.displacement[b * mesh.columns + a][k]);
    };
    const double top = at(i, j) + (at(i1, j) - at(i, j)) * fx;
    const double bottom = at(i, j1) + (at(i1, j1) - at(i, j1)) * fx;
    out[k] = top + (bottom - top) * fy;
  }
  return out;
}

std::optional<color::Rect> liquify_tile_changed(std::int32_t tx, std::int32_t ty,
                                                const color::Rect& region, const LiquifyMesh& mesh) {
  const std::int32_t x0 = core::clamp_i32(std::int64_t{tx} * 256);
  const std::int32_t y0 = core::clamp_i32(std::int64_t{ty} * 256);
  const color::Rect tile{x0, y0, core::sat_add(x0, 256), core::sat_add(y0, 256)};
  const color::Rect r = color::rect_intersect(tile, region);
  if (r.is_empty() || mesh.columns == 0 || mesh.rows == 0 ||
      mesh.displacement.size() < mesh.columns * mesh.rows)
    return std::nullopt;
  const auto range = [&](std::int32_t a, std::int32_t b, std::int32_t origin, std::size_t count) {
    const auto lo = core::saturating_cast<std::int64_t>(std::floor((a - origin - 0.5) / mesh.spacing)) - 2;
    const auto hi = core::saturating_cast<std::int64_t>(std::ceil((b - origin - 0.5) / mesh.spacing)) + 2;
    const auto last = static_cast<std::int64_t>(count) - 1;
    return std::pair{std::clamp<std::int64_t>(lo, 0, last), std::clamp<std::int64_t>(hi, 0, last)};
  };
  const auto [c0, c1] = range(r.x0, r.x1, mesh.origin_x, mesh.columns);
  const auto [r0, r1] = range(r.y0, r.y1, mesh.origin_y, mesh.rows);
  for (std::int64_t j = r0; j <= r1; ++j)
    for (std::int64_t i = c0; i <= c1; ++i) {
      const auto& d = mesh.displacement[static_cast<std::size_t>(j) * mesh.columns + static_cast<std::size_t>(i)];
      if (!(d[0] == 0.0f) || !(d[1] == 0.0f)) return r;
    }
  return std::nullopt;
}

void liquify_preview_row(std::size_t y, std::span<std::uint32_t> row, double scale, double ox,
                         double oy, const LiquifyMesh& mesh, std::span<const float> input,
                         std::size_t wp, std::size_t hp) {
  if (wp == 0 || hp == 0 || input.size() < wp * hp * 4) return;
  const double my_doc = (static_cast<double>(y) + 0.5) * scale + oy;
  const auto clamp_index = [](double v, std::size_t n) {
    return static_cast<std::size_t>(std::min(std::max(v, 0.0), static_cast<double>(n - 1)));
  };
  for (std::size_t x = 0; x < row.size(); ++x) {
    const double mx_doc = (static_cast<double>(x) + 0.5) * scale + ox;
    const auto v = liquify_mesh_displacement_at(mesh, (mx_doc - mesh.origin_x - 0.5) / mesh.spacing,
                                                (my_doc - mesh.origin_y - 0.5) / mesh.spacing);
    const double px = (mx_doc + v[0] - ox) / scale - 0.5, py = (my_doc + v[1] - oy) / scale - 0.5;
    const double fxl = std::floor(px), fyl = std::floor(py);
    const double fx = px - fxl, fy = py - fyl;
    const std::size_t xa = clamp_index(fxl, wp), xb = clamp_index(fxl + 1, wp);
    const std::size_t ya = clamp_index(fyl, hp), yb = clamp_index(fyl + 1, hp);
    std::uint32_t word = 0;
    for (std::size_t c = 0; c < 4; ++c) {
      const auto at = [&](std::size_t a, std::size_t b) {
        return static_cast<double>(input[(b * wp + a) * 4 + c]);
      };
      const double value = (1 - fy) * ((1 - fx) * at(xa, ya) + fx * at(xb, ya)) +
                           fy * ((1 - fx) * at(xa, yb) + fx * at(xb, yb));
      const double clamped = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
      word |= static_cast<std::uint32_t>(clamped * 255.0 + 0.5) << (8 * c);
    }
    row[x] = word;
  }
}

float lens_sample_bicubic(const LensSampler& s, std::size_t c, double x, double y) {
  const double px = std::min(std::max(x - 0.5, static_cast<double>(s.ix0)), static_cast<double>(s.ix1) - 1);
  const double py = std::min(std::max(y - 0.5, static_cast<double>(s.iy0)), static_cast<double>(s.iy1) - 1);
  const std::int32_t X = core::saturating_cast<std::int32_t>(std::floor(px));
  const std::int32_t Y = core::saturating_cast<std::int32_t>(std::floor(py));
  const double tx = px - X, ty = py - Y;
  const auto wx = cubic_weights(tx), wy = cubic_weights(ty);
  const std::int64_t bw = std::int64_t{s.bx1} - s.bx0;
  if (bw <= 0 || s.by1 <= s.by0) return 0.0f;
  float sum = 0.0f;
  for (int j = 0; j < 4; ++j) {
    const std::int64_t row = std::clamp<std::int64_t>(std::int64_t{Y} - 1 + j, s.by0, std::int64_t{s.by1} - 1);
    for (int i = 0; i < 4; ++i) {
      const std::int64_t col = std::clamp<std::int64_t>(std::int64_t{X} - 1 + i, s.bx0, std::int64_t{s.bx1} - 1);
      const auto idx = static_cast<std::size_t>(((row - s.by0) * bw + (col - s.bx0))) * s.channels + c;
      if (idx >= s.samples.size()) continue;
      sum += static_cast<float>(wy[j] * wx[i]) * s.samples[idx];
    }
  }
  return sum;
}

}  // namespace av::algo
