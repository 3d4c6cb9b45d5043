#include "vector/edit.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "geom/vec2.h"

namespace av::vector {

namespace {

using geom::Vec2;

double dist(Vec2 a, Vec2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

Vec2 bezier(const doc::CubicSegment& s, double t) {
  const double mt = 1.0 - t;
  const double b0 = mt * mt * mt, b1 = 3.0 * mt * mt * t, b2 = 3.0 * mt * t * t, b3 = t * t * t;
  return {b0 * s.p0.x + b1 * s.c1.x + b2 * s.c2.x + b3 * s.p3.x,
          b0 * s.p0.y + b1 * s.c1.y + b2 * s.c2.y + b3 * s.p3.y};
}

doc::Knot* find_knot(std::vector<doc::Subpath>& sps, KnotRef r) {
  if (r.subpath >= sps.size()) return nullptr;
  auto& knots = sps[r.subpath].knots;
  return r.knot < knots.size() ? &knots[r.knot] : nullptr;
}

core::Err<EditError> no_knot(KnotRef r) {
  return core::Err{EditError{fmt::format("no knot {} in subpath {}", r.knot, r.subpath)}};
}

void move_knot(doc::Knot& k, Vec2 d) {
  k.anchor = Vec2(k.anchor) + d;
  k.in_ctrl = Vec2(k.in_ctrl) + d;
  k.out_ctrl = Vec2(k.out_ctrl) + d;
}

// Turns the handle opposite to `moved` so that both stay collinear through
// the anchor, keeping its own length.
void reaim_opposite(doc::Knot& k, std::uint8_t moved_side) {
  const Vec2 a = k.anchor;
  const Vec2 moved = moved_side == 0 ? k.in_ctrl : k.out_ctrl;
  doc::Point& opp = moved_side == 0 ? k.out_ctrl : k.in_ctrl;
  const double lo = dist(opp, a);
  const double lm = dist(moved, a);
  if (lo > 1e-9 && lm > 1e-9) {
    opp = doc::Point{a.x - lo * (moved.x - a.x) / lm, a.y - lo * (moved.y - a.y) / lm};
  }
}

}  // namespace

NearestPoint cubic_nearest_point(const doc::CubicSegment& s, doc::Point q) {
  NearestPoint best{dist(s.p0, q), 0.0};
  const auto consider = [&](double t, Vec2 p) {
    const double d = dist(p, q);
    if (d < best.distance) best = {d, t};
  };
  for (int i = 1; i <= 63; ++i) {
    const double t = i / 64.0;
    consider(t, bezier(s, t));
  }
  consider(1.0, s.p3);
  const double tc = best.t;
  for (int k = 0; k <= 16; ++k) {
    const double t = std::clamp(tc - 1.0 / 64.0 + k / 512.0, 0.0, 1.0);
    consider(t, bezier(s, t));
  }
  return best;
}

PathHit path_hit_test(const std::vector<doc::Subpath>& sps, double x, double y, double tolerance,
                      const std::vector<HandleRef>& handles) {
  const Vec2 q{x, y};
  double best = 0.0;
  bool found = false;
  const auto better = [&](double d) {
    if (!(d <= tolerance)) return false;
    if (found && !(d < best)) return false;
    best = d;
    found = true;
    return true;
  };
  PathHit hit;
  for (const HandleRef& h : handles) {
    if (h.knot.subpath >= sps.size() || h.knot.knot >= sps[h.knot.subpath].knots.size()) continue;
    const doc::Knot& k = sps[h.knot.subpath].knots[h.knot.knot];
    if (better(dist(h.side == 0 ? k.in_ctrl : k.out_ctrl, q))) {
      hit.hit = PathHit::Handle{h.knot.subpath, h.knot.knot, h.side};
    }
  }
  if (found) return hit;
  for (std::size_t s = 0; s < sps.size(); ++s) {
    for (std::size_t k = 0; k < sps[s].knots.size(); ++k) {
      if (better(dist(sps[s].knots[k].anchor, q))) hit.hit = PathHit::Anchor{s, k};
    }
  }
  if (found) return hit;
  for (std::size_t s = 0; s < sps.size(); ++s) {
    const auto segs = doc::subpath_segments(sps[s]);
    for (std::size_t i = 0; i < segs.size(); ++i) {
      const NearestPoint np = cubic_nearest_point(segs[i], q);
      if (better(np.distance)) hit.hit = PathHit::Segment{s, i, np.t};
    }
  }
  return hit;
}

std::vector<KnotRef> path_knots_in_rect(const std::vector<doc::Subpath>& sps, double x0, double y0,
                                        double x1, double y1) {
  const auto lo = [](double a, double b) {
    return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b);
  };
  const auto hi = [](double a, double b) {
    return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b);
  };
  const double minx = lo(x0, x1), maxx = hi(x0, x1), miny = lo(y0, y1), maxy = hi(y0, y1);
  std::vector<KnotRef> out;
  for (std::size_t s = 0; s < sps.size(); ++s) {
    for (std::size_t k = 0; k < sps[s].knots.size(); ++k) {
      const doc::Point& a = sps[s].knots[k].anchor;
      if (a.x >= minx && a.x <= maxx && a.y >= miny && a.y <= maxy) out.push_back({s, k});
    }
  }
  return out;
}

