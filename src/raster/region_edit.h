#pragma once
// Region-bounded rewriting of a surface: the one way an edit changes the
// pixels of an area without canvas-sized buffers. The area is walked tile
// by tile; each tile's part of it is read, computed and written back on its
// own, so memory follows the tile, not the area. Tile positions whose result
// can depend only on the stored tiles there (of the rewritten surface and of
// the surfaces the computation reads) are computed once per distinct set of
// tile buffers and place within the tile, and share the result: an area of
// identical tiles, however large, costs one computation. A tile whose result
// holds only the default pixel is dropped; one that comes out unchanged
// keeps its buffer.

#include <functional>
#include <vector>

#include "raster/surface.h"

namespace av::raster {

struct RegionRewrite {
  // The pixels that may change.
  Rect region;
  // The surfaces the computation reads besides the one rewritten.
  std::vector<const Surface*> inputs;
  // Where the result may depend on more than the tiles of the rewritten
  // surface and the inputs (a shape drawn there, a composite of content that
  // is not tiled): parts meeting it are always computed.
  Rect varying;
};

// Receives a part of the region (inside one tile) and the rewritten
// surface's own samples there (row-major, sample_count per pixel), and
// changes them in place. Called from several threads at once.
using PartRewrite = std::function<void(const Rect& part, std::vector<float>& samples)>;

void surface_rewrite_region(Surface& surface, const RegionRewrite& job, const PartRewrite& compute);

}  // namespace av::raster
