#pragma once
// JSON forms of the gray tile (declarations for the JSON layer). Heavy:
// include in .cpp files and tests.

#include "engine/schema/gray_tile.h"
#include "json/record.h"

namespace av::engine::schema_codecs {

// Untagged: the text form is tried first, then a list of numbers; when
// neither fits, "data did not match any variant of untagged enum DataIn".
struct DataInCodec {
  using value_type = DataIn;
  static bool read(json::Value&& v, DataIn& out, json::ValueCtx& cx);
  static bool read(json::TextReader& r, DataIn& out);
  static json::Value to_value(const DataIn& x);
  static void write(json::Writer& w, const DataIn& x);
};

}  // namespace av::engine::schema_codecs

template <>
struct av::json::Codec<av::engine::DataIn> : av::engine::schema_codecs::DataInCodec {};

namespace av::engine::schema_codecs {

inline constexpr auto kGrayTileInRecord = json::record<GrayTileIn>(
    "GrayTileIn", json::required("width", &GrayTileIn::width),
    json::required("height", &GrayTileIn::height), json::required("data", &GrayTileIn::data));

// Read as a GrayTileIn, then decoded (its errors after the record's own).
struct GrayTileCodec {
  using value_type = GrayTile;
  static bool read(json::Value&& v, GrayTile& out, json::ValueCtx& cx);
  static bool read(json::TextReader& r, GrayTile& out);
  static json::Value to_value(const GrayTile& x);
  static void write(json::Writer& w, const GrayTile& x);
};

}  // namespace av::engine::schema_codecs

template <>
struct av::json::Codec<av::engine::GrayTileIn>
    : av::json::RecordCodec<av::engine::schema_codecs::kGrayTileInRecord> {};
template <>
struct av::json::Codec<av::engine::GrayTile> : av::engine::schema_codecs::GrayTileCodec {};
