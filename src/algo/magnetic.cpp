#include "algo/magnetic.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <queue>

#include "core/saturate.h"

namespace av::algo {

namespace {

constexpr std::int32_t kTileSide = 128;
constexpr std::size_t kMaxCachedTiles = 1024;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

std::uint64_t tile_key(std::int32_t tx, std::int32_t ty) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(tx)) << 32 |
         static_cast<std::uint32_t>(ty);
}

color::Rect grow(color::Rect r, std::int64_t by) {
  return color::Rect{core::sat_add(r.x0, -by), core::sat_add(r.y0, -by), core::sat_add(r.x1, by),
                     core::sat_add(r.y1, by)};
}

color::Rect clip_or_zero(color::Rect r, color::Rect to) {
  const color::Rect c = color::rect_intersect(r, to);
  return c.is_empty() ? color::Rect{} : c;
}

bool contains(color::Rect r, std::int64_t x, std::int64_t y) {
  return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

std::size_t index_in(color::Rect r, std::int64_t x, std::int64_t y) {
  return static_cast<std::size_t>(y - r.y0) * r.width() + static_cast<std::size_t>(x - r.x0);
}

double normal_width(double w) {
  return std::isfinite(w) ? std::clamp(w, 1.0, 256.0) : 10.0;
}
float normal_contrast(float c) {
  return std::isfinite(c) ? std::clamp(c, 0.01f, 1.0f) : 0.1f;
}

// The pixel holding a point, clamped into the bounds.
std::array<std::int32_t, 2> pixel_of(const color::Rect& b, PointD p) {
  auto one = [](double v, std::int32_t lo, std::int32_t hi) {
    if (!std::isfinite(v)) return lo;
    const std::int64_t f = core::saturating_cast<std::int64_t>(std::floor(v));
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(f, lo, std::max(hi - 1, lo)));
  };
  return {one(p.x, b.x0, b.x1), one(p.y, b.y0, b.y1)};
}

// Renders (or takes from the cache) the pixels of r, a rect inside the
// bounds, as RGBA 8-bit.
std::vector<std::uint8_t> pixels_of(MagneticTileCache& cache, const TileRenderer& renderer,
                                    color::Rect r) {
  std::vector<std::uint8_t> out(r.area() * 4, 0);
  if (r.is_empty()) return out;
  if (cache.tiles.size() > kMaxCachedTiles) cache.tiles.clear();
  const std::int32_t ty0 = r.y0 >> 7, ty1 = (r.y1 - 1) >> 7;
  const std::int32_t tx0 = r.x0 >> 7, tx1 = (r.x1 - 1) >> 7;
  for (std::int32_t ty = ty0; ty <= ty1; ++ty) {
    for (std::int32_t tx = tx0; tx <= tx1; ++tx) {
      const std::int64_t ox = static_cast<std::int64_t>(tx) * kTileSide;
      const std::int64_t oy = static_cast<std::int64_t>(ty) * kTileSide;
      const color::Rect tile{core::clamp_i32(ox), core::clamp_i32(oy),
                             core::clamp_i32(ox + kTileSide), core::clamp_i32(oy + kTileSide)};
      const color::Rect t = color::rect_intersect(tile, cache.bounds);
      if (t.is_empty()) continue;
      auto it = cache.tiles.find(tile_key(tx, ty));
      if (it == cache.tiles.end()) {
        std::vector<std::uint8_t> px = renderer ? renderer(t) : std::vector<std::uint8_t>{};
        if (px.size() != t.area() * 4) px.assign(t.area() * 4, 0);
        it = cache.tiles.emplace(tile_key(tx, ty), std::move(px)).first;
      }
      const color::Rect part = color::rect_intersect(t, r);
      if (part.is_empty()) continue;
      for (std::int32_t y = part.y0; y < part.y1; ++y) {
        const std::uint8_t* src = it->second.data() + index_in(t, part.x0, y) * 4;
        std::copy(src, src + part.width() * 4, out.data() + index_in(r, part.x0, y) * 4);
      }
    }
  }
  return out;
}

}  // namespace

std::optional<PointD> clamp_point_to_bounds(const MagneticTileCache& cache, double x, double y) {
  const color::Rect& b = cache.bounds;
  if (!std::isfinite(x) || !std::isfinite(y) || b.is_empty()) return std::nullopt;
  return PointD{std::clamp(x, double(b.x0), double(b.x1)), std::clamp(y, double(b.y0), double(b.y1))};
}

