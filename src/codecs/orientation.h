#pragma once
// Turning a decoded image upright by its EXIF/TIFF orientation value.

#include <cstdint>

#include "codecs/image.h"

namespace av::codecs {

// Orientations 2..8 mirror and rotate the pixels (5..8 swap width and
// height, and the dpi values) and reset the EXIF/XMP orientation to 1; any
// other value returns the image unchanged. Runs on the data-parallel pool.
CodecResult<DecodedImage> apply_orientation(DecodedImage image, std::uint16_t orientation);
inline CodecResult<DecodedImage> image_apply_orientation(DecodedImage image,
                                                         std::uint16_t orientation) {
  return apply_orientation(std::move(image), orientation);
}

}  // namespace av::codecs
