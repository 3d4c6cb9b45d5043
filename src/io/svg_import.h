#pragma once
// SVG drawings (plain or gzip-compressed) as documents.

#include <cstdint>
#include <span>
#include <string_view>

#include "io/import_dispatch.h"

namespace av::io {

// Whether the first 4096 bytes look like an SVG document: "<svg" after any
// byte-order marks and white space, or an XML declaration, doctype or
// comment followed somewhere in the window by "<svg". Compressed data is
// never recognised here.
bool sniff_svg(std::span<const std::uint8_t> bytes);

IoResult<ImportedDocument> import_svg(std::string_view path, std::span<const std::uint8_t> bytes);

}  // namespace av::io
