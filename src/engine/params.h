#pragma once
// The shared readers of command parameters (colours, ids, coordinates, blend
// modes by name, the mask target, margins, tab indices) with the same rules
// and messages everywhere, and the check every pixel edit passes before it
// touches a layer.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "color/rect.h"
#include "doc/blend_mode.h"
#include "engine/command_error.h"
#include "json/fwd.h"

namespace av::doc {
struct Document;
}
namespace av::raster {
class Surface;
}

namespace av::engine {

using Rgba = std::array<float, 4>;

// "#rrggbb" or "#rrggbbaa" (any number of leading "#").
std::optional<Rgba> parse_hex_color(std::string_view text);
// A hex text or an array of at least three numbers (elements that are no
// number read 0; a fourth is the alpha); none otherwise. A number that
// overflows f32 is refused (InvalidParams under `id`): an infinite colour
// would poison every composite it reaches.
CommandResult<std::optional<Rgba>> param_color_opt(std::string_view id, const json::Value& params,
                                                   std::string_view key);
// The same reading of one value (`key` names it in the overflow error).
CommandResult<std::optional<Rgba>> color_from_json(std::string_view id, std::string_view key,
                                                   const json::Value& value);
// param_color_opt, else the default.
CommandResult<Rgba> param_color(std::string_view id, const json::Value& params,
                                std::string_view key, const Rgba& fallback);
// An unsigned integer up to 4294967295, else InvalidParams.
CommandResult<std::uint32_t> param_id_u32(std::string_view id, std::string_view key,
                                          const json::Value& value);
// None when absent or not a number; rounded half away from zero; InvalidParams
// outside the 32-bit range.
CommandResult<std::optional<std::int32_t>> param_i32_coord(std::string_view id,
                                                           const json::Value& params,
                                                           std::string_view key);
bool params_target_is_mask(const json::Value& params);
// The colour-to-alpha thresholds: a member that is absent (or params that
// are no object) passes; otherwise a finite number within 0..1, else
// "`key` must be a number in 0..1" / "`key` must be in 0..1" for
// filter.other.colorToAlpha.
CommandResult<Done> param_check_unit_number(const json::Value& params, std::string_view key);
std::optional<std::int64_t> param_margin(const json::Value& params);

// document.pixel "x" / "y": 0 when absent or not a number.
CommandResult<std::int32_t> param_pixel_coord(const json::Value& params, std::string_view key);

// The "midpoints" of a gradient: every element a number finite as f32, each
// clamped to 0.05..0.95; one bad element refuses the whole list.
std::optional<std::vector<float>> gradient_midpoints_param(std::span<const json::Value> items);
// [x0, y0, x1, y1] as integers.
json::Value rect_to_json_array(const color::Rect& rect);
// Four numbers, non-finite ones as null.
json::Value json_array_from_f32x4(const std::array<float, 4>& values);

// Paint targets a pixel edit can be pointed at by its "target" parameter.
struct PaintTarget {
  enum class Kind : std::uint8_t { Pixels, Mask, QuickMask, Channel };
  Kind kind = Kind::Pixels;
  std::uint32_t channel = 0;
};
// "mask", "quickMask", {"channel": unsigned integer}; anything else pixels.
PaintTarget parse_paint_target(const json::Value& params);
// The alpha channel or quick-mask surface of the document copy.
CommandResult<raster::Surface*> resolve_mask_or_channel_target(doc::Document& document,
                                                               const PaintTarget& target);

// The surface a pixel edit writes in the working copy: the layer's mask with
// "target": "mask", else its pixels; refused for locked layers, missing
// layers, layers without a mask and layers that are not pixel layers.
CommandResult<raster::Surface*> ensure_layer_unlocked(doc::Document& document, LayerId layer,
                                                      const json::Value& params);

}  // namespace av::engine
