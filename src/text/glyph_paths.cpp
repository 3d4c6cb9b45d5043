#include "text/glyph_paths.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_MULTIPLE_MASTERS_H

#include "text/render.h"

namespace av::text {

namespace {

struct GlyphPathPen {
  GlyphPath elements;
  Matrix glyph;
  Matrix text;
  const TextWarpParams* warp;
  float k;  // font units to pixels at the run's size
  bool open = false;

  std::array<double, 2> map(FT_Pos fx, FT_Pos fy) const {
    const double x = static_cast<float>(fx) * k, y = static_cast<float>(fy) * k;
    double px = glyph[0] * x + glyph[2] * y + glyph[4];
    double py = glyph[1] * x + glyph[3] * y + glyph[5];
    if (warp) {
      const doc::Point w = text_warp_map_point(*warp, px, py);
      px = w.x, py = w.y;
    }
    return {text[0] * px + text[2] * py + text[4], text[1] * px + text[3] * py + text[5]};
  }
  void close() {
    if (open) elements.push_back({PathElement::Kind::Close, {}});
    open = false;
  }
};

int p_move(const FT_Vector* p, void* u) {
  auto* pen = static_cast<GlyphPathPen*>(u);
  pen->close();
  pen->elements.push_back({PathElement::Kind::Move, {pen->map(p->x, p->y)}});
  pen->open = true;
  return 0;
}
int p_line(const FT_Vector* p, void* u) {
  auto* pen = static_cast<GlyphPathPen*>(u);
  pen->elements.push_back({PathElement::Kind::Line, {pen->map(p->x, p->y)}});
  return 0;
}
int p_conic(const FT_Vector* c, const FT_Vector* p, void* u) {
  auto* pen = static_cast<GlyphPathPen*>(u);
  pen->elements.push_back({PathElement::Kind::Quad, {pen->map(c->x, c->y), pen->map(p->x, p->y)}});
  return 0;
}
int p_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* p, void* u) {
  auto* pen = static_cast<GlyphPathPen*>(u);
  pen->elements.push_back(
      {PathElement::Kind::Cubic, {pen->map(c1->x, c1->y), pen->map(c2->x, c2->y), pen->map(p->x, p->y)}});
  return 0;
}

}  // namespace

std::vector<GlyphPath> text_layout_glyph_paths(const TextLayout& layout, const Matrix& transform,
                                               const TextWarpParams* warp) {
  std::vector<GlyphPath> out;
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return out;
  static const FT_Outline_Funcs funcs = {p_move, p_line, p_conic, p_cubic, 0, 0};
  for (const auto& g : layout.glyphs) {
    const LayoutGlyphRun& run = layout.glyph_runs[g.run];
    if (!run.font) continue;
    const auto bytes = run.font->bytes();
    FT_Face f = nullptr;
    if (run.face_index > 0xFFFF || FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()),
                                                      static_cast<FT_Long>(run.face_index), &f) != 0) {
      continue;
    }
    if (FT_HAS_MULTIPLE_MASTERS(f) && !run.coords.empty()) {
      std::vector<FT_Fixed> blend;
      for (std::int16_t c : run.coords) blend.push_back(static_cast<FT_Fixed>(c) * 4);
      FT_Set_Var_Blend_Coordinates(f, static_cast<FT_UInt>(blend.size()), blend.data());
    }
    if (FT_Load_Glyph(f, g.glyph_id, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        f->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      GlyphPathPen pen{{},
                       glyph_placement(g, layout.styles[g.style], run, layout.scale),
                       transform,
                       warp,
                       run.font_size_px / static_cast<float>(f->units_per_EM ? f->units_per_EM : 1)};
      if (FT_Outline_Decompose(&f->glyph->outline, &funcs, &pen) == 0) {
        pen.close();
        if (!pen.elements.empty()) out.push_back(std::move(pen.elements));
      }
    }
    FT_Done_Face(f);
  }
  FT_Done_FreeType(lib);
  return out;
}

}  // namespace av::text
