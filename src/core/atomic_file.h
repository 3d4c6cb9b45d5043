#pragma once
// Replacing a file so that a reader never sees it half written: the bytes go
// to a temporary file in the same folder, are flushed to the disk, and the
// temporary is renamed over the target; the folder is flushed after the
// rename. On any failure the old file is left as it was and the temporary is
// removed.

#include <string>
#include <string_view>

#include "core/result.h"

namespace av::core {

struct FileWriteError {
  int os_error = 0;  // errno of the failed step
  // The system's text of the error: "No such file or directory (os error 2)".
  std::string text() const;
};

[[nodiscard]] Result<Done, FileWriteError> write_file_atomic(const std::string& path,
                                                             std::string_view bytes);

}  // namespace av::core
