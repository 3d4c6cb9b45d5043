#pragma once
// The one way the JPEG writers run libjpeg-turbo: a job prepared in full
// before the library starts (its error exit jumps back over the frame), with
// our own marker segments written after the header.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "codecs/codecs/writers_internal.h"

namespace av::codecs {

struct JpegSegment {
  int marker;
  std::vector<std::uint8_t> data;
};

struct JpegJob {
  const std::uint8_t* pixels;
  std::uint32_t width, height;
  int components;
  J_COLOR_SPACE space;
  int quality;                                                     // 1..100
  bool subsample;                                                  // 4:2:0 (luma 2x2), else 4:4:4
  std::optional<std::pair<std::uint16_t, std::uint16_t>> density;  // dots per inch
  const std::vector<JpegSegment>* segments;
  bool optimize = false;  // optimised Huffman tables
  // Four scans (DC of all components, then each component's AC band), with
  // optimised tables; three components only.
  bool progressive = false;
};

// The file, or EncodeFailed(Jpeg) with the library's message.
CodecResult<FileBytes> run_jpeg_job(const JpegJob& job);
// The profile as "ICC_PROFILE" APP2 segments of at most 65519 bytes each,
// at most 254 of them.
CodecResult<std::vector<JpegSegment>> icc_app2_segments(std::span<const std::uint8_t> icc);

}  // namespace av::codecs
