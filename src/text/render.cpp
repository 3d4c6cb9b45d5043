#include "text/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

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

// The outline facility's library of the calling thread: set up once per
// thread, since setting it up costs more than drawing a short text.
FT_Library thread_library() {
  struct Library {
    FT_Library lib = nullptr;
    Library() {
      if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~Library() {
      if (lib) FT_Done_FreeType(lib);
    }
  };
  thread_local Library library;
  return library.lib;
}

// FreeType faces opened for one rendering, one per glyph run.
class Faces {
 public:
  Faces() : lib_(thread_library()) {}
  ~Faces() {
    for (auto& [k, f] : faces_) {
      if (f) FT_Done_Face(f);
    }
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
      } else if (FT_HAS_MULTIPLE_MASTERS(f) &&
                 std::any_of(run.coords.begin(), run.coords.end(), [](std::int16_t c) { return c != 0; })) {
        // All zero is the default location, where the face already is.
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
// rendering and replayed into a pen for each matrix it is drawn with.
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
      o->ops.reserve(static_cast<std::size_t>(std::max<short>(f->glyph->outline.n_points, 0)) + 1);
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

// A flattened segment of a glyph outline.
struct Segment {
  double x0, y0, x1, y1;
};

// A glyph outline flattened through the linear part of a pen matrix: every
// copy of the glyph drawn with that matrix is this polyline moved by the
// matrix's translation, so curves are flattened once per outline and
// matrix, not once per copy and pass.
struct Flat {
  std::vector<Segment> segments;
  BoundsAccumulator box;  // of the segments' end points
};

class Flats {
 public:
  // Null when the glyph has no outline.
  const Flat* get(const TextLayout& layout, Faces& faces, Outlines& outlines, const LayoutGlyph& g,
                  const Matrix& m) {
    Key key{};
    key.glyph = (std::uint64_t{g.run} << 32) | g.glyph_id;
    std::memcpy(key.linear, m.data(), sizeof key.linear);  // bits: NaN compares too
    if (auto it = cache_.find(key); it != cache_.end()) return it->second ? &*it->second : nullptr;
    std::optional<Flat> flat;
    if (const Outline* outline = outlines.get(layout, faces, g)) {
      struct Keep final : SegmentSink {
        Flat& f;
        explicit Keep(Flat& f) : f(f) {}
        void segment(double x0, double y0, double x1, double y1) override {
          f.segments.push_back({x0, y0, x1, y1});
          f.box.extend(x0, y0);
          f.box.extend(x1, y1);
        }
      } keep(flat.emplace());
      GlyphPen pen(keep, {m[0], m[1], m[2], m[3], 0.0, 0.0}, kTolerance);
      replay(*outline, pen);
    }
    auto& slot = cache_[key];
    slot = std::move(flat);
    return slot ? &*slot : nullptr;
  }

 private:
  struct Key {
    std::uint64_t glyph;
    std::uint64_t linear[4];
    bool operator<(const Key& o) const {
      return std::tie(glyph, linear[0], linear[1], linear[2], linear[3]) <
             std::tie(o.glyph, o.linear[0], o.linear[1], o.linear[2], o.linear[3]);
    }
  };
  std::map<Key, std::optional<Flat>> cache_;
};

// One glyph's draws (every emboldening copy), each as its flattened outline
// and the translation that places it: `fn(flat, dx, dy)`. Without a warp the
// pen's matrix is T∘P (raster pixels), with one it is P (text space, for
// the warp sinks).
template <typename Fn>
void glyph_copies(const TextLayout& layout, Faces& faces, Outlines& outlines, Flats& flats,
                  const LayoutGlyph& g, const Matrix& t, bool warped, Fn&& fn) {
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
    const Matrix m = warped ? p : matrix_multiply(t, p);
    const Flat* flat = flats.get(layout, faces, outlines, g, m);
    if (!flat) return;
    fn(*flat, m[4], m[5]);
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
                          const TextWarpParams* warp, Faces& faces, Outlines& outlines, Flats& flats) {
  BoundsAccumulator acc;
  for (const auto& g : layout.glyphs) {
    glyph_copies(layout, faces, outlines, flats, g, transform, warp != nullptr,
                 [&](const Flat& f, double dx, double dy) {
                   if (warp) {
                     WarpBoundsSink sink(acc, *warp, transform);
                     for (const Segment& s : f.segments) sink.segment(s.x0 + dx, s.y0 + dy, s.x1 + dx, s.y1 + dy);
                   } else if (f.box.has) {
                     acc.extend(f.box.min_x + dx, f.box.min_y + dy);
                     acc.extend(f.box.max_x + dx, f.box.max_y + dy);
                   }
                 });
  }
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

// One colour's coverage composited straight into the result surface: the
// common case of single-coloured text, where the composite buffer would
// only ever hold that colour over nothing. A pixel whose encoded value is
// the default pixel is not written, and a tile is made only when a pixel
// in it is written.
class TileWriter final : public CoverageRowSink {
 public:
  TileWriter(raster::Surface& surface, color::Rect bounds, const float* samples, std::size_t n,
             float opacity, bool threshold)
      : surface_(surface), bounds_(bounds), n_(n), opacity_(opacity), threshold_(threshold),
        depth_(surface.format().sample), pixel_size_(surface.pixel_size()) {
    std::copy(samples, samples + n, samples_);
    // At 8 bits a colour sample divided back by the alpha (within a few
    // units of the last place of the sample) mostly stores as the sample
    // itself: then only the alpha needs encoding per pixel.
    fast_u8_ = depth_ == color::SampleDepth::U8;
    for (std::size_t j = 0; j < n; ++j) {
      const float c = samples_[j];
      const auto enc = [](float x) { return color::encode_u8(std::clamp(x, 0.0f, 1.0f)); };
      const std::uint8_t lo = enc(c * (1.0f - 0x1p-21f)), hi = enc(c * (1.0f + 0x1p-21f));
      if (lo != hi || enc(c) != lo) fast_u8_ = false;
      colour_u8_[j] = enc(c);
      if (colour_u8_[j] != 0) colour_nonzero_ = true;
    }
    tx0_ = bounds.x0 >> raster::kTileShift;
    row_tiles_.assign(static_cast<std::size_t>((bounds.x1 - 1) >> raster::kTileShift) - tx0_ + 1, nullptr);
  }

  void span(std::uint32_t y, std::uint32_t x0, const float* values, std::uint32_t count) override {
    std::uint8_t px[20];
    for (std::uint32_t i = 0; i < count;) {
      // Up to the end of the tile, the pixels follow each other.
      const std::int32_t doc_x = bounds_.x0 + static_cast<std::int32_t>(x0 + i);
      const auto room = static_cast<std::uint32_t>(raster::kTileSize - (doc_x & (raster::kTileSize - 1)));
      const std::uint32_t stop = std::min(count, i + room);
      std::uint8_t* d = nullptr;
      std::uint32_t d_at = 0;
      if (fast_u8_) {
        // Only the alpha varies; the bytes go straight to the tile.
        for (; i < stop; ++i) {
          const float cov = values[i];
          const float v = (threshold_ ? (cov >= 0.5f ? 1.0f : 0.0f) : cov) * opacity_;
          if (!(v > 0.0f)) continue;
          const std::uint8_t a = color::encode_u8(v);
          if (a == 0 && !colour_nonzero_) continue;
          if (!d) {
            d = at(y, x0 + i);
            d_at = i;
          }
          std::uint8_t* p = d + static_cast<std::size_t>(i - d_at) * pixel_size_;
          for (std::size_t j = 0; j < n_; ++j) p[j] = colour_u8_[j];
          p[n_] = a;
        }
        continue;
      }
      for (; i < stop; ++i) {
        if (!encode(values[i], px)) continue;
        if (!d) {
          d = at(y, x0 + i);
          d_at = i;
        }
        copy_pixel(d + static_cast<std::size_t>(i - d_at) * pixel_size_, px);
      }
    }
  }

  void fill(std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float value) override {
    std::uint8_t px[20];
    if (!encode(value, px)) return;
    // The pixel repeated over a tile row, copied a tile's part at a time.
    if (std::memcmp(px, pattern_px_, pixel_size_) != 0 || pattern_.empty()) {
      pattern_.resize(pixel_size_ * raster::kTileSize);
      for (std::size_t k = 0; k < pattern_.size(); k += pixel_size_) copy_pixel(pattern_.data() + k, px);
      std::memcpy(pattern_px_, px, pixel_size_);
    }
    for (std::uint32_t x = x0; x < x1;) {
      const std::int32_t doc_x = bounds_.x0 + static_cast<std::int32_t>(x);
      const auto room = static_cast<std::uint32_t>(raster::kTileSize - (doc_x & (raster::kTileSize - 1)));
      const std::uint32_t count = std::min(x1 - x, room);
      std::memcpy(at(y, x), pattern_.data(), count * pixel_size_);
      x += count;
    }
  }

 private:
  // The stored bytes of a pixel of coverage `cov`; false when nothing is
  // drawn there or the bytes are those of the default pixel.
  [[gnu::always_inline]] bool encode(float cov, std::uint8_t* out) const {
    float v = threshold_ ? (cov >= 0.5f ? 1.0f : 0.0f) : cov;
    v *= opacity_;
    if (!(v > 0.0f)) return false;
    if (fast_u8_) {
      std::memcpy(out, colour_u8_, 4);
      out[n_] = color::encode_u8(v);
      return colour_nonzero_ || out[n_] != 0;
    }
    float s[5];
    // The composite over nothing: colour × v, then divided by the alpha v.
    for (std::size_t j = 0; j < n_; ++j) s[j] = std::clamp(samples_[j] * v / v, 0.0f, 1.0f);
    s[n_] = v;
    switch (depth_) {
      case color::SampleDepth::U8:
        for (std::size_t j = 0; j <= n_; ++j) out[j] = color::encode_u8(s[j]);
        break;
      case color::SampleDepth::U16:
        for (std::size_t j = 0; j <= n_; ++j) {
          const std::uint16_t e = color::encode_u16(s[j]);
          out[2 * j] = static_cast<std::uint8_t>(e & 0xFF);
          out[2 * j + 1] = static_cast<std::uint8_t>(e >> 8);
        }
        break;
      case color::SampleDepth::F32:
        std::memcpy(out, s, 4 * (n_ + 1));
        break;
    }
    std::uint8_t any = 0;
    for (std::size_t b = 0; b < pixel_size_; ++b) any |= out[b];
    return any != 0;
  }

  void copy_pixel(std::uint8_t* d, const std::uint8_t* px) const {
    switch (pixel_size_) {  // fixed sizes copy without a call
      case 2: std::memcpy(d, px, 2); break;
      case 4: std::memcpy(d, px, 4); break;
      case 5: std::memcpy(d, px, 5); break;
      case 8: std::memcpy(d, px, 8); break;
      case 10: std::memcpy(d, px, 10); break;
      case 16: std::memcpy(d, px, 16); break;
      default: std::memcpy(d, px, pixel_size_); break;
    }
  }

  std::uint8_t* at(std::uint32_t y, std::uint32_t x) {
    const std::int32_t doc_y = bounds_.y0 + static_cast<std::int32_t>(y);
    const std::int32_t doc_x = bounds_.x0 + static_cast<std::int32_t>(x);
    const std::int32_t ty = doc_y >> raster::kTileShift;
    if (ty != row_ty_) {
      std::fill(row_tiles_.begin(), row_tiles_.end(), nullptr);
      row_ty_ = ty;
    }
    const std::int32_t tx = doc_x >> raster::kTileShift;
    std::uint8_t*& tile = row_tiles_[static_cast<std::size_t>(tx - tx0_)];
    if (!tile) tile = raster::surface_tile_mut(surface_, tx, ty).data();
    return tile + (static_cast<std::size_t>(doc_y & (raster::kTileSize - 1)) * raster::kTileSize +
                   static_cast<std::size_t>(doc_x & (raster::kTileSize - 1))) *
                      pixel_size_;
  }

  raster::Surface& surface_;
  color::Rect bounds_;
  std::size_t n_;
  float samples_[4] = {};
  float opacity_;
  bool threshold_;
  color::SampleDepth depth_;
  std::size_t pixel_size_;
  bool fast_u8_ = false;
  bool colour_nonzero_ = false;
  std::uint8_t colour_u8_[4] = {};
  std::vector<std::uint8_t> pattern_;
  std::uint8_t pattern_px_[20] = {};
  std::int32_t tx0_ = 0;
  std::int32_t row_ty_ = std::numeric_limits<std::int32_t>::min();
  std::vector<std::uint8_t*> row_tiles_;
};

}  // namespace

color::Rect text_raster_bounds(const TextLayout& layout, const Matrix& transform,
                               const TextWarpParams* warp) {
  Faces faces;
  Outlines outlines;
  Flats flats;
  return raster_bounds(layout, transform, warp, faces, outlines, flats);
}

TextRaster render_text_layout(const TextLayout& layout, const Matrix& transform,
                              color::PixelFormat format, doc::TextAntialias antialias,
                              const TextWarpParams* warp) {
  Faces faces;  // opened once, outlines decomposed and flattened once
  Outlines outlines;
  Flats flats;
  const color::Rect r = raster_bounds(layout, transform, warp, faces, outlines, flats);
  const std::int64_t w = std::max<std::int64_t>(std::int64_t{r.x1} - r.x0, 0);
  const std::int64_t h = std::max<std::int64_t>(std::int64_t{r.y1} - r.y0, 0);
  color::PixelFormat out_format{format.mode, format.sample, true};
  TextRaster out{{0, 0, 0, 0}, raster::surface_new(out_format)};
  if (w == 0 || h == 0 || w * h > kMaxSide) return out;
  const std::size_t n = color::channel_count(format.mode);
  const auto pixels = static_cast<std::size_t>(w * h);
  Matrix t = transform;
  t[4] -= r.x0;
  t[5] -= r.y0;

  std::vector<color::Color> colours;
  for (const auto& s : layout.styles) {
    if (std::find(colours.begin(), colours.end(), s.color) == colours.end()) colours.push_back(s.color);
  }
  // One colour's coverage: its glyphs (the outlines flattened while
  // measuring, moved into place), then its decorations.
  auto coverage = [&](const color::Color& c, CoverageRaster& raster) {
    for (const LayoutGlyph& g : layout.glyphs) {
      if (layout.styles[g.style].color != c) continue;
      glyph_copies(layout, faces, outlines, flats, g, t, warp != nullptr, [&](const Flat& f, double dx, double dy) {
        if (warp) {
          WarpRasterSink sink(raster, *warp, t);
          for (const Segment& s : f.segments) sink.segment(s.x0 + dx, s.y0 + dy, s.x1 + dx, s.y1 + dy);
          return;
        }
        for (const Segment& s : f.segments) raster.line(s.x0 + dx, s.y0 + dy, s.x1 + dx, s.y1 + dy);
      });
    }
    for (const auto& d : layout.decorations) {
      if (layout.styles[d.style].color == c) decoration_pass(d, t, warp, raster, nullptr, &raster, false);
    }
  };
  auto colour_samples = [&](const color::Color& c, std::span<float> samples) {
    if (c.mode == format.mode) {
      const float comps[4] = {c.c0, c.c1, c.c2, c.c3};
      for (std::size_t j = 0; j < n; ++j) samples[j] = comps[j];
    } else {
      const color::ColorTriple rgb = color::color_to_display_rgb(c);
      raster::rgba_to_pixel_into({format.mode, format.sample, false}, {rgb[0], rgb[1], rgb[2], 1.0f},
                                 samples);
    }
  };
  const bool threshold = antialias == doc::TextAntialias::None;

  if (colours.size() == 1) {
    CoverageRaster raster(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    coverage(colours[0], raster);
    float samples[raster::kMaxSamples] = {};
    colour_samples(colours[0], samples);
    TileWriter writer(out.surface, r, samples, n, std::clamp(colours[0].alpha, 0.0f, 1.0f), threshold);
    std::move(raster).accumulate_rows(writer);
    out.bounds = r;
    return out;
  }

  // Several colours: composited one over the other in a buffer over the
  // bounds (colour samples × alpha, then alpha).
  std::vector<float> buf(pixels * (n + 1), 0.0f);
  for (const color::Color& c : colours) {
    CoverageRaster raster(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    coverage(c, raster);
    const std::vector<float> cov = std::move(raster).accumulate();
    float samples[raster::kMaxSamples] = {};
    colour_samples(c, samples);
    const float opacity = std::clamp(c.alpha, 0.0f, 1.0f);
    for (std::size_t k = 0; k < pixels; ++k) {
      float v = cov[k];
      if (threshold) v = v >= 0.5f ? 1.0f : 0.0f;
      v *= opacity;
      if (!(v > 0.0f)) continue;
      float* px = buf.data() + k * (n + 1);
      for (std::size_t j = 0; j < n; ++j) px[j] = px[j] * (1.0f - v) + samples[j] * v;
      px[n] = px[n] * (1.0f - v) + v;
    }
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
  return out;
}

}  // namespace av::text
