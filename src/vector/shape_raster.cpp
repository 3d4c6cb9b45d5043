#include "vector/shape_raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "color/cmyk_slot.h"
#include "color/color_space.h"
#include "core/checked.h"
#include "core/contract.h"
#include "core/parallel.h"
#include "core/saturate.h"
#include "doc/layer.h"
#include "raster/region.h"
#include "vector/flatten.h"

namespace av::vector {

namespace {

using color::Rect;

std::int32_t to_i32(double v) {
  return core::saturating_cast<std::int32_t>(v);
}

Rect pixel_bounds(const EdgeList& list) {
  Rect b;
  if (!list.bounds) return b;
  const auto& e = *list.bounds;
  b.x0 = to_i32(std::floor(e[0]));
  b.y0 = to_i32(std::floor(e[1]));
  b.x1 = core::sat_add(to_i32(std::ceil(e[2])), 1);
  b.y1 = core::sat_add(to_i32(std::ceil(e[3])), 1);
  return b;
}

// Largest multiple of 256 not above v.
std::int64_t tile_floor(std::int64_t v) {
  return v >= 0 ? v / 256 * 256 : -((-v + 255) / 256) * 256;
}

bool all_closed(const doc::Path& path) {
  return std::all_of(path.subpaths.begin(), path.subpaths.end(),
                     [](const doc::Subpath& s) { return s.closed; });
}

}  // namespace

EdgeList stroke_to_edge_list(const doc::Path& path, const StrokeGeometry& geometry,
                             double tolerance) {
  const double flat_tol =
      std::max(std::min(4.0 * tolerance, 0.1 * std::max(geometry.width, 0.01)), 0.001);
  const auto flats = path_flatten(path, flat_tol);
  const auto outline = stroke_polylines(flats, geometry, tolerance);
  EdgeList list;
  edge_list_add_group(list, outline, doc::PathOp::Combine, doc::FillRule::NonZero);
  return list;
}

ShapeRasterPlan shape_raster_plan_new(const doc::ShapeContent& shape, double tolerance,
                                      const Rect& rect) {
  ShapeRasterPlan plan;
  Box path_box{0.0, 0.0, 0.0, 0.0};
  if (const auto pb = doc::path_bounds(shape.path)) path_box = {pb->x0, pb->y0, pb->x1, pb->y1};
  const Box rect_box{static_cast<double>(rect.x0), static_cast<double>(rect.y0),
                     static_cast<double>(rect.x1), static_cast<double>(rect.y1)};
  const bool stroked = shape.stroke && shape.stroke->width > 0.0f && shape.stroke->opacity > 0.0f;
  StrokeGeometry g;
  if (stroked) {
    const doc::ShapeStroke& st = *shape.stroke;
    const double width = st.width;
    g.dashes.reserve(st.dashes.size());
    for (float d : st.dashes) g.dashes.push_back(static_cast<double>(d) * width);
    g.width = width;
    g.miter_limit = st.miter_limit >= 1.0f ? st.miter_limit : 1.0;
    g.dash_offset = static_cast<double>(st.dash_offset) * width;
    g.cap = st.cap;
    g.join = st.join;
    if (all_closed(shape.path) && st.align != doc::StrokeAlign::Center) g.width = 2.0 * width;
  }
  // The path's edge list and the stroke outline are independent: build them
  // side by side.
  EdgeList path_edges;
  EdgeList outline;
  core::parallel_for(stroked ? 2 : 1, [&](std::size_t job) {
    if (job == 0) {
      path_edges = path_to_edge_list(shape.path, tolerance);
    } else {
      outline = stroke_to_edge_list(shape.path, g, tolerance);
    }
  });
  Rect fill_bounds;
  Rect stroke_bounds;
  if (shape.fill) {
    if (!shape.path.inverted) fill_bounds = pixel_bounds(path_edges);
    plan.fill =
        ShapeRasterPlan::Painted{path_edges, paint_prepare(*shape.fill, path_box, rect_box)};
  }
  if (stroked) {
    const doc::ShapeStroke& st = *shape.stroke;
    if (all_closed(shape.path) && st.align != doc::StrokeAlign::Center) {
      plan.clip = ShapeRasterPlan::Clip{path_edges, st.align == doc::StrokeAlign::Inside};
    }
    stroke_bounds = pixel_bounds(outline);
    plan.stroke =
        ShapeRasterPlan::Painted{std::move(outline), paint_prepare(st.paint, path_box, rect_box)};
    plan.stroke_opacity = std::min(st.opacity, 1.0f);
  }
  plan.bounds = color::rect_unite(fill_bounds, stroke_bounds);
  if (shape.fill && shape.path.inverted) {
    plan.bounds = {-536870912, -536870912, 536870911, 536870911};
  }
  return plan;
}

namespace {

// Coverage of one band and the straight RGBA of each of its pixels: the fill
// paint scaled by its coverage, then the stroke composited over it.
class BandShader {
 public:
  BandShader(const ShapeRasterPlan& plan, const Rect& band) : plan_(plan), band_(band) {
    w_ = band.width();
    if (plan.fill) {
      fill_cov_ = edge_list_to_coverage(plan.fill->edges, band);
      fill_solid_ = std::get_if<PreparedSolid>(&plan.fill->paint);
    }
    if (plan.stroke) {
      stroke_cov_ = edge_list_to_coverage(plan.stroke->edges, band);
      if (plan.clip) {
        const auto k = edge_list_to_coverage(plan.clip->edges, band);
        if (plan.clip->inside) {
          for (std::size_t i = 0; i < k.size(); ++i) stroke_cov_[i] *= k[i];
        } else {
          for (std::size_t i = 0; i < k.size(); ++i) stroke_cov_[i] *= 1.0f - k[i];
        }
      }
      stroke_solid_ = std::get_if<PreparedSolid>(&plan.stroke->paint);
    }
  }

