#pragma once
// Channel compression: raw, PackBits (RLE), ZIP and ZIP with row
// prediction; the size arithmetic and the decoded-size limit that protect
// both directions.

#include <cstdint>

#include "psd/io.h"

namespace av::psd {

// The largest decoded pixel block: 8 GiB (exactly 8 GiB is allowed).
inline constexpr std::uint64_t MAX_DECODED_BYTES = 8ull << 30;

struct PlaneLayout {
  std::uint64_t planes = 1;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint16_t depth = 8;
  bool is_psb = false;
};

// Bytes per row: ceil(width/8) at depth 1, else width x bytes per sample
// (saturating).
std::uint64_t plane_row_bytes(std::uint64_t width, std::uint16_t depth);
PsdResult<std::uint64_t> decoded_plane_size(const PlaneLayout& layout);

PsdResult<Bytes> decode_channel(PsdCompression compression, std::uint16_t code, ByteView stored,
                                const PlaneLayout& layout);
PsdResult<Bytes> psd_compress_channel(PsdCompression compression, std::uint16_t code,
                                      ByteView decoded, const PlaneLayout& layout);

void packbits_encode_row(ByteView row, Bytes& out);
PsdResult<core::Done> packbits_decode_row(ByteView encoded, std::uint64_t expected, Bytes& out);

Bytes zlib_compress(ByteView bytes);
PsdResult<Bytes> zlib_decompress_exact(ByteView bytes, std::uint64_t expected);

PsdResult<core::Done> predict_encode(std::span<std::uint8_t> bytes, const PlaneLayout& layout);
PsdResult<core::Done> predict_decode(std::span<std::uint8_t> bytes, const PlaneLayout& layout);

}  // namespace av::psd
