#include "format/bundle/autosave.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <utility>

#include "core/atomic_file.h"
#include "core/stack_thread.h"
#include "core/utf8.h"
#include "core/whole_file.h"
#include "format/bundle/bundle.h"
#include "json/record.h"

namespace av::format {

namespace {

inline constexpr auto kRecoveryInfoRecord = json::record<RecoveryInfo>(
    "RecoveryInfo", json::required("key", &RecoveryInfo::key),
    json::required("document_name", &RecoveryInfo::document_name),
    json::optional("original_path", &RecoveryInfo::original_path),
    json::required("saved_at", &RecoveryInfo::saved_at),
    json::required("revision", &RecoveryInfo::revision));

}  // namespace

}  // namespace av::format

template <>
struct av::json::Codec<av::format::RecoveryInfo>
    : av::json::RecordCodec<av::format::kRecoveryInfoRecord> {};

namespace av::format {

namespace fs = std::filesystem;

std::string sanitize_key(std::string_view text) {
  std::string out;
  for (char32_t c : core::decode_utf8_lossy(
           {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-';
    out.push_back(keep ? static_cast<char>(c) : '_');
  }
  return out.empty() ? "untitled" : out;
}

std::uint64_t system_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

std::vector<RecoveryEntry> list_recovery_entries(const std::string& folder) {
  std::vector<RecoveryEntry> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return out;
  for (; it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (path.extension() != ".json") continue;
    auto bytes = core::read_whole_file(path.string());
    if (!bytes.ok()) continue;
    auto info = json::from_text<RecoveryInfo>(std::string_view(
        reinterpret_cast<const char*>(bytes.value().data()), bytes.value().size()));
    if (!info.ok()) continue;
    RecoveryInfo& record = info.value();
    if (sanitize_key(record.key) != record.key || path.stem().string() != record.key) continue;
    const fs::path bundle = fs::path(folder) / (record.key + ".amvale");
    struct stat st {};
    if (::stat((bundle / "manifest.json").c_str(), &st) != 0) continue;
    out.push_back(RecoveryEntry{std::move(record), bundle.string()});
  }
  std::sort(out.begin(), out.end(), [](const RecoveryEntry& a, const RecoveryEntry& b) {
    if (a.info.saved_at != b.info.saved_at) return a.info.saved_at > b.info.saved_at;
    return a.info.key < b.info.key;
  });
  return out;
}

FormatResult<core::Done> discard_recovery(const std::string& folder, std::string_view key) {
  const fs::path base = fs::path(folder);
  // An entry that disappears while it is removed (the worker's own clean-up
  // may run at the same time) is no error.
  const auto failed = [](const std::error_code& ec) {
    return ec && ec != std::errc::no_such_file_or_directory;
  };
  std::error_code ec;
  for (int attempt = 0; attempt < 3; ++attempt) {
    ec.clear();
    fs::remove_all(base / (std::string(key) + ".amvale"), ec);
    if (!ec) break;
  }
  if (failed(ec)) return core::Err{FormatError(core::IoError::from_errno(ec.value()))};
  ec.clear();
  fs::remove(base / (std::string(key) + ".json"), ec);
  if (failed(ec)) return core::Err{FormatError(core::IoError::from_errno(ec.value()))};
  return core::Done{};
}

// ---- the workers ----

namespace {

struct AutosaveJob {
  std::string key;
  std::string document_name;
  std::optional<std::string> original_path;
  std::uint64_t saved_at = 0;
  std::uint64_t revision = 0;
  doc::DocumentPtr document;
};

// What a worker thread shares with the manager.
struct WorkerShared {
  std::mutex queue_mutex;
  std::condition_variable queue_ready;
  std::deque<AutosaveJob> queue;
  bool closed = false;

  std::mutex status_mutex;
  // None yet; then the last save's result (an error or none).
  std::optional<std::optional<FormatError>> status;

  std::mutex outcomes_mutex;
  std::vector<std::pair<std::uint64_t, std::optional<std::string>>> outcomes;

  std::atomic<bool> stop{false};
};

constexpr std::size_t kWorkerStackBytes = 2 * 1024 * 1024;

std::optional<FormatError> save_job(BundleStore& store, const AutosaveJob& job,
                                    const std::string& bundle_path,
                                    const std::string& record_path,
                                    const std::atomic<bool>& stop) {
  std::error_code ec;
  fs::create_directories(bundle_path, ec);
  if (ec) return FormatError(core::IoError::from_errno(ec.value()));
  auto saved = write_bundle_folder(store, *job.document, bundle_path);
  if (!saved.ok()) return std::move(saved).error();
  if (stop.load()) return std::nullopt;
  const RecoveryInfo info{job.key, job.document_name, job.original_path, job.saved_at,
                          job.revision};
  std::string text;
  json::write_json_pretty(info, text);
  auto written = core::write_file_atomic(core::real_save_file_system(), core::kSaveRetryDelayMs,
                                         core::kSaveRetries, record_path, text);
  if (!written.ok()) return FormatError(std::move(written).error());
  return std::nullopt;
}

void autosave_worker_run(WorkerShared& shared, const std::string& bundle_path,
                         const std::string& record_path) {
  // Kept for the worker's life, so each save after the first writes only
  // what changed.
  BundleStore store;
  for (;;) {
    AutosaveJob job;
    {
      std::unique_lock lock(shared.queue_mutex);
      shared.queue_ready.wait(lock, [&] { return !shared.queue.empty() || shared.closed; });
      if (shared.queue.empty()) return;
      if (shared.stop.load()) return;
      // Only the newest snapshot of a burst is saved.
      job = std::move(shared.queue.back());
      shared.queue.clear();
    }
    std::optional<FormatError> error = save_job(store, job, bundle_path, record_path, shared.stop);
    {
      std::lock_guard lock(shared.outcomes_mutex);
      shared.outcomes.emplace_back(job.revision,
                                   error ? std::optional<std::string>(error->text()) : std::nullopt);
    }
    std::lock_guard lock(shared.status_mutex);
    shared.status = std::move(error);
  }
}

}  // namespace

struct AutosaveManager::Worker {
  std::string key;
  std::shared_ptr<WorkerShared> shared = std::make_shared<WorkerShared>();
  core::StackThread thread;

  void close() {
    {
      std::lock_guard lock(shared->queue_mutex);
      shared->closed = true;
    }
    shared->queue_ready.notify_all();
  }
};

AutosaveManager::AutosaveManager(std::string recovery_folder, std::string run_tag,
                                 SecondsClock clock)
    : folder_(std::move(recovery_folder)), run_tag_(std::move(run_tag)), clock_(std::move(clock)) {}

AutosaveManager::~AutosaveManager() {
  for (auto& [id, worker] : workers_) worker->close();
  for (auto& [id, worker] : workers_) worker->thread.join();
  for (auto& worker : stopping_) worker->thread.join();
}

std::optional<std::string> AutosaveManager::start_autosave(
    doc::DocumentPtr document, std::uint64_t revision, std::optional<std::string> original_path) {
  const std::uint64_t id = document->id;
  auto found = workers_.find(id);
  if (found == workers_.end()) {
    auto worker = std::make_unique<Worker>();
    auto key = keys_.find(id);
    worker->key = sanitize_key(key != keys_.end() ? key->second
                                                  : "doc-" + run_tag_ + "-" + std::to_string(id));
    const std::string bundle_path = (fs::path(folder_) / (worker->key + ".amvale")).string();
    const std::string record_path = (fs::path(folder_) / (worker->key + ".json")).string();
    std::shared_ptr<WorkerShared> shared = worker->shared;
    auto started = core::StackThread::start(
        "autosave-" + worker->key, kWorkerStackBytes,
        [shared, bundle_path, record_path, folder = folder_, key = worker->key] {
          autosave_worker_run(*shared, bundle_path, record_path);
          // A discarded document leaves nothing behind, even when the
          // discard came during a save.
          if (shared->stop.load()) (void)discard_recovery(folder, key);
        });
    if (started.ok()) {
      worker->thread = std::move(started).value();
    } else {
      std::lock_guard lock(shared->status_mutex);
      shared->status = std::optional<FormatError>(FormatError(core::IoError{
          0, "the autosave thread could not start: " + started.error().text()}));
    }
    found = workers_.emplace(id, std::move(worker)).first;
  }
  Worker& worker = *found->second;
  if (!worker.thread.joinable() || worker.thread.finished()) {
    std::lock_guard lock(worker.shared->status_mutex);
    if (worker.shared->status && *worker.shared->status) return (*worker.shared->status)->text();
    return "autosave worker is unavailable";
  }
  AutosaveJob job{worker.key, document->name, std::move(original_path), clock_(), revision,
                  std::move(document)};
  {
    std::lock_guard lock(worker.shared->queue_mutex);
    if (worker.shared->closed) return "autosave worker is stopped";
    worker.shared->queue.push_back(std::move(job));
  }
  worker.shared->queue_ready.notify_one();
  return std::nullopt;
}

void AutosaveManager::set_autosave_key(std::uint64_t document_id, std::string_view text) {
  keys_.insert_or_assign(document_id, sanitize_key(text));
}

FormatResult<core::Done> AutosaveManager::discard_autosave(std::uint64_t document_id) {
  std::optional<FormatError> worker_error;
  std::optional<std::string> left_to_worker;
  if (auto it = workers_.find(document_id); it != workers_.end()) {
    std::unique_ptr<Worker> worker = std::move(it->second);
    workers_.erase(it);
    worker->shared->stop.store(true);
    worker->close();
    std::error_code ec;
    fs::remove(fs::path(folder_) / (worker->key + ".json"), ec);
    if (ec) worker_error = FormatError(core::IoError::from_errno(ec.value()));
    if (worker->thread.joinable() && !worker->thread.finished()) {
      // It ends after its current save and removes the copy itself.
      left_to_worker = worker->key;
      stopping_.push_back(std::move(worker));
    } else {
      worker->thread.join();
      auto removed = discard_recovery(folder_, worker->key);
      if (!worker_error && !removed.ok()) worker_error = std::move(removed).error();
    }
  }
  std::optional<FormatError> key_error;
  if (auto it = keys_.find(document_id); it != keys_.end()) {
    if (it->second != left_to_worker) {
      auto removed = discard_recovery(folder_, it->second);
      if (!removed.ok()) key_error = std::move(removed).error();
    }
    keys_.erase(it);
  }
  if (worker_error) return core::Err{std::move(*worker_error)};
  if (key_error) return core::Err{std::move(*key_error)};
  return core::Done{};
}

std::vector<AutosaveReport> AutosaveManager::poll_autosave_outcomes() {
  std::vector<AutosaveReport> out;
  for (auto& [id, worker] : workers_) {
    std::lock_guard lock(worker->shared->outcomes_mutex);
    for (auto& [revision, error] : worker->shared->outcomes)
      out.push_back(AutosaveReport{id, revision, std::move(error)});
    worker->shared->outcomes.clear();
  }
  return out;
}

std::vector<RestorableDocument> AutosaveManager::scan_recovery_folder() {
  // Bundle folders without a side record are being written or orphaned;
  // those untouched for more than an hour are orphans.
  const std::uint64_t now = clock_();
  std::error_code ec;
  fs::directory_iterator it(folder_, ec), end;
  if (!ec) {
    std::vector<fs::path> orphans;
    for (; it != end; it.increment(ec)) {
      const fs::path& path = it->path();
      if (path.extension() != ".amvale") continue;
      std::error_code exists_ec;
      if (fs::exists(fs::path(path).replace_extension(".json"), exists_ec)) continue;
      struct stat st {};
      if (::lstat(path.c_str(), &st) != 0) continue;
      const std::int64_t modified = st.st_mtim.tv_sec;
      if (modified >= 0 && now > static_cast<std::uint64_t>(modified) &&
          now - static_cast<std::uint64_t>(modified) > 3600)
        orphans.push_back(path);
    }
    for (const auto& path : orphans) fs::remove_all(path, ec);
  }
  std::vector<RestorableDocument> out;
  for (auto& entry : list_recovery_entries(folder_)) {
    auto opened = open_bundle_path(entry.bundle_path);
    if (!opened.ok()) continue;
    out.push_back(RestorableDocument{std::move(entry.info), std::move(entry.bundle_path),
                                     std::move(opened).value()});
  }
  return out;
}

}  // namespace av::format
