#pragma once
// Projects saved by the editor's older versions (a ZIP archive holding
// "document.json"), read in memory and converted into a document.

#include <cstdint>
#include <span>
#include <string_view>

#include "io/import_dispatch.h"

namespace av::io {

IoResult<ImportedDocument> import_older_project(std::string_view path,
                                                std::span<const std::uint8_t> bytes);

}  // namespace av::io
