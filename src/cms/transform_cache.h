#pragma once
// The process-wide cache of colour transforms, for callers that convert
// between the same pair of profiles again and again (colour-range selection,
// swatch displays, the camera-raw window). Transforms are keyed by the
// content hashes of the two profiles and the flag bytes, so two profile
// objects with the same bytes share one transform.
//
// Single colours go through transform_pixel (transform_apply.h).

#include <cstddef>
#include <cstdint>

#include "cms/icc_error.h"
#include "cms/transform.h"
#include "core/result.h"

namespace av::cms {

struct IccProfile;

// Most entries the cache holds; reaching it empties the cache before the
// next insertion.
inline constexpr std::size_t kTransformCacheLimit = 65;

// The shared transform for the two profiles and the flags word (layout of
// transform_flags), built with transform_new on a miss. The lock is held only
// for the lookup and the insertion, never while building. A build error is
// returned and nothing is cached.
core::Result<ColorTransformPtr, IccError> transform_cache_get(const IccProfile& source,
                                                              const IccProfile& destination,
                                                              std::uint32_t flags);

// Number of entries the cache holds now.
std::size_t transform_cache_len();

}  // namespace av::cms
