#pragma once
// The nearest-colour k-d tree: the entries' own array reordered in place
// so that every subarray has its median in the middle. A search answers as
// a linear scan in index order would: the smallest squared distance, ties
// to the smallest payload.

#include <array>
#include <cstdint>
#include <span>

namespace av::algo {

struct KdNode {
  std::uint64_t payload = 0;  // the entry's index; the tie-breaker
  std::uint64_t axis = 0;     // split axis of a median node
  std::array<float, 3> point{};
};

struct KdNearest {
  float dist = 3.4028235e38f;
  std::uint64_t payload = 0;
};

void kd_tree_build(std::span<KdNode> nodes);
void kd_tree_nearest(std::span<const KdNode> nodes, const std::array<float, 3>& query,
                     KdNearest& best);

// The squared distance in the tree's order of addition.
float kd_distance2(const std::array<float, 3>& p, const std::array<float, 3>& q) noexcept;

}  // namespace av::algo