std::vector<KnotRef> subpath_knot_refs(const std::vector<doc::Subpath>& sps,
                                       std::uint64_t subpath) {
  std::vector<KnotRef> out;
  if (subpath >= sps.size()) return out;
  for (std::size_t k = 0; k < sps[subpath].knots.size(); ++k) out.push_back({subpath, k});
  return out;
}

EditResult path_move_knots(std::vector<doc::Subpath>& sps, std::vector<KnotRef> knots, double dx,
                           double dy) {
  std::sort(knots.begin(), knots.end());
  knots.erase(std::unique(knots.begin(), knots.end()), knots.end());
  for (const KnotRef& r : knots) {
    if (!find_knot(sps, r)) return no_knot(r);
  }
  for (const KnotRef& r : knots) move_knot(*find_knot(sps, r), {dx, dy});
  return core::Done{};
}

EditResult path_set_handle(std::vector<doc::Subpath>& sps, KnotRef r, std::uint8_t side, double x,
                           double y, bool break_handles) {
  doc::Knot* k = find_knot(sps, r);
  if (!k) return no_knot(r);
  (side == 0 ? k->in_ctrl : k->out_ctrl) = doc::Point{x, y};
  if (break_handles) {
    k->smooth = false;
  } else if (k->smooth) {
    reaim_opposite(*k, side == 0 ? 0 : 1);
  }
  return core::Done{};
}

EditResult path_bend_segment(std::vector<doc::Subpath>& sps, KnotRef start, double t, double dx,
                             double dy) {
  if (start.subpath >= sps.size())
    return core::Err{EditError{fmt::format("no subpath {}", start.subpath)}};
  doc::Subpath& sp = sps[start.subpath];
  const std::size_t n = sp.knots.size();
  const auto no_segment = [&] {
    return core::Err{EditError{
        fmt::format("no segment leaves knot {} of subpath {}", start.knot, start.subpath)}};
  };
  if (n < 2 || start.knot >= n) return no_segment();
  std::size_t end = static_cast<std::size_t>(start.knot) + 1;
  if (end >= n) {
    if (!sp.closed) return no_segment();
    end = 0;
  }
  doc::Knot& a = sp.knots[start.knot];
  doc::Knot& b = sp.knots[end];
  const Vec2 d{dx, dy};
  if (dist(a.out_ctrl, a.anchor) <= 1e-9 && dist(b.in_ctrl, b.anchor) <= 1e-9) {
    move_knot(a, d);
    move_knot(b, d);
    return core::Done{};
  }
  const double tt = std::isfinite(t) ? std::clamp(t, 0.05, 0.95) : 0.5;
  const double F = 1.0 / ((tt * tt + (1.0 - tt) * (1.0 - tt)) * 3.0 * tt * (1.0 - tt));
  a.out_ctrl = Vec2(a.out_ctrl) + ((1.0 - tt) * F) * d;
  if (a.smooth) reaim_opposite(a, 1);
  b.in_ctrl = Vec2(b.in_ctrl) + (tt * F) * d;
  if (b.smooth) reaim_opposite(b, 0);
  return core::Done{};
}

EditResult path_convert_knot(std::vector<doc::Subpath>& sps, KnotRef r,
                             std::optional<doc::Point> drag) {
  doc::Knot* k = find_knot(sps, r);
  if (!k) return no_knot(r);
  if (drag) {
    k->out_ctrl = *drag;
    k->in_ctrl = 2.0 * Vec2(k->anchor) - Vec2(*drag);
    k->smooth = true;
  } else {
    k->in_ctrl = k->anchor;
    k->out_ctrl = k->anchor;
    k->smooth = false;
  }
  return core::Done{};
}

}  // namespace av::vector
