#include "algo/quantize_palette.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>

#include "algo/quantize_kdtree.h"
#include "color/color_space.h"

namespace av::algo {

namespace {

std::uint8_t to_byte(float v) {
  // round(clamp(v, 0, 1) x 255), halves away from zero (NaN gives 0).
  if (!(v > 0.0f)) return 0;
  return static_cast<std::uint8_t>(std::round(std::min(v, 1.0f) * 255.0f));
}

std::uint8_t round_byte(float v) {
  if (!(v > 0.0f)) return 0;
  return static_cast<std::uint8_t>(std::min(std::round(v), 255.0f));
}

bool contains(const Palette& p, const PaletteEntry& e) {
  return std::find(p.begin(), p.end(), e) != p.end();
}

struct HistogramEntry {
  PaletteEntry colour;
  std::uint32_t count = 0;
};

std::vector<HistogramEntry> histogram(std::span<const float> px) {
  std::unordered_map<std::uint32_t, std::uint32_t> counts;
  for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
    if (!(px[i + 3] >= 0.5f)) continue;
    const std::uint32_t key = static_cast<std::uint32_t>(to_byte(px[i])) << 16 |
                              static_cast<std::uint32_t>(to_byte(px[i + 1])) << 8 |
                              to_byte(px[i + 2]);
    ++counts[key];
  }
  std::vector<HistogramEntry> out;
  out.reserve(counts.size());
  for (const auto& [key, count] : counts)
    out.push_back({{static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8),
                    static_cast<std::uint8_t>(key)},
                   count});
  std::sort(out.begin(), out.end(),
            [](const HistogramEntry& a, const HistogramEntry& b) { return a.colour < b.colour; });
  return out;
}

std::int32_t total_key(float v) {
  const auto bits = std::bit_cast<std::int32_t>(v);
  return bits < 0 ? bits ^ 0x7fffffff : bits;
}

}  // namespace

Palette palette_web() {
  Palette p;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        p.push_back({static_cast<std::uint8_t>(51 * r), static_cast<std::uint8_t>(51 * g),
                     static_cast<std::uint8_t>(51 * b)});
  return p;
}

Palette palette_system_mac() {
  Palette p = palette_web();
  static constexpr std::uint8_t kLevels[10] = {238, 221, 187, 170, 136, 119, 85, 68, 34, 17};
  for (int ramp = 0; ramp < 4; ++ramp)
    for (std::uint8_t l : kLevels)
      p.push_back(ramp == 0   ? PaletteEntry{l, 0, 0}
                  : ramp == 1 ? PaletteEntry{0, l, 0}
                  : ramp == 2 ? PaletteEntry{0, 0, l}
                              : PaletteEntry{l, l, l});
  return p;
}

