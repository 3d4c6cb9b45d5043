#include "algo/quantize_kdtree.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace av::algo {

namespace {

// The total order of f32 as a signed integer key.
std::int32_t total_key(float v) {
  const auto bits = std::bit_cast<std::int32_t>(v);
  return bits < 0 ? bits ^ 0x7fffffff : bits;
}

bool total_less(float a, float b) {
  return total_key(a) < total_key(b);
}

void consider(const KdNode& m, const std::array<float, 3>& q, KdNearest& best) {
  const float d = kd_distance2(m.point, q);
  if (d < best.dist || (d == best.dist && m.payload < best.payload)) {
    best.dist = d;
    best.payload = m.payload;
  }
}

}  // namespace

float kd_distance2(const std::array<float, 3>& p, const std::array<float, 3>& q) noexcept {
  const float d0 = p[0] - q[0], d1 = p[1] - q[1], d2 = p[2] - q[2];
  return d2 * d2 + (d1 * d1 + d0 * d0);
}

void kd_tree_build(std::span<KdNode> nodes) {
  const std::size_t n = nodes.size();
  if (n < 9) return;
  std::array<float, 3> lo{}, hi{};
  std::array<bool, 3> seen{};
  for (const KdNode& node : nodes)
    for (int a = 0; a < 3; ++a) {
      const float v = node.point[a];
      if (std::isnan(v)) continue;
      if (!seen[a]) {
        lo[a] = hi[a] = v;
        seen[a] = true;
      } else {
        lo[a] = std::min(lo[a], v);
        hi[a] = std::max(hi[a], v);
      }
    }
  const float e0 = hi[0] - lo[0], e1 = hi[1] - lo[1], e2 = hi[2] - lo[2];
  std::uint64_t axis = total_less(e1, e0) ? 0 : 1;
  const float chosen = axis == 0 ? e0 : e1;
  if (!total_less(e2, chosen)) axis = 2;
  const std::size_t mid = n / 2;
  std::nth_element(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(mid), nodes.end(),
                   [axis](const KdNode& a, const KdNode& b) {
                     const std::int32_t ka = total_key(a.point[axis]), kb = total_key(b.point[axis]);
                     return ka != kb ? ka < kb : a.payload < b.payload;
                   });
  nodes[mid].axis = axis;
  kd_tree_build(nodes.first(mid));
  kd_tree_build(nodes.subspan(mid + 1));
}

void kd_tree_nearest(std::span<const KdNode> nodes, const std::array<float, 3>& q,
                     KdNearest& best) {
  while (nodes.size() > 8) {
    const std::size_t mid = nodes.size() / 2;
    const KdNode& m = nodes[mid];
    consider(m, q, best);
    const float diff = q[m.axis] - m.point[m.axis];
    const std::span<const KdNode> before = nodes.first(mid), after = nodes.subspan(mid + 1);
    const std::span<const KdNode> near = diff <= 0.0f ? before : after;
    const std::span<const KdNode> far = diff <= 0.0f ? after : before;
    if (!near.empty()) kd_tree_nearest(near, q, best);
    if (far.empty() || best.dist < diff * diff) return;
    nodes = far;
  }
  for (const KdNode& m : nodes) consider(m, q, best);
}

}  // namespace av::algo
