#pragma once
// Named text styles in PSD type layers: written into the engine data of
// exported blocks, read back from imported ones, and the kerning modes of
// the document-wide text engine data.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "doc/text.h"
#include "text/engine_data.h"

namespace av::text {

// The block with both resource dictionaries listing the document's named
// styles after the normal sheet, and each run pointing to its style; none
// when the block or its engine data cannot be read.
std::optional<std::vector<std::uint8_t>> type_tool_block_sync_styles(std::span<const std::uint8_t> block,
                                                                     const doc::TextContent& content,
                                                                     const doc::TextStyles& styles,
                                                                     float resolution);

struct PsdCharacterSheet {
  std::string name;
  std::uint64_t index = 0;
  doc::CharStyle style;
};
struct PsdParagraphSheet {
  std::string name;
  std::uint64_t index = 0;
  doc::ParagraphStyle style;
  std::optional<doc::CharStyle> default_char_style;
};
struct PsdTextStyles {
  doc::CharStyle base_char;
  std::vector<PsdCharacterSheet> character_sheets;
  std::vector<PsdParagraphSheet> paragraph_sheets;
  std::vector<std::optional<std::size_t>> style_run_refs;
  std::vector<std::uint64_t> style_run_lengths;
  std::vector<std::optional<std::size_t>> paragraph_run_refs;
  doc::ParagraphStyle base_paragraph;
};

bool type_layer_has_named_styles(std::span<const std::uint8_t> block);
std::optional<PsdTextStyles> psd_text_styles_from_type_layer(std::span<const std::uint8_t> block, float resolution);

std::optional<EngineValue> engine_value_at_path(const EngineValue& value, const std::vector<std::string>& path);
// Kerning modes of the layer's frame in the document-wide text engine data.
void apply_global_text_kerning(doc::TextContent& content, std::span<const std::uint8_t> block,
                               const EngineValue& global);

}  // namespace av::text
