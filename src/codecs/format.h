#pragma once
// The raster formats the codecs know, how a file's format is recognised
// (from its first bytes or from its name) and what each format can hold.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace av::codecs {

enum class SampleFormat : std::uint8_t;
enum class ChannelLayout : std::uint8_t;

enum class ImageFormat : std::uint8_t {
  Png = 0,
  Jpeg = 1,
  Tiff = 2,
  WebP = 3,
  Gif = 4,
  Bmp = 5,
  Tga = 6,
  Ico = 7,
  Pnm = 8,
  Qoi = 9,
  OpenExr = 10,
  Hdr = 11,
  Avif = 12,
  Heif = 13,
};
inline constexpr std::size_t kImageFormatCount = 14;

// What a format can decode, encode and carry. The two lists are what the
// format's writer accepts.
struct FormatSupport {
  std::span<const SampleFormat> sample_formats;
  std::span<const ChannelLayout> layouts;
  bool decodable = false;
  bool encodable = false;
  bool alpha = false;
  bool icc = false;
  bool exif = false;
  bool xmp = false;
  bool dpi = false;
  bool texts = false;
  bool animation = false;
  bool lossy = false;
};
using FormatCaps = FormatSupport;

// The variant's short name ("Png", "OpenExr"), used in error texts.
std::string_view format_name(ImageFormat format);
// The human-readable name ("PNG", "OpenEXR"), used in notes and warnings.
std::string_view format_display_name(ImageFormat format);

// The format whose signature the bytes start with, or none. Never fails.
std::optional<ImageFormat> detect_image_format(std::span<const std::uint8_t> data);
// The format named by an extension, a file name or a path, or none.
std::optional<ImageFormat> image_format_from_extension(std::string_view name);
const FormatSupport& format_support(ImageFormat format);
inline const FormatCaps& format_caps(ImageFormat format) { return format_support(format); }

// The brand tests of an ISO-BMFF 'ftyp' box; data holds at least 12 bytes.
bool ftyp_has_avif_brand(std::span<const std::uint8_t> data);
bool ftyp_has_heif_brand(std::span<const std::uint8_t> data);

}  // namespace av::codecs
