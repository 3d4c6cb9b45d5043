#include "format/content.h"

#include <zstd.h>

#include <algorithm>

#include <fmt/format.h>

#include "core/contract.h"
#include "format/blake3.h"
#include "format/content_internal.h"

namespace av::format {

namespace {

constexpr char kDigits[] = "0123456789abcdef";

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One decoder and one encoder context per thread, reused across entries.
struct ZstdContexts {
  ZSTD_DCtx* d = nullptr;
  ZSTD_CCtx* c = nullptr;
  ~ZstdContexts() {
    ZSTD_freeDCtx(d);
    ZSTD_freeCCtx(c);
  }
};
thread_local ZstdContexts t_zstd;

ZSTD_DCtx* decoder() {
  if (!t_zstd.d) {
    t_zstd.d = ZSTD_createDCtx();
    if (!t_zstd.d) throw std::bad_alloc();
  }
  ZSTD_DCtx_reset(t_zstd.d, ZSTD_reset_session_only);
  return t_zstd.d;
}

ZSTD_CCtx* encoder() {
  if (!t_zstd.c) {
    t_zstd.c = ZSTD_createCCtx();
    if (!t_zstd.c) throw std::bad_alloc();
  }
  ZSTD_CCtx_reset(t_zstd.c, ZSTD_reset_session_and_parameters);
  ZSTD_CCtx_setParameter(t_zstd.c, ZSTD_c_compressionLevel, 1);
  ZSTD_CCtx_setParameter(t_zstd.c, ZSTD_c_windowLog, 17);
  ZSTD_CCtx_setParameter(t_zstd.c, ZSTD_c_checksumFlag, 1);
  ZSTD_CCtx_setParameter(t_zstd.c, ZSTD_c_contentSizeFlag, 1);
  return t_zstd.c;
}

}  // namespace

namespace detail {

core::Result<std::vector<std::uint8_t>, std::string> zstd_decode_capped(
    std::span<const std::uint8_t> data, std::uint64_t cap, std::size_t reserve) {
  std::vector<std::uint8_t> out;
  if (data.empty()) return out;
  ZSTD_DCtx* dctx = decoder();
  out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(cap, reserve)));
  ZSTD_inBuffer in{data.data(), data.size(), 0};
  std::size_t produced = 0;
  for (;;) {
    if (produced == out.size()) {
      if (produced >= cap) break;  // the cap is reached: the caller reports it
      const std::uint64_t grown = std::max<std::uint64_t>(produced * 2ull, produced + 65536ull);
      out.resize(static_cast<std::size_t>(std::min(cap, grown)));
    }
    ZSTD_outBuffer ob{out.data(), out.size(), produced};
    const std::size_t ret = ZSTD_decompressStream(dctx, &ob, &in);
    produced = ob.pos;
    if (ZSTD_isError(ret)) return core::Err{std::string(ZSTD_getErrorName(ret))};
    if (ret == 0) {
      if (in.pos == in.size) break;  // the last frame is complete
      continue;                      // another frame follows
    }
    if (in.pos == in.size && ob.pos < ob.size) return core::Err{std::string("incomplete frame")};
  }
  out.resize(produced);
  return out;
}

}  // namespace detail

std::string content_hash_hex(std::span<const std::uint8_t> bytes) {
  const Blake3Digest d = blake3(bytes);
  return hex_encode(d);
}

bool is_hash_text(std::string_view text) noexcept {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::string hex_encode(std::span<const std::uint8_t> bytes) {
  std::string out(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  return out;
}

FormatResult<std::vector<std::uint8_t>> decode_hex(std::string_view text) {
  auto bad = [&] { return core::Err{FormatError::corrupt(fmt::format("bad hex `{}`", text))}; };
  if (text.size() % 2) return bad();
  std::vector<std::uint8_t> out(text.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int hi = hex_value(text[2 * i]);
    const int lo = hex_value(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return bad();
    out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return out;
}

FormatResult<std::array<std::uint8_t, 4>> decode_hex_key4(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  AV_TRY_ASSIGN(bytes, decode_hex(text));
  if (bytes.size() != 4) {
    return core::Err{FormatError::corrupt(fmt::format("bad 4-byte key `{}`", text))};
  }
  return std::array<std::uint8_t, 4>{bytes[0], bytes[1], bytes[2], bytes[3]};
}

FormatResult<std::vector<std::uint8_t>> decode_zstd_entry(std::span<const std::uint8_t> data,
                                                          std::uint64_t expected_len,
                                                          std::string_view name) {
  constexpr std::uint64_t kMaxReserve = 67108864;  // 64 MiB
  const std::uint64_t cap = expected_len == UINT64_MAX ? expected_len : expected_len + 1;
  auto decoded = detail::zstd_decode_capped(
      data, cap, static_cast<std::size_t>(std::min(expected_len, kMaxReserve)));
  if (!decoded.ok()) return core::Err{zstd_error(name, decoded.error())};
  std::vector<std::uint8_t> out = std::move(decoded).value();
  if (out.size() != expected_len) {
    return core::Err{FormatError::corrupt(
        fmt::format("{}: expected {} bytes, got {}", name, expected_len, out.size()))};
  }
  return out;
}

std::vector<std::uint8_t> encode_zstd_entry(std::span<const std::uint8_t> bytes) {
  ZSTD_CCtx* cctx = encoder();
  std::vector<std::uint8_t> out(ZSTD_compressBound(bytes.size()));
  const std::size_t n = ZSTD_compress2(cctx, out.data(), out.size(), bytes.data(), bytes.size());
  // With a bound-sized output and fixed valid parameters only memory can fail.
  if (ZSTD_isError(n)) throw std::bad_alloc();
  out.resize(n);
  return out;
}

FormatError zstd_error(std::string_view name, std::string_view message) {
  return FormatError::corrupt(fmt::format("{}: zstd: {}", name, message));
}

}  // namespace av::format
