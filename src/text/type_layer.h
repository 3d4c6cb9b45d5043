#pragma once
// PSD type-layer data of a text layer: the style dictionaries of its engine
// data, the engine data itself (merged into what the layer already carried)
// and the complete type-tool block.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doc/text.h"
#include "text/type_tool_block.h"
#include "text/engine_data.h"

namespace av::text {

// 72 / resolution, or 1 when the resolution is not positive.
float engine_length_scale(float resolution);

EngineValue style_sheet_data_from_char_style(const doc::CharStyle& style, std::uint64_t font_index,
                                             float scale);
EngineValue paragraph_sheet_properties(const doc::ParagraphStyle& style, float scale);
EngineValue font_set_entry(const std::string& name);
std::string postscript_font_name(const doc::CharStyle& style);

// Sets the first byte-equal key in place or appends it; only on a Dict.
void engine_dict_set(EngineValue& dict, std::string_view key, EngineValue value);
EngineValue engine_data_default_root();
EngineValue engine_data_from_text(const doc::TextContent& content, const EngineValue* previous,
                                  float resolution);

// The type-tool block bytes of a text layer, built over its stored block.
std::vector<std::uint8_t> psd_type_descriptor_from_text(const doc::TextContent& content, float resolution,
                                                        const std::optional<std::array<float, 4>>& rect);

}  // namespace av::text
