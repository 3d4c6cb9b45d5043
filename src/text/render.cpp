#include "text/render.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_MULTIPLE_MASTERS_H

#include "color/color_space.h"
#include "raster/pixel_convert.h"
#include "raster/region.h"

namespace av::text {

namespace {

constexpr double kTolerance = 0.03;
constexpr std::int64_t kMaxSide = std::int64_t{1} << 28;
constexpr float kBoldOffsets[8][2] = {{-1, 0},     {1, 0},       {0, -1},     {0, 1},
                                      {0.7f, 0.7f}, {-0.7f, -0.7f}, {0.7f, -0.7f}, {-0.7f, 0.7f}};

// FreeType faces opened for one rendering, one per glyph run.
class Faces {
 public:
  Faces() {
    if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
  }
  ~Faces() {
    for (auto& [k, f] : faces_) {
      if (f) FT_Done_Face(f);
    }
    if (lib_) FT_Done_FreeType(lib_);
  }
  Faces(const Faces&) = delete;
  Faces& operator=(const Faces&) = delete;

  // The face of a run at its variation location, or null.
  FT_Face face(const TextLayout& layout, std::uint32_t run_index) {
    auto it = faces_.find(run_index);
    if (it != faces_.end()) return it->second;
    FT_Face f = nullptr;
    const LayoutGlyphRun& run = layout.glyph_runs[run_index];
    if (lib_ && run.font) {
      const auto bytes = run.font->bytes();
      if (run.face_index > 0xFFFF ||
          FT_New_Memory_Face(lib_, bytes.data(), static_cast<FT_Long>(bytes.size()),
                             static_cast<FT_Long>(run.face_index), &f) != 0) {
        f = nullptr;
      } else if (FT_HAS_MULTIPLE_MASTERS(f) && !run.coords.empty()) {
        std::vector<FT_Fixed> blend;
        for (std::int16_t c : run.coords) blend.push_back(static_cast<FT_Fixed>(c) * 4);
        FT_Set_Var_Blend_Coordinates(f, static_cast<FT_UInt>(blend.size()), blend.data());
      }
    }
    faces_.emplace(run_index, f);
    return f;
  }

