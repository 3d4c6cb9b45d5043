#pragma once
// Walking a list of sibling layers bottom-up onto a backdrop: clipping runs,
// knockout floors, channel restriction, blend-if snapshots, re-quantisation
// after adjustment layers and artboards; and the layer-shape services the
// compositor, the effect renderer and the GPU compositor share.

#include <array>
#include <optional>
#include <span>

#include "color/blend.h"
#include "color/pixel_format.h"
#include "color/rect.h"
#include "compose/masks.h"
#include "compose/rgba_region.h"

namespace av::doc {
struct Layer;
struct Artboard;
}  // namespace av::doc

namespace av::compose {

struct ComposeContext;

// Composites `layers` (bottom first) onto the region. `root`: the document's
// root list (or a lone layer); `isolated`: the inside of an isolated group.
void compose_sibling_list(std::span<const doc::Layer> layers, RgbaRegion& region,
                          const ComposeContext& context, bool root, bool isolated);

// A base layer and the layers clipped to it. `floor` is what a knockout of
// the base reveals (null: no knockout).
void compose_clipping_run(const doc::Layer& base, std::span<const doc::Layer> clipped,
                          RgbaRegion& region, const ComposeContext& context,
                          const RgbaRegion* floor, bool root, bool isolated);

// An artboard group: nothing of it shows outside its Rect; its background
// is painted first.
void compose_artboard(const doc::Layer& group, const doc::Artboard& artboard,
                      std::span<const doc::Layer> clipped, RgbaRegion& region,
                      const ComposeContext& context, bool isolated);

// Where the layer knocks out, one value per pixel of the rect.
CoveragePlane knockout_coverage(const doc::Layer& layer, color::Rect rect,
                                const ComposeContext& context);

// True when one of the layers is visible.
bool any_visible(std::span<const doc::Layer> layers);

// What a knocking-out layer of partial opacity leaves of the backdrop it
// knocked out: where `coverage` is above 0, `region` (the layer composited
// over `punched`, the knocked-out backdrop) gets back (1 - opacity) times
// what the knockout removed from `before`, in premultiplied colour.
void restore_knockout_by_opacity(RgbaRegion& region, const RgbaRegion& before,
                                 const RgbaRegion& punched, const CoveragePlane& coverage,
                                 float opacity);

// The alpha plane that feeds the layer's effects.
CoveragePlane layer_effect_alpha(const doc::Layer& layer, color::Rect rect,
                                 const ComposeContext& context);

// The Rect the layer's pixels occupy ((0, 0, 0, 0) when none).
color::Rect layer_pixel_bounds(const doc::Layer& layer, color::Rect rect);

// True when everything outside the layer's stored pixels is transparent.
bool layer_has_transparent_surround(const doc::Layer& layer);

// Red, green and blue weights of the layer's excluded channels; none when
// nothing is restricted in this mode.
std::optional<std::array<float, 3>> channel_weights(const doc::Layer& layer, color::ColorMode mode);

// Composites every source pixel whose alpha is above 0 onto the region pixel
// at the same index (Dissolve by a fixed position hash). A source shorter
// than the region is a contract violation.
void blend_into(RgbaRegion& region, std::span<const Rgba> source, color::BlendMode mode,
                float opacity, float gamma);

}  // namespace av::compose
