#include "algo/selection_flood.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "algo/mask_edge_internal.h"
#include "core/checked.h"
#include "core/contract.h"
#include "core/parallel.h"
#include "core/saturate.h"
#include "raster/rgba_read.h"

namespace av::algo {

namespace {

bool matches(std::uint32_t p, std::uint32_t s, std::int32_t t) noexcept {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((p >> shift) & 0xffu), b = static_cast<int>((s >> shift) & 0xffu);
    if (std::abs(a - b) > t) return false;
  }
  return true;
}

struct Bounds {
  std::size_t x0 = SIZE_MAX, x1 = 0, y0 = SIZE_MAX, y1 = 0;  // inclusive maxima
  bool empty() const noexcept { return x0 == SIZE_MAX; }
  void add(std::size_t l, std::size_t r, std::size_t y) noexcept {
    x0 = std::min(x0, l);
    x1 = std::max(x1, r);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  }
};

}  // namespace

std::vector<std::uint32_t> surface_read_rgba8_rows(const raster::Surface& surface,
                                                   color::Rect rect) {
  if (rect.is_empty()) return {};
  const std::size_t w = rect.width(), h = rect.height();
  std::vector<std::uint32_t> out(core::checked_size(w, h), 0);
  const std::size_t bands = (h + 255) / 256;
  core::parallel_for(bands, [&](std::size_t b) {
    const std::size_t r0 = b * 256, r1 = std::min(h, r0 + 256);
    const color::Rect band{rect.x0, static_cast<std::int32_t>(rect.y0 + static_cast<std::int64_t>(r0)),
                           rect.x1, static_cast<std::int32_t>(rect.y0 + static_cast<std::int64_t>(r1))};
    std::vector<raster::Rgba8> px((r1 - r0) * w);
    raster::surface_read_region_rgba_into(surface, band, px);
    std::uint32_t* dst = out.data() + r0 * w;
    for (std::size_t i = 0; i < px.size(); ++i) {
      dst[i] = static_cast<std::uint32_t>(px[i][0]) | static_cast<std::uint32_t>(px[i][1]) << 8 |
               static_cast<std::uint32_t>(px[i][2]) << 16 |
               static_cast<std::uint32_t>(px[i][3]) << 24;
    }
  });
  return out;
}

std::int32_t flood_tolerance_levels(float tolerance) noexcept {
  const std::int32_t t = core::saturating_cast<std::int32_t>(std::floor(tolerance + 0.001f));
  return std::max(t, 0);
}

std::optional<ByteMask> flood_select_by_tolerance(std::span<const std::uint32_t> pixels,
                                                  color::Rect rect, std::int32_t seed_x,
                                                  std::int32_t seed_y, float tolerance,
                                                  bool contiguous, bool anti_alias) {
  if (!(rect.x0 <= seed_x && seed_x < rect.x1 && rect.y0 <= seed_y && seed_y < rect.y1))
    return std::nullopt;
  const std::size_t w = rect.width(), h = rect.height();
  core::require(pixels.size() >= core::checked_size(w, h),
                "flood selection: the pixels do not cover the rect");
  const auto sx = static_cast<std::size_t>(static_cast<std::int64_t>(seed_x) - rect.x0);
  const auto sy = static_cast<std::size_t>(static_cast<std::int64_t>(seed_y) - rect.y0);
  const std::uint32_t seed = pixels[sy * w + sx];
  const std::int32_t t = flood_tolerance_levels(tolerance);
  std::vector<std::uint8_t> fill(w * h, 0);
  Bounds box;
  auto ok = [&](std::size_t x, std::size_t y) {
    const std::size_t i = y * w + x;
    return fill[i] == 0 && matches(pixels[i], seed, t);
  };
  if (contiguous) {
    std::vector<std::pair<std::size_t, std::size_t>> stack;
    stack.emplace_back(sx, sy);
    while (!stack.empty()) {
      const auto [x, y] = stack.back();
      stack.pop_back();
      if (fill[y * w + x] == 255) continue;
      std::size_t left = x, right = x;
      while (left > 0 && ok(left - 1, y)) --left;
      while (right + 1 < w && ok(right + 1, y)) ++right;
      std::memset(fill.data() + y * w + left, 255, right - left + 1);
      box.add(left, right, y);
      for (int dy : {-1, 1}) {
        if ((dy < 0 && y == 0) || (dy > 0 && y + 1 >= h)) continue;
        const std::size_t ny = dy < 0 ? y - 1 : y + 1;
        bool in_run = false;
        for (std::size_t nx = left; nx <= right; ++nx) {
          const bool m = ok(nx, ny);
          if (m && !in_run) stack.emplace_back(nx, ny);
          in_run = m;
        }
      }
    }
  } else {
    struct RowReport {
      bool any = false;
      std::size_t first = 0, last = 0;
    };
    std::vector<RowReport> rows(h);
    core::parallel_for(h, [&](std::size_t y) {
      RowReport r;
      for (std::size_t x = 0; x < w; ++x) {
        if (!matches(pixels[y * w + x], seed, t)) continue;
        fill[y * w + x] = 255;
        if (!r.any) r.first = x;
        r.any = true;
        r.last = x;
      }
      rows[y] = r;
    });
    for (std::size_t y = 0; y < h; ++y) {
      if (rows[y].any) box.add(rows[y].first, rows[y].last, y);
    }
  }
  if (box.empty()) return std::nullopt;
  const std::size_t m = anti_alias ? 1 : 0;
  const std::size_t bx0 = box.x0 >= m ? box.x0 - m : 0, by0 = box.y0 >= m ? box.y0 - m : 0;
  const std::size_t bx1 = std::min(box.x1 + m + 1, w), by1 = std::min(box.y1 + m + 1, h);
  const std::size_t ow = bx1 - bx0;
  ByteMask out;
  out.data.resize(ow * (by1 - by0));
  core::parallel_for(by1 - by0, [&](std::size_t r) {
    const std::size_t y = by0 + r;
    std::uint8_t* dst = out.data.data() + r * ow;
    for (std::size_t x = bx0; x < bx1; ++x) {
      dst[x - bx0] = anti_alias ? detail::softened_byte(fill.data(), w, h, x, y) : fill[y * w + x];
    }
  });
  out.rect = color::Rect{
      static_cast<std::int32_t>(rect.x0 + static_cast<std::int64_t>(bx0)),
      static_cast<std::int32_t>(rect.y0 + static_cast<std::int64_t>(by0)),
      static_cast<std::int32_t>(rect.x0 + static_cast<std::int64_t>(bx1)),
      static_cast<std::int32_t>(rect.y0 + static_cast<std::int64_t>(by1))};
  return out;
}

}  // namespace av::algo
