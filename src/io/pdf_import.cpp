#include "io/pdf_import.h"

namespace av::io {

IoResult<ImportedDocument> import_pdf(std::string_view, std::span<const std::uint8_t>,
                                      const ImportProgress&) {
  return core::Err{not_available_yet("PDF import")};
}

}  // namespace av::io
