#pragma once
// Feathered layer masks, baked once per mask state over the canvas and kept
// in a process-wide cache (at most 64 entries and 512 MiB, least recently
// used evicted first). Concurrent requests for one mask share one build.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "color/rect.h"

namespace av::doc {
struct Layer;
}
namespace av::raster {
class Surface;
}

namespace av::compose {

inline constexpr std::size_t kMaskCacheMaxEntries = 64;
inline constexpr std::uint64_t kMaskCacheMaxBytes = 0x20000000;

// The baked coverage of the layer's masks (a copy sharing tiles with the
// cached one), or nothing unless the layer has a present and enabled vector
// mask, or a present and enabled raster mask with a finite feather above 0.
std::optional<raster::Surface> feathered_mask_surface(const doc::Layer& layer, color::Rect canvas);

// Empties the cache; returns the byte total it held.
std::uint64_t mask_cache_clear();
// The byte total the cache holds now.
std::uint64_t mask_cache_bytes();
// Number of entries (for tests).
std::size_t mask_cache_entry_count();

// Approximate Gaussian of standard deviation sigma: three box blurs per
// direction of radius floor(sqrt(4 sigma^2 + 1)) / 2, in place over the
// first width x height values of the plane. Nothing when a size is 0,
// sigma <= 0 or the radius is 0.
void box_blur3(std::span<float> plane, std::size_t width, std::size_t height, float sigma);

}  // namespace av::compose
