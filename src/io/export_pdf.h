#pragma once
// A document as a PDF 1.4 file of one page showing its flattened image at
// its print size.

#include <cstdint>
#include <string_view>
#include <vector>

#include "io/export_dispatch.h"

namespace av::io {

IoResult<ExportOutput> write_single_page_pdf(const doc::Document& document);

// Appends one object: its offset, "{n} 0 obj\n" numbered after the offsets
// kept so far, the body and "\nendobj\n".
void pdf_push_object(std::vector<std::uint64_t>& offsets, std::vector<std::uint8_t>& out,
                     std::string_view body);

}  // namespace av::io
