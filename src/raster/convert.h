#pragma once
// Whole-surface format conversion: mode and depth changes, and whatever else
// must move pixels into a surface of another format.

#include "color/pixel_format.h"

namespace av::raster {

class Surface;

// A new surface of format `to` holding every pixel of `src` converted as
// convert_pixel does (and then encoded at the target depth), with the
// converted default pixel. It has a tile at exactly the keys `src` has, none
// of them shared with `src`; `src` is not changed. Runs on the calling
// thread, so Cmyk pixels convert through that thread's CMYK slot.
Surface surface_convert_format(const Surface& src, color::PixelFormat to);

}  // namespace av::raster
