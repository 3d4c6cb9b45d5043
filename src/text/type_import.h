#pragma once
// PSD type layers opened as editable text layers: the type-tool block and
// its engine data read back into a text layer's content, falling back key
// by key to defaults and never failing on malformed engine data.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "doc/text.h"
#include "text/type_tool_block.h"
#include "text/engine_data.h"

namespace av::text {

// None only when the block itself cannot be read.
std::optional<doc::TextContent> text_content_from_type_tool_block(std::span<const std::uint8_t> block,
                                                                  float resolution);
bool type_layer_text_is_blank(std::span<const std::uint8_t> block);

// UTF-16 run lengths as UTF-8 byte lengths over the text.
std::vector<std::uint64_t> utf16_run_lengths_to_utf8(std::string_view text, const std::vector<double>& lengths);
std::vector<double> engine_data_numbers(const EngineValue* value);
std::optional<std::array<double, 4>> descriptor_bounding_box(const psd::Descriptor& d);

}  // namespace av::text
