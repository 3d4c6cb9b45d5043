#pragma once
// The format catalog: each file format's own file defines one FormatEntry
// and catalog.cpp holds the one ordered list of them. Identification, the
// extension lookup, the support rows, the display names and the decode
// dispatcher all read this list; nothing else lists formats.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "codecs/format.h"
#include "codecs/image.h"

namespace av::codecs {

struct EncodeOptions;

// Decodes a whole file held in memory into a record, checking the limits
// before it allocates pixels.
using DecodeRoute = CodecResult<DecodedImage> (*)(std::span<const std::uint8_t> bytes,
                                                  const DecodeLimits& limits);
// The stored orientation (EXIF/TIFF meaning) of a decoded file, read by the
// dispatcher's final step. nullptr: the EXIF block of the decoded image.
using OrientationRoute = std::uint16_t (*)(std::span<const std::uint8_t> bytes,
                                           const DecodedImage& image);
// Writes the image as a whole file. The dispatcher hands over the target
// (sample, layout) of encode_target; the writer converts a copy itself when
// the image is not in them.
using EncodeRoute = CodecResult<std::vector<std::uint8_t>> (*)(const DecodedImage& image,
                                                               SampleFormat sample,
                                                               ChannelLayout layout,
                                                               const EncodeOptions& options);

// How encode_target treats an image before it looks at the accepted lists.
enum class EncodeTargetRule : std::uint8_t {
  None = 0,
  // The layout loses its alpha first (Gray, Rgb or Cmyk).
  DropAlpha = 1,
  // A float image becomes F32 Gray (from Gray, GrayA) or F32 Rgb, nothing else.
  FloatGrayOrRgb = 2,
};

struct FormatEntry {
  ImageFormat format;
  std::string_view name;          // variant name, in error texts
  std::string_view display_name;  // in notes and warnings
  std::span<const std::string_view> extensions;  // lower case
  // The format's own test of the identification walk; tests run in catalog
  // order and the first match wins.
  bool (*sniff)(std::span<const std::uint8_t> data);
  DecodeRoute decode;
  OrientationRoute orientation;
  FormatSupport support;
  // The writer; nullptr: encoding is not available for the format.
  EncodeRoute encode = nullptr;
  // The largest width and height the writer is given; 0: no limit.
  std::uint32_t encode_side_limit = 0;
  EncodeTargetRule target_rule = EncodeTargetRule::None;
};

// Every format, in the fixed test order of identification.
std::span<const FormatEntry* const> format_catalog();
// The entry of a format.
const FormatEntry& format_entry(ImageFormat format);

// Each format's entry, defined in that format's own file.
extern const FormatEntry kPngEntry;
extern const FormatEntry kJpegEntry;
extern const FormatEntry kTiffEntry;
extern const FormatEntry kWebPEntry;
extern const FormatEntry kGifEntry;
extern const FormatEntry kQoiEntry;
extern const FormatEntry kOpenExrEntry;
extern const FormatEntry kHdrEntry;
extern const FormatEntry kAvifEntry;
extern const FormatEntry kHeifEntry;
extern const FormatEntry kBmpEntry;
extern const FormatEntry kIcoEntry;
extern const FormatEntry kPnmEntry;
extern const FormatEntry kTgaEntry;

// The route of a format whose reader is not built yet.
CodecResult<DecodedImage> decode_not_available(ImageFormat format);

}  // namespace av::codecs
