#pragma once
// Whether bytes hold camera raw data by their container's signature (DNG
// and CR2 among TIFF files, and the raw containers of their own), so that
// they are never read as an ordinary TIFF or as an unknown image.

#include <cstdint>
#include <span>

namespace av::io {

bool looks_like_camera_raw(std::span<const std::uint8_t> bytes);

}  // namespace av::io
