#pragma once
// The one decode entry: bytes of a raster file in memory to an upright
// DecodedImage, within the caller's limits.

#include <cstdint>
#include <span>

#include "codecs/image.h"

namespace av::codecs {

// Decodes with the route of the named format (no fallback to another), then
// the final step: limit check and orientation.
CodecResult<DecodedImage> decode_image(ImageFormat format, std::span<const std::uint8_t> bytes,
                                       const DecodeLimits& limits);
// The format detected from the bytes ("unrecognized image format" when none).
CodecResult<DecodedImage> decode_image_detected(std::span<const std::uint8_t> bytes,
                                                const DecodeLimits& limits);
// The same with the general limits.
CodecResult<DecodedImage> decode_image_default_limits(std::span<const std::uint8_t> bytes);
// The final step of every decode: the limits again (also with width and
// height exchanged for orientations 5..8), then apply_orientation unless
// the limits keep the stored orientation.
CodecResult<DecodedImage> finish_decoded_image(DecodedImage image, std::uint16_t orientation,
                                               const DecodeLimits& limits);

}  // namespace av::codecs
