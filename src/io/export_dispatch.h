#pragma once
// The one door through which a document becomes a file's bytes: the writer
// is chosen from the path's extension. Nothing is written to disk here.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/encode.h"
#include "io/io_error.h"

namespace av::doc {
struct Document;
}

namespace av::io {

struct ExportOptions {
  // Passed to the raster encoder as they are (lossless WebP, embedding the
  // profile, metadata, qualities...).
  codecs::EncodeOptions encoder;
  // The large-document form even for ".psd" and layered TIFF.
  bool force_large_document = false;
  // Keep the layers when the extension is tif or tiff.
  bool tiff_layers = false;
  // Leave the XMP block and the text metadata out of the file.
  bool drop_text_metadata = false;
};

struct ExportOutput {
  std::vector<std::uint8_t> bytes;
  // What the format could not keep, in the order the steps found it.
  std::vector<std::string> warnings;
};

// The file's bytes for the path's extension: the native bundle, a one-page
// PDF, PSD/PSB, layered TIFF or a flattened raster image.
IoResult<ExportOutput> export_document(const doc::Document& document, std::string_view path,
                                       const ExportOptions& options);

// The extension the export reads: the text after the last ".", "/" or "\"
// (the whole path without any), ASCII letters lowered.
std::string export_extension(std::string_view path);

}  // namespace av::io
