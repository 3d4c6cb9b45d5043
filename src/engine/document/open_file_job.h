#pragma once
// Opening a file on a background job: the file is read and decoded on the
// job's thread (through the import formats of import_formats.h); on the UI
// thread the new document joins the session.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"
#include "core/whole_file.h"
#include "engine/document/import_formats.h"
#include "engine/session.h"

namespace av::engine {

// What the opening job leaves in an open document's state: a document rebuilt
// from a preview is only an approximation of its file and must not be tied
// to it.
struct OpenedFileState {
  bool approximation = false;
  // Read from another application's or an older version's project: a save
  // without a new path must not write over it.
  bool needs_new_path = false;
};

// Where the bytes come from: a file to read, or bytes already in memory.
using OpenSource = std::variant<std::string, std::shared_ptr<const std::vector<std::uint8_t>>>;

CommandResult<CommandOutcome> start_job_open_file(Session& session, std::string path,
                                                  OpenSource source);

// Why a file could not be read whole: the system refused, or the file is
// larger than the memory there is for it.
using FileReadError = core::IoError;
// The whole file, read in passes of at most 64 MiB.
using core::read_whole_file;

}  // namespace av::engine
