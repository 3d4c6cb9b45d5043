#pragma once
// The format writers as the catalog routes them, and the pieces of them that
// tests reach directly. Each writer takes the target (sample, layout) that
// encode_target chose and converts a copy of the image when it differs.

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codecs/encode.h"
#include "codecs/image.h"

namespace av::codecs {

using FileBytes = std::vector<std::uint8_t>;

// The image in the target form: the image itself when it already is, else a
// converted copy held in `copy`.
inline const DecodedImage& image_in_target(const DecodedImage& image, SampleFormat sample,
                                           ChannelLayout layout,
                                           std::optional<DecodedImage>& copy) {
  if (image.sample == sample && image.layout == layout) return image;
  copy.emplace(image.convert(layout, sample));
  return *copy;
}

CodecResult<FileBytes> encode_pnm(const DecodedImage& image, SampleFormat sample,
                                  ChannelLayout layout);
CodecResult<FileBytes> encode_png(const DecodedImage& image, SampleFormat sample,
                                  ChannelLayout layout, const EncodeOptions& options);
CodecResult<FileBytes> encode_jpeg(const DecodedImage& image, SampleFormat sample,
                                   ChannelLayout layout, const EncodeOptions& options);
CodecResult<FileBytes> encode_tiff(const DecodedImage& image, SampleFormat sample,
                                   ChannelLayout layout, const EncodeOptions& options);
CodecResult<FileBytes> encode_exr(const DecodedImage& image, SampleFormat sample,
                                  ChannelLayout layout, std::uint8_t compression);
CodecResult<FileBytes> encode_webp(const DecodedImage& image, SampleFormat sample,
                                   ChannelLayout layout, const EncodeOptions& options);
// The lossy route on an image already in U8 (it converts other images to
// U8 Rgb, or Rgba when the layout has alpha).
CodecResult<FileBytes> encode_webp_lossy(const DecodedImage& image, const EncodeOptions& options);
// GIF from 8-bit RGBA: alpha below 128 becomes the transparent index, the
// colours a palette of at most 256 (median cut when there are more).
CodecResult<FileBytes> encode_gif_image(const DecodedImage& image, SampleFormat sample,
                                        ChannelLayout layout, const EncodeOptions& options);

// The OpenEXR channel names of a layout in pixel order (none for CMYK).
std::span<const std::string_view> exr_channel_names(ChannelLayout layout);

// The TIFF text tags of the attributes named like one (any ASCII case) and
// holding pure ASCII, in the attributes' order.
std::vector<std::pair<std::uint16_t, std::string>> tiff_text_tags(
    std::span<const std::pair<std::string, std::string>> texts);

// The general route (BMP, TGA, HDR, QOI, ICO): the image converted to the
// target, written by the format's library encoder with its defaults.
CodecResult<FileBytes> encode_library_image(const DecodedImage& image, ImageFormat format,
                                            SampleFormat sample, ChannelLayout layout);
template <ImageFormat F>
CodecResult<FileBytes> encode_library_route(const DecodedImage& image, SampleFormat sample,
                                            ChannelLayout layout, const EncodeOptions&) {
  return encode_library_image(image, F, sample, layout);
}

// The PNG writer's parallel route.
inline constexpr std::uint64_t kPngParallelMinBytes = 4194304;
inline constexpr std::uint32_t kPngMaxThreads = 32;
inline constexpr std::uint32_t kPngPiecesPerThread = 4;

struct PngRowRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};
struct CompressedPiece {
  std::vector<std::uint8_t> bytes;  // raw DEFLATE, no zlib header or checksum
  std::uint64_t index = 0;
  std::uint32_t adler = 0;
  std::uint64_t filtered_length = 0;
};
// The row pieces for `threads` workers: R = ceil(height / (threads x 4)) rows each.
std::vector<PngRowRange> png_row_pieces(std::uint32_t height, std::uint32_t threads);
// One worker: claims pieces from the counter until none is left. Empty when
// any of its pieces failed.
std::vector<CompressedPiece> compress_png_pieces(std::atomic<std::uint64_t>& counter,
                                                 std::span<const PngRowRange> pieces,
                                                 std::size_t row_bytes,
                                                 std::span<const std::uint8_t> pixels,
                                                 std::size_t bytes_per_pixel, int level,
                                                 std::uint32_t height);
// The Adler-32 of two concatenated runs from theirs and the second's length.
std::uint32_t adler32_combine_values(std::uint32_t a, std::uint32_t b, std::uint64_t length_b);
// The parallel route's hardware thread count; a test may replace it (0:
// the query failed). Returns the previous hook.
using HardwareThreadsHook = unsigned (*)();
HardwareThreadsHook set_png_hardware_threads_hook(HardwareThreadsHook hook);

}  // namespace av::codecs
