// Text metadata of PNG files, read from the bytes the PNG decoder consumed.

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "codecs/codec_internal.h"
#include "codecs/codecs/readers_internal.h"

namespace av::codecs {

namespace {

constexpr const char* kTextLimit = "PNG decoded text metadata exceeds max_alloc";
constexpr std::string_view kXmpKeyword = "XML:com.rarev.xmp";

CodecError text_limit() { return CodecError::limit_exceeded(kTextLimit); }

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

std::string latin1_to_string(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::uint8_t b : bytes) {
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else {
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

bool append_decoded_text(std::string& out, std::span<const std::uint8_t> bytes, bool latin1,
                         std::uint64_t budget) {
  std::uint64_t needed = bytes.size();
  if (latin1) {
    for (std::uint8_t b : bytes) needed += b >= 0x80;
  }
  if (out.size() + needed > budget) return false;
  try {
    if (latin1) {
      out += latin1_to_string(bytes);
    } else {
      out.append(bytes.begin(), bytes.end());
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The decoded text, nothing (skip the chunk) or the limit error.
CodecResult<std::optional<std::string>> decode_png_text(std::span<const std::uint8_t> payload,
                                                         bool compressed, bool latin1,
                                                         std::uint64_t budget) {
  std::string out;
  if (!compressed) {
    if (!latin1 && !is_valid_utf8(payload)) return std::optional<std::string>{};
    if (!append_decoded_text(out, payload, latin1, budget)) return core::Err{text_limit()};
    return std::optional<std::string>{std::move(out)};
  }
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::optional<std::string>{};
  std::uint8_t window[8192];
  z.next_in = const_cast<Bytef*>(payload.data());
  z.avail_in = static_cast<uInt>(payload.size());
  bool ended = false;
  bool over = false;
  while (true) {
    z.next_out = window;
    z.avail_out = sizeof window;
    const uInt in_before = z.avail_in;
    const int rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = sizeof window - z.avail_out;
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;  // data, dictionary
    if (produced > 0 &&
        !append_decoded_text(out, std::span<const std::uint8_t>(window, produced), latin1,
                             budget)) {
      over = true;
      break;
    }
    if (rc == Z_STREAM_END) {
      ended = true;
      break;
    }
    if (produced == 0 && z.avail_in == in_before) break;  // stalled: cut off
  }
  inflateEnd(&z);
  if (over) return core::Err{text_limit()};
  if (!ended) return std::optional<std::string>{};
  if (!latin1 && !is_valid_utf8(out)) return std::optional<std::string>{};
  return std::optional<std::string>{std::move(out)};
}

const std::uint8_t* find_zero(const std::uint8_t* p, const std::uint8_t* end) {
  return static_cast<const std::uint8_t*>(std::memchr(p, 0, static_cast<std::size_t>(end - p)));
}

}  // namespace

CodecResult<core::Done> read_png_text_chunks(std::span<const std::uint8_t> file,
                                             std::size_t consumed, std::uint64_t budget,
                                             ImageMetadata& metadata) {
  const auto data = file.first(std::min(consumed, file.size()));
  if (data.size() < 8) return core::Done{};
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  Pairs groups[3];  // tEXt, zTXt, iTXt
  std::size_t pos = 8;
  while (data.size() - pos >= 8) {
    const std::uint32_t length = be32(&data[pos]);
    const std::uint8_t* type = &data[pos + 4];
    if (length >= 0x80000000u) break;
    if (std::uint64_t{length} + 4 > data.size() - pos - 8) break;
    if (std::memcmp(type, "IEND", 4) == 0) break;
    const std::uint8_t* body = &data[pos + 8];
    const std::size_t next = pos + 12 + length;
    int kind = std::memcmp(type, "tEXt", 4) == 0   ? 0
               : std::memcmp(type, "zTXt", 4) == 0 ? 1
               : std::memcmp(type, "iTXt", 4) == 0 ? 2
                                                   : -1;
    pos = next;
    if (kind < 0 || length == 0) continue;
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, type, length + 4));
    if (crc != be32(body + length)) continue;
    const std::uint8_t* end = body + length;
    const std::uint8_t* kw_end = find_zero(body, end);
    if (!kw_end || kw_end == body || kw_end - body > 79) continue;
    const std::span<const std::uint8_t> keyword(body, kw_end);
    const std::uint8_t* p = kw_end + 1;
    std::span<const std::uint8_t> text;
    bool compressed = false;
    const bool latin1 = kind != 2;
    if (kind == 0) {
      text = {p, end};
    } else if (kind == 1) {
      if (p >= end || *p != 0) continue;
      compressed = true;
      text = {p + 1, end};
    } else {
      if (end - p < 2) continue;
      const std::uint8_t flag = p[0];
      const std::uint8_t method = p[1];
      if (flag > 1 || (flag == 1 && method != 0)) continue;
      compressed = flag == 1;
      p += 2;
      const std::uint8_t* lang_end = find_zero(p, end);
      if (!lang_end) continue;
      bool ascii = true;
      for (const std::uint8_t* q = p; q < lang_end; ++q) ascii = ascii && *q < 0x80;
      if (!ascii) continue;
      p = lang_end + 1;
      const std::uint8_t* tk_end = find_zero(p, end);
      if (!tk_end || !is_valid_utf8(std::span<const std::uint8_t>(p, tk_end))) continue;
      text = {tk_end + 1, end};
    }
    std::uint64_t kw_cost = keyword.size();
    for (std::uint8_t b : keyword) kw_cost += b >= 0x80;
    const std::uint64_t text_budget = kw_cost > budget ? 0 : budget - kw_cost;
    std::optional<std::string> decoded;
    AV_TRY_ASSIGN(decoded, decode_png_text(text, compressed, latin1, text_budget));
    if (!decoded) continue;
    if (kw_cost + decoded->size() > budget) return core::Err{text_limit()};
    budget -= kw_cost + decoded->size();
    std::string name = latin1_to_string(keyword);
    if (name == kXmpKeyword) {
      metadata.xmp = std::move(*decoded);
    } else {
      groups[kind].emplace_back(std::move(name), std::move(*decoded));
    }
  }
  for (auto& g : groups) {
    for (auto& pair : g) metadata.texts.push_back(std::move(pair));
  }
  return core::Done{};
}

}  // namespace av::codecs
