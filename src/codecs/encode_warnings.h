#pragma once
// What an export to a raster format will lose, told before encoding: the
// ordered list of warnings for an image, a format and the encode options.
// NotAvailable and ExceedsMaximum are refusals; the others are notes.

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/encode.h"
#include "codecs/image.h"

namespace av::codecs {

struct EncodeWarning {
  enum class Kind : std::uint8_t {
    NotAvailable = 0,
    SampleReduced = 1,
    HdrClipped = 2,
    AlphaDiscarded = 3,
    AlphaBinary = 4,
    CmykConverted = 5,
    ToGrayscale = 6,
    Quantized = 7,
    Lossy = 8,
    IccDropped = 9,
    ExifDropped = 10,
    XmpDropped = 11,
    DpiDropped = 12,
    TextDropped = 13,
    MetadataTooLarge = 14,
    ExceedsMaximum = 15,
  };
  Kind kind = Kind::NotAvailable;
  ImageFormat format = ImageFormat::Png;    // NotAvailable
  SampleFormat from = SampleFormat::U8;     // SampleReduced
  SampleFormat to = SampleFormat::U8;       // SampleReduced
  ChannelLayout layout = ChannelLayout::Rgb;  // CmykConverted
  std::string block;                        // MetadataTooLarge: "EXIF" or "XMP"
  std::uint64_t length = 0;                 // MetadataTooLarge
  std::uint32_t max_width = 0, max_height = 0;  // ExceedsMaximum

  static EncodeWarning of(Kind kind) {
    EncodeWarning w;
    w.kind = kind;
    return w;
  }
  bool refuses() const { return kind == Kind::NotAvailable || kind == Kind::ExceedsMaximum; }
  // The text shown to the user.
  std::string to_string() const;
  bool operator==(const EncodeWarning&) const = default;
};
using EncodeNote = EncodeWarning;

// Changes and encodes nothing; reads samples only until the first one that
// decides a warning.
std::vector<EncodeWarning> encode_warnings(const DecodedImage& image, ImageFormat format,
                                           const EncodeOptions& options);
inline std::vector<EncodeNote> encode_notes(const DecodedImage& image, ImageFormat format,
                                            const EncodeOptions& options) {
  return encode_warnings(image, format, options);
}

}  // namespace av::codecs
