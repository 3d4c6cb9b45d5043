#pragma once
// Opening and saving documents from the editor: a file given by path and
// bytes opened as a job or at once, the active document saved to a path, and
// the same for control requests (no dialogs or prompts there).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor_app.h"
#include "io/export_dispatch.h"

namespace av::app {

using Warnings = std::vector<std::string>;

struct SavedFile {
  std::string path;
  Warnings warnings;
};

// The options every save from the editor uses: the encoder's defaults
// (lossless WebP, metadata and profile kept) and the layers of a TIFF kept.
io::ExportOptions editor_save_options();

// The name a file opens under: its path, except a template (extension psdt),
// which opens as "Untitled-N" with the smallest N no open or opening
// document is named.
std::string open_mode_for_path(const EditorApp& app, std::string_view path);

// Whether a document opened from these bytes must be saved under a new path
// (an Affinity file or an older project).
bool bytes_need_new_path(std::span<const std::uint8_t> bytes);

// Whether the path's own format can be written back in place without a
// question: the native bundle, PSD or PSB.
bool is_writable_in_place(std::string_view path);

// Brush, gradient and swatch files (abr, grd, aco, ase): they hold presets,
// not documents.
bool is_resource_file(std::string_view path);

// Opens one file: resource files are imported, others open as a job when
// background jobs are on, else at once through the host's open service.
core::Result<Warnings, std::string> app_open_path(EditorApp& app, std::string_view path,
                                                  std::span<const std::uint8_t> bytes);

// The active document's file path becomes `path`.
void app_remember_opened_path(EditorApp& app, std::string path);

// Saves the active document to the path through the host's export and write
// services. Unless `copy`, the document takes the path and counts as saved.
core::Result<SavedFile, std::string> save_active_document_to(EditorApp& app, std::string_view path,
                                                             const io::ExportOptions& options,
                                                             bool copy);

// Saving to a chosen path from the editor: a PDF is written as a copy (the
// document keeps its own path and unsaved state), every other format becomes
// the document's file. Result: {"path", "warnings", "copy"}.
core::Result<json::Value, std::string> app_save_to_path_flow(EditorApp& app, std::string_view path);

// The same operations for control requests: the file opens at once (no job,
// no colour-policy step), and the save writes through the automation write
// authority; without a path only a document's own native, PSD or PSB file
// is written back.
core::Result<Warnings, std::string> automation_open_document(EditorApp& app, std::string_view name,
                                                             std::span<const std::uint8_t> bytes);
core::Result<SavedFile, std::string> automation_save_document(
    EditorApp& app, const std::optional<std::string>& path);

}  // namespace av::app
