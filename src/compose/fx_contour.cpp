#include <algorithm>
#include <cmath>

#include "compose/fx_filter.h"
#include "compose/levels_curves.h"
#include "doc/effects.h"

namespace av::compose {

float contour_lookup(std::span<const float> table, float v) noexcept {
  // clamp(v, 0, 1) with NaN reading as 0
  const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
  const float last = static_cast<float>(kContourTableSize - 1);
  const float e = c * last;
  const std::size_t i = static_cast<std::size_t>(e);  // e is in 0..4095
  const std::size_t j = std::min(i + 1, kContourTableSize - 1);
  return table[i] + (e - static_cast<float>(i)) * (table[j] - table[i]);
}

std::optional<ContourTable> contour_table(const doc::Contour& contour) {
  if (const auto* custom = std::get_if<doc::Contour::Custom>(&contour.curve))
    return curve_points_lut(custom->points);
  return std::nullopt;
}

Map apply_lut(const Map& map, const std::optional<ContourTable>& table) {
  Map out = map;
  if (!table) return out;
  for (float& v : out.values) v = contour_lookup(*table, v);
  return out;
}

Map apply_contour(const Map& map, const doc::Contour& contour) {
  return apply_lut(map, contour_table(contour));
}

std::optional<ContourTable> contour_range_lut(const doc::Contour& contour, float range) {
  std::optional<ContourTable> base = contour_table(contour);
  if (!std::isfinite(range)) return base;
  const float r = std::max(range, 0.01f);
  if (!(r < 0.999f)) return base;
  ContourTable out(kContourTableSize);
  const float last = static_cast<float>(kContourTableSize - 1);
  for (std::size_t i = 0; i < kContourTableSize; ++i) {
    const float x = std::min(static_cast<float>(i) / last / r, 1.0f);
    out[i] = base ? contour_lookup(*base, x) : x;
  }
  return out;
}

}  // namespace av::compose
