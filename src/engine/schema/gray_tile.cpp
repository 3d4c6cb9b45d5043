#include "engine/schema/gray_tile.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/base64.h"
#include "core/saturate.h"
#include "engine/schema/style_record_codecs.h"
#include "json/value.h"

namespace av::engine {

namespace {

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
    if (!core::base64_decode(*text, bytes)) return core::Err{json::Error("invalid base64 in tile data")};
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
  return GrayTileIn{tile.width, tile.height, DataIn{core::base64_encode(bytes)}};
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
