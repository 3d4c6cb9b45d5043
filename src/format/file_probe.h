#pragma once
// Whether a path names an existing regular file, with its size and stamp.

#include <cstdint>
#include <optional>
#include <string>

#include "format/content.h"

namespace av::format {

struct FileProbe {
  std::uint64_t size = 0;
  std::uint64_t stamp = 0;  // last write, nanoseconds since 1970
  friend bool operator==(const FileProbe&, const FileProbe&) = default;
};

// Nothing for a missing path, a folder or a symbolic link; any other failure
// to read the metadata is Io.
[[nodiscard]] FormatResult<std::optional<FileProbe>> probe_file(const std::string& path);

}  // namespace av::format
