#include "engine/document/open_file_job.h"

#include <fmt/format.h>

#include "core/contract.h"
#include "engine/jobs.h"

namespace av::engine {

namespace {

struct OpenInput {
  std::string path;
  OpenSource source;
};

CommandResult<ImportedDocument> open_file_job_body(OpenInput& in, JobProgress& progress) {
  job_progress_report(progress, 0.0f, "Reading");
  // A file on disk is mapped rather than copied where the system allows, so
  // an import holds the file's bytes once (in the page cache).
  core::FileBytes read;
  std::span<const std::uint8_t> bytes;
  if (const auto* file = std::get_if<std::string>(&in.source)) {
    auto r = core::read_file_bytes(*file);
    if (!r.ok())
      return core::Err{CommandError::failed(fmt::format("{}: {}", *file, r.error().text()))};
    read = std::move(r).value();
    bytes = read.bytes();
  } else {
    const auto& shared = std::get<std::shared_ptr<const std::vector<std::uint8_t>>>(in.source);
    if (shared) bytes = *shared;
  }
  if (progress.cancel.load()) return core::Err{CommandError::cancelled()};
  job_progress_report(progress, 0.02f, "Decoding");
  const std::function<bool()> cancelled = [&progress] { return progress.cancel.load(); };
  const std::function<void(float)> report = [&progress](float f) {
    job_progress_report(progress, 0.02f + (1.0f - 0.02f) * f, "");
  };
  auto imported = import_document(in.path, bytes, cancelled, report);
  if (!imported.ok()) {
    if (imported.error().cancelled) return core::Err{CommandError::cancelled()};
    return core::Err{CommandError::failed(imported.error().text)};
  }
  return std::move(imported).value();
}

}  // namespace

CommandResult<CommandOutcome> start_job_open_file(Session& s, std::string path, OpenSource source) {
  std::string label = fmt::format("Opening {}", path);
  json::Value params(json::Object{{"name", json::Value(path)}});
  s.jobs_allowed = true;
  auto started = start_job(
      s, std::move(label), JobTarget::NoDocument, OpenInput{path, std::move(source)},
      open_file_job_body,
      [path](Session& session, ImportedDocument imported) -> CommandResult<json::Value> {
        auto [index, report] = session_add_opened_document(session, std::move(imported.document));
        if (OpenDocument* entry = session_active_document(session)) {
          entry->state<OpenedFileState>().approximation = imported.approximation;
          entry->state<OpenedFileState>().needs_new_path = imported.converted_project;
        }
        json::Array warnings;
        for (std::string& w : imported.warnings) warnings.push_back(json::Value(std::move(w)));
        return json::Value(
            json::Object{{"color", std::move(report)},
                         {"document", json::Value(static_cast<std::uint64_t>(index))},
                         {"name", json::Value(path)},
                         {"warnings", json::Value(std::move(warnings))}});
      });
  s.jobs_allowed = false;
  std::optional<JobRecord> record = std::exchange(s.job_start_slot, std::nullopt);
  if (!started.ok()) {
    if (record && record->progress) record->progress->cancel.store(true);
    return core::Err{std::move(started).error()};
  }
  core::require(record.has_value(), "a started job has a record");
  const std::uint64_t id = record->id;
  record->command = "file.open";
  record->params = std::move(params);
  record->undoable = false;
  s.jobs.push_back(std::move(*record));
  return CommandOutcome::of_job(id);
}

}  // namespace av::engine