EdgeMap magnetic_edge_map(MagneticTileCache& cache, const TileRenderer& renderer, color::Rect q) {
  EdgeMap map;
  map.rect = q;
  map.width = q.x1 > q.x0 ? q.width() : 0;
  const std::size_t n = q.is_empty() ? 0 : q.area();
  map.magnitude.assign(n, 0.0f);
  map.direction.assign(n, {0.0f, 0.0f});
  map.ridge.assign(n, 0);
  map.offset.assign(n, {0.0f, 0.0f});
  if (n == 0) return map;
  const color::Rect R = clip_or_zero(grow(q, 2), cache.bounds);
  const std::vector<std::uint8_t> px8 = pixels_of(cache, renderer, R);
  std::vector<std::array<float, 4>> px(R.area());
  for (std::size_t i = 0; i < px.size(); ++i) {
    const float a = static_cast<float>(px8[i * 4 + 3]) / 255.0f;
    px[i] = {static_cast<float>(px8[i * 4]) / 255.0f * a,
             static_cast<float>(px8[i * 4 + 1]) / 255.0f * a,
             static_cast<float>(px8[i * 4 + 2]) / 255.0f * a, a};
  }
  const color::Rect D = clip_or_zero(grow(q, 1), R);
  std::vector<float> mag(D.area(), 0.0f);
  std::vector<std::array<float, 2>> dir(D.area(), {0.0f, 0.0f});
  auto at = [&](std::int64_t x, std::int64_t y) -> const std::array<float, 4>& {
    x = std::clamp<std::int64_t>(x, R.x0, R.x1 - 1);
    y = std::clamp<std::int64_t>(y, R.y0, R.y1 - 1);
    return px[index_in(R, x, y)];
  };
  for (std::int64_t y = D.y0; y < D.y1; ++y) {
    for (std::int64_t x = D.x0; x < D.x1; ++x) {
      float best_s = 0.0f, best_gx = 0.0f, best_gy = 0.0f;
      for (int c = 0; c < 4; ++c) {
        const float tl = at(x - 1, y - 1)[c], t = at(x, y - 1)[c], tr = at(x + 1, y - 1)[c];
        const float l = at(x - 1, y)[c], r = at(x + 1, y)[c];
        const float bl = at(x - 1, y + 1)[c], b = at(x, y + 1)[c], br = at(x + 1, y + 1)[c];
        const float gx = (tr + 2.0f * r + br) - (tl + 2.0f * l + bl);
        const float gy = (bl + 2.0f * b + br) - (tl + 2.0f * t + tr);
        const float s = gx * gx + gy * gy;
        if (c == 0 ? true : s > best_s) {
          best_s = c == 0 ? std::max(s, 0.0f) : s;
          best_gx = gx;
          best_gy = gy;
        }
      }
      const float m = std::sqrt(best_s);
      const std::size_t i = index_in(D, x, y);
      mag[i] = std::min(0.25f * m, 1.0f);
      if (m > 1e-6f) dir[i] = {best_gx / m, best_gy / m};
    }
  }
  auto mag_at = [&](std::int64_t x, std::int64_t y) {
    return contains(D, x, y) ? mag[index_in(D, x, y)] : 0.0f;
  };
  for (std::int64_t y = q.y0; y < q.y1; ++y) {
    for (std::int64_t x = q.x0; x < q.x1; ++x) {
      if (!contains(D, x, y)) continue;
      const std::size_t di = index_in(D, x, y), qi = index_in(q, x, y);
      const float e = mag[di];
      const auto [dx, dy] = dir[di];
      map.magnitude[qi] = e;
      map.direction[qi] = dir[di];
      if (dx == 0.0f && dy == 0.0f) continue;
      const int sx = std::fabs(dx) >= 0.4142f * std::fabs(dy) ? (std::signbit(dx) ? -1 : 1) : 0;
      const int sy = std::fabs(dy) >= 0.4142f * std::fabs(dx) ? (std::signbit(dy) ? -1 : 1) : 0;
      const float f = mag_at(x - sx, y - sy), g = mag_at(x + sx, y + sy);
      if (e > 0.0f && e >= f && e >= g) {
        map.ridge[qi] = 1;
        const float c = f - 2.0f * e + g;
        const float t = c < -1e-6f ? std::clamp((f - g) * 0.5f / c, -0.5f, 0.5f) : 0.0f;
        map.offset[qi] = {static_cast<float>(sx) * t, static_cast<float>(sy) * t};
      }
    }
  }
  return map;
}

