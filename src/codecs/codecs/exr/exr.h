#pragma once
// OpenEXR reading: the first part of a flat file, or the first deep part of
// a file with deep data, flattened.

#include <cstdint>
#include <span>

#include "codecs/image.h"

namespace av::codecs {

CodecResult<DecodedImage> read_exr(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

}  // namespace av::codecs
