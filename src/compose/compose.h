#pragma once
// The front door of the CPU compositor: any Rect of a document flattened
// into straight-alpha RGBA f32 pixels, on the calling thread for small areas
// and over the data-parallel pool in bands or tiles for larger ones; and the
// other entries built on it (whole canvas, a lone layer, reduced previews, a
// composite written into a surface, 8-bit conversion).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "color/cmyk_slot.h"
#include "color/pixel_format.h"
#include "color/rect.h"
#include "compose/context.h"
#include "compose/rgba_region.h"

namespace av::doc {
struct Document;
struct Layer;
struct Effect;
struct Fill;
struct Pattern;
}  // namespace av::doc
namespace av::raster {
class Surface;
}

namespace av::compose {

class PatternCache;

// The tile side every caller passes.
inline constexpr std::int32_t kComposeTile = 256;

RgbaRegion compose_region(const doc::Document& document, color::Rect rect, std::int32_t side);
// The whole canvas.
RgbaRegion compose_document(const doc::Document& document);
// The work of compose_region with a given context.
RgbaRegion compose_region_with(const doc::Document& document, color::Rect rect, std::int32_t side,
                               const ComposeContext& context);
// One area on the calling thread with the blend flags given (the previous
// flags are back in place afterwards).
RgbaRegion compose_region_single(const doc::Document& document, color::Rect rect, bool lab,
                                 bool float_doc, const ComposeContext& context);
// compose_region_single with the CMYK pair installed on the running thread
// and its nested pool work isolated from unrelated tasks.
RgbaRegion compose_tile_job(color::CmykTransformsPtr cmyk, const doc::Document& document,
                            color::Rect tile, bool lab, bool float_doc,
                            const ComposeContext& context);
// The layer alone over transparency, without a document.
RgbaRegion compose_region_plain(const doc::Layer& layer, color::Rect rect);
// The document reduced to at most `longest` pixels on its longer side.
RgbaRegion compose_preview(const doc::Document& document, std::uint32_t longest);
// The rect shrunk to width x height by area averaging; with a view (target
// pixels), only view n (0, 0, tw, th).
RgbaRegion compose_region_scaled(const doc::Document& document, color::Rect rect,
                                 std::uint32_t width, std::uint32_t height,
                                 std::optional<color::Rect> view);
// Every pixel composited over an opaque colour.
RgbaRegion flatten_over_color(const RgbaRegion& region, std::array<float, 3> color);

// alpha | sample << 8 | mode << 16.
std::uint32_t pack_pixel_format(color::PixelFormat format) noexcept;
// The composite of the whole canvas in a new surface of the packed format,
// optionally flattened over a matte colour first. CMYK output converts
// through the document's own transforms.
raster::Surface compose_to_surface(const doc::Document& document, std::uint32_t packed_format,
                                   std::optional<std::array<float, 3>> matte = std::nullopt);

// When the document's composite at a pixel depends on nothing but the
// pixels there of a few surfaces (root raster layers without effects, vector
// mask, mask feather or Dissolve, in a mode without spot inks), those
// surfaces; none otherwise. Region-bounded edits compute identical tiles of
// such a composite once (raster/region_edit.h).
std::optional<std::vector<const raster::Surface*>> compose_tile_local_inputs(
    const doc::Document& document);

// 4 bytes per pixel, each channel clamp(v, 0, 1) x 255 + 0.5 truncated.
std::vector<std::uint8_t> rgba_f32_to_rgba8(const RgbaRegion& region);
// rgba_f32_to_rgba8 of compose_region, byte for byte, with each tile
// converted as it is composed: no float copy of the whole area is held.
std::vector<std::uint8_t> compose_region_rgba8(const doc::Document& document, color::Rect rect,
                                               std::int32_t side);
std::vector<Rgba> rgba_vec_filled(Rgba color, std::size_t count);

// The outline Rect of a stroke effect of the layer (the frame its gradient
// is laid out in); none for another effect, a layer whose effects are off,
// or a stroke without an outline record.
std::optional<color::Rect> stroke_outline_rect(const doc::Document& document,
                                               const doc::Layer& layer, const doc::Effect& effect);

// A fill layer's paint over the rect outside a composite, laid out in the
// rect narrowed by the layer's mask.
RgbaRegion render_fill_standalone(const doc::Fill& fill, const doc::Layer& layer, color::Rect rect,
                                  const std::vector<doc::Pattern>& patterns);

}  // namespace av::compose
