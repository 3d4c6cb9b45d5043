#include "engine/document/open_file_job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <new>

#include <fmt/format.h>

#include "core/contract.h"
#include "core/os_error.h"
#include "engine/jobs.h"

namespace av::engine {

namespace {

std::string size_text(std::uint64_t bytes) {
  if (bytes < 1000) return fmt::format("{} bytes", bytes);
  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
  double v = static_cast<double>(bytes);
  int unit = -1;
  while (v >= 1000.0 && unit < 3) {
    v /= 1000.0;
    ++unit;
  }
  return fmt::format("{:.1f} {}", v, kUnits[unit]);
}

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

struct OpenInput {
  std::string path;
  OpenSource source;
};

CommandResult<ImportedDocument> open_file_job_body(OpenInput& in, JobProgress& progress) {
  job_progress_report(progress, 0.0f, "Reading");
  std::vector<std::uint8_t> read;
  std::span<const std::uint8_t> bytes;
  if (const auto* file = std::get_if<std::string>(&in.source)) {
    auto r = read_whole_file(*file);
    if (!r.ok())
      return core::Err{CommandError::failed(fmt::format("{}: {}", *file, r.error().text()))};
    read = std::move(r).value();
    bytes = read;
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

std::string FileReadError::text() const {
  if (os_error != 0) return core::os_error_text(os_error);
  return fmt::format("not enough memory to read the whole file ({})", size_text(size));
}

core::Result<std::vector<std::uint8_t>, FileReadError> read_whole_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return core::Err{FileReadError{errno, 0}};
  FdCloser closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return core::Err{FileReadError{errno, 0}};
  std::vector<std::uint8_t> out;
  const auto length = static_cast<std::uint64_t>(st.st_size > 0 ? st.st_size : 0);
  try {
    out.reserve(static_cast<std::size_t>(length));
  } catch (const std::bad_alloc&) {
    return core::Err{FileReadError{0, length}};
  } catch (const std::length_error&) {
    return core::Err{FileReadError{0, length}};
  }
  constexpr std::size_t kPass = 0x4000000;
  std::vector<std::uint8_t> probe;
  for (;;) {
    const std::size_t at = out.size();
    const std::size_t room = out.capacity() - at;
    // Into the reserved room while there is some; past the announced length
    // (a file that grew) through a small buffer, so a file of exactly the
    // announced length is never copied.
    std::uint8_t* dst = nullptr;
    std::size_t want = 0;
    if (room > 0) {
      want = room < kPass ? room : kPass;
      out.resize(at + want);
      dst = out.data() + at;
    } else {
      probe.resize(65536);
      want = probe.size();
      dst = probe.data();
    }
    const ssize_t got = ::read(fd, dst, want);
    const int read_errno = errno;
    if (room > 0) out.resize(at + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got < 0) {
      if (read_errno == EINTR) continue;
      return core::Err{FileReadError{read_errno, 0}};
    }
    if (got == 0) break;
    if (room == 0) {
      try {
        out.insert(out.end(), probe.begin(), probe.begin() + got);
      } catch (const std::bad_alloc&) {
        return core::Err{FileReadError{0, out.size() + static_cast<std::size_t>(got)}};
      }
    }
  }
  return out;
}

CommandResult<CommandOutcome> start_job_open_file(Session& s, std::string path, OpenSource source) {
  std::string label = fmt::format("Opening {}", path);
  json::Value params(json::Object{{"name", json::Value(path)}});
  s.jobs_allowed = true;
  auto started = start_job(
      s, std::move(label), JobTarget::NoDocument, OpenInput{path, std::move(source)},
      open_file_job_body,
      [path](Session& session, ImportedDocument imported) -> CommandResult<json::Value> {
        auto [index, report] = session_add_opened_document(session, std::move(imported.document));
        if (OpenDocument* entry = session_active_document(session))
          entry->state<OpenedFileState>().approximation = imported.approximation;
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
