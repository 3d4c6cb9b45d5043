#pragma once
// The HEIF decoding adapter over libheif: the primary image's header, and
// its pixels with ICC profile, EXIF and XMP. Every library failure comes
// back as a HeifGlueError value; no exception escapes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codecs/errors.h"
#include "core/result.h"

namespace av::codecs {

struct HeifGlueError {
  std::uint8_t kind = 2;  // 0 unsupported, 1 limit exceeded, 2 malformed
  std::string message;
};

struct HeifInfo {
  std::uint32_t display_width = 0, display_height = 0;
  std::uint32_t stored_width = 0, stored_height = 0;
  bool has_alpha = false;
  bool sixteen_bit = false;  // luma deeper than 8 bits
};

struct HeifRequest {
  std::uint64_t pixel_limit = 0;
  bool apply_transforms = true;
};

struct HeifImage {
  std::vector<std::uint8_t> pixels;  // RGB(A), 8-bit or 16-bit little-endian
  std::optional<std::vector<std::uint8_t>> icc_profile;
  std::optional<std::vector<std::uint8_t>> exif;
  std::optional<std::string> xmp;
  std::uint32_t width = 0, height = 0;
  bool has_alpha = false;
  bool sixteen_bit = false;
};

core::Result<HeifInfo, HeifGlueError> heif_probe(std::span<const std::uint8_t> bytes);
core::Result<HeifImage, HeifGlueError> heif_decode(std::span<const std::uint8_t> bytes,
                                                   const HeifRequest& request);
// The adapter's failure as the codecs report it.
CodecError heif_error_to_codec_error(const HeifGlueError& error);

}  // namespace av::codecs
