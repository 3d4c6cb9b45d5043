#pragma once
// The colour transforms of CMYK documents: a document's embedded profile
// gives a shared pair of transforms to and from sRGB, cached for the whole
// process by the identity of the profile's shared byte buffer; per-pixel
// code finds the pair through the calling thread's CMYK slot
// (color::with_cmyk_transforms). Without a pair, the two process-wide
// default transforms of the built-in coated CMYK profile serve, and when
// those cannot be built, fixed formulas.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "color/cmyk_slot.h"

namespace av::cms {

class ColorTransform;

using CmykTransforms = color::CmykTransforms;
using CmykTransformsPtr = color::CmykTransformsPtr;
using SharedProfileBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// Flags of both transforms of a pair: relative colorimetric, exact float,
// black-point compensation.
inline constexpr std::uint32_t kCmykTransformFlags = 0x10101;

// The pair for a document's profile bytes, or null when the document gets
// none (no bytes, unreadable or non-CMYK profile, exactly the built-in
// coated CMYK profile, or a transform that cannot be built). Results, null
// ones included, are cached per byte buffer without keeping it alive; the
// entries of released buffers are dropped at the next lookup.
CmykTransformsPtr cmyk_transforms_for_profile(const SharedProfileBytes& bytes);

// Number of entries of the CMYK transform cache (after the last pruning).
std::size_t cmyk_transform_cache_len();

// The two process-wide default transforms between the built-in coated CMYK
// profile and sRGB, each built once on first use; null when building failed
// (remembered, never retried).
const ColorTransform* default_cmyk_to_rgb();
const ColorTransform* default_rgb_to_cmyk();

// Installs the default transforms into the colour module's CMYK conversion
// (color::set_default_cmyk_transforms). Called once at start-up; calling it
// again changes nothing.
void install_cms_hooks();

}  // namespace av::cms
