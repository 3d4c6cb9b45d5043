#pragma once
// PDF pages as pixel layers.

#include <cstdint>
#include <span>
#include <string_view>

#include "io/import_dispatch.h"

namespace av::io {

IoResult<ImportedDocument> import_pdf(std::string_view path, std::span<const std::uint8_t> bytes,
                                      const ImportProgress& progress);

}  // namespace av::io