  // RGBA of pixel i of the band (row-major).
  void shade(std::size_t i, float* px) const {
    px[0] = px[1] = px[2] = px[3] = 0.0f;
    if (plan_.fill) {
      const float c = fill_cov_[i];
      if (c > 0.0f) {
        const auto s = sample(plan_.fill->paint, fill_solid_, i);
        px[0] = s[0];
        px[1] = s[1];
        px[2] = s[2];
        px[3] = s[3] * c;
      }
    }
    if (plan_.stroke) {
      const float s = stroke_cov_[i];
      if (s > 0.0f) {
        const auto p = sample(plan_.stroke->paint, stroke_solid_, i);
        const float E = s * p[3] * plan_.stroke_opacity;
        const float D = px[3];
        const float A = D * (1.0f - E) + E;
        if (A > 0.0f) {
          for (int c = 0; c < 3; ++c) px[c] = (D * (1.0f - E) * px[c] + E * p[c]) / A;
        }
        px[3] = A;
      }
    }
  }

 private:
  std::array<float, 4> sample(const PreparedPaint& paint, const PreparedSolid* solid,
                              std::size_t i) const {
    if (solid) return {solid->r, solid->g, solid->b, solid->a};
    const double x = static_cast<double>(band_.x0) + static_cast<double>(i % w_) + 0.5;
    const double y = static_cast<double>(band_.y0) + static_cast<double>(i / w_) + 0.5;
    return paint_sample(paint, x, y);
  }

