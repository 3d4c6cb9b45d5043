#pragma once
// Minimum s-t cuts by maximum flow (Boykov-Kolmogorov: two search trees,
// one from each terminal, kept between augmentations), and the graph-cut
// segmentation of a feature image built on it.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "algo/cancel.h"
#include "algo/segment_masks.h"

namespace av::algo {

class MaxFlowGraph {
 public:
  static constexpr std::uint32_t kNone = 0xffffffffu;
  static constexpr std::uint32_t kTerminal = 0xfffffffeu;
  static constexpr std::uint32_t kOrphan = 0xfffffffdu;

  // n nodes without arcs, room reserved for m edges (2 m arcs).
  MaxFlowGraph(std::uint32_t n, std::size_t m);

  // An arc i -> j of capacity cap and its sister j -> i of rev_cap.
  void add_edge(std::uint32_t i, std::uint32_t j, float cap, float rev_cap);
  // Terminal capacities of node i (costs may be negative: only their
  // difference decides the cut).
  void add_tweights(std::uint32_t i, float source_cap, float sink_cap);
  // The maximum flow; the search trees stay and give the cut. A cancelled
  // solve stops early, leaving no meaningful cut.
  double solve(const CancelCheck& cancelled = {});
  // Whether node i ends on the source side of the cut.
  bool is_source_side(std::uint32_t i) const { return parent_[i] != kNone && !is_sink_[i]; }
  double flow() const noexcept { return flow_; }
  std::size_t node_count() const noexcept { return first_.size(); }

 private:
  bool grow(std::uint32_t i, std::uint32_t& middle);
  void augment(std::uint32_t middle);
  void adopt(std::uint32_t v);
  void activate_back(std::uint32_t i);

  // Nodes.
  std::vector<std::uint32_t> first_, parent_, ts_, dist_;
  std::vector<float> tr_cap_;
  std::vector<std::uint8_t> is_sink_, active_;
  // Arcs (sister of a is a ^ 1).
  std::vector<std::uint32_t> head_, next_;
  std::vector<float> r_cap_;
  double flow_ = 0.0;
  std::deque<std::uint32_t> active_queue_, orphans_;
  std::uint32_t time_ = 0;
};

// The contrast constant of the pixel-to-pixel weights: pairs / (2 x the
// summed squared colour differences over the forward 8-neighbours); 0 for
// a flat image or a single pixel.
float graph_cut_beta(const FeatureImage& image);

// 1 for the pixels the cut puts in the foreground. fixed: 0 open, 1
// foreground, anything else background; fg_cost / bg_cost: what a pixel
// pays when it ends foreground / background. All three hold one entry per
// pixel (a contract violation otherwise). Cancelled: none.
std::optional<std::vector<std::uint8_t>> graph_cut_segment(
    const FeatureImage& image, std::span<const float> fg_cost, std::span<const float> bg_cost,
    std::span<const std::uint8_t> fixed, float gamma, float beta,
    const CancelCheck& cancelled = {});

}  // namespace av::algo