 private:
  FT_Library lib_ = nullptr;
  std::map<std::uint32_t, FT_Face> faces_;
};

// A glyph outline as pen operations at the run's size, decomposed once per
// rendering and replayed for every copy and every pass.
struct OutlineOp {
  std::uint8_t kind;  // 0 move, 1 line, 2 quad, 3 cubic
  float p[6];
};
struct Outline {
  std::vector<OutlineOp> ops;
  bool complete = false;  // the outline facility reported success
};

struct Decompose {
  Outline* out;
  float k;  // font units to pixels
  float x(FT_Pos v) const { return static_cast<float>(v) * k; }
};

int cb_move(const FT_Vector* to, void* u) {
  auto* d = static_cast<Decompose*>(u);
  d->out->ops.push_back({0, {d->x(to->x), d->x(to->y)}});
  return 0;
}
int cb_line(const FT_Vector* to, void* u) {
  auto* d = static_cast<Decompose*>(u);
  d->out->ops.push_back({1, {d->x(to->x), d->x(to->y)}});
  return 0;
}
int cb_conic(const FT_Vector* c, const FT_Vector* to, void* u) {
  auto* d = static_cast<Decompose*>(u);
  d->out->ops.push_back({2, {d->x(c->x), d->x(c->y), d->x(to->x), d->x(to->y)}});
  return 0;
}
int cb_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
  auto* d = static_cast<Decompose*>(u);
  d->out->ops.push_back({3, {d->x(c1->x), d->x(c1->y), d->x(c2->x), d->x(c2->y), d->x(to->x), d->x(to->y)}});
  return 0;
}

// Outlines of one rendering by glyph run and glyph id; null: no outline.
class Outlines {
 public:
  const Outline* get(const TextLayout& layout, Faces& faces, const LayoutGlyph& g) {
    const auto key = (std::uint64_t{g.run} << 32) | g.glyph_id;
    if (auto it = cache_.find(key); it != cache_.end()) return it->second ? &*it->second : nullptr;
    std::optional<Outline> o;
    FT_Face f = faces.face(layout, g.run);
    if (f && FT_Load_Glyph(f, g.glyph_id, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        f->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      static const FT_Outline_Funcs funcs = {cb_move, cb_line, cb_conic, cb_cubic, 0, 0};
      o.emplace();
      Decompose d{&*o, layout.glyph_runs[g.run].font_size_px /
                           static_cast<float>(f->units_per_EM ? f->units_per_EM : 1)};
      o->complete = FT_Outline_Decompose(&f->glyph->outline, &funcs, &d) == 0;
    }
    auto& slot = cache_[key];
    slot = std::move(o);
    return slot ? &*slot : nullptr;
  }

 private:
  std::unordered_map<std::uint64_t, std::optional<Outline>> cache_;
};

void replay(const Outline& o, GlyphPen& pen) {
  for (const auto& op : o.ops) {
    switch (op.kind) {
      case 0: pen.move_to(op.p[0], op.p[1]); break;
      case 1: pen.line_to(op.p[0], op.p[1]); break;
      case 2: pen.quad_to(op.p[0], op.p[1], op.p[2], op.p[3]); break;
      default: pen.curve_to(op.p[0], op.p[1], op.p[2], op.p[3], op.p[4], op.p[5]); break;
    }
  }
  if (o.complete) pen.finish();
}

// Draws one glyph (every emboldening copy) into a target: straight through
// T, or through the warp and then T.
void glyph_pass(const TextLayout& layout, Faces& faces, Outlines& outlines, const LayoutGlyph& g,
                const Matrix& t, const TextWarpParams* warp, SegmentSink& target,
                BoundsAccumulator* bounds_target, CoverageRaster* raster_target) {
  const Outline* outline = outlines.get(layout, faces, g);
  if (!outline) return;
  const LayoutGlyphRun& run = layout.glyph_runs[g.run];
  const doc::CharStyle& style = layout.styles[g.style];
  const Matrix base = glyph_placement(g, style, run, layout.scale);
  const bool bold = style.faux_bold || run.embolden;
  const float radius = run.font_size_px * 0.018f;
  const int copies = bold ? 8 : 1;
  for (int i = 0; i < copies; ++i) {
    Matrix p = base;
    if (bold) {
      p[4] += static_cast<double>(kBoldOffsets[i][0] * radius);
      p[5] += static_cast<double>(kBoldOffsets[i][1] * radius);
    }
    std::unique_ptr<SegmentSink> warp_sink;
    SegmentSink* sink = &target;
    Matrix pen_matrix = matrix_multiply(t, p);
    if (warp) {
      pen_matrix = p;
      if (raster_target) warp_sink = std::make_unique<WarpRasterSink>(*raster_target, *warp, t);
      else warp_sink = std::make_unique<WarpBoundsSink>(*bounds_target, *warp, t);
      sink = warp_sink.get();
    }
    GlyphPen pen(*sink, pen_matrix, kTolerance);
    replay(*outline, pen);
  }
}

// The four edges of a decoration rectangle.
void decoration_pass(const LayoutDecoration& r, const Matrix& t, const TextWarpParams* warp,
                     SegmentSink& target, BoundsAccumulator* bounds_target,
                     CoverageRaster* raster_target, bool corners_only) {
  const double xs[5] = {r.x0, r.x1, r.x1, r.x0, r.x0};
  const double ys[5] = {r.y0, r.y0, r.y1, r.y1, r.y0};
  if (warp) {
    std::unique_ptr<SegmentSink> sink;
    if (raster_target) sink = std::make_unique<WarpRasterSink>(*raster_target, *warp, t);
    else sink = std::make_unique<WarpBoundsSink>(*bounds_target, *warp, t);
    for (int i = 0; i < 4; ++i) sink->segment(xs[i], ys[i], xs[i + 1], ys[i + 1]);
    return;
  }
  double px[5], py[5];
  for (int i = 0; i < 5; ++i) {
    px[i] = t[0] * xs[i] + t[2] * ys[i] + t[4];
    py[i] = t[1] * xs[i] + t[3] * ys[i] + t[5];
  }
  if (corners_only) {
    for (int i = 0; i < 4; ++i) bounds_target->extend(px[i], py[i]);
    return;
  }
  for (int i = 0; i < 4; ++i) target.segment(px[i], py[i], px[i + 1], py[i + 1]);
}

std::int32_t clamp_i32(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace

Matrix glyph_placement(const LayoutGlyph& g, const doc::CharStyle& s, const LayoutGlyphRun& r,
                       float scale) {
  const float sx = s.horizontal_scale > 0.0f ? s.horizontal_scale : 1.0f;
  const float sy = s.vertical_scale > 0.0f ? s.vertical_scale : 1.0f;
  const float angle = (s.faux_italic ? 12.0f : 0.0f) + r.skew_deg;
  const double shear = std::tan(static_cast<double>(angle) * M_PI / 180.0) * sy;
  const float shift = s.baseline_shift_pt * scale;
  const double gx = g.x, gy = g.y;
  switch (g.mode) {
    case 0:
      return {sx, 0.0, shear, -static_cast<double>(sy), gx, gy - shift};
    case 1:
      return {sx, 0.0, shear, -static_cast<double>(sy), gx + shift, gy};
    default:
      return {0.0, sx, static_cast<double>(sy), shear, gx + shift, gy};
  }
}

namespace {

color::Rect raster_bounds(const TextLayout& layout, const Matrix& transform,
                          const TextWarpParams* warp, Faces& faces, Outlines& outlines) {
  BoundsAccumulator acc;
  for (const auto& g : layout.glyphs) glyph_pass(layout, faces, outlines, g, transform, warp, acc, &acc, nullptr);
  for (const auto& d : layout.decorations) decoration_pass(d, transform, warp, acc, &acc, nullptr, true);
  if (!acc.has) return {0, 0, 0, 0};
  const std::int32_t x0 = clamp_i32(std::floor(acc.min_x) - 1.0);
  const std::int32_t y0 = clamp_i32(std::floor(acc.min_y) - 1.0);
  const std::int32_t x1 = clamp_i32(std::ceil(acc.max_x) + 1.0);
  const std::int32_t y1 = clamp_i32(std::ceil(acc.max_y) + 1.0);
  const std::int64_t w = std::int64_t{x1} - x0, h = std::int64_t{y1} - y0;
  if (w > kMaxSide || h > kMaxSide || w <= 0 || h <= 0) return {0, 0, 0, 0};
  return {x0, y0, x1, y1};
}

}  // namespace

color::Rect text_raster_bounds(const TextLayout& layout, const Matrix& transform,
                               const TextWarpParams* warp) {
  Faces faces;
  Outlines outlines;
  return raster_bounds(layout, transform, warp, faces, outlines);
}

TextRaster render_text_layout(const TextLayout& layout, const Matrix& transform,
                              color::PixelFormat format, doc::TextAntialias antialias,
                              const TextWarpParams* warp) {
  Faces faces;  // opened once, outlines decomposed once, for measuring and drawing
  Outlines outlines;
  const color::Rect r = raster_bounds(layout, transform, warp, faces, outlines);
  const std::int64_t w = std::max<std::int64_t>(std::int64_t{r.x1} - r.x0, 0);
  const std::int64_t h = std::max<std::int64_t>(std::int64_t{r.y1} - r.y0, 0);
  color::PixelFormat out_format{format.mode, format.sample, true};
  TextRaster out{{0, 0, 0, 0}, raster::surface_new(out_format)};
  if (w == 0 || h == 0 || w * h > kMaxSide) return out;
  const std::size_t n = color::channel_count(format.mode);
  const auto pixels = static_cast<std::size_t>(w * h);
  // Buffers lent by the thread's last rendering: their pages are mapped
  // already. Their contents are reset here; large ones are not kept.
  thread_local std::vector<float> spare_buf, spare_cells;
  std::vector<float> buf = std::move(spare_buf);
  buf.assign(pixels * (n + 1), 0.0f);
  Matrix t = transform;
  t[4] -= r.x0;
  t[5] -= r.y0;

  std::vector<color::Color> colours;
  for (const auto& s : layout.styles) {
    if (std::find(colours.begin(), colours.end(), s.color) == colours.end()) colours.push_back(s.color);
  }
  for (const color::Color& c : colours) {
    CoverageRaster raster(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), std::move(spare_cells));
    for (const auto& g : layout.glyphs) {
      if (layout.styles[g.style].color == c) glyph_pass(layout, faces, outlines, g, t, warp, raster, nullptr, &raster);
    }
    for (const auto& d : layout.decorations) {
      if (layout.styles[d.style].color == c) decoration_pass(d, t, warp, raster, nullptr, &raster, false);
    }
    std::vector<float> coverage = std::move(raster).accumulate();
    float samples[raster::kMaxSamples] = {};
    if (c.mode == format.mode) {
      const float comps[4] = {c.c0, c.c1, c.c2, c.c3};
      for (std::size_t j = 0; j < n; ++j) samples[j] = comps[j];
    } else {
      const color::ColorTriple rgb = color::color_to_display_rgb(c);
      raster::rgba_to_pixel_into({format.mode, format.sample, false}, {rgb[0], rgb[1], rgb[2], 1.0f},
                                 samples);
    }
    const float opacity = std::clamp(c.alpha, 0.0f, 1.0f);
    for (std::size_t k = 0; k < pixels; ++k) {
      float v = coverage[k];
      if (antialias == doc::TextAntialias::None) v = v >= 0.5f ? 1.0f : 0.0f;
      v *= opacity;
      if (!(v > 0.0f)) continue;
      float* px = buf.data() + k * (n + 1);
      for (std::size_t j = 0; j < n; ++j) px[j] = px[j] * (1.0f - v) + samples[j] * v;
      px[n] = px[n] * (1.0f - v) + v;
    }
    spare_cells = std::move(coverage);
  }
  for (std::size_t k = 0; k < pixels; ++k) {
    float* px = buf.data() + k * (n + 1);
    if (px[n] > 0.0f) {
      for (std::size_t j = 0; j < n; ++j) px[j] = std::clamp(px[j] / px[n], 0.0f, 1.0f);
    }
  }
  raster::surface_write_region_f32(out.surface, r, buf);
  raster::surface_drop_default_tiles(out.surface);
  out.bounds = r;
  constexpr std::size_t kKeep = std::size_t{4} << 20;  // floats kept for the next rendering
  if (buf.capacity() <= kKeep) spare_buf = std::move(buf);
  if (spare_cells.capacity() > kKeep) std::vector<float>().swap(spare_cells);
  return out;
}

}  // namespace av::text
