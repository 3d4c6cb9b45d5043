#pragma once
// Replacing a file so that a reader never sees it half written: the bytes go
// to a new temporary file in the target's folder, are flushed to the disk,
// and the temporary is renamed over the target; the folder is flushed after
// the rename. On any failure the target is left as it was, the temporary is
// removed, and the error's text says so. Every whole-file save of the
// program goes through `write_file_atomic`.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/os_error.h"
#include "core/result.h"

namespace av::core {

// What the atomic write asks of the file system. The real one has no state;
// tests replace it to reach the paths a root account never sees (permission
// errors, a locked target, a full disk).
class SaveFileSystem {
 public:
  virtual ~SaveFileSystem() = default;
  // Creates the file exclusively (EEXIST when the name is taken), writes all
  // bytes, flushes them to the disk and closes it.
  virtual Result<Done, IoError> write_new_file(const std::string& path,
                                               std::string_view bytes) const = 0;
  // Renames `from` over `to`. The real one refuses (EACCES) to replace a
  // target its owner may not write, as a locked or read-only file is kept on
  // the platforms where a rename cannot replace it.
  virtual Result<Done, IoError> rename(const std::string& from, const std::string& to) const = 0;
  virtual Result<Done, IoError> remove_file(const std::string& path) const = 0;
  // Flushes the folder, which makes a rename in it durable.
  virtual Result<Done, IoError> sync_folder(const std::string& path) const = 0;
  // Applies the permissions of `from` to `to`.
  virtual Result<Done, IoError> copy_permissions(const std::string& from,
                                                 const std::string& to) const = 0;
};

const SaveFileSystem& real_save_file_system();

// The retry schedule of a refused rename every caller uses: 10, 20, 40 ...
// 640 ms, 8 attempts in all.
inline constexpr std::uint64_t kSaveRetryDelayMs = 10;
inline constexpr std::uint32_t kSaveRetries = 7;

// ".<first 64 characters of file_name>.<pid>-<sequence>.avsave.tmp"; each
// call takes the next number of a process-wide sequence starting at 0.
std::string temp_file_name(std::string_view file_name);

// Writes `bytes` to `path` through a temporary file. A failure's kind is the
// underlying error's; its text begins "cannot save <path>: " and ends
// "; the original file was not changed", except "<path>: not a file path"
// and "<folder>: could not create a temporary file".
[[nodiscard]] Result<Done, IoError> write_file_atomic(const SaveFileSystem& files,
                                                      std::uint64_t initial_delay_ms,
                                                      std::uint32_t retries,
                                                      const std::string& path,
                                                      std::string_view bytes);

// The same with the real file system and the standard retry schedule.
[[nodiscard]] Result<Done, IoError> write_file_atomic(const std::string& path,
                                                      std::string_view bytes);

// The same steps inside an open folder (`dir_fd`, open for reading): `name`
// is one component, the temporary is created beside it exclusively and no
// link is followed. Nothing outside the folder is touched, so a caller that
// opened the folder beneath a root stays beneath it. The error is the failed
// step's own (its kind and the system's text), without the save message.
[[nodiscard]] Result<Done, IoError> write_file_atomic_at(int dir_fd, std::string_view name,
                                                         std::string_view bytes,
                                                         std::uint64_t initial_delay_ms = kSaveRetryDelayMs,
                                                         std::uint32_t retries = kSaveRetries);

}  // namespace av::core
