#pragma once
// Replacing a file so that a reader never sees it half written: the bytes go
// to a temporary file in the same folder, are flushed to the disk, and the
// temporary is renamed over the target; the folder is flushed after the
// rename. On any failure the old file is left as it was and the temporary is
// removed.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/os_error.h"
#include "core/result.h"

namespace av::core {

struct FileWriteError {
  int os_error = 0;         // errno of the failed step
  bool wrote_zero = false;  // a write took no bytes (no errno)
  // The system's text of the error: "No such file or directory (os error 2)";
  // "failed to write whole buffer" for a write that took no bytes.
  std::string text() const;
  IoErrorKind kind() const noexcept;
};

// The temporary name every atomic write of this process uses beside its
// target: "." + the first 64 characters of the file name + "." + the process
// id + "-" + the next value of one process-wide counter + ".avsave.tmp". No
// two calls in one process give the same name.
std::string temp_save_name(std::string_view file_name);

// How often a rename refused with "permission denied" is tried again (a
// scanner or indexer may hold the target for a moment): `retries` more
// attempts, waiting `first_delay` before the first and twice as long before
// each further one.
struct RenameRetry {
  std::uint32_t retries = 0;
  std::chrono::milliseconds first_delay{0};
};

[[nodiscard]] Result<Done, FileWriteError> write_file_atomic(const std::string& path,
                                                             std::string_view bytes);

// The same inside an open folder: `name` is one component (no "/") in the
// folder `dir_fd`, which must be open for reading (it is flushed after the
// rename). The temporary is created exclusively, never following a link.
[[nodiscard]] Result<Done, FileWriteError> write_file_atomic_at(int dir_fd, std::string_view name,
                                                                std::string_view bytes,
                                                                const RenameRetry& retry = {});

}  // namespace av::core
