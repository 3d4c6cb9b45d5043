#pragma once
// Custom-shape outlines in their compact text form, the preset path
// language ("M x y L x y C ... Q ... Z O cx cy r !"), and the built-in shape
// groups written in it. The same parser reads the "path" a user gives when
// creating a shape preset, so it treats its text as outside input: bounded
// in length and number count, every number finite and of sane magnitude.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "doc/path.h"
#include "engine/schema/shape_records.h"
#include "engine/schema/tool_presets.h"

namespace av::engine {

// Longest text accepted, in bytes.
inline constexpr std::size_t kPresetPathMaxBytes = std::size_t{1} << 20;
// Most numbers one text may hold.
inline constexpr std::size_t kPresetPathMaxNumbers = 100'000;
// Largest magnitude of a number; keeps every derived control point finite.
inline constexpr double kPresetPathMaxMagnitude = 1e9;

// The closed subpaths of the text (fill rule NonZero, not inverted; ops
// Combine or Subtract), or the message of the first fault.
core::Result<doc::Path, std::string> parse_preset_path(std::string_view text);

// The outline of an n-pointed star in the box 0..100, its inner points at
// `inner_ratio` of the outer radius, first point at the top.
std::string star_path_text(std::uint32_t points, double inner_ratio);

// The presets of the pairs whose text parses, in order; a pair whose text
// the parser refuses is left out.
std::vector<ShapePreset> builtin_shapes_parse(
    std::vector<std::pair<std::string, std::string>> named_texts);

// The five built-in groups ("Symbols", "Arrows", "Speech Bubbles", "Nature",
// "Animals"), built afresh on each call.
std::vector<Group<ShapePreset>> builtin_shape_groups();

}  // namespace av::engine
