#pragma once
// The OpenEXR reader's internals: the headers as parsed by the OpenEXR core
// library, and the program's own deep-data path (chunk walk, block
// decompression, flattening).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/codecs/exr/exr.h"

namespace av::codecs::exr {

inline CodecError malformed(std::string message) {
  return CodecError::malformed(ImageFormat::OpenExr, std::move(message));
}
inline CodecError unsupported(std::string message) {
  return CodecError::unsupported(ImageFormat::OpenExr, std::move(message));
}

enum class ExrSampleType : std::uint8_t { Uint = 0, Half = 1, Float = 2 };
inline std::uint64_t exr_sample_bytes(ExrSampleType t) { return t == ExrSampleType::Half ? 2 : 4; }

struct ExrChannel {
  std::string name;  // as stored (Latin-1 bytes)
  ExrSampleType type = ExrSampleType::Half;
  std::int32_t x_sampling = 1;
  std::int32_t y_sampling = 1;
};

struct ExrPartHeader {
  std::uint64_t width = 0;   // data window size
  std::uint64_t height = 0;
  std::int32_t x0 = 0;       // data window origin
  std::int32_t y0 = 0;
  std::vector<ExrChannel> channels;  // file order (sorted by name)
  std::uint8_t compression = 0;      // NONE 0, RLE 1, ZIPS 2, ZIP 3, PIZ 4 ...
  bool tiled = false;
  bool deep = false;
  std::uint32_t tile_width = 0;
  std::uint32_t tile_height = 0;
  bool single_level = true;
  std::uint64_t chunk_count = 0;
};

struct ExrHeaders {
  std::uint32_t version = 0;  // version field with its flags
  std::vector<ExrPartHeader> parts;
};

inline constexpr std::uint32_t kExrNonImageFlag = 0x800;
inline constexpr std::uint32_t kExrMultiPartFlag = 0x1000;
inline constexpr std::uint32_t kExrLongNamesFlag = 0x400;

// The magic number, version field and every header, validated by the
// OpenEXR core library. Failures are Malformed with the library's text.
CodecResult<ExrHeaders> parse_exr_headers(std::span<const std::uint8_t> bytes);
// The byte after the header list.
CodecResult<std::uint64_t> exr_header_end(std::span<const std::uint8_t> bytes);

// A compression method's name in messages ("ZIP16", "PIZ", "B44A").
std::string_view exr_compression_name(std::uint8_t compression);

// The first channel whose name, after its last '.', is exactly `letter`.
const ExrChannel* find_exr_channel(std::span<const ExrChannel> channels, char letter);

// ---- Deep data -----------------------------------------------------------------

CodecResult<std::vector<std::uint8_t>> decompress_deep_block(std::uint8_t compression,
                                                             std::span<const std::uint8_t> packed,
                                                             std::uint64_t expected,
                                                             std::string_view what);
void exr_delta_decode(std::vector<std::uint8_t>& bytes);
void exr_interleave(std::vector<std::uint8_t>& bytes);

struct DeepChannelSamples {
  std::string name;
  std::vector<float> samples;
  ExrSampleType type = ExrSampleType::Float;
};

CodecResult<DecodedImage> flatten_deep_samples(std::uint32_t width, std::uint32_t height,
                                               std::span<const std::uint64_t> image_offsets,
                                               std::span<const DeepChannelSamples> channels);

CodecResult<DecodedImage> read_exr_deep_part(std::span<const std::uint8_t> bytes,
                                             const DecodeLimits& limits,
                                             std::span<const ExrPartHeader> parts,
                                             bool multi_part);

}  // namespace av::codecs::exr