std::vector<PointD> simplify_polyline(std::span<const PointD> points, double tolerance) {
  if (points.size() <= 2) return {points.begin(), points.end()};
  std::vector<char> keep(points.size(), 0);
  keep.front() = keep.back() = 1;
  const double tol2 = tolerance * tolerance;
  std::vector<std::pair<std::size_t, std::size_t>> stack{{0, points.size() - 1}};
  while (!stack.empty()) {
    const auto [i, j] = stack.back();
    stack.pop_back();
    if (j <= i + 1) continue;
    const PointD a = points[i], b = points[j];
    const double vx = b.x - a.x, vy = b.y - a.y, len2 = vx * vx + vy * vy;
    double best = -1.0;
    std::size_t at = i;
    for (std::size_t k = i + 1; k < j; ++k) {
      double px = points[k].x - a.x, py = points[k].y - a.y;
      if (len2 > 0.0) {
        const double t = std::clamp((px * vx + py * vy) / len2, 0.0, 1.0);
        px -= t * vx;
        py -= t * vy;
      }
      const double d2 = px * px + py * py;
      if (d2 > best) {
        best = d2;
        at = k;
      }
    }
    if (best > tol2) {
      keep[at] = 1;
      stack.emplace_back(i, at);
      stack.emplace_back(at, j);
    }
  }
  std::vector<PointD> out;
  for (std::size_t k = 0; k < points.size(); ++k)
    if (keep[k]) out.push_back(points[k]);
  return out;
}

std::optional<PointD> magnetic_snap_point(MagneticTileCache& cache, const TileRenderer& renderer,
                                          PointD point, double width, float contrast) {
  width = normal_width(width);
  contrast = normal_contrast(contrast);
  const std::optional<PointD> p = clamp_point_to_bounds(cache, point.x, point.y);
  if (!p) return std::nullopt;
  const auto [px, py] = pixel_of(cache.bounds, *p);
  const std::int64_t A = core::saturating_cast<std::int32_t>(std::ceil(width));
  const color::Rect& b = cache.bounds;
  color::Rect win{std::max(core::sat_add(px, -(A + 1)), b.x0), std::max(core::sat_add(py, -(A + 1)), b.y0),
                  std::min(core::sat_add(px, A + 2), b.x1), std::min(core::sat_add(py, A + 2), b.y1)};
  if (win.is_empty()) win = color::Rect{};
  const EdgeMap map = magnetic_edge_map(cache, renderer, win);
  std::optional<std::size_t> chosen;
  float best = 0.0f;
  for (std::int64_t y = win.y0; y < win.y1; ++y) {
    for (std::int64_t x = win.x0; x < win.x1; ++x) {
      const std::size_t i = index_in(win, x, y);
      if (!(map.magnitude[i] >= contrast && map.ridge[i] == 1)) continue;
      const double d = std::hypot(double(x) + 0.5 - p->x, double(y) + 0.5 - p->y);
      if (d > width) continue;
      const float score =
          map.magnitude[i] * static_cast<float>(1.0 - 0.25 * d / width);
      if (!chosen || score > best) {
        chosen = i;
        best = score;
      }
    }
  }
  if (!chosen) return p;
  const std::size_t i = *chosen;
  const double cx = double(win.x0) + double(i % win.width()) + 0.5;
  const double cy = double(win.y0) + double(i / win.width()) + 0.5;
  return PointD{cx + map.offset[i][0], cy + map.offset[i][1]};
}

