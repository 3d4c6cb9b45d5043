#pragma once
// A single-channel tile of 16-bit samples: the image of a sampled brush tip
// and of a brush texture held as a tile. Written as {"width", "height",
// "data"} with the samples as standard Base64 of little-endian pairs; read
// from that form or with "data" as a list of numbers 0..1, one per sample.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "doc/json_forms.h"
#include "engine/schema/schema_family.h"
#include "json/fwd.h"

namespace av::engine {

using doc::JsonResult;

// Holds width × height samples, row by row; a tile read from JSON is never
// empty.
struct GrayTile {
  std::vector<std::uint16_t> samples;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const GrayTile&, const GrayTile&) = default;
};

// {key: {"width", "height", "data"}}.
json::Value gray_tile_to_json_value(std::string_view key, const GrayTile& tile);
JsonResult<GrayTile> gray_tile_from_json_value(json::Value value);
// One tile from the whole text; errors carry their line and column.
JsonResult<GrayTile> gray_tile_from_json_text(std::string_view text);

std::span<const SchemaFamily> gray_tile_schema_families();

}  // namespace av::engine
