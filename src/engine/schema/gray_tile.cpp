#include "engine/schema/gray_tile.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/saturate.h"
#include "engine/schema/style_record_codecs.h"
#include "json/value.h"

namespace av::engine {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard Base64 with "=" padding, no line breaks.
std::string base64_encode(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8) |
                            std::uint32_t(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t n = std::uint32_t(bytes[i]) << 16;
    if (rest == 2) n |= std::uint32_t(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

int base64_digit(char c) noexcept {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool base64_space(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Decodes standard Base64, skipping ASCII whitespace anywhere. The digits
// must come in groups of four, padding only at the end of the last group;
// false for anything else.
bool base64_decode(std::string_view text, std::vector<std::uint8_t>& out) {
  out.clear();
  out.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  int digits = 0;   // digits in the current group
  int padding = 0;  // "=" seen (only at the end)
  for (const char c : text) {
    if (base64_space(c)) continue;
    if (c == '=') {
      // "=" may stand only in the last two places of a group of 2 or 3 digits.
      if (digits + padding < 2 || digits + padding >= 4) return false;
      ++padding;
      if (digits + padding == 4) {
        if (digits == 2) out.push_back(static_cast<std::uint8_t>(group >> 4));
        if (digits == 3) {
          out.push_back(static_cast<std::uint8_t>(group >> 10));
          out.push_back(static_cast<std::uint8_t>(group >> 2));
        }
      }
      continue;
    }
    const int d = base64_digit(c);
    if (d < 0 || padding > 0) return false;
    group = (group << 6) | static_cast<std::uint32_t>(d);
    if (++digits == 4) {
      out.push_back(static_cast<std::uint8_t>(group >> 16));
      out.push_back(static_cast<std::uint8_t>(group >> 8));
      out.push_back(static_cast<std::uint8_t>(group));
      group = 0;
      digits = 0;
    }
  }
  if (padding > 0) return digits + padding == 4;
  return digits == 0;
}

// 0..1 to 0..65535, rounded half up.
std::uint16_t sample_from_unit(float v) {
  const float clamped = std::isnan(v) ? 0.0f : std::fmin(std::fmax(v, 0.0f), 1.0f);
  return core::saturating_cast<std::uint16_t>(std::trunc(clamped * 65535.0f + 0.5f));
}

}  // namespace

namespace schema_codec {

bool DataInCodec::read(json::Value&& v, DataIn& out, json::ValueCtx& cx) {
  return json::read_untagged(
      std::move(v), out, "DataIn", cx,
      [](json::Value&& s, DataIn& o, json::ValueCtx& c) {
        std::string text;
        if (!json::Codec<std::string>::read(std::move(s), text, c)) return false;
        o.value = std::move(text);
        return true;
      },
      [](json::Value&& a, DataIn& o, json::ValueCtx& c) {
        std::vector<float> numbers;
        if (!json::Codec<std::vector<float>>::read(std::move(a), numbers, c)) return false;
        o.value = std::move(numbers);
        return true;
      });
}

bool DataInCodec::read(json::TextReader& r, DataIn& out) {
  // The untagged choice needs the whole value at hand.
  return json::read_via_value(r, out, [](json::Value&& v, DataIn& o, json::ValueCtx& cx) {
    return read(std::move(v), o, cx);
  });
}

json::Value DataInCodec::to_value(const DataIn& x) {
  if (const auto* text = std::get_if<std::string>(&x.value)) return json::Value(*text);
  return json::Codec<std::vector<float>>::to_value(std::get<std::vector<float>>(x.value));
}

void DataInCodec::write(json::Writer& w, const DataIn& x) {
  if (const auto* text = std::get_if<std::string>(&x.value)) {
    w.string(*text);
  } else {
    json::Codec<std::vector<float>>::write(w, std::get<std::vector<float>>(x.value));
  }
}

core::Result<GrayTile, json::Error> gray_tile_from_form(GrayTileIn&& in) {
  GrayTile tile;
  tile.width = in.width;
  tile.height = in.height;
  if (auto* text = std::get_if<std::string>(&in.data.value)) {
    std::vector<std::uint8_t> bytes;
    if (!base64_decode(*text, bytes)) return core::Err{json::Error("invalid base64 in tile data")};
    // Pairs, low byte first; an odd last byte is dropped.
    tile.samples.resize(bytes.size() / 2);
    for (std::size_t i = 0; i < tile.samples.size(); ++i) {
      tile.samples[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
  } else {
    const auto& numbers = std::get<std::vector<float>>(in.data.value);
    tile.samples.reserve(numbers.size());
    for (const float v : numbers) tile.samples.push_back(sample_from_unit(v));
  }
  // Both factors fit in 32 bits, so the product fits in 64.
  const std::uint64_t expected = std::uint64_t(tile.width) * std::uint64_t(tile.height);
  if (expected == 0 || tile.samples.size() != expected) {
    return core::Err{json::Error(fmt::format("tile data has {} samples, expected {}\u00d7{}",
                                             tile.samples.size(), tile.width, tile.height))};
  }
  return tile;
}

GrayTileIn gray_tile_form(const GrayTile& tile) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(tile.samples.size() * 2);
  for (const std::uint16_t s : tile.samples) {
    bytes.push_back(static_cast<std::uint8_t>(s & 0xff));
    bytes.push_back(static_cast<std::uint8_t>(s >> 8));
  }
  return GrayTileIn{tile.width, tile.height, DataIn{base64_encode(bytes)}};
}

bool GrayTileCodec::read(json::Value&& v, GrayTile& out, json::ValueCtx& cx) {
  GrayTileIn in;
  if (!Form::read(std::move(v), in, cx)) return false;
  auto tile = gray_tile_from_form(std::move(in));
  if (!tile.ok()) return cx.fail(std::move(tile).error());
  out = std::move(tile).value();
  return true;
}

bool GrayTileCodec::read(json::TextReader& r, GrayTile& out) {
  GrayTileIn in;
  if (!Form::read(r, in)) return false;
  auto tile = gray_tile_from_form(std::move(in));
  if (!tile.ok()) return r.fail(std::move(tile).error());
  out = std::move(tile).value();
  return true;
}

}  // namespace schema_codec

json::Value gray_tile_to_json_value(std::string_view key, const GrayTile& tile) {
  json::Object o;
  o.insert_or_assign(std::string(key), json::to_value(tile));
  return json::Value(std::move(o));
}

JsonResult<GrayTile> gray_tile_from_json_value(json::Value value) {
  return json::from_value<GrayTile>(std::move(value));
}

JsonResult<GrayTile> gray_tile_from_json_text(std::string_view text) {
  return json::from_text<GrayTile>(text);
}

std::span<const SchemaFamily> gray_tile_schema_families() {
  static constexpr SchemaFamily kFamilies[] = {schema_family<GrayTile>("GrayTile")};
  return kFamilies;
}

}  // namespace av::engine
