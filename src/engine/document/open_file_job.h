#pragma once
// Opening a file on a background job: the file is read and decoded on the
// job's thread; on the UI thread the new document joins the session.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"
#include "doc/document.h"
#include "engine/session.h"

namespace av::engine {

// A document decoded from a file, as the import dispatcher gives it.
struct ImportedDocument {
  doc::Document document;
  std::vector<std::string> warnings;
  // Only an approximation of the file (a document rebuilt from a preview):
  // it must not be tied to the file.
  bool approximation = false;
};

// What the opening job leaves in an open document's state: a document rebuilt
// from a preview is only an approximation of its file and must not be tied
// to it.
struct OpenedFileState {
  bool approximation = false;
};

// A failed import: cancelled, or the error's display text.
struct ImportFailure {
  bool cancelled = false;
  std::string text;
};

// The import dispatcher: (path, bytes, cancel check, progress 0..1).
using DocumentImporter = std::function<core::Result<ImportedDocument, ImportFailure>(
    std::string_view path, std::span<const std::uint8_t> bytes,
    const std::function<bool()>& cancelled, const std::function<void(float)>& progress)>;

// Installed by the import/export module at start-up. Without one, every file
// is of an unknown format.
void set_document_importer(DocumentImporter importer);

// Where the bytes come from: a file to read, or bytes already in memory.
using OpenSource = std::variant<std::string, std::shared_ptr<const std::vector<std::uint8_t>>>;

CommandResult<CommandOutcome> start_job_open_file(Session& session, std::string path,
                                                  OpenSource source);

// Why a file could not be read whole: the system refused (os_error), or the
// file is larger than the memory there is for it (size).
struct FileReadError {
  int os_error = 0;
  std::uint64_t size = 0;  // when os_error is 0
  // "<the system's message> (os error N)", or "not enough memory to read the
  // whole file (<size>)".
  std::string text() const;
};

// The whole file, read in passes of at most 64 MiB.
core::Result<std::vector<std::uint8_t>, FileReadError> read_whole_file(const std::string& path);

}  // namespace av::engine
