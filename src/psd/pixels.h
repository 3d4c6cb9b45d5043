#pragma once
// Decoded pixel planes of layer channels and the merged image as 8-bit RGBA
// for the colour modes that need no colour management.

#include <cstdint>

#include "psd/compression.h"
#include "psd/file.h"

namespace av::psd {

struct Rgba8Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes pixels;  // R, G, B, A per pixel, rows top to bottom
};

// Every function here takes the import's DecodeBudget (optional): each
// buffer it reserves for decoded or converted samples is charged first.
PsdResult<Bytes> layer_channel_pixels(const LayerRecord& record, std::int16_t channel_id,
                                      std::uint16_t depth, bool is_psb,
                                      DecodeBudget* budget = nullptr);
PsdResult<Bytes> decode_layer_channel(const ChannelData& channel, std::uint64_t width,
                                      std::uint64_t height, std::uint16_t depth, bool is_psb,
                                      DecodeBudget* budget = nullptr);
PsdResult<Rgba8Image> psd_merged_rgba8(const PsdFile& file, DecodeBudget* budget = nullptr);
PsdResult<Bytes> psd_plane_to_u8(ByteView plane, std::uint16_t depth, std::uint64_t width,
                                 std::uint64_t height, DecodeBudget* budget = nullptr);
// One byte (0 or 1) per sample; checks width x height x 4 against
// MAX_DECODED_BYTES before reserving.
PsdResult<Bytes> unpack_bit_plane(ByteView bytes, std::uint64_t width, std::uint64_t height,
                                  DecodeBudget* budget = nullptr);

}  // namespace av::psd
