#pragma once
// Encoding a DecodedImage into a raster file format: the one record of
// settings every writer shares, the largest side each format takes, the
// (sample format, layout) pair a format's writer is given, and the one
// encode entry. Encoding returns the whole file; nothing is written to disk.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "codecs/image.h"

namespace av::codecs {

// The compression effort of the PNG writer.
enum class PngCompression : std::uint8_t { Uncompressed = 0, Fast = 1, Default = 2, Best = 3 };

// Eleven one-byte settings; every caller starts from these defaults and
// changes single fields where it has a setting of its own.
struct EncodeOptions {
  std::uint8_t chroma_subsampling = 1;  // JPEG: 1 = 4:2:0 for RGB, anything else 4:4:4
  bool interlace = false;               // PNG: Adam7
  bool lossless = true;                 // WebP: false takes the lossy VP8 route
  bool big_tiff = false;                // TIFF: always BigTIFF
  bool embed_icc = true;                // PNG, JPEG, TIFF, WebP
  bool write_metadata = true;           // EXIF, XMP, resolution and text entries
  PngCompression png_compression = PngCompression::Default;
  std::uint8_t tiff_compression = 2;  // 0 none, 1 LZW, 2 DEFLATE, 3 PackBits
  std::uint8_t exr_compression = 3;   // OpenEXR compression code, passed through
  std::uint8_t quality = 90;          // JPEG quality
  std::uint8_t webp_quality = 80;     // lossy WebP quality
  bool operator==(const EncodeOptions&) const = default;
};

// The largest width and height the format's writer is given (equal
// passes), or none when the format has no limit.
std::optional<std::uint32_t> encode_side_limit(ImageFormat format);

struct EncodeTarget {
  SampleFormat sample;
  ChannelLayout layout;
  bool operator==(const EncodeTarget&) const = default;
};

// The (sample format, layout) the format's writer receives for an image in
// (sample, layout). Never fails.
EncodeTarget encode_target(SampleFormat sample, ChannelLayout layout, ImageFormat format);

// The file bytes of the image in the format. Refuses Avif and Heif, empty
// images and sides over the format's limit before converting anything; the
// image is never modified.
CodecResult<std::vector<std::uint8_t>> encode_image(const DecodedImage& image, ImageFormat format,
                                                    const EncodeOptions& options);

// An 8-bit palette PNG: one index byte per pixel, row-major; palette_count
// RGB triples in `palette`; a tRNS entry when `transparent` is set and the
// index lies inside the palette. No metadata.
CodecResult<std::vector<std::uint8_t>> encode_indexed_png(std::uint32_t width,
                                                          std::uint32_t height,
                                                          std::span<const std::uint8_t> indices,
                                                          std::span<const std::uint8_t> palette,
                                                          std::size_t palette_count,
                                                          bool transparent,
                                                          std::uint8_t transparent_index);
inline constexpr auto& encode_palette_png = encode_indexed_png;

}  // namespace av::codecs
