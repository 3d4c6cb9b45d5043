#pragma once
// Adjustments applied directly to pixels, masks and channels, as one command
// transaction on the active document.

#include <cstdint>
#include <string_view>

#include "color/rect.h"
#include "engine/command_error.h"
#include "json/fwd.h"

namespace av::doc {
struct Adjustment;
}
namespace av::raster {
class Surface;
}

namespace av::engine {

struct Session;

// Adjusts the surface in place, blending each changed sample as
// old + coverage x (adjusted - old) with the selection's coverage (1 without
// one). Without a selection a surface whose default pixel is content (a
// visible default, or any surface without alpha) has its default pixel
// adjusted too, so the whole plane changes; otherwise the region is the
// surface's content, limited to the selected pixels. `gray` treats the
// samples as grey whatever the surface format.
void apply_adjustment_to_surface(raster::Surface& surface, const doc::Adjustment& adjustment,
                                 const raster::Surface* selection, const color::Rect& canvas,
                                 bool gray, std::uint8_t depth_code);

// Applies the adjustment to the target of the parameters (the active
// layer's pixels or mask, an alpha channel or the quick mask) under
// `label`. Result null.
CommandResult<json::Value> apply_adjustment_in_place(Session& session, std::string_view label,
                                                     doc::Adjustment adjustment,
                                                     const json::Value& params);

}  // namespace av::engine