namespace {

double length(PointD a, PointD b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

// The guide cut into pieces of at most 256 pixels of length; consecutive
// pieces share their joint.
std::vector<std::vector<PointD>> cut_chunks(const std::vector<PointD>& g) {
  constexpr double kChunk = 256.0;
  std::vector<std::vector<PointD>> chunks{{g.front()}};
  double acc = 0.0;
  for (std::size_t i = 1; i < g.size(); ++i) {
    const PointD a = g[i - 1], b = g[i];
    const double seg = length(a, b);
    if (seg > 0.0) {
      double pos = 0.0;
      while (acc + (seg - pos) > kChunk) {
        const double need = kChunk - acc;
        const double t = std::clamp((pos + need) / seg, 0.0, 1.0);
        const PointD cut{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        chunks.back().push_back(cut);
        chunks.push_back({cut});
        acc = 0.0;
        pos += need;
      }
      acc += seg - pos;
    }
    chunks.back().push_back(b);
  }
  return chunks;
}

// One traced stretch from o to n inside the corridor around the chunk.
std::vector<PointD> trace_stretch(MagneticTileCache& cache, const TileRenderer& renderer,
                                  const std::vector<PointD>& chunk, PointD o, PointD n,
                                  double width, float contrast) {
  const std::vector<PointD> straight{o, n};
  const color::Rect& bounds = cache.bounds;
  color::Rect box{};
  auto add_pixel = [&](PointD p) {
    const auto [x, y] = pixel_of(bounds, p);
    box = color::rect_unite(box, color::Rect{x, y, core::sat_add(x, 1), core::sat_add(y, 1)});
  };
  add_pixel(o);
  add_pixel(n);
  for (const PointD& p : chunk) add_pixel(p);
  const auto margin = static_cast<std::int64_t>(std::ceil(width + 1.5)) + 1;
  box = clip_or_zero(grow(box, margin), bounds);
  const EdgeMap map = magnetic_edge_map(cache, renderer, box);
  const std::size_t cells = box.area();
  const std::size_t bw = box.width();

  const double R = width + 1.5, R2 = R * R;
  std::vector<float> corridor(cells, kInf);
  const std::size_t segments = chunk.size() > 1 ? chunk.size() - 1 : 1;
  for (std::size_t s = 0; s < segments; ++s) {
    const PointD a = chunk[s], b = chunk.size() > 1 ? chunk[s + 1] : chunk[s];
    const std::int64_t xa = core::saturating_cast<std::int64_t>(std::floor(std::min(a.x, b.x) - R));
    const std::int64_t xb = core::saturating_cast<std::int64_t>(std::ceil(std::max(a.x, b.x) + R));
    const std::int64_t ya = core::saturating_cast<std::int64_t>(std::floor(std::min(a.y, b.y) - R));
    const std::int64_t yb = core::saturating_cast<std::int64_t>(std::ceil(std::max(a.y, b.y) + R));
    const double vx = b.x - a.x, vy = b.y - a.y, len2 = vx * vx + vy * vy;
    for (std::int64_t y = std::max<std::int64_t>(ya, box.y0); y <= std::min<std::int64_t>(yb, box.y1 - 1); ++y) {
      for (std::int64_t x = std::max<std::int64_t>(xa, box.x0); x <= std::min<std::int64_t>(xb, box.x1 - 1); ++x) {
        double px = double(x) + 0.5 - a.x, py = double(y) + 0.5 - a.y;
        if (len2 > 0.0) {
          const double t = std::clamp((px * vx + py * vy) / len2, 0.0, 1.0);
          px -= t * vx;
          py -= t * vy;
        }
        const double d2 = px * px + py * py;
        if (d2 <= R2) {
          float& c = corridor[index_in(box, x, y)];
          c = std::min(c, static_cast<float>(d2));
        }
      }
    }
  }
  const auto [ax, ay] = pixel_of(bounds, o);
  const auto [bx, by] = pixel_of(bounds, n);
  if (!contains(box, ax, ay) || !contains(box, bx, by)) return straight;
  const std::size_t a = index_in(box, ax, ay), b = index_in(box, bx, by);
  corridor[a] = 0.0f;
  corridor[b] = 0.0f;

  const float fR2 = static_cast<float>(std::max(R2, 1.0));
  std::vector<float> cost(cells, kInf);
  std::vector<std::array<float, 2>> tangent(cells, {0.0f, 0.0f});
  for (std::size_t k = 0; k < cells; ++k) {
    const float c = corridor[k];
    if (!std::isfinite(c)) continue;
    const float g = map.magnitude[k];
    const float strength = std::clamp((g - contrast) / std::max(contrast, 0.02f), 0.0f, 1.0f);
    const float gradient = 0.43f * (1.0f - (0.6f + 0.4f * std::min(g, 1.0f)) * strength);
    const float ridge = g >= contrast && map.ridge[k] == 1 ? 0.0f : 0.43f;
    const float corr = 0.4f * std::min(std::sqrt(c / fR2), 1.0f);
    cost[k] = gradient + ridge + 0.02f + corr;
    if (g >= 0.5f * contrast) tangent[k] = {map.direction[k][1], -map.direction[k][0]};
  }

  std::vector<float> best(cells, kInf);
  std::vector<std::uint8_t> arrival(cells, 255);
  using Entry = std::pair<std::uint32_t, std::size_t>;  // cost bits, pixel
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  best[a] = 0.0f;
  queue.emplace(std::bit_cast<std::uint32_t>(0.0f), a);
  while (!queue.empty()) {
    const auto [bits, p] = queue.top();
    queue.pop();
    if (std::bit_cast<float>(bits) > best[p]) continue;
    if (p == b) break;
    const std::int64_t x = static_cast<std::int64_t>(p % bw), y = static_cast<std::int64_t>(p / bw);
    for (std::uint8_t d = 0; d < 8; ++d) {
      const std::int64_t nx = x + kSteps[d][0], ny = y + kSteps[d][1];
      if (nx < 0 || ny < 0 || nx >= std::int64_t(bw) || ny >= std::int64_t(box.height())) continue;
      const std::size_t q = static_cast<std::size_t>(ny) * bw + static_cast<std::size_t>(nx);
      if (!std::isfinite(cost[q])) continue;
      const bool diagonal = kSteps[d][0] != 0 && kSteps[d][1] != 0;
      const float L = diagonal ? 1.4142135f : 1.0f;
      float dir_cost = 0.093333334f;
      const auto& tp = tangent[p];
      const auto& tq = tangent[q];
      if (!(tp[0] == 0.0f && tp[1] == 0.0f) && !(tq[0] == 0.0f && tq[1] == 0.0f)) {
        float ux = static_cast<float>(kSteps[d][0]) / L, uy = static_cast<float>(kSteps[d][1]) / L;
        if (tp[0] * ux + tp[1] * uy < 0.0f) {
          ux = -ux;
          uy = -uy;
        }
        const float dp = std::clamp(tp[0] * ux + tp[1] * uy, -1.0f, 1.0f);
        const float dq = std::clamp(tq[0] * ux + tq[1] * uy, -1.0f, 1.0f);
        dir_cost = (std::acos(dp) + std::acos(dq)) * 0.21220659f * 0.14f;
      }
      const float candidate = (L * cost[q] + best[p]) + dir_cost;
      if (candidate < best[q]) {
        best[q] = candidate;
        arrival[q] = d;
        queue.emplace(std::bit_cast<std::uint32_t>(candidate), q);
      }
    }
  }
  if (!std::isfinite(best[b])) return straight;

  std::vector<std::size_t> pixels{b};
  std::size_t cur = b;
  while (cur != a && pixels.size() <= cells) {
    const std::uint8_t d = arrival[cur];
    if (d == 255) return straight;
    const std::int64_t x = static_cast<std::int64_t>(cur % bw) - kSteps[d][0];
    const std::int64_t y = static_cast<std::int64_t>(cur / bw) - kSteps[d][1];
    if (x < 0 || y < 0) return straight;
    cur = static_cast<std::size_t>(y) * bw + static_cast<std::size_t>(x);
    pixels.push_back(cur);
  }
  std::reverse(pixels.begin(), pixels.end());
  if (pixels.size() < 2) return straight;
  std::vector<PointD> pts;
  pts.reserve(pixels.size());
  for (std::size_t k : pixels) {
    PointD p{double(box.x0) + double(k % bw) + 0.5, double(box.y0) + double(k / bw) + 0.5};
    if (map.ridge[k] == 1 && map.magnitude[k] >= contrast) {
      p.x += map.offset[k][0];
      p.y += map.offset[k][1];
    }
    pts.push_back(p);
  }
  pts.front() = o;
  pts.back() = n;
  return pts;
}

}  // namespace

std::vector<PointD> magnetic_lasso_path(MagneticTileCache& cache, const TileRenderer& renderer,
                                        PointD start, PointD end, std::span<const PointD> guide,
                                        double width, float contrast,
                                        const CancelCheck& cancelled) {
  width = normal_width(width);
  contrast = normal_contrast(contrast);
  const std::optional<PointD> s = clamp_point_to_bounds(cache, start.x, start.y);
  const std::optional<PointD> e = clamp_point_to_bounds(cache, end.x, end.y);
  if (!s || !e) return {};
  const color::Rect& b = cache.bounds;
  std::vector<PointD> trail{*s};
  for (const PointD& p : guide) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    trail.push_back({std::clamp(p.x, double(b.x0), double(b.x1)),
                     std::clamp(p.y, double(b.y0), double(b.y1))});
  }
  trail.push_back(*e);
  const std::vector<PointD> g = simplify_polyline(trail, 0.5);
  double total = 0.0;
  for (std::size_t i = 1; i < g.size(); ++i) total += length(g[i - 1], g[i]);
  if (total > 262144.0) return g;

  const std::vector<std::vector<PointD>> chunks = cut_chunks(g);
  std::vector<PointD> out{*s};
  PointD o = *s;
  for (std::size_t c = 0; c < chunks.size(); ++c) {
    if (is_cancelled(cancelled)) return {};
    PointD n = *e;
    if (c + 1 < chunks.size()) {
      if (const auto snapped = magnetic_snap_point(cache, renderer, chunks[c].back(), width, contrast))
        n = *snapped;
    }
    const std::vector<PointD> stretch = trace_stretch(cache, renderer, chunks[c], o, n, width, contrast);
    out.insert(out.end(), stretch.begin() + 1, stretch.end());
    o = n;
  }
  return simplify_polyline(out, 0.5);
}

}  // namespace av::algo
