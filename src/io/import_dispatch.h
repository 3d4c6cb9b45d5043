#pragma once
// The one door through which a file becomes a document: the import roads in
// their fixed decision order, each a test on the path and the bytes and a
// reader. The first road that claims a file reads it; its failure is the
// import's failure (no later road is tried). The flat-image road comes last
// and claims everything, reporting an unknown format itself.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/document.h"
#include "io/io_error.h"

namespace av::io {

// The progress of one import, borrowed for its duration: `cancelled` may be
// asked any number of times; `report` takes the fraction done (0..1).
struct ImportProgress {
  std::function<bool()> cancelled;
  std::function<void(float)> report;
  // Never cancels, ignores reports.
  static const ImportProgress& none();
};

struct ImportedDocument {
  doc::Document document;
  // In the order in which they are to be shown; empty when nothing was lost.
  std::vector<std::string> warnings;
  // Converted from another application's or an older version's project: it
  // cannot be written back in place.
  bool converted_project = false;
  // Only an embedded preview of the file could be read.
  bool preview_only = false;
};

struct ImportLimits;

struct ImportRoad {
  std::string_view name;
  bool (*claims)(std::string_view path, std::span<const std::uint8_t> bytes);
  IoResult<ImportedDocument> (*read)(std::string_view path, std::span<const std::uint8_t> bytes,
                                     const ImportProgress& progress, const ImportLimits& limits);
};

// The roads in decision order: older project, native bundle, PSD/PSB,
// Affinity, camera raw, PDF, SVG, flat image.
std::span<const ImportRoad> import_roads();
// The bounds every import reads within.
const ImportLimits& standard_import_limits();

// Cancelled at entry; the first claiming road's result (a failure
// unchanged); cancelled when the stop was asked for while that road read;
// else its document, after reporting 1.0.
IoResult<ImportedDocument> import_document(std::string_view path,
                                           std::span<const std::uint8_t> bytes,
                                           const ImportProgress& progress);

// The extension test of the dispatcher: the text after the last "." of the
// last path component ("/" or "\\"), none when that "." is the component's
// first character; equal to `lower` with ASCII letters in any case.
bool path_has_extension(std::string_view path, std::string_view lower);
// af, afpub, afphoto or afdesign, a leading "." counting as the cut.
bool has_affinity_extension(std::string_view path);
// A ZIP listing "document.json" and no "manifest.json".
bool is_older_project(std::span<const std::uint8_t> bytes);
// Whether the bytes start with the Affinity signature 00 FF 4B 41.
bool has_affinity_signature(std::span<const std::uint8_t> bytes);

}  // namespace av::io
