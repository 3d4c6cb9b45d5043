#pragma once
// Projects saved by the editor's version 0.3 (a ZIP archive holding
// "document.json" and PNG images of the layers and masks), read in memory
// and converted into a document; what the old format held that is not
// carried over is reported in warnings.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "color/color.h"
#include "io/import_dispatch.h"

namespace av::io {

IoResult<ImportedDocument> import_older_project(std::string_view path,
                                                std::span<const std::uint8_t> bytes);

// "#RRGGBB" or "#AARRGGBB" (any number of leading "#", surrounding white
// space ignored, digits in either case) as an RGB colour; none otherwise.
std::optional<color::Color> parse_hex_color(std::string_view text);

}  // namespace av::io