Palette palette_system_windows() {
  Palette p{{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
            {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
            {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
            {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
  for (const PaletteEntry& e : palette_web())
    if (!contains(p, e)) p.push_back(e);
  std::uint8_t v = 8;
  while (p.size() < 256) {
    const PaletteEntry grey{v, v, v};
    if (!contains(p, grey)) p.push_back(grey);
    v = static_cast<std::uint8_t>(v + 12);
  }
  return p;
}

Palette palette_uniform(std::size_t n) {
  const auto k = std::max<std::size_t>(
      2, static_cast<std::size_t>(std::floor(std::cbrt(static_cast<float>(n)))));
  std::vector<std::uint8_t> levels(k);
  for (std::size_t i = 0; i < k; ++i)
    levels[i] = static_cast<std::uint8_t>(
        std::round(static_cast<float>(i) / static_cast<float>(k - 1) * 255.0f));
  Palette p;
  for (std::uint8_t r : levels)
    for (std::uint8_t g : levels)
      for (std::uint8_t b : levels) p.push_back({r, g, b});
  return p;
}

Palette palette_forced_colors(ForcedColors forced) {
  switch (forced) {
    case ForcedColors::BlackWhite:
      return {{0, 0, 0}, {255, 255, 255}};
    case ForcedColors::Primaries:
      return {{0, 0, 0},   {255, 255, 255}, {255, 0, 0},   {0, 255, 0},
              {0, 0, 255}, {0, 255, 255},   {255, 0, 255}, {255, 255, 0}};
    case ForcedColors::Web:
      return palette_web();
    default:
      return {};
  }
}

std::vector<std::array<float, 3>> median_cut_palette(std::span<const WeightedPoint> points,
                                                     std::size_t target) {
  std::vector<std::array<float, 3>> out;
  if (target == 0) return out;
  std::vector<std::vector<WeightedPoint>> boxes{{points.begin(), points.end()}};
  while (boxes.size() < target) {
    std::size_t best_box = 0;
    int best_axis = 0;
    float best_score = -1.0f;
    bool found = false;
    for (std::size_t bi = 0; bi < boxes.size(); ++bi) {
      const auto& box = boxes[bi];
      if (box.size() < 2) continue;
      std::array<float, 3> lo = box[0].p, hi = box[0].p;
      float W = 0.0f;
      for (const WeightedPoint& wp : box) {
        for (int a = 0; a < 3; ++a) {
          lo[a] = std::min(lo[a], wp.p[a]);
          hi[a] = std::max(hi[a], wp.p[a]);
        }
        W += static_cast<float>(wp.weight);
      }
      const float r0 = hi[0] - lo[0], r1 = hi[1] - lo[1], r2 = hi[2] - lo[2];
      const int axis = r2 > std::max(r0, r1) ? 2 : r1 > r0 ? 1 : 0;
      const float score = std::sqrt(W) * std::max({r0, r1, r2});
      if (score > best_score) {
        best_score = score;
        best_box = bi;
        best_axis = axis;
        found = true;
      }
    }
    if (!found || !(best_score > 0.0f)) break;
    std::vector<WeightedPoint> box = std::move(boxes[best_box]);
    boxes[best_box] = std::move(boxes.back());
    boxes.pop_back();
    std::stable_sort(box.begin(), box.end(), [best_axis](const WeightedPoint& a, const WeightedPoint& b) {
      return total_key(a.p[best_axis]) < total_key(b.p[best_axis]);
    });
    std::uint64_t T = 0;
    for (const WeightedPoint& wp : box) T += wp.weight;
    const std::size_t d = box.size();
    std::size_t b = 1;
    std::uint64_t running = 0;
    for (std::size_t k = 0; k < d; ++k) {
      running += box[k].weight;
      if (2 * running >= T) {
        b = std::min(k + 1, d - 1);
        break;
      }
    }
    boxes.emplace_back(box.begin(), box.begin() + static_cast<std::ptrdiff_t>(b));
    boxes.emplace_back(box.begin() + static_cast<std::ptrdiff_t>(b), box.end());
  }
  for (const auto& box : boxes) {
    std::array<double, 3> sum{};
    double W = 0.0;
    for (const WeightedPoint& wp : box) {
      for (int a = 0; a < 3; ++a) sum[a] += static_cast<double>(wp.weight) * wp.p[a];
      W += static_cast<double>(wp.weight);
    }
    out.push_back({static_cast<float>(sum[0] / W), static_cast<float>(sum[1] / W),
                   static_cast<float>(sum[2] / W)});
  }
  return out;
}

void kmeans_refine_palette(std::span<const WeightedPoint> points,
                           std::vector<std::array<float, 3>>& centres, std::size_t iterations) {
  for (std::size_t it = 0; it < iterations && !centres.empty(); ++it) {
    const bool all_finite = std::all_of(centres.begin(), centres.end(), [](const auto& c) {
      return std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]);
    });
    std::vector<KdNode> tree;
    if (centres.size() > 64 && all_finite) {
      for (std::size_t j = 0; j < centres.size(); ++j) tree.push_back({j, 0, centres[j]});
      kd_tree_build(tree);
    }
    std::vector<std::array<double, 4>> acc(centres.size(), {0.0, 0.0, 0.0, 0.0});
    for (const WeightedPoint& wp : points) {
      std::size_t best = 0;
      if (std::isfinite(wp.p[0]) && std::isfinite(wp.p[1]) && std::isfinite(wp.p[2])) {
        if (!tree.empty()) {
          KdNearest near;
          kd_tree_nearest(tree, wp.p, near);
          best = near.payload;
        } else {
          float best_d = 0.0f;
          for (std::size_t j = 0; j < centres.size(); ++j) {
            const float d = kd_distance2(centres[j], wp.p);
            if (j == 0 || d < best_d) {
              best_d = d;
              best = j;
            }
          }
        }
      }
      const double w = wp.weight;
      for (int a = 0; a < 3; ++a) acc[best][a] += w * wp.p[a];
      acc[best][3] += w;
    }
    for (std::size_t j = 0; j < centres.size(); ++j)
      if (acc[j][3] > 0.0)
        for (int a = 0; a < 3; ++a) centres[j][a] = static_cast<float>(acc[j][a] / acc[j][3]);
  }
}

core::Result<Palette, QuantizeError> quantize_build_palette(std::span<const float> pixels,
                                                            PaletteKind kind, std::size_t colors,
                                                            ForcedColors forced) {
  const Palette F = palette_forced_colors(forced);
  const std::size_t c = std::clamp<std::size_t>(colors, 2, 256);
  const std::size_t room = F.size() >= c ? 0 : c - F.size();
  const bool reduces = kind == PaletteKind::Perceptual || kind == PaletteKind::Selective ||
                       kind == PaletteKind::Adaptive;
  std::vector<HistogramEntry> hist;
  if (kind == PaletteKind::Exact || (reduces && F.size() < c)) hist = histogram(pixels);
  Palette candidates;
  switch (kind) {
    case PaletteKind::Exact:
      if (hist.size() > 256)
        return core::Err(QuantizeError{"the image has " + std::to_string(hist.size()) +
                                       " colours; Exact needs 256 or fewer"});
      for (const auto& h : hist) candidates.push_back(h.colour);
      break;
    case PaletteKind::SystemMac:
      candidates = palette_system_mac();
      break;
    case PaletteKind::SystemWindows:
      candidates = palette_system_windows();
      break;
    case PaletteKind::Web:
      candidates = palette_web();
      break;
    case PaletteKind::Uniform:
      candidates = palette_uniform(std::max<std::size_t>(room, 8));
      break;
    default:
      if (room >= hist.size()) {
        for (const auto& h : hist) candidates.push_back(h.colour);
      } else if (room > 0) {
        const bool lab = kind != PaletteKind::Adaptive;
        std::vector<WeightedPoint> pts;
        pts.reserve(hist.size());
        for (const auto& h : hist) {
          std::array<float, 3> p{float(h.colour[0]), float(h.colour[1]), float(h.colour[2])};
          if (lab) p = color::srgb_to_lab({p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f});
          pts.push_back({p, h.count});
        }
        std::vector<std::array<float, 3>> centres = median_cut_palette(pts, room);
        kmeans_refine_palette(pts, centres, lab ? 4 : 2);
        for (const auto& ctr : centres) {
          PaletteEntry e;
          if (lab) {
            const auto rgb = color::lab_to_srgb(ctr);
            e = {to_byte(rgb[0]), to_byte(rgb[1]), to_byte(rgb[2])};
          } else {
            e = {round_byte(ctr[0]), round_byte(ctr[1]), round_byte(ctr[2])};
          }
          if (kind == PaletteKind::Selective) {
            PaletteEntry snapped;
            bool near = true;
            for (int a = 0; a < 3; ++a) {
              const float m = std::round(static_cast<float>(e[a]) / 51.0f) * 51.0f;
              snapped[a] = static_cast<std::uint8_t>(m);
              near = near && std::fabs(static_cast<float>(e[a]) - m) <= 10.0f;
            }
            if (near) e = snapped;
          }
          candidates.push_back(e);
        }
      }
  }
  Palette out = F;
  for (const PaletteEntry& e : candidates) {
    if (out.size() >= 256) break;
    if (!contains(out, e)) out.push_back(e);
  }
  if (kind == PaletteKind::Uniform || reduces) out.resize(std::min(out.size(), std::max(F.size(), c)));
  if (out.empty()) out.push_back({0, 0, 0});
  return out;
}

}  // namespace av::algo
