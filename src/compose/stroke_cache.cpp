#include "compose/stroke_cache.h"

#include <algorithm>
#include <bit>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "compose/content_bounds.h"
#include "compose/fx_cache.h"
#include "core/checked.h"
#include "doc/layer.h"
#include "raster/region.h"
#include "raster/rgba_read.h"
#include "vector/shape_raster.h"

namespace av::compose {
namespace {

struct Entry {
  std::uint64_t stamp = 0;
  raster::Surface fill{color::PixelFormat{}};
  raster::Surface stroke{color::PixelFormat{}};
  std::optional<raster::Surface> stored;  // keeps the tiles named in the key alive
};

struct Cache {
  std::mutex mutex;
  std::unordered_map<std::uint64_t, Entry> entries;
  std::uint64_t counter = 0;
};

Cache& cache() {
  static Cache* c = new Cache();  // lives for the whole process
  return *c;
}

template <typename T>
void optional_text(std::string& out, const std::optional<T>& v) {
  if (v) {
    out += "Some(";
    out += doc::to_text(*v);
    out += ')';
  } else {
    out += "None";
  }
}

// Makes stroke-over-fill reproduce the stored pixels where the fill is not
// opaque.
void correct_stroke(const raster::Surface& fill, raster::Surface& stroke,
                    const raster::Surface& stored, color::Rect canvas) {
  const color::Rect region = color::rect_intersect(
      color::rect_unite(cached_content_bounds(stored), cached_content_bounds(stroke)), canvas);
  if (region.is_empty()) return;
  const std::size_t n = core::checked_size(region.width(), region.height());
  std::vector<raster::Rgba> f(n), s(n), w(n);
  raster::surface_read_region_rgba_f32(fill, region, f);
  raster::surface_read_region_rgba_f32(stroke, region, s);
  raster::surface_read_region_rgba_f32(stored, region, w);
  const bool clamp = stroke.format().sample != color::SampleDepth::F32;
  std::vector<float> out(core::checked_size(n, 4));
  for (std::size_t i = 0; i < n; ++i) {
    raster::Rgba px = s[i];
    const float fa = f[i][3];
    if (fa < 0.999f) {
      const float a = std::clamp((w[i][3] - fa) / (1.0f - fa), 0.0f, 1.0f);
      if (!(s[i][3] > 0.0f)) {
        px = {w[i][0], w[i][1], w[i][2], a};
      } else if (a > 0.001f) {
        for (int c = 0; c < 3; ++c) {
          float v = (w[i][c] * w[i][3] - f[i][c] * fa * (1.0f - a)) / a;
          if (clamp) v = std::clamp(v, 0.0f, 1.0f);
          px[c] = v;
        }
        px[3] = a;
      } else {
        px[3] = a;
      }
    }
    std::copy(px.begin(), px.end(), out.begin() + static_cast<std::ptrdiff_t>(i * 4));
  }
  raster::surface_write_region_f32(stroke, region, out);
}

}  // namespace

std::uint64_t shape_stroke_cache_key(const doc::ShapeContent& shape, color::Rect canvas,
                                     color::SampleDepth depth) {
  SipHasher13 h;
  h.i32(canvas.x0);
  h.i32(canvas.y0);
  h.i32(canvas.x1);
  h.i32(canvas.y1);
  h.u64(static_cast<std::uint64_t>(depth));
  std::string text = doc::to_text(shape.path);
  optional_text(text, shape.fill);
  optional_text(text, shape.stroke);
  optional_text(text, shape.live);
  h.text(text);
  if (shape.cache) {
    const raster::Surface& s = *shape.cache;
    const color::PixelFormat f = s.format();
    std::string form = "PixelFormat{mode=" + std::to_string(static_cast<int>(f.mode)) +
                       ",sample=" + std::to_string(static_cast<int>(f.sample)) +
                       ",alpha=" + (f.alpha ? "1" : "0") + "}";
    for (float v : raster::surface_default_pixel_f32(s))
      form += "," + std::to_string(std::bit_cast<std::uint32_t>(v));
    h.text(form);
    for (const auto& [key, tile] : s.tiles()) {
      h.i32(key.tx);
      h.i32(key.ty);
      h.u64(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(tile.identity())));
    }
  }
  return h.finish();
}

std::optional<ShapeSurfaces> shape_fill_stroke_surfaces(const doc::ShapeContent& shape,
                                                        color::Rect canvas,
                                                        color::SampleDepth depth) {
  if (!shape.stroke) return std::nullopt;
  const std::uint64_t key = shape_stroke_cache_key(shape, canvas, depth);
  Cache& c = cache();
  {
    std::lock_guard lock(c.mutex);
    ++c.counter;
    auto it = c.entries.find(key);
    if (it != c.entries.end()) {
      it->second.stamp = c.counter;
      return ShapeSurfaces{it->second.fill, it->second.stroke};
    }
  }
  // Rendered without the lock: two threads missing the same key both render
  // and the later insertion replaces the earlier.
  const color::PixelFormat format{color::ColorMode::Rgb, depth, true};
  doc::ShapeContent fill_only;
  fill_only.path = shape.path;
  fill_only.fill = shape.fill;
  fill_only.live = shape.live;
  doc::ShapeContent stroke_only;
  stroke_only.path = shape.path;
  stroke_only.stroke = shape.stroke;
  stroke_only.live = shape.live;
  Entry e;
  e.fill = vector::shape_rasterize(fill_only, format, canvas);
  e.stroke = vector::shape_rasterize(stroke_only, format, canvas);
  if (shape.cache) {
    correct_stroke(e.fill, e.stroke, *shape.cache, canvas);
    e.stored = *shape.cache;
  }
  ShapeSurfaces out{e.fill, e.stroke};
  {
    std::lock_guard lock(c.mutex);
    if (c.entries.size() > kShapeStrokeCacheEntries - 1) {
      auto oldest = std::min_element(
          c.entries.begin(), c.entries.end(),
          [](const auto& a, const auto& b) { return a.second.stamp < b.second.stamp; });
      c.entries.erase(oldest);
    }
    e.stamp = c.counter;
    c.entries.insert_or_assign(key, std::move(e));
  }
  return out;
}

}  // namespace av::compose
