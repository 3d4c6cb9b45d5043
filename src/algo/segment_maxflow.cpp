#include "algo/segment_maxflow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/checked.h"
#include "core/contract.h"

namespace av::algo {

namespace {

constexpr float kEps = 1e-5f;

// min ignoring a NaN operand.
float nan_min(float a, float b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::min(a, b);
}

}  // namespace

MaxFlowGraph::MaxFlowGraph(std::uint32_t n, std::size_t m)
    : first_(n, kNone),
      parent_(n, kNone),
      ts_(n, 0),
      dist_(n, 0),
      tr_cap_(n, 0.0f),
      is_sink_(n, 0),
      active_(n, 0) {
  const std::size_t arcs = core::checked_size(m, 2);
  head_.reserve(arcs);
  next_.reserve(arcs);
  r_cap_.reserve(arcs);
}

void MaxFlowGraph::add_edge(std::uint32_t i, std::uint32_t j, float cap, float rev_cap) {
  core::require(i < first_.size() && j < first_.size(), "maxflow: node out of range");
  core::require(head_.size() + 2 < kOrphan, "maxflow: too many arcs");
  const auto e = static_cast<std::uint32_t>(head_.size());
  head_.push_back(j);
  next_.push_back(first_[i]);
  r_cap_.push_back(cap);
  head_.push_back(i);
  next_.push_back(first_[j]);
  r_cap_.push_back(rev_cap);
  first_[i] = e;
  first_[j] = e + 1;
}

void MaxFlowGraph::add_tweights(std::uint32_t i, float source_cap, float sink_cap) {
  core::require(i < first_.size(), "maxflow: node out of range");
  const float d = tr_cap_[i];
  if (d > 0.0f) {
    source_cap += d;
  } else {
    sink_cap -= d;
  }
  flow_ += static_cast<double>(nan_min(source_cap, sink_cap));
  tr_cap_[i] = source_cap - sink_cap;
}

void MaxFlowGraph::activate_back(std::uint32_t i) {
  if (!active_[i]) {
    active_[i] = 1;
    active_queue_.push_back(i);
  }
}

bool MaxFlowGraph::grow(std::uint32_t i, std::uint32_t& middle) {
  const bool sink = is_sink_[i] != 0;
  for (std::uint32_t a = first_[i]; a != kNone; a = next_[a]) {
    const float cap = sink ? r_cap_[a ^ 1u] : r_cap_[a];
    if (!(cap > kEps)) continue;
    const std::uint32_t j = head_[a];
    if (parent_[j] == kNone) {
      is_sink_[j] = is_sink_[i];
      parent_[j] = a ^ 1u;
      ts_[j] = ts_[i];
      dist_[j] = dist_[i] + 1;
      activate_back(j);
    } else if (is_sink_[j] != is_sink_[i]) {
      middle = sink ? a ^ 1u : a;
      return true;
    } else if (ts_[j] <= ts_[i] && dist_[j] > dist_[i]) {
      parent_[j] = a ^ 1u;
      ts_[j] = ts_[i];
      dist_[j] = dist_[i] + 1;
    }
  }
  return false;
}

void MaxFlowGraph::augment(std::uint32_t m) {
  const std::uint32_t s = head_[m ^ 1u], t = head_[m];
  float bottleneck = r_cap_[m];
  std::uint32_t u = s;
  for (;;) {
    const std::uint32_t a = parent_[u];
    if (a == kTerminal) {
      bottleneck = nan_min(bottleneck, tr_cap_[u]);
      break;
    }
    bottleneck = nan_min(bottleneck, r_cap_[a ^ 1u]);
    u = head_[a];
  }
  u = t;
  for (;;) {
    const std::uint32_t a = parent_[u];
    if (a == kTerminal) {
      bottleneck = nan_min(bottleneck, -tr_cap_[u]);
      break;
    }
    bottleneck = nan_min(bottleneck, r_cap_[a]);
    u = head_[a];
  }
  r_cap_[m ^ 1u] += bottleneck;
  r_cap_[m] -= bottleneck;
  u = s;
  for (;;) {
    const std::uint32_t a = parent_[u];
    if (a == kTerminal) {
      tr_cap_[u] -= bottleneck;
      if (tr_cap_[u] <= kEps) {
        parent_[u] = kOrphan;
        orphans_.push_back(u);
      }
      break;
    }
    r_cap_[a] += bottleneck;
    r_cap_[a ^ 1u] -= bottleneck;
    const std::uint32_t next = head_[a];
    if (r_cap_[a ^ 1u] <= kEps) {
      parent_[u] = kOrphan;
      orphans_.push_back(u);
    }
    u = next;
  }
  u = t;
  for (;;) {
    const std::uint32_t a = parent_[u];
    if (a == kTerminal) {
      tr_cap_[u] += bottleneck;
      if (tr_cap_[u] >= -kEps) {
        parent_[u] = kOrphan;
        orphans_.push_back(u);
      }
      break;
    }
    r_cap_[a ^ 1u] += bottleneck;
    r_cap_[a] -= bottleneck;
    const std::uint32_t next = head_[a];
    if (r_cap_[a] <= kEps) {
      parent_[u] = kOrphan;
      orphans_.push_back(u);
    }
    u = next;
  }
  flow_ += static_cast<double>(bottleneck);
}

void MaxFlowGraph::adopt(std::uint32_t v) {
  const bool sink = is_sink_[v] != 0;
  std::uint32_t best_arc = kNone;
  std::uint32_t best_d = std::numeric_limits<std::uint32_t>::max();
  for (std::uint32_t a = first_[v]; a != kNone; a = next_[a]) {
    const float cap = sink ? r_cap_[a] : r_cap_[a ^ 1u];
    if (!(cap > kEps)) continue;
    const std::uint32_t j = head_[a];
    if (is_sink_[j] != is_sink_[v] || parent_[j] == kNone) continue;
    // Where does j's branch come from?
    std::uint32_t d = 0;
    bool valid = false;
    for (std::uint32_t w = j;;) {
      if (ts_[w] == time_) {
        d = d > std::numeric_limits<std::uint32_t>::max() - dist_[w]
                ? std::numeric_limits<std::uint32_t>::max()
                : d + dist_[w];
        valid = true;
        break;
      }
      const std::uint32_t p = parent_[w];
      if (p == kOrphan) break;
      if (d != std::numeric_limits<std::uint32_t>::max()) ++d;
      if (p == kTerminal) {
        ts_[w] = time_;
        dist_[w] = 1;
        valid = true;
        break;
      }
      w = head_[p];
    }
    if (!valid) continue;
    if (d < best_d) {
      best_arc = a;
      best_d = d;
    }
    // Stamp the branch with its distances so later searches stop early.
    for (std::uint32_t w = j; ts_[w] != time_; w = head_[parent_[w]]) {
      ts_[w] = time_;
      dist_[w] = d;
      if (d > 0) --d;
    }
  }
  if (best_arc != kNone) {
    parent_[v] = best_arc;
    ts_[v] = time_;
    dist_[v] = best_d == std::numeric_limits<std::uint32_t>::max() ? best_d : best_d + 1;
    return;
  }
  parent_[v] = kNone;
  for (std::uint32_t a = first_[v]; a != kNone; a = next_[a]) {
    const std::uint32_t j = head_[a];
    const std::uint32_t p = parent_[j];
    if (p == kNone || (is_sink_[j] != 0) != sink) continue;
    const float cap = sink ? r_cap_[a] : r_cap_[a ^ 1u];
    if (cap > kEps) activate_back(j);
    if (p != kTerminal && p != kOrphan && head_[p] == v) {
      parent_[j] = kOrphan;
      orphans_.push_back(j);
    }
  }
}

double MaxFlowGraph::solve(const CancelCheck& cancelled) {
  const auto n = static_cast<std::uint32_t>(first_.size());
  active_queue_.clear();
  orphans_.clear();
  for (std::uint32_t i = 0; i < n; ++i) {
    active_[i] = 0;
    ts_[i] = 0;
    if (std::fabs(tr_cap_[i]) > kEps) {
      is_sink_[i] = tr_cap_[i] < 0.0f ? 1 : 0;
      parent_[i] = kTerminal;
      dist_[i] = 1;
      active_[i] = 1;
      active_queue_.push_back(i);
    } else {
      parent_[i] = kNone;
    }
  }
  std::uint32_t steps = 0;
  while (!active_queue_.empty()) {
    if ((++steps & 4095u) == 0 && is_cancelled(cancelled)) break;
    const std::uint32_t i = active_queue_.front();
    active_queue_.pop_front();
    active_[i] = 0;
    if (parent_[i] == kNone) continue;
    std::uint32_t middle = kNone;
    if (!grow(i, middle)) continue;
    if (!active_[i]) {
      active_[i] = 1;
      active_queue_.push_front(i);
    }
    augment(middle);
    ++time_;
    while (!orphans_.empty()) {
      const std::uint32_t v = orphans_.front();
      orphans_.pop_front();
      adopt(v);
    }
  }
  return flow_;
}

namespace {

float colour_distance2(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  const float d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

struct NeighbourStep {
  int dx, dy;
  float length;
};
constexpr NeighbourStep kForward[4] = {{1, 0, 1.0f}, {0, 1, 1.0f}, {1, 1, 1.4142135f}, {-1, 1, 1.4142135f}};

}  // namespace

float graph_cut_beta(const FeatureImage& image) {
  const std::size_t w = image.width, h = image.height;
  core::require(image.pixels.size() >= core::checked_size(w, h), "graph cut: short image");
  double sum = 0.0;
  std::uint64_t count = 0;
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x)
      for (const NeighbourStep& s : kForward) {
        const std::int64_t qx = static_cast<std::int64_t>(x) + s.dx;
        const std::int64_t qy = static_cast<std::int64_t>(y) + s.dy;
        if (qx < 0 || qx >= static_cast<std::int64_t>(w) || qy >= static_cast<std::int64_t>(h))
          continue;
        sum += static_cast<double>(colour_distance2(
            image.pixels[y * w + x],
            image.pixels[static_cast<std::size_t>(qy) * w + static_cast<std::size_t>(qx)]));
        ++count;
      }
  if (count == 0 || sum <= 1e-12) return 0.0f;
  return static_cast<float>(static_cast<double>(count) / (2.0 * sum));
}

std::optional<std::vector<std::uint8_t>> graph_cut_segment(
    const FeatureImage& image, std::span<const float> fg_cost, std::span<const float> bg_cost,
    std::span<const std::uint8_t> fixed, float gamma, float beta, const CancelCheck& cancelled) {
  const std::size_t w = image.width, h = image.height;
  const std::size_t n = core::checked_size(w, h);
  core::require(image.pixels.size() >= n && fg_cost.size() >= n && bg_cost.size() >= n &&
                    fixed.size() >= n,
                "graph cut: the inputs do not cover the image");
  std::vector<std::uint8_t> out(fixed.size(), 0);
  std::vector<std::uint32_t> node(n, MaxFlowGraph::kNone);
  std::uint32_t open = 0;
  for (std::size_t p = 0; p < fixed.size(); ++p) out[p] = fixed[p] == 1 ? 1 : 0;
  for (std::size_t p = 0; p < n; ++p) {
    if (fixed[p] != 0) continue;
    core::require(open < MaxFlowGraph::kOrphan, "graph cut: too many pixels");
    node[p] = open++;
  }
  if (open == 0) return out;
  MaxFlowGraph g(open, core::checked_size(open, 4));
  for (std::size_t p = 0; p < n; ++p)
    if (node[p] != MaxFlowGraph::kNone) g.add_tweights(node[p], bg_cost[p], fg_cost[p]);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t p = y * w + x;
      for (const NeighbourStep& s : kForward) {
        const std::int64_t qx = static_cast<std::int64_t>(x) + s.dx;
        const std::int64_t qy = static_cast<std::int64_t>(y) + s.dy;
        if (qx < 0 || qx >= static_cast<std::int64_t>(w) || qy >= static_cast<std::int64_t>(h))
          continue;
        const std::size_t q = static_cast<std::size_t>(qy) * w + static_cast<std::size_t>(qx);
        const bool p_open = fixed[p] == 0, q_open = fixed[q] == 0;
        if (!p_open && !q_open) continue;
        const float wt =
            gamma * std::exp(-beta * colour_distance2(image.pixels[p], image.pixels[q])) / s.length;
        if (!p_open) {
          if (fixed[p] == 1) {
            g.add_tweights(node[q], wt, 0.0f);
          } else {
            g.add_tweights(node[q], 0.0f, wt);
          }
        } else if (!q_open) {
          if (fixed[q] == 1) {
            g.add_tweights(node[p], wt, 0.0f);
          } else {
            g.add_tweights(node[p], 0.0f, wt);
          }
        } else {
          g.add_edge(node[p], node[q], wt, wt);
        }
      }
    }
  g.solve(cancelled);
  if (is_cancelled(cancelled)) return std::nullopt;
  for (std::size_t p = 0; p < n; ++p)
    if (node[p] != MaxFlowGraph::kNone) out[p] = g.is_source_side(node[p]) ? 1 : 0;
  return out;
}

}  // namespace av::algo
