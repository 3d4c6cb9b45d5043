#include "vector/raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "core/checked.h"
#include "core/contract.h"
#include "core/parallel.h"
#include "core/saturate.h"
#include "vector/flatten.h"

namespace av::vector {

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
}

void* buffer_allocate(std::size_t bytes) {
  if (bytes < kHugePage) {
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (!p) throw std::bad_alloc();
    return p;
  }
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  if (rounded < bytes) throw std::bad_alloc();
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (!p) throw std::bad_alloc();
  // Advice only: without transparent huge pages this changes nothing.
  ::madvise(p, rounded, MADV_HUGEPAGE);
  return p;
}

void buffer_deallocate(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

// IEEE total order as a signed integer key (-0 sorts before +0).
inline std::int64_t total_key(double v) {
  auto bits = std::bit_cast<std::int64_t>(v);
  return bits < 0 ? bits ^ INT64_MAX : bits;
}
inline bool total_less(double a, double b) {
  return total_key(a) < total_key(b);
}

bool finite_point(const doc::Point& p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

void grow_bounds(EdgeList& list, const doc::Point& p) {
  if (!list.bounds) {
    list.bounds = std::array<double, 4>{p.x, p.y, p.x, p.y};
    return;
  }
  auto& b = *list.bounds;
  b[0] = std::min(b[0], p.x);
  b[1] = std::min(b[1], p.y);
  b[2] = std::max(b[2], p.x);
  b[3] = std::max(b[3], p.y);
}

void add_segment(EdgeList& list, const doc::Point& a, const doc::Point& b, std::int32_t group) {
  if (!finite_point(a) || !finite_point(b)) return;
  grow_bounds(list, a);
  grow_bounds(list, b);
  if (a.y == b.y) return;
  ScanEdge e;
  const bool down = a.y < b.y;
  const doc::Point& top = down ? a : b;
  const doc::Point& bot = down ? b : a;
  e.x_top = top.x;
  e.y_top = top.y;
  e.y_bottom = bot.y;
  e.dxdy = (bot.x - top.x) / (bot.y - top.y);
  e.direction = down ? 1 : -1;
  e.group = group;
  list.edges.push_back(e);
}

// Appends a group's edges without sorting them.
template <typename Polylines>
void add_group_unsorted(EdgeList& list, const Polylines& polylines, doc::PathOp op,
                        doc::FillRule rule) {
  const auto index = static_cast<std::int32_t>(list.groups.size());
  list.groups.push_back(EdgeGroup{static_cast<std::uint8_t>(rule), static_cast<std::uint8_t>(op)});
  if (op != doc::PathOp::Combine && index != 0) list.all_combine = false;
  for (const auto& poly : polylines) {
    const std::size_t n = poly.size();
    if (n < 2) continue;
    for (std::size_t i = 0; i + 1 < n; ++i) add_segment(list, poly[i], poly[i + 1], index);
    add_segment(list, poly[n - 1], poly[0], index);
  }
}

bool edge_less(const ScanEdge& a, const ScanEdge& b) {
  return total_less(a.y_top, b.y_top);
}

// Sorts the edges from `first` on and merges them behind the already sorted
// ones; equal keys keep their insertion order, as one stable sort would.
void sort_new_edges(EdgeList& list, std::size_t first) {
  auto begin = list.edges.begin();
  auto mid = begin + static_cast<std::ptrdiff_t>(first);
  std::stable_sort(mid, list.edges.end(), edge_less);
  std::inplace_merge(begin, mid, list.edges.end(), edge_less);
}

// ---------------------------------------------------------------------------
// Rasterising

struct Crossing {
  double xa;
  double xb;
  double mid;
  std::uint32_t edge;
  std::uint32_t unused;
};

constexpr int kMaxDepth = 24;

// Keeps extreme (but finite-input) edge arithmetic finite and NaN-free so
// that the pixel walk stays well defined.
inline double sane_x(double x) {
  if (!(x == x)) return 0.0;
  return std::clamp(x, -1e18, 1e18);
}

class RowRasterizer {
 public:
  RowRasterizer(const EdgeList& list, const color::Rect& rect)
      : list_(list),
        x0_(rect.x0),
        w_(rect.width()),
        acc_(static_cast<std::size_t>(w_) + 1, 0.0f),
        counters_(std::max<std::size_t>(list.groups.size(), 1), 0) {
    left_ = static_cast<double>(rect.x0);
    right_ = static_cast<double>(rect.x1);
    group_inside_.assign(counters_.size(), 0);
    left_winding_.assign(counters_.size(), 0);
    left_listed_.assign(counters_.size(), 0);
    dirty_.assign((static_cast<std::size_t>(w_) >> kBlockShift) + 1, 0);
  }

  void run(const color::Rect& rect, float* out);

 private:
  void strip_accumulate(double ya, double yb, int depth);
  void add_left(const ScanEdge& e, std::int32_t d) {
    const auto g = static_cast<std::size_t>(e.group);
    left_winding_[g] += d;
    if (!left_listed_[g]) {
      left_listed_[g] = 1;
      left_groups_.push_back(static_cast<std::uint32_t>(g));
    }
  }
  void sort_crossings();
  void accumulate(double h);
  void contribute(const Crossing& c, double sigma, double h);
  bool group_is_inside(std::size_t g) const {
    const std::int32_t c = counters_[g];
    return list_.groups.empty() || list_.groups[g].fill_rule == 0 ? c != 0 : (c & 1) != 0;
  }
  bool fold_groups() const;
  void touch(std::int64_t i) {
    if (i < lo_) lo_ = i;
    if (i > hi_) hi_ = i;
    dirty_[static_cast<std::size_t>(i) >> kBlockShift] = 1;
  }
  // Marks the cells first..last (inclusive) as written.
  void touch_range(std::int64_t first, std::int64_t last) {
    if (first < lo_) lo_ = first;
    if (last > hi_) hi_ = last;
    const auto b1 = static_cast<std::size_t>(last) >> kBlockShift;
    for (auto b = static_cast<std::size_t>(first) >> kBlockShift; b <= b1; ++b) dirty_[b] = 1;
  }

  const EdgeList& list_;
  std::int64_t x0_;
  std::uint32_t w_;
  double left_ = 0.0;   // x0 of the rectangle
  double right_ = 0.0;  // x1 of the rectangle
  std::vector<float> acc_;
  // One flag per block of 32 accumulation cells that holds a non-zero value:
  // the running sum is constant across clean blocks.
  static constexpr int kBlockShift = 5;
  std::vector<std::uint8_t> dirty_;
  std::vector<std::int32_t> counters_;
  std::vector<std::uint8_t> group_inside_;
  std::vector<std::uint32_t> touched_groups_;
  std::vector<std::uint32_t> active_;
  // The row's edges that can matter, in top order: active edges except
  // those lying wholly right of the rectangle over the row (they cannot
  // change any pixel of it: whatever lies right of them is outside).
  std::vector<std::uint32_t> row_edges_;
  // The edges spanning the current strip, in the order of the last strip's
  // crossings so that the next crossing list starts nearly sorted.
  std::vector<std::uint32_t> cur_;
  std::vector<std::uint32_t> slots_;
  // Edges lying wholly left of the rectangle over the row. Their order among
  // themselves changes nothing (they add whole strip heights to the first
  // cell, which telescope), so they are not sorted or split: only their
  // winding per group is kept, swept like the other edges, and stands to the
  // left of every crossing of a strip.
  std::vector<std::uint32_t> left_by_top_;
  std::vector<std::uint32_t> left_by_bottom_;
  std::vector<std::int32_t> left_winding_;
  std::vector<std::uint32_t> left_groups_;
  std::vector<std::uint8_t> left_listed_;
  std::vector<double> bounds_;
  std::vector<Crossing> crossings_;
  std::int64_t lo_ = 0;
  std::int64_t hi_ = -1;
};

void RowRasterizer::run(const color::Rect& rect, float* out) {
  const auto& edges = list_.edges;
  const std::size_t n = edges.size();
  const double fy0 = rect.y0;
  // Edges starting above the first row; those still alive are active.
  const std::size_t d = static_cast<std::size_t>(
      std::partition_point(edges.begin(), edges.end(),
                           [&](const ScanEdge& e) { return total_less(e.y_top, fy0); }) -
      edges.begin());
  active_.clear();
  for (std::size_t i = 0; i < d; ++i) {
    if (edges[i].y_bottom > fy0) active_.push_back(static_cast<std::uint32_t>(i));
  }
  std::size_t next = d;
  const std::size_t w = w_;
  const float outside = list_.inverted ? 1.0f : 0.0f;
  for (std::int64_t y = rect.y0; y < rect.y1; ++y) {
    float* row = out + static_cast<std::size_t>(y - rect.y0) * w;
    const double fy = static_cast<double>(y);
    const double fy1 = fy + 1.0;
    // Drop finished edges, keeping the order of the rest.
    std::size_t k = 0;
    for (std::uint32_t idx : active_) {
      if (edges[idx].y_bottom > fy) active_[k++] = idx;
    }
    active_.resize(k);
    while (next < n && edges[next].y_top < fy1) {
      if (edges[next].y_bottom > fy) active_.push_back(static_cast<std::uint32_t>(next));
      ++next;
    }
    if (active_.empty()) {
      std::fill(row, row + w, outside);
      continue;
    }
    row_edges_.clear();
    left_by_top_.clear();
    for (std::uint32_t g : left_groups_) {
      left_winding_[g] = 0;
      left_listed_[g] = 0;
    }
    left_groups_.clear();
    for (std::uint32_t idx : active_) {
      const ScanEdge& e = edges[idx];
      const double ya = std::max(fy, e.y_top), yb = std::min(fy1, e.y_bottom);
      const double xa = e.x_top + (ya - e.y_top) * e.dxdy;
      const double xb = e.x_top + (yb - e.y_top) * e.dxdy;
      if (xa >= right_ && xb >= right_) continue;
      if (xa <= left_ && xb <= left_) {
        // Spanning the whole row, it stands left of every strip; otherwise
        // the sweep adds and removes it at its ends.
        if (e.y_top <= fy && e.y_bottom >= fy1) {
          add_left(e, e.direction);
        } else {
          left_by_top_.push_back(idx);
        }
      } else {
        row_edges_.push_back(idx);
      }
    }
    left_by_bottom_ = left_by_top_;
    std::sort(
        left_by_bottom_.begin(), left_by_bottom_.end(), [&](std::uint32_t a, std::uint32_t b) {
          const std::int64_t ka = total_key(edges[a].y_bottom), kb = total_key(edges[b].y_bottom);
          return ka != kb ? ka < kb : a < b;
        });
    // Strip boundaries: the row's top and bottom and every edge end inside.
    bounds_.clear();
    bounds_.push_back(fy);
    bounds_.push_back(fy1);
    for (const auto* list : {&row_edges_, &left_by_top_}) {
      for (std::uint32_t idx : *list) {
        const ScanEdge& e = edges[idx];
        if (e.y_top > fy && e.y_top < fy1) bounds_.push_back(e.y_top);
        if (e.y_bottom > fy && e.y_bottom < fy1) bounds_.push_back(e.y_bottom);
      }
    }
    if (bounds_.size() > 2) {
      std::sort(bounds_.begin(), bounds_.end(), total_less);
      bounds_.erase(std::unique(bounds_.begin(), bounds_.end(),
                                [](double a, double b) { return total_key(a) == total_key(b); }),
                    bounds_.end());
    }
    lo_ = static_cast<std::int64_t>(w);
    hi_ = -1;
    // Sweep the strips downwards: the edges spanning a strip are those that
    // have started above its middle and not yet ended there. No edge ends
    // inside a strip, so its sub-strips share the set.
    cur_.clear();
    std::size_t take = 0, left_take = 0, left_drop = 0;
    for (std::size_t s = 0; s + 1 < bounds_.size(); ++s) {
      const double m = (bounds_[s] + bounds_[s + 1]) / 2.0;
      while (left_take < left_by_top_.size() && edges[left_by_top_[left_take]].y_top <= m) {
        const ScanEdge& e = edges[left_by_top_[left_take++]];
        add_left(e, e.direction);
      }
      while (left_drop < left_by_bottom_.size() && edges[left_by_bottom_[left_drop]].y_bottom < m) {
        const ScanEdge& e = edges[left_by_bottom_[left_drop++]];
        add_left(e, -e.direction);
      }
      while (take < row_edges_.size() && edges[row_edges_[take]].y_top <= m) {
        cur_.push_back(row_edges_[take++]);
      }
      std::size_t kept = 0;
      for (std::uint32_t idx : cur_) {
        if (edges[idx].y_bottom >= m) cur_[kept++] = idx;
      }
      cur_.resize(kept);
      strip_accumulate(bounds_[s], bounds_[s + 1], 0);
    }
    // Running sum of the signed area deltas. Cells outside the touched range
    // are zero, so the sum is constant there.
    if (hi_ < lo_) {
      std::fill(row, row + w, 0.0f);
      continue;
    }
    const auto lo = static_cast<std::size_t>(lo_);
    const std::size_t hi = std::min(static_cast<std::size_t>(hi_), w - 1);
    std::fill(row, row + lo, 0.0f);
    float sum = 0.0f;
    const auto clamp01 = [](float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; };
    for (std::size_t i = lo; i <= hi;) {
      const std::size_t blk = i >> kBlockShift;
      const std::size_t end = std::min((blk + 1) << kBlockShift, hi + 1);
      if (dirty_[blk]) {
        for (; i < end; ++i) {
          sum += acc_[i];
          row[i] = clamp01(sum);
        }
      } else {
        std::fill(row + i, row + end, clamp01(sum));
        i = end;
      }
    }
    std::fill(row + hi + 1, row + w, clamp01(sum));
    const std::size_t b0 = lo >> kBlockShift, b1 = static_cast<std::size_t>(hi_) >> kBlockShift;
    for (std::size_t b = b0; b <= b1; ++b) {
      if (!dirty_[b]) continue;
      dirty_[b] = 0;
      const std::size_t c0 = b << kBlockShift;
      const std::size_t c1 = std::min(c0 + (std::size_t(1) << kBlockShift), acc_.size());
      std::memset(acc_.data() + c0, 0, (c1 - c0) * sizeof(float));
    }
  }
}

// Sorts the crossings by middle x, equal ones by edge index. The active list
// is in edge index order, so this is the stable order of the active list;
// the keys are unique, so any sorting algorithm gives the same result.
void RowRasterizer::sort_crossings() {
  const auto less = [](const Crossing& a, const Crossing& b) {
    const std::int64_t ka = total_key(a.mid), kb = total_key(b.mid);
    return ka != kb ? ka < kb : a.edge < b.edge;
  };
  // Insertion sort, cheap on the nearly sorted lists the hint produces;
  // a list that turns out badly out of order goes to the general sort.
  const std::size_t nc = crossings_.size();
  std::size_t budget = 8 * nc + 64;
  for (std::size_t i = 1; i < nc; ++i) {
    const Crossing c = crossings_[i];
    std::size_t j = i;
    while (j > 0 && less(c, crossings_[j - 1])) {
      crossings_[j] = crossings_[j - 1];
      --j;
      if (--budget == 0) {
        crossings_[j] = c;
        std::sort(crossings_.begin(), crossings_.end(), less);
        return;
      }
    }
    crossings_[j] = c;
  }
}

void RowRasterizer::strip_accumulate(double ya, double yb, int depth) {
  const auto& edges = list_.edges;
  for (;;) {
    const double h = yb - ya;
    if (h <= 1e-12) return;
    const double m = (ya + yb) / 2.0;
    crossings_.clear();
    slots_.clear();
    for (std::size_t slot = 0; slot < cur_.size(); ++slot) {
      const std::uint32_t idx = cur_[slot];
      const ScanEdge& e = edges[idx];
      if (e.y_top <= m && m <= e.y_bottom) {
        const double xa = sane_x(e.x_top + (ya - e.y_top) * e.dxdy);
        const double xb = sane_x(e.x_top + (yb - e.y_top) * e.dxdy);
        crossings_.push_back(Crossing{xa, xb, (xa + xb) / 2.0, idx, 0});
        slots_.push_back(static_cast<std::uint32_t>(slot));
      }
    }
    if (crossings_.empty()) {
      accumulate(h);
      return;
    }
    sort_crossings();
    // The next strip starts from this order.
    for (std::size_t k = 0; k < crossings_.size(); ++k) cur_[slots_[k]] = crossings_[k].edge;
    const std::size_t nc = crossings_.size();
    if (depth < kMaxDepth) {
      std::size_t k = 0;
      for (; k + 1 < nc; ++k) {
        const Crossing& a = crossings_[k];
        const Crossing& b = crossings_[k + 1];
        if (a.xa - b.xa > 1e-9 || a.xb - b.xb > 1e-9) {
          // Two edges crossing wholly left of the rectangle add the same
          // to its left cell in either order, and two wholly right of it
          // add nothing: only other crossings need a split.
          const bool both_left = std::max(a.xa, a.xb) <= left_ && std::max(b.xa, b.xb) <= left_;
          const bool both_right = std::min(a.xa, a.xb) >= right_ && std::min(b.xa, b.xb) >= right_;
          if (!both_left && !both_right) break;
        }
      }
      if (k + 1 < nc) {
        const double da = crossings_[k].xa - crossings_[k + 1].xa;
        const double db = crossings_[k].xb - crossings_[k + 1].xb;
        double s = std::abs(da - db) > 1e-15 ? da / (da - db) : 0.5;
        s = s > 0.0 ? (s < 1.0 ? s : 1.0) : 0.0;
        double ys = ya + h * s;
        if (ys <= ya + 1e-9 || ys >= yb - 1e-9) ys = m;
        ++depth;
        strip_accumulate(ya, ys, depth);
        ya = ys;
        continue;
      }
    }
    accumulate(h);
    return;
  }
}

bool RowRasterizer::fold_groups() const {
  bool r = group_inside_[0] != 0;
  const std::size_t ng = list_.groups.size();
  for (std::size_t g = 1; g < ng; ++g) {
    const bool in = group_inside_[g] != 0;
    switch (list_.groups[g].op) {
      case 1:  // Subtract
        if (in) r = false;
        break;
      case 2:  // Intersect
        if (!in) r = false;
        break;
      case 3:  // Exclude
        if (in) r = !r;
        break;
      default:  // Combine
        if (in) r = true;
        break;
    }
  }
  return r;
}

void RowRasterizer::accumulate(double h) {
  const auto& edges = list_.edges;
  for (std::uint32_t g : touched_groups_) {
    counters_[g] = 0;
    group_inside_[g] = 0;
  }
  touched_groups_.clear();
  const bool inverted = list_.inverted;
  const bool all_combine = list_.all_combine;
  // The edges wholly left of the rectangle come first: their windings set
  // the state at its left border.
  std::int64_t inside_count = 0;
  bool inside = false;
  bool any_left = false;
  for (std::uint32_t g : left_groups_) {
    if (left_winding_[g] == 0) continue;
    counters_[g] = left_winding_[g];
    touched_groups_.push_back(g);
    const bool in = group_is_inside(g);
    group_inside_[g] = in ? 1 : 0;
    inside_count += in ? 1 : 0;
    any_left = true;
  }
  if (any_left) inside = all_combine ? inside_count > 0 : fold_groups();
  // Start outside (or inside when inverted) and cross the left block: its
  // contributions telescope to one strip height when it ends inside.
  bool t = inside != inverted;
  if (t) {
    acc_[0] += static_cast<float>(h);
    touch(0);
  }
  for (const Crossing& c : crossings_) {
    const ScanEdge& e = edges[c.edge];
    const auto g = static_cast<std::size_t>(e.group);
    if (counters_[g] == 0 && group_inside_[g] == 0)
      touched_groups_.push_back(static_cast<std::uint32_t>(g));
    const bool before = group_inside_[g] != 0;
    counters_[g] += e.direction;
    const bool after = group_is_inside(g);
    if (before != after) {
      group_inside_[g] = after ? 1 : 0;
      if (all_combine) {
        inside_count += after ? 1 : -1;
        inside = inside_count > 0;
      } else {
        inside = fold_groups();
      }
    }
    const bool state = inside != inverted;
    if (state == t) continue;
    t = state;
    contribute(c, state ? 1.0 : -1.0, h);
  }
}

void RowRasterizer::contribute(const Crossing& c, double sigma, double h) {
  const double x0 = static_cast<double>(x0_);
  double x_min = std::min(c.xa, c.xb) - x0;
  double x_max = std::max(c.xa, c.xb) - x0;
  const double delta = x_max - x_min;
  const double w = static_cast<double>(w_);
  float* acc = acc_.data();
  const bool vertical = delta <= 1e-12;
  if (x_min < 0.0) {
    const double f = vertical ? 1.0 : (std::min(x_max, 0.0) - x_min) / delta;
    acc[0] += static_cast<float>(sigma * h * f);
    touch(0);
    // A vertical edge lies wholly left of the rectangle once its left end
    // does (within its 1e-12 width).
    if (x_max <= 0.0 || vertical) return;
    x_min = 0.0;
  }
  if (x_min >= w) return;
  if (vertical) {
    const double fi = std::floor(x_min);
    const auto i = core::saturating_cast<std::int64_t>(fi);
    const double r = x_min - fi;
    acc[i] += static_cast<float>(sigma * h * (1.0 - r));
    acc[i + 1] += static_cast<float>(sigma * h * r);
    touch(i);
    touch(i + 1);
    return;
  }
  if (x_max > w) x_max = w;
  double F = x_min;
  const auto first = core::saturating_cast<std::int64_t>(std::floor(F));
  std::int64_t i = first;
  while (x_max > F) {
    const double fi = static_cast<double>(i);
    const double L = std::min(fi + 1.0, x_max);
    const double cc = (F + L) / 2.0 - fi;
    const double A = sigma * h * (L - F) / delta;
    acc[i] += static_cast<float>(A * (1.0 - cc));
    acc[i + 1] += static_cast<float>(A * cc);
    F = L;
    ++i;
  }
  touch_range(first, i);
}

}  // namespace

void edge_list_add_group(EdgeList& list, std::span<const std::vector<doc::Point>> polylines,
                         doc::PathOp op, doc::FillRule fill_rule) {
  const std::size_t first = list.edges.size();
  add_group_unsorted(list, polylines, op, fill_rule);
  if (list.edges.size() >= 2) sort_new_edges(list, first);
}

EdgeList path_to_edge_list(const doc::Path& path, double tolerance) {
  EdgeList list;
  list.inverted = path.inverted;
  std::size_t budget = kFlattenSampleBudget;
  const auto& sps = path.subpaths;
  std::size_t i = 0;
  struct PointsView {
    const std::vector<doc::Point>* pts;
    std::size_t size() const { return pts->size(); }
    const doc::Point& operator[](std::size_t k) const { return (*pts)[k]; }
  };
  std::vector<FlatSubpath> flats;
  std::vector<PointsView> views;
  while (i < sps.size()) {
    std::size_t j = i + 1;
    while (j < sps.size() && sps[j].op == doc::PathOp::Join) ++j;
    flats.clear();
    for (std::size_t k = i; k < j; ++k) {
      flats.push_back(subpath_flatten_budgeted(sps[k], tolerance, budget));
    }
    views.clear();
    for (const auto& f : flats) views.push_back(PointsView{&f.points});
    const doc::PathOp op = i == 0 ? doc::PathOp::Combine : sps[i].op;
    add_group_unsorted(list, views, op, path.fill_rule);
    i = j;
  }
  // One stable sort at the end orders the edges exactly as sorting after
  // every group would.
  std::stable_sort(list.edges.begin(), list.edges.end(), edge_less);
  return list;
}

void edge_list_rasterize_rows(const EdgeList& list, const color::Rect& rect, std::span<float> out) {
  const std::uint64_t area = rect.area();
  core::require(out.size() == area, "coverage buffer length mismatch");
  if (area == 0) return;
  RowRasterizer r(list, rect);
  r.run(rect, out.data());
}

CoverageBuffer edge_list_to_coverage(const EdgeList& list, const color::Rect& rect) {
  const std::size_t w = rect.width(), h = rect.height();
  CoverageBuffer out(core::checked_size(w, h));  // every value is written below
  if (out.empty()) return out;
  if (h < 33 || out.size() <= 65536) {
    edge_list_rasterize_rows(list, rect, out);
    return out;
  }
  const std::size_t chunks = (h + 31) / 32;
  core::parallel_for(chunks, [&](std::size_t c) {
    color::Rect band = rect;
    band.y0 = static_cast<std::int32_t>(rect.y0 + static_cast<std::int64_t>(32 * c));
    const std::int64_t end = static_cast<std::int64_t>(band.y0) + 32;
    band.y1 = static_cast<std::int32_t>(std::min<std::int64_t>(end, rect.y1));
    std::span<float> slice(out.data() + 32 * c * w, band.area());
    edge_list_rasterize_rows(list, band, slice);
  });
  return out;
}

}  // namespace av::vector
