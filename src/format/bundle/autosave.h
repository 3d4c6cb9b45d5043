#pragma once
// Autosave and recovery: one worker thread per document keeps an unpacked
// copy of the document's bundle ("<key>.amvale") and a side record
// ("<key>.json") in the recovery folder, without the editor waiting for the
// disk; at start-up the scan lists the copies that can be restored.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/document.h"
#include "format/content.h"

namespace av::format {

// The side record of a recovery copy.
struct RecoveryInfo {
  std::string key;
  std::string document_name;
  std::optional<std::string> original_path;
  std::uint64_t saved_at = 0;  // whole seconds since 1970 (UTC)
  std::uint64_t revision = 0;

  friend bool operator==(const RecoveryInfo&, const RecoveryInfo&) = default;
};

// ASCII letters, digits and "-" stay; every other character (not byte)
// becomes "_"; an empty text gives "untitled".
std::string sanitize_key(std::string_view text);

struct RecoveryEntry {
  RecoveryInfo info;
  std::string bundle_path;
};

// The side records of the folder whose key is clean, matches the file's
// stem and whose bundle holds a manifest: newest first, equal times by key.
std::vector<RecoveryEntry> list_recovery_entries(const std::string& folder);

// Removes "<key>.amvale" with its contents, then "<key>.json"; missing ones
// are no error.
[[nodiscard]] FormatResult<core::Done> discard_recovery(const std::string& folder,
                                                        std::string_view key);

struct RestorableDocument {
  RecoveryInfo info;
  std::string bundle_path;
  doc::Document document;
};

struct AutosaveReport {
  std::uint64_t document_id = 0;
  std::uint64_t revision = 0;
  std::optional<std::string> error;  // the error's display text
};

// Whole seconds since 1970 (UTC); 0 for an earlier clock.
using SecondsClock = std::function<std::uint64_t()>;
std::uint64_t system_seconds();

// Used from one thread at a time. Destroying it lets every worker save the
// newest job it still holds, then joins them.
class AutosaveManager {
 public:
  AutosaveManager(std::string recovery_folder, std::string run_tag,
                  SecondsClock clock = &system_seconds);
  ~AutosaveManager();
  AutosaveManager(const AutosaveManager&) = delete;
  AutosaveManager& operator=(const AutosaveManager&) = delete;

  // Hands the snapshot to the document's worker (started on first use);
  // never waits for a save. An error text when the worker cannot take it.
  std::optional<std::string> start_autosave(doc::DocumentPtr document, std::uint64_t revision,
                                            std::optional<std::string> original_path);
  // The key for the document's next worker (sanitised).
  void set_autosave_key(std::uint64_t document_id, std::string_view text);
  // Stops the document's worker and removes its recovery copy.
  [[nodiscard]] FormatResult<core::Done> discard_autosave(std::uint64_t document_id);
  // The saves finished since the last poll, worker by worker.
  std::vector<AutosaveReport> poll_autosave_outcomes();
  // Removes orphaned bundle folders older than an hour, then opens every
  // recoverable copy; copies that fail to open are left out.
  std::vector<RestorableDocument> scan_recovery_folder();

  struct Worker;

 private:
  std::string folder_;
  std::string run_tag_;
  SecondsClock clock_;
  std::map<std::uint64_t, std::unique_ptr<Worker>> workers_;
  std::map<std::uint64_t, std::string> keys_;
  // Workers stopped by a discard while saving: they finish and clean up by
  // themselves; kept only to be joined when the manager goes.
  std::vector<std::unique_ptr<Worker>> stopping_;
};

}  // namespace av::format
