#include "engine/web_export_steps.h"

#include <algorithm>
#include <cmath>

#include "core/contract.h"
#include "core/saturate.h"

namespace av::engine {

namespace {

std::int32_t scaled(std::int32_t v, double s) {
  return core::saturating_cast<std::int32_t>(std::round(static_cast<double>(v) * s));
}

std::optional<std::size_t> stored_position(const doc::Document& d, std::uint32_t id) {
  for (std::size_t i = 0; i < d.slices.list.size(); ++i) {
    if (d.slices.list[i].id == id) return i;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::array<float, 4>> web_indexed_pixels(std::span<const float> rgba,
                                                     std::size_t stride,
                                                     const color::Rect& rect,
                                                     const IndexedPixelRules& rules) {
  std::vector<std::array<float, 4>> out;
  if (rect.is_empty()) return out;
  core::require(rect.x0 >= 0 && rect.y0 >= 0 &&
                    static_cast<std::size_t>(rect.x1) * 4 <= stride &&
                    (static_cast<std::size_t>(rect.y1) - 1) * stride +
                            static_cast<std::size_t>(rect.x1) * 4 <= rgba.size(),
                "web_indexed_pixels: rectangle outside the buffer");
  out.reserve(static_cast<std::size_t>(rect.area()));
  for (std::int32_t y = rect.y0; y < rect.y1; ++y) {
    for (std::int32_t x = rect.x0; x < rect.x1; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4;
      const float r = rgba[at], g = rgba[at + 1], b = rgba[at + 2], a = rgba[at + 3];
      if (rules.transparency && a < 0.5f) {
        out.push_back({0, 0, 0, 0});
      } else if (!rules.transparency || rules.matte_chosen) {
        const auto& m = rules.matte;
        out.push_back({m[0] * (1 - a) + r * a, m[1] * (1 - a) + g * a, m[2] * (1 - a) + b * a, 1});
      } else {
        out.push_back({r, g, b, 1});
      }
    }
  }
  return out;
}

std::vector<color::Rect> later_slice_rects(std::span<const doc::ExportSlice> chosen,
                                           const doc::Document& document,
                                           std::optional<std::uint32_t> exported, double sx,
                                           double sy, std::int32_t width, std::int32_t height) {
  const std::optional<std::size_t> after =
      exported ? stored_position(document, *exported) : std::nullopt;
  std::vector<color::Rect> out;
  for (const doc::ExportSlice& entry : chosen) {
    if (entry.automatic) continue;
    const auto at = stored_position(document, entry.id);
    if (!at || (after && *at <= *after)) continue;
    color::Rect r{std::max(scaled(entry.rect.x0, sx), 0), std::max(scaled(entry.rect.y0, sy), 0),
                  std::min(scaled(entry.rect.x1, sx), width),
                  std::min(scaled(entry.rect.y1, sy), height)};
    out.push_back(r.is_empty() ? color::Rect{} : r);
  }
  return out;
}

}  // namespace av::engine
