// Engine data of PSD type layers from hostile bytes: parsing ends in a value
// or a positioned error text; a parsed value goes through the lookups and
// the writer, and the written text is parsed again. The same bytes are read
// as a type-tool block (descriptors), a block that reads is written back, and
// the block is imported as a type layer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "text/type_tool_block.h"
#include "text/engine_data.h"
#include "text/type_import.h"
#include "text/type_styles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto parsed = av::text::engine_data_parse(bytes);
  if (!parsed.ok()) {
    if (parsed.error().text().empty()) std::abort();
  } else {
    (void)av::text::engine_data_font_names(&parsed.value());
    (void)av::text::engine_data_sheet_parent(&parsed.value(), {"a", "b"}, 2, 0);
    // Keys and names are written unchecked, so the text need not read back
    // the same; it must still parse without harm.
    (void)av::text::engine_data_parse(av::text::engine_data_to_text(parsed.value()));
  }
  (void)av::text::engine_data_parse_dict_body(bytes);
  if (auto block = av::text::type_tool_block_read(bytes)) {
    const auto written = av::text::type_tool_block_write(*block);
    if (!av::text::type_tool_block_read(written)) std::abort();
  }
  (void)av::text::text_content_from_type_tool_block(bytes, 300.0f);
  (void)av::text::type_layer_text_is_blank(bytes);
  (void)av::text::type_layer_has_named_styles(bytes);
  (void)av::text::psd_text_styles_from_type_layer(bytes, 300.0f);
  return 0;
}
