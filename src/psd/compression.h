#pragma once
// Channel compression: raw, PackBits (RLE), ZIP and ZIP with row
// prediction; the size arithmetic and the decoded-size limit that protect
// both directions.

#include <atomic>
#include <cstdint>

#include "psd/io.h"

namespace av::psd {

// The largest decoded pixel block: 8 GiB (exactly 8 GiB is allowed).
inline constexpr std::uint64_t MAX_DECODED_BYTES = 8ull << 30;

// What one import may decode in all (16 GiB): several planes that each stay
// under MAX_DECODED_BYTES must not add up to more than the machine holds.
inline constexpr std::uint64_t MAX_IMPORT_DECODED_BYTES = 16ull << 30;

// The decoded bytes of one import. Every decoder that is handed one charges
// a plane's size before it reserves room for it, so a hostile file is
// refused with a clear error instead of exhausting memory part-way (or
// being killed later by overcommit). One budget per import; the threads
// that decode its planes may share it.
class DecodeBudget {
 public:
  explicit DecodeBudget(std::uint64_t limit = MAX_IMPORT_DECODED_BYTES) noexcept
      : limit_(limit) {}
  DecodeBudget(const DecodeBudget&) = delete;
  DecodeBudget& operator=(const DecodeBudget&) = delete;

  // Takes `bytes`; when they do not fit nothing is taken and the result is
  // LimitExceeded "decoding {bytes} more bytes would exceed the import's
  // budget of {limit} bytes ({used} already decoded)".
  PsdResult<core::Done> charge(std::uint64_t bytes);
  std::uint64_t used() const noexcept { return used_.load(std::memory_order_relaxed); }
  std::uint64_t limit() const noexcept { return limit_; }

 private:
  std::atomic<std::uint64_t> used_{0};
  std::uint64_t limit_;
};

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

// With a budget, the decoded size is charged to it before anything is
// reserved.
PsdResult<Bytes> decode_channel(PsdCompression compression, std::uint16_t code, ByteView stored,
                                const PlaneLayout& layout, DecodeBudget* budget = nullptr);
PsdResult<Bytes> psd_compress_channel(PsdCompression compression, std::uint16_t code,
                                      ByteView decoded, const PlaneLayout& layout);

void packbits_encode_row(ByteView row, Bytes& out);
PsdResult<core::Done> packbits_decode_row(ByteView encoded, std::uint64_t expected, Bytes& out);

Bytes zlib_compress(ByteView bytes);
PsdResult<Bytes> zlib_decompress_exact(ByteView bytes, std::uint64_t expected);

PsdResult<core::Done> predict_encode(std::span<std::uint8_t> bytes, const PlaneLayout& layout);
PsdResult<core::Done> predict_decode(std::span<std::uint8_t> bytes, const PlaneLayout& layout);

}  // namespace av::psd
