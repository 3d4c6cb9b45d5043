#include "io/import_older.h"

namespace av::io {

IoResult<ImportedDocument> import_older_project(std::string_view, std::span<const std::uint8_t>) {
  return core::Err{not_available_yet("Older project import")};
}

}  // namespace av::io