  const ShapeRasterPlan& plan_;
  Rect band_;
  std::size_t w_ = 0;
  CoverageBuffer fill_cov_;
  CoverageBuffer stroke_cov_;
  const PreparedSolid* fill_solid_ = nullptr;
  const PreparedSolid* stroke_solid_ = nullptr;
};

enum class ModeKind { Gray, Rgb, Lab, Cmyk };

ModeKind mode_kind(color::ColorMode m) {
  switch (m) {
    case color::ColorMode::Bitmap:
    case color::ColorMode::Grayscale:
    case color::ColorMode::Duotone:
      return ModeKind::Gray;
    case color::ColorMode::Lab:
      return ModeKind::Lab;
    case color::ColorMode::Cmyk:
      return ModeKind::Cmyk;
    default:  // Indexed, Rgb, Multichannel
      return ModeKind::Rgb;
  }
}

// Shades `count` pixels of the band from index `first` and converts them
// into the format's channels (colour, then alpha; all zero where nothing
// was painted). Returns whether any of them holds something: with alpha,
// an alpha above 0; without, a sample that is not 0.
template <ModeKind K, bool Alpha>
bool convert_row(const BandShader& shader, std::size_t first, std::size_t count,
                 const color::CmykPixelTransform* to_cmyk, float* out) {
  constexpr std::size_t colour = K == ModeKind::Gray ? 1 : (K == ModeKind::Cmyk ? 4 : 3);
  constexpr std::size_t ch = colour + (Alpha ? 1 : 0);
  bool any = false;
  for (std::size_t i = 0; i < count; ++i) {
    float px[4];
    shader.shade(first + i, px);
    float* o = out + i * ch;
    if (!(px[3] > 0.0f)) {
      for (std::size_t k = 0; k < ch; ++k) o[k] = 0.0f;
      continue;
    }
    const float r = px[0], g = px[1], b = px[2];
    if constexpr (K == ModeKind::Gray) {
      o[0] = 0.299f * r + 0.587f * g + 0.114f * b;
    } else if constexpr (K == ModeKind::Rgb) {
      o[0] = r;
      o[1] = g;
      o[2] = b;
    } else if constexpr (K == ModeKind::Lab) {
      const auto lab = color::srgb_to_lab({r, g, b});
      o[0] = lab[0] / 100.0f;
      o[1] = (lab[1] + 128.0f) / 255.0f;
      o[2] = (lab[2] + 128.0f) / 255.0f;
    } else {
      const auto cmyk = color::rgb_to_cmyk_via(to_cmyk, {r, g, b});
      for (std::size_t k = 0; k < 4; ++k) o[k] = cmyk[k];
    }
    if constexpr (Alpha) {
      o[colour] = px[3];
      any = true;
    } else {
      for (std::size_t k = 0; k < ch; ++k) any = any || o[k] != 0.0f;
    }
  }
  return any;
}

using ConvertRow = bool (*)(const BandShader&, std::size_t, std::size_t,
                            const color::CmykPixelTransform*, float*);

ConvertRow row_converter(color::PixelFormat f) {
  switch (mode_kind(f.mode)) {
    case ModeKind::Gray:
      return f.alpha ? &convert_row<ModeKind::Gray, true> : &convert_row<ModeKind::Gray, false>;
    case ModeKind::Lab:
      return f.alpha ? &convert_row<ModeKind::Lab, true> : &convert_row<ModeKind::Lab, false>;
    case ModeKind::Cmyk:
      return f.alpha ? &convert_row<ModeKind::Cmyk, true> : &convert_row<ModeKind::Cmyk, false>;
    default:
      return f.alpha ? &convert_row<ModeKind::Rgb, true> : &convert_row<ModeKind::Rgb, false>;
  }
}

// Renders the band, converts it and hands each non-empty tile piece, as
// f32 samples, to `emit(column, rect, samples)`; columns are numbered from
// the band's left and may be handed over concurrently, in any order.
template <typename Emit>
void band_pieces(const ShapeRasterPlan& plan, color::PixelFormat format, const Rect& band,
                 Emit emit) {
  const std::size_t w = band.width();
  const std::size_t h = band.height();
  if (w == 0 || h == 0) return;
  const BandShader shader(plan, band);
  const std::size_t channels = color::sample_count(format);
  // The CMYK transform of the thread that renders this band.
  const color::CmykPixelTransform* to_cmyk =
      format.mode == color::ColorMode::Cmyk ? color::active_rgb_to_cmyk() : nullptr;
  const ConvertRow convert = row_converter(format);
  // The tile columns are converted as separate jobs (a band alone would
  // leave threads idle when there are fewer bands than threads).
  const std::int64_t x0 = band.x0, x1 = band.x1;
  const std::int64_t c0 = tile_floor(x0);
  const auto columns = static_cast<std::size_t>((x1 - c0 + 255) / 256);
  const auto column_rect = [&](std::size_t k) {
    const std::int64_t c = c0 + 256 * static_cast<std::int64_t>(k);
    return Rect{static_cast<std::int32_t>(std::max(x0, c)), band.y0,
                static_cast<std::int32_t>(std::min(c + 256, x1)), band.y1};
  };
  core::parallel_for(columns, [&](std::size_t k) {
    const Rect r = column_rect(k);
    const std::size_t pw = r.width();
    const auto off = static_cast<std::size_t>(r.x0 - band.x0);
    std::vector<float> out(pw * h * channels);
    bool any = false;
    for (std::size_t row = 0; row < h; ++row) {
      any |= convert(shader, row * w + off, pw, to_cmyk, out.data() + row * pw * channels);
    }
    if (any) emit(k, r, out);
  });
}

// Tile-column count of a band.
std::size_t band_columns(const Rect& band) {
  const std::int64_t c0 = tile_floor(band.x0);
  return static_cast<std::size_t>((static_cast<std::int64_t>(band.x1) - c0 + 255) / 256);
}

// A tile built off the calling thread: the surface's zero default pixel
// around one piece encoded exactly as a region write of its f32 samples
// would store it. Bands are tile-aligned and pieces tile-sized, so every
// tile position receives at most one piece, and inserting the finished tile
// gives the same surface as writing the piece into a fresh tile.
struct BuiltTile {
  std::int32_t tx = 0;
  std::int32_t ty = 0;
  raster::TileBuffer tile;
};

std::int32_t tile_index(std::int32_t v) {
  return v >> raster::kTileShift;
}

BuiltTile build_tile(color::PixelFormat format, const Rect& r, const std::vector<float>& s) {
  BuiltTile out;
  out.tx = tile_index(r.x0);
  out.ty = tile_index(r.y0);
  out.tile = raster::TileBuffer::zeroed(raster::tile_byte_size(format));
  const std::span<std::uint8_t> bytes = out.tile.make_mut();
  const std::size_t ps = color::pixel_size(format);
  const std::size_t n = color::sample_count(format);
  const std::size_t pw = r.width();
  const std::int32_t ox = r.x0 - out.tx * raster::kTileSize;
  const std::int32_t oy = r.y0 - out.ty * raster::kTileSize;
  for (std::size_t row = 0; row < r.height(); ++row) {
    const float* src = s.data() + row * pw * n;
    std::uint8_t* dst = bytes.data() + ((static_cast<std::size_t>(oy) + row) * raster::kTileSize +
                                        static_cast<std::size_t>(ox)) *
                                           ps;
    const std::size_t count = pw * n;
    switch (format.sample) {
      case color::SampleDepth::U8:
        raster::encode_u8_samples(std::span<const float>(src, count),
                                  std::span<std::uint8_t>(dst, count));
        break;
      case color::SampleDepth::U16:
        for (std::size_t i = 0; i < count; ++i) {
          const std::uint16_t v = color::encode_u16(src[i]);
          std::memcpy(dst + 2 * i, &v, 2);
        }
        break;
      default:
        std::memcpy(dst, src, count * 4);
        break;
    }
  }
  return out;
}

}  // namespace

std::vector<float> shape_plan_render_band(const ShapeRasterPlan& plan, const Rect& band) {
  const std::size_t n = core::checked_size(band.width(), band.height());
  std::vector<float> rgba(core::checked_size(n, 4));
  if (n == 0) return rgba;
  const BandShader shader(plan, band);
  for (std::size_t i = 0; i < n; ++i) shader.shade(i, &rgba[4 * i]);
  return rgba;
}

std::vector<ShapePiece> shape_band_to_tiles(const ShapeRasterPlan& plan, std::size_t channels,
                                            color::PixelFormat format, const Rect& band) {
  core::require(channels == color::sample_count(format), "channel count mismatch");
  std::vector<std::optional<ShapePiece>> slots(band.is_empty() ? 0 : band_columns(band));
  band_pieces(plan, format, band, [&](std::size_t k, const Rect& r, std::vector<float>& samples) {
    slots[k] = ShapePiece{r, std::move(samples)};
  });
  std::vector<ShapePiece> pieces;
  for (auto& p : slots) {
    if (p) pieces.push_back(std::move(*p));
  }
  return pieces;
}

raster::Surface shape_plan_render(const ShapeRasterPlan& plan, color::PixelFormat format,
                                  const Rect& rect) {
  raster::Surface surface = raster::surface_new(format);
  const Rect area = color::rect_intersect(plan.bounds, rect);
  if (area.is_empty()) return surface;
  std::vector<Rect> bands;
  const std::int64_t b = tile_floor(area.y0);
  for (std::int64_t top = b; top < area.y1; top += 256) {
    bands.push_back(Rect{area.x0, static_cast<std::int32_t>(std::max<std::int64_t>(area.y0, top)),
                         area.x1,
                         static_cast<std::int32_t>(std::min<std::int64_t>(area.y1, top + 256))});
  }
  const std::size_t batch = 2 * std::max<std::size_t>(core::pool_concurrency(), 1);
  std::vector<std::vector<std::optional<BuiltTile>>> results;
  for (std::size_t first = 0; first < bands.size(); first += batch) {
    const std::size_t count = std::min(batch, bands.size() - first);
    results.assign(count, {});
    core::parallel_for(count, [&](std::size_t k) {
      // Isolated, so that while this band waits for its own coverage chunks
      // the thread never picks up another band (whose CMYK lookup and
      // memory would then pile onto this one).
      core::pool_isolate([&] {
        results[k].resize(band_columns(bands[first + k]));
        band_pieces(plan, format, bands[first + k],
                    [&](std::size_t col, const Rect& r, const std::vector<float>& s) {
                      results[k][col] = build_tile(format, r, s);
                    });
      });
    });
    // Only this thread writes tiles, in band order and then piece order.
    for (auto& tiles : results) {
      for (auto& t : tiles) {
        if (t) surface.insert_tile(t->tx, t->ty, std::move(t->tile));
      }
      tiles.clear();
    }
  }
  return surface;
}

raster::Surface shape_rasterize(const doc::ShapeContent& shape, color::PixelFormat format,
                                const Rect& rect) {
  const ShapeRasterPlan plan = shape_raster_plan_new(shape, kFillTolerance, rect);
  return shape_plan_render(plan, format, rect);
}

}  // namespace av::vector
