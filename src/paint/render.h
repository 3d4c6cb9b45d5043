#pragma once
// Dabs rasterised into a stroke's coverage tiles, and the coverage
// composited into a surface with the brush's colour, opacity and blend
// mode. Coverage accumulates towards each dab's opacity ceiling instead of
// stacking paint, and compositing reads the target as it was before the
// stroke, so compositing the same coverage again gives the same pixels.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "color/rect.h"
#include "core/result.h"
#include "paint/stroke.h"
#include "raster/surface.h"

namespace av::paint {

// The rectangle a dab may cover (room for a rotated sampled tip).
color::Rect dab_rect(const Dab& dab, bool sampled_tip);

// The dab's coverage over `rect`, row by row, into `out` (resized, zeroed).
void rasterize_dab(const BrushTipSet& tips, const Dab& dab, const color::Rect& rect,
                   std::vector<float>& out);

// Accumulates one dab's coverage buffer (over `rect`) into the tiles:
// towards `opacity` (flow rule), or the maximum of old and value × opacity
// (max rule); `color` holds `channels` samples when given.
void coverage_accumulate(CoverageTiles& tiles, const color::Rect& rect,
                         std::span<const float> values, float opacity, bool max_rule,
                         std::span<const float> color);

// Rasterises and accumulates every pending dab, emptying the pending lists.
// Tiles are worked on in parallel, each taking its dabs in their order, so
// the result does not depend on the number of threads.
void brush_stroke_flush(BrushStroke& stroke);

float texture_value_at(float scale, const TexturePlane& plane, std::int32_t x, std::int32_t y);
float texture_mode_apply(engine::BrushBlendMode mode, float a, float b, float depth);

// The stroke's final coverage at a pixel (dual brush and whole-stroke
// texture included), without opacity or colour.
float brush_stroke_coverage_at(const BrushStroke& stroke, std::int32_t x, std::int32_t y);

// brush_stroke_coverage_at over a rectangle, row by row.
std::vector<float> brush_stroke_coverage_region(const BrushStroke& stroke, const color::Rect& rect);
// The stroke's bounds and its final coverage over them (0 where no tile is).
struct CoverageMask {
  color::Rect bounds;
  std::vector<float> values;
};
CoverageMask brush_stroke_coverage_mask(const BrushStroke& stroke);
// The coverage of a whole stroke of the points, without colour or opacity.
CoverageMask brush_stroke_mask(const BrushSettings& settings, std::span<const StrokePoint> points);

// Adds every existing main tile meeting the rectangle to the touched set.
void brush_stroke_mark_touched(BrushStroke& stroke, const color::Rect& rect);
// Empties both touched sets; the union of the drained tiles' squares within
// the bounds, or nothing.
std::optional<color::Rect> brush_stroke_take_changed_area(BrushStroke& stroke);

// Per pixel the larger coverage of the two (the colour going with it);
// every tile of `from` becomes touched in `into`.
void coverage_tiles_merge(CoverageTiles& into, const CoverageTiles& from);
// A copy holding only the given tiles (no touched tiles).
CoverageTiles coverage_tiles_subset(const CoverageTiles& tiles, const std::set<CoverageKey>& keys);

// The touched keys of the main coverage, sorted, and the set emptied.
std::vector<CoverageKey> brush_stroke_drain_touched(BrushStroke& stroke);

// Composites the coverage into `target`, reading the pixels from `base` (the
// target before the stroke, same format): every tile with `whole` (returns
// the stroke's bounds), else only the touched tiles (returns the union of
// the written regions). `mask`'s first sample scales the coverage.
color::Rect brush_stroke_composite(BrushStroke& stroke, const raster::Surface& base,
                                   raster::Surface& target, const raster::Surface* mask,
                                   bool lock_transparency, bool whole);

// What finishing the stroke now would add, as a new stroke (shared tips,
// the tiles the new dabs reach copied, flushed, those tiles touched), or
// nothing when finishing adds no dab. The stroke is unchanged.
std::optional<BrushStroke> brush_stroke_provisional_end(const BrushStroke& stroke);
// The stroke, recording every main dab it flushes from now on.
BrushStroke brush_stroke_with_dab_record(BrushStroke stroke);

// Composites A with B's coverage merged in, as one stroke (whole); A and B
// are unchanged.
color::Rect brush_stroke_composite_merged(const BrushStroke& a, const BrushStroke& b,
                                          const raster::Surface& base, raster::Surface& target,
                                          const raster::Surface* mask, bool lock_transparency);

// Whether the stroke breaks a work bound so far: the dabs placed, or the
// coverage tiles its pending dabs would add to the ones it holds (pixels and
// sides, as for a decoded image). Checked before flushing.
std::optional<StrokeOverflow> brush_stroke_overflow(const BrushStroke& stroke);

// Paints a stroke of the points into `target`; returns the stroke's bounds
// (the empty rectangle, target untouched, without points), or the bound the
// stroke breaks, target untouched.
core::Result<color::Rect, StrokeOverflow> render_brush_stroke(raster::Surface& target,
                                                              const BrushSettings& settings,
                                                              std::span<const StrokePoint> points,
                                                              const raster::Surface* mask,
                                                              bool lock_transparency, float zoom);

}  // namespace av::paint
