// One packed buffer of a deep OpenEXR chunk unpacked to exactly the size the
// caller expects. No buffer is reserved beyond 1 MiB before data arrives,
// and no output grows past expected + 1 bytes, so a forged size cannot
// force a large allocation.

#include <zlib.h>

#include <algorithm>

#include "codecs/codecs/exr/exr_internal.h"
#include "fmt/format.h"

namespace av::codecs::exr {

namespace {

constexpr std::uint64_t kFirstReserve = 1 << 20;

std::vector<std::uint8_t> reserved(std::uint64_t expected) {
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(std::min(expected, kFirstReserve)));
  return out;
}

CodecResult<std::vector<std::uint8_t>> unpack_rle(std::span<const std::uint8_t> in,
                                                  std::uint64_t expected, std::string_view what) {
  std::vector<std::uint8_t> out = reserved(expected);
  std::size_t i = 0;
  while (i < in.size()) {
    const auto n = static_cast<std::int8_t>(in[i++]);
    if (n < 0) {
      const std::size_t run = static_cast<std::size_t>(-static_cast<int>(n));
      if (out.size() + run > expected) {
        return core::Err{malformed(fmt::format("{}: RLE data expands past {} bytes", what, expected))};
      }
      if (in.size() - i < run) {
        return core::Err{malformed(fmt::format("{}: RLE run points past the compressed data", what))};
      }
      out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i),
                 in.begin() + static_cast<std::ptrdiff_t>(i + run));
      i += run;
    } else {
      const std::size_t run = static_cast<std::size_t>(n) + 1;
      if (out.size() + run > expected) {
        return core::Err{malformed(fmt::format("{}: RLE data expands past {} bytes", what, expected))};
      }
      if (i >= in.size()) {
        return core::Err{malformed(fmt::format("{}: RLE run points past the compressed data", what))};
      }
      out.insert(out.end(), run, in[i++]);
    }
  }
  if (out.size() != expected) {
    return core::Err{malformed(
        fmt::format("{}: RLE data expands to {} bytes, expected {}", what, out.size(), expected))};
  }
  return out;
}

CodecResult<std::vector<std::uint8_t>> unpack_zip(std::span<const std::uint8_t> in,
                                                  std::uint64_t expected, std::string_view what) {
  const std::uint64_t cap = expected == UINT64_MAX ? expected : expected + 1;
  std::vector<std::uint8_t> out = reserved(expected);
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) {
    return core::Err{malformed(fmt::format("{}: zlib data is malformed", what))};
  }
  zs.next_in = const_cast<Bytef*>(in.data());
  std::size_t in_left = in.size();
  bool ended = false;
  bool failed = false;
  std::uint8_t buf[1 << 15];
  while (out.size() < cap) {
    if (zs.avail_in == 0 && in_left > 0) {
      const auto step = static_cast<uInt>(std::min<std::size_t>(in_left, 1u << 30));
      zs.avail_in = step;
      in_left -= step;
    }
    const std::uint64_t room = std::min<std::uint64_t>(sizeof buf, cap - out.size());
    zs.next_out = buf;
    zs.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const std::size_t produced = static_cast<std::size_t>(room - zs.avail_out);
    out.insert(out.end(), buf, buf + produced);
    if (rc == Z_STREAM_END) {
      ended = true;
      break;
    }
    if (rc != Z_OK) {
      // Z_BUF_ERROR: no progress possible, the stream is cut off.
      failed = true;
      break;
    }
  }
  inflateEnd(&zs);
  if (failed || (!ended && out.size() < cap)) {
    return core::Err{malformed(fmt::format("{}: zlib data is malformed", what))};
  }
  if (out.size() != expected) {
    return core::Err{malformed(
        fmt::format("{}: zlib data expands to {} bytes, expected {}", what, out.size(), expected))};
  }
  return out;
}

}  // namespace

void exr_delta_decode(std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(bytes[i - 1] + bytes[i] - 128);
  }
}

void exr_interleave(std::vector<std::uint8_t>& bytes) {
  const std::size_t n = bytes.size();
  const std::size_t h = n - n / 2;
  std::vector<std::uint8_t> out(n);
  for (std::size_t k = 0; 2 * k < n; ++k) {
    out[2 * k] = bytes[k];
    if (2 * k + 1 < n) out[2 * k + 1] = bytes[h + k];
  }
  bytes = std::move(out);
}

CodecResult<std::vector<std::uint8_t>> decompress_deep_block(std::uint8_t compression,
                                                             std::span<const std::uint8_t> packed,
                                                             std::uint64_t expected,
                                                             std::string_view what) {
  // A chunk that did not shrink is stored raw, whatever the method.
  if (packed.size() == expected) return std::vector<std::uint8_t>(packed.begin(), packed.end());
  std::vector<std::uint8_t> out;
  switch (compression) {
    case 0:
      return core::Err{malformed(fmt::format("{}: expected {} uncompressed bytes, found {}", what,
                                             expected, packed.size()))};
    case 1: AV_TRY_ASSIGN(out, unpack_rle(packed, expected, what)); break;
    case 2: AV_TRY_ASSIGN(out, unpack_zip(packed, expected, what)); break;
    default:
      return core::Err{unsupported(
          fmt::format("deep data with {} compression (NONE, RLE and ZIPS are supported)",
                      exr_compression_name(compression)))};
  }
  exr_delta_decode(out);
  exr_interleave(out);
  return out;
}

}  // namespace av::codecs::exr
