#include "algo/segment_slic.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/checked.h"
#include "core/contract.h"
#include "core/saturate.h"

namespace av::algo {

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr float kMaxF = std::numeric_limits<float>::max();

float dist2(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  const float d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

struct Centre {
  std::array<float, 3> colour;
  float x, y;
};

}  // namespace

SuperpixelMap slic_superpixels(std::span<const std::array<float, 3>> px, std::size_t W,
                               std::size_t H, std::size_t K, float compactness,
                               std::size_t iterations) {
  SuperpixelMap out;
  out.width = W;
  out.height = H;
  const std::size_t N = core::checked_size(W, H);
  if (N == 0) return out;
  core::require(px.size() >= N, "slic: the pixels do not cover the image");
  const float S = std::max(std::sqrt(static_cast<float>(N) / static_cast<float>(std::max<std::size_t>(K, 1))), 1.0f);
  out.step = S;
  const auto R = static_cast<std::int64_t>(std::ceil(S));
  const auto min_size = static_cast<std::size_t>(S * S * 0.25f);
  auto at = [&](std::int64_t c, std::int64_t r) -> const std::array<float, 3>& {
    c = std::clamp<std::int64_t>(c, 0, static_cast<std::int64_t>(W) - 1);
    r = std::clamp<std::int64_t>(r, 0, static_cast<std::int64_t>(H) - 1);
    return px[static_cast<std::size_t>(r) * W + static_cast<std::size_t>(c)];
  };
  std::vector<Centre> centres;
  for (float y = S / 2.0f; y < static_cast<float>(H); y += S)
    for (float x = S / 2.0f; x < static_cast<float>(W); x += S) {
      const auto gx = static_cast<std::int64_t>(x), gy = static_cast<std::int64_t>(y);
      float best = kMaxF;
      std::int64_t bx = gx, by = gy;
      for (std::int64_t r = std::max<std::int64_t>(gy - 1, 0); r <= std::min<std::int64_t>(gy + 1, H - 1); ++r)
        for (std::int64_t c = std::max<std::int64_t>(gx - 1, 0); c <= std::min<std::int64_t>(gx + 1, W - 1); ++c) {
          const float g = dist2(at(c + 1, r), at(c - 1, r)) + dist2(at(c, r + 1), at(c, r - 1));
          if (g < best) {
            best = g;
            bx = c;
            by = r;
          }
        }
      centres.push_back({px[static_cast<std::size_t>(by) * W + static_cast<std::size_t>(bx)],
                         static_cast<float>(bx), static_cast<float>(by)});
    }
  std::vector<std::uint32_t> label(N, kNone);
  std::vector<float> distance(N);
  const float m = (compactness / S) * (compactness / S);
  for (std::size_t it = 0; it < std::max<std::size_t>(iterations, 1); ++it) {
    std::fill(distance.begin(), distance.end(), kMaxF);
    for (std::size_t k = 0; k < centres.size(); ++k) {
      const Centre& c = centres[k];
      const auto cx = static_cast<std::int64_t>(std::round(c.x));
      const auto cy = static_cast<std::int64_t>(std::round(c.y));
      for (std::int64_t y = std::max<std::int64_t>(cy - R, 0); y < std::min<std::int64_t>(cy + R + 1, H); ++y)
        for (std::int64_t x = std::max<std::int64_t>(cx - R, 0); x < std::min<std::int64_t>(cx + R + 1, W); ++x) {
          const std::size_t i = static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x);
          const float dx = static_cast<float>(x) - c.x, dy = static_cast<float>(y) - c.y;
          const float D = dist2(px[i], c.colour) + m * (dx * dx + dy * dy);
          if (D < distance[i]) {
            distance[i] = D;
            label[i] = static_cast<std::uint32_t>(k);
          }
        }
    }
    std::vector<std::array<double, 6>> acc(centres.size(), {0, 0, 0, 0, 0, 0});
    for (std::size_t i = 0; i < N; ++i) {
      if (label[i] == kNone) continue;
      auto& a = acc[label[i]];
      for (int c = 0; c < 3; ++c) a[c] += px[i][c];
      a[3] += static_cast<double>(i % W);
      a[4] += static_cast<double>(i / W);
      a[5] += 1.0;
    }
    for (std::size_t k = 0; k < centres.size(); ++k) {
      const auto& a = acc[k];
      if (a[5] <= 0.0) continue;
      for (int c = 0; c < 3; ++c) centres[k].colour[c] = static_cast<float>(a[c] / a[5]);
      centres[k].x = static_cast<float>(a[3] / a[5]);
      centres[k].y = static_cast<float>(a[4] / a[5]);
    }
  }
  if (label[0] == kNone) label[0] = 0;
  for (std::size_t i = 1; i < N; ++i)
    if (label[i] == kNone) label[i] = label[i - 1];
  std::vector<std::uint32_t> fresh(N, kNone);
  std::uint32_t n = 0;
  std::vector<std::size_t> stack, region;
  for (std::size_t p = 0; p < N; ++p) {
    if (fresh[p] != kNone) continue;
    std::uint32_t adjacent = kNone;
    if (p >= W) {
      adjacent = fresh[p - W];
    } else if (p > 0) {
      adjacent = fresh[p - 1];
    }
    region.clear();
    stack.push_back(p);
    fresh[p] = n;
    while (!stack.empty()) {
      const std::size_t q = stack.back();
      stack.pop_back();
      region.push_back(q);
      const std::size_t x = q % W, y = q / W;
      auto visit = [&](std::size_t r) {
        if (fresh[r] == kNone && label[r] == label[p]) {
          fresh[r] = n;
          stack.push_back(r);
        }
      };
      if (x > 0) visit(q - 1);
      if (x + 1 < W) visit(q + 1);
      if (y > 0) visit(q - W);
      if (y + 1 < H) visit(q + W);
    }
    if (adjacent != kNone && region.size() < min_size) {
      for (std::size_t q : region) fresh[q] = adjacent;
    } else {
      ++n;
    }
  }
  out.labels = std::move(fresh);
  out.count = n;
  return out;
}

}  // namespace av::algo
