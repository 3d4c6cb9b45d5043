#pragma once
// A gray tile: a single-channel image of 16-bit samples, the sampled tip of a
// brush and the tile of a brush texture. Written with its samples as Base64
// text (two bytes each, low byte first); read back from that text or from a
// list of numbers 0.0 .. 1.0.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"
#include "json/error.h"
#include "json/fwd.h"
#include "json/value.h"

namespace av::engine {

// Invariant of every tile a reader gives: samples.size() == width * height,
// and that is not 0.
struct GrayTile {
  std::vector<std::uint16_t> samples;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const GrayTile&, const GrayTile&) = default;
};

// The samples as read, before decoding: the Base64 text or the numbers.
struct DataIn {
  std::variant<std::string, std::vector<float>> value;
  friend bool operator==(const DataIn&, const DataIn&) = default;
};

// The accepted form of a tile: {"width", "height", "data"} or the array of
// the three.
struct GrayTileIn {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  DataIn data;
  friend bool operator==(const GrayTileIn&, const GrayTileIn&) = default;
};

core::Result<GrayTile, json::Error> gray_tile_from_json_value(json::Value v);
// One tile at the text's start; only whitespace may follow.
core::Result<GrayTile, json::Error> gray_tile_from_json_text(std::string_view text);
// {key: {"width", "height", "data"}}.
json::Value gray_tile_to_json_value(std::string_view key, const GrayTile& tile);

// The tile of a form already read: "invalid base64 in tile data", or "tile
// data has N samples, expected W×H" when the count is not width × height or
// that is 0.
core::Result<GrayTile, json::Error> gray_tile_from_in(const GrayTileIn& in);
// The form the writers give: the samples as Base64 text.
GrayTileIn gray_tile_to_in(const GrayTile& tile);

}  // namespace av::engine
