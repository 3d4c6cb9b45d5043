#include "engine/schema/gray_tile.h"

#include <algorithm>
#include <fmt/format.h>

#include "core/base64.h"
#include "core/saturate.h"
#include "engine/schema/gray_tile_codecs.h"

namespace av::engine {

namespace {

std::uint16_t sample_of(float v) {
  const float level = std::clamp(v, 0.0f, 1.0f) * 65535.0f + 0.5f;
  return static_cast<std::uint16_t>(std::min(core::saturating_cast<std::int64_t>(level),
                                             std::int64_t{65535}));
}

}  // namespace

core::Result<GrayTile, json::Error> gray_tile_from_in(const GrayTileIn& in) {
  GrayTile tile;
  if (const auto* text = std::get_if<std::string>(&in.data.value)) {
    auto bytes = core::base64_decode(*text);
    if (!bytes) return core::Err{json::Error("invalid base64 in tile data")};
    tile.samples.reserve(bytes->size() / 2);
    // A last byte without its partner is dropped.
    for (std::size_t i = 0; i + 1 < bytes->size(); i += 2)
      tile.samples.push_back(static_cast<std::uint16_t>((*bytes)[i] | ((*bytes)[i + 1] << 8)));
  } else {
    const auto& levels = std::get<std::vector<float>>(in.data.value);
    tile.samples.reserve(levels.size());
    for (float v : levels) tile.samples.push_back(sample_of(v));
  }
  const std::uint64_t expected = std::uint64_t{in.width} * in.height;
  if (expected == 0 || tile.samples.size() != expected) {
    return core::Err{json::Error(fmt::format("tile data has {} samples, expected {}\u00d7{}",
                                             tile.samples.size(), in.width, in.height))};
  }
  tile.width = in.width;
  tile.height = in.height;
  return tile;
}

GrayTileIn gray_tile_to_in(const GrayTile& tile) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(tile.samples.size() * 2);
  for (std::uint16_t s : tile.samples) {
    bytes.push_back(static_cast<std::uint8_t>(s & 0xff));
    bytes.push_back(static_cast<std::uint8_t>(s >> 8));
  }
  return GrayTileIn{tile.width, tile.height, DataIn{core::base64_encode(bytes)}};
}

core::Result<GrayTile, json::Error> gray_tile_from_json_value(json::Value v) {
  return json::from_value<GrayTile>(std::move(v));
}

core::Result<GrayTile, json::Error> gray_tile_from_json_text(std::string_view text) {
  return json::from_text<GrayTile>(text);
}

json::Value gray_tile_to_json_value(std::string_view key, const GrayTile& tile) {
  json::Object o;
  o.insert_or_assign(std::string(key), json::to_value(tile));
  return json::Value(std::move(o));
}

namespace schema_codecs {

namespace {

bool read_text_form(json::Value&& v, DataIn& out, json::ValueCtx& cx) {
  std::string s;
  if (!json::Codec<std::string>::read(std::move(v), s, cx)) return false;
  out.value = std::move(s);
  return true;
}

bool read_number_form(json::Value&& v, DataIn& out, json::ValueCtx& cx) {
  std::vector<float> levels;
  if (!json::Codec<std::vector<float>>::read(std::move(v), levels, cx)) return false;
  out.value = std::move(levels);
  return true;
}

}  // namespace

bool DataInCodec::read(json::Value&& v, DataIn& out, json::ValueCtx& cx) {
  return json::read_untagged(std::move(v), out, "DataIn", cx, read_text_form, read_number_form);
}

bool DataInCodec::read(json::TextReader& r, DataIn& out) {
  return json::read_via_value(r, out, [](json::Value&& v, DataIn& o, json::ValueCtx& cx) {
    return DataInCodec::read(std::move(v), o, cx);
  });
}

json::Value DataInCodec::to_value(const DataIn& x) {
  if (const auto* text = std::get_if<std::string>(&x.value)) return json::Value(*text);
  return json::to_value(std::get<std::vector<float>>(x.value));
}

void DataInCodec::write(json::Writer& w, const DataIn& x) {
  if (const auto* text = std::get_if<std::string>(&x.value)) {
    w.string(*text);
  } else {
    json::Codec<std::vector<float>>::write(w, std::get<std::vector<float>>(x.value));
  }
}

bool GrayTileCodec::read(json::Value&& v, GrayTile& out, json::ValueCtx& cx) {
  GrayTileIn in;
  if (!json::Codec<GrayTileIn>::read(std::move(v), in, cx)) return false;
  auto tile = gray_tile_from_in(in);
  if (!tile.ok()) return cx.fail(std::move(tile).error());
  out = std::move(tile).value();
  return true;
}

bool GrayTileCodec::read(json::TextReader& r, GrayTile& out) {
  GrayTileIn in;
  if (!json::Codec<GrayTileIn>::read(r, in)) return false;
  auto tile = gray_tile_from_in(in);
  if (!tile.ok()) return r.fail(std::move(tile).error());
  out = std::move(tile).value();
  return true;
}

json::Value GrayTileCodec::to_value(const GrayTile& x) {
  return json::Codec<GrayTileIn>::to_value(gray_tile_to_in(x));
}

void GrayTileCodec::write(json::Writer& w, const GrayTile& x) {
  json::Codec<GrayTileIn>::write(w, gray_tile_to_in(x));
}

}  // namespace schema_codecs

}  // namespace av::engine
