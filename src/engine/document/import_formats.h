#pragma once
// The import formats: one ordered catalog, installed once, whose order is the
// decision order of the import dispatcher. The first format that claims a
// file imports it; its failure is the import's failure (no later format is
// tried). A file that no format claims is of an unknown format.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "doc/document.h"

namespace av::engine {

// A document decoded from a file, as the import dispatcher gives it.
struct ImportedDocument {
  doc::Document document;
  std::vector<std::string> warnings;
  // Only an approximation of the file (a document rebuilt from a preview):
  // it must not be tied to the file.
  bool approximation = false;
  // Converted from another application's or an older version's project: it
  // cannot be written back in place.
  bool converted_project = false;
};

// A failed import: cancelled, or the error's display text.
struct ImportFailure {
  bool cancelled = false;
  std::string text;
};

// One road of the import dispatcher: its name, the test that decides it
// (path and the whole file) and its reader (path, bytes, cancel check,
// progress 0..1).
struct ImportFormat {
  std::string name;
  std::function<bool(std::string_view path, std::span<const std::uint8_t> bytes)> claims;
  std::function<core::Result<ImportedDocument, ImportFailure>(
      std::string_view path, std::span<const std::uint8_t> bytes,
      const std::function<bool()>& cancelled, const std::function<void(float)>& progress)>
      import;
};

// Installed by the import/export module at start-up, in decision order;
// replaces the formats installed before. Without any, every file is of an
// unknown format.
void install_import_formats(std::vector<ImportFormat> formats);

// The file through the installed formats: cancelled at entry, the first
// claiming format's result (a failure unchanged), cancelled when the stop was
// asked for while that format read, else its document with the progress at
// 1. No format claiming the file: "unknown file format: <last path
// component>".
core::Result<ImportedDocument, ImportFailure> import_document(
    std::string_view path, std::span<const std::uint8_t> bytes,
    const std::function<bool()>& cancelled, const std::function<void(float)>& progress);

// Installs the import roads of the import/export module (io::import_roads),
// in their decision order.
void install_file_import_formats();

}  // namespace av::engine
