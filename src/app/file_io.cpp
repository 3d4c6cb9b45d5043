#include "app/file_io.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/ascii.h"
#include "engine/document/open_file_job.h"
#include "format/zip.h"
#include "io/import_dispatch.h"

namespace av::app {

namespace {

std::string_view last_component(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// The lower-cased text after the last "." of the last path component.
std::string lower_extension(std::string_view path) {
  const std::string_view name = last_component(path);
  const std::size_t dot = name.rfind('.');
  return core::ascii_lower(dot == std::string_view::npos ? std::string_view()
                                                         : name.substr(dot + 1));
}

// Resource files hold presets, not documents; the families that import them
// answer here once they exist.
std::optional<std::string> resource_file_refusal(std::string_view path) {
  const std::string ext = lower_extension(path);
  if (ext == "abr") return std::string("Brush file import is not available yet");
  if (ext == "grd") return std::string("Gradient file import is not available yet");
  if (ext == "aco" || ext == "ase") return std::string("Swatch file import is not available yet");
  return std::nullopt;
}

void status_warnings_notice(EditorApp& app, const std::string& action, const Warnings& warnings) {
  if (!warnings.empty()) notices_push(app, action, warnings, false);
}

void mark_needs_new_path(EditorApp& app, std::span<const std::uint8_t> bytes) {
  if (engine::OpenDocument* entry = engine::session_active_document(app.session)) {
    entry->state<engine::OpenedFileState>().needs_new_path = bytes_need_new_path(bytes);
  }
}

}  // namespace

bool is_resource_file(std::string_view path) {
  const std::string ext = lower_extension(path);
  return ext == "abr" || ext == "grd" || ext == "aco" || ext == "ase";
}

io::ExportOptions editor_save_options() {
  io::ExportOptions options;
  options.tiff_layers = true;
  return options;
}

std::string open_mode_for_path(const EditorApp& app, std::string_view path) {
  if (lower_extension(path) != "psdt") return std::string(path);
  for (std::uint64_t n = 1;; ++n) {
    std::string name = fmt::format("Untitled-{}", n);
    const bool open = std::any_of(
        app.session.documents.begin(), app.session.documents.end(),
        [&](const engine::OpenDocument& d) { return d.document && d.document->name == name; });
    const bool opening = std::any_of(app.session.jobs.begin(), app.session.jobs.end(),
                                     [&](const engine::JobRecord& j) {
                                       if (j.command != "file.open") return false;
                                       const json::Value* v = j.params.find("name");
                                       return v && v->is_string() && v->as_string() == name;
                                     });
    if (!open && !opening) return name;
  }
}

bool bytes_need_new_path(std::span<const std::uint8_t> bytes) {
  return io::has_affinity_signature(bytes) || io::is_older_project(bytes);
}

bool is_writable_in_place(std::string_view path) {
  const std::string ext = lower_extension(path);
  return format::has_bundle_extension(ext) || ext == "psd" || ext == "psb";
}

core::Result<Warnings, std::string> app_open_path(EditorApp& app, std::string_view path,
                                                  std::span<const std::uint8_t> bytes) {
  if (auto refusal = resource_file_refusal(path)) return core::Err{std::move(*refusal)};
  const std::string name = open_mode_for_path(app, path);
  if (app.background_jobs) {
    auto started = engine::start_job_open_file(
        app.session, name,
        std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()));
    if (!started.ok()) return core::Err{engine::command_error_fmt(started.error())};
    app.status_line = fmt::format("Opening {}\u2026", name);
    app.status_line_is_error = false;
    return Warnings{};
  }
  if (!app.host.open_document) return core::Err{std::string("no importer configured")};
  auto imported = app.host.open_document(name, bytes);
  if (!imported.ok()) return core::Err{std::move(imported).error()};
  io::ImportedDocument doc = std::move(imported).value();
  engine::session_add_opened_document(app.session, std::move(doc.document));
  mark_needs_new_path(app, bytes);
  const std::string action = fmt::format("Opened {}", name);
  app.status_line = action;
  app.status_line_is_error = false;
  status_warnings_notice(app, action, doc.warnings);
  return std::move(doc.warnings);
}

void app_remember_opened_path(EditorApp& app, std::string path) {
  if (engine::OpenDocument* entry = engine::session_active_document(app.session)) {
    entry->source_path = std::move(path);
  }
}

core::Result<SavedFile, std::string> save_active_document_to(EditorApp& app, std::string_view path,
                                                             const io::ExportOptions& options,
                                                             bool copy) {
  // The path may view the document's own file name, which this replaces.
  const std::string target(path);
  engine::OpenDocument* entry = engine::session_active_document(app.session);
  if (!entry || !entry->document) return core::Err{std::string("no document")};
  if (!app.host.save_document) return core::Err{std::string("no exporter configured")};
  if (!app.host.write_file) return core::Err{std::string("no writer configured")};
  auto out = app.host.save_document(*entry->document, target, options);
  if (!out.ok()) return core::Err{std::move(out).error()};
  auto written = app.host.write_file(
      target,
      std::string_view(reinterpret_cast<const char*>(out->bytes.data()), out->bytes.size()));
  if (!written.ok()) return core::Err{std::move(written).error()};
  if (!copy) {
    entry->source_path = target;
    entry->saved_revision = entry->revision;
    entry->state<engine::OpenedFileState>().needs_new_path = false;
  }
  app.status_line = fmt::format("Saved {}", target);
  app.status_line_is_error = false;
  status_warnings_notice(app, "Saved " + std::string(last_component(target)), out->warnings);
  return SavedFile{target, std::move(out->warnings)};
}

core::Result<json::Value, std::string> app_save_to_path_flow(EditorApp& app,
                                                             std::string_view path) {
  const bool copy = lower_extension(path) == "pdf";
  auto saved = save_active_document_to(app, path, editor_save_options(), copy);
  if (!saved.ok()) return core::Err{std::move(saved).error()};
  if (copy) {
    app.status_line = fmt::format("Saved a copy as {}", path);
    app.status_line_is_error = false;
  }
  json::Array warnings;
  for (std::string& w : saved->warnings) warnings.emplace_back(std::move(w));
  json::Object o;
  o.insert_or_assign("path", json::Value(std::move(saved->path)));
  o.insert_or_assign("warnings", json::Value(std::move(warnings)));
  o.insert_or_assign("copy", json::Value(copy));
  return json::Value(std::move(o));
}

core::Result<Warnings, std::string> automation_open_document(EditorApp& app, std::string_view name,
                                                             std::span<const std::uint8_t> bytes) {
  if (auto refusal = resource_file_refusal(name)) return core::Err{std::move(*refusal)};
  if (!app.host.open_document) return core::Err{std::string("no importer configured")};
  auto imported = app.host.open_document(name, bytes);
  if (!imported.ok()) return core::Err{std::move(imported).error()};
  io::ImportedDocument doc = std::move(imported).value();
  engine::session_add_document(app.session, std::move(doc.document), std::nullopt);
  mark_needs_new_path(app, bytes);
  const std::string action = fmt::format("Opened {}", name);
  app.status_line = action;
  app.status_line_is_error = false;
  status_warnings_notice(app, action, doc.warnings);
  return std::move(doc.warnings);
}

core::Result<SavedFile, std::string> automation_save_document(
    EditorApp& app, const std::optional<std::string>& path) {
  engine::OpenDocument* entry = engine::session_active_document(app.session);
  if (!entry || !entry->document) return core::Err{std::string("no document")};
  std::string target;
  if (path) {
    target = *path;
  } else if (entry->source_path && is_writable_in_place(*entry->source_path)) {
    target = *entry->source_path;
  } else {
    return core::Err{std::string(
        "pass `path`: a save without one writes back only to the document's own PSD, PSB or "
        ".amvale file")};
  }
  if (!app.host.save_document) return core::Err{std::string("no exporter configured")};
  auto out = app.host.save_document(*entry->document, target, editor_save_options());
  if (!out.ok()) return core::Err{std::move(out).error()};
  if (!app.host.automation_write) {
    return core::Err{std::string("automation write authority is not configured")};
  }
  auto written = app.host.automation_write(
      target,
      std::string_view(reinterpret_cast<const char*>(out->bytes.data()), out->bytes.size()));
  if (!written.ok()) return core::Err{std::move(written).error()};
  entry->source_path = target;
  entry->saved_revision = entry->revision;
  entry->state<engine::OpenedFileState>().needs_new_path = false;
  app.status_line = fmt::format("Saved {}", target);
  app.status_line_is_error = false;
  status_warnings_notice(app, "Saved " + std::string(last_component(target)), out->warnings);
  return SavedFile{std::move(target), std::move(out->warnings)};
}

}  // namespace av::app
