#pragma once
// Pieces of the format readers that other readers or tests reach directly.

#include <cstdint>
#include <optional>
#include <span>

#include "codecs/image.h"

namespace av::codecs {

// The tEXt, zTXt and iTXt chunks among the first `consumed` bytes of a PNG
// file: appended to metadata.texts (tEXt, then zTXt, then iTXt pairs), the
// rarev XMP keyword into metadata.xmp. Decoded text may take at most
// `budget` bytes.
CodecResult<core::Done> read_png_text_chunks(std::span<const std::uint8_t> file,
                                             std::size_t consumed, std::uint64_t budget,
                                             ImageMetadata& metadata);

// The images of a GIF stream: a FirstFrameOnly note when there are two or more.
std::optional<DecodeNote> count_gif_frames(std::span<const std::uint8_t> file);

// The readers of each format, as the catalog routes them.
CodecResult<DecodedImage> decode_pnm(std::span<const std::uint8_t> data,
                                     const DecodeLimits& limits);
CodecResult<DecodedImage> decode_jpeg(std::span<const std::uint8_t> data,
                                      const DecodeLimits& limits);
CodecResult<DecodedImage> decode_png(std::span<const std::uint8_t> data,
                                     const DecodeLimits& limits);

}  // namespace av::codecs
