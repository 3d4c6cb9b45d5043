#include "format/file_probe.h"

#include <sys/stat.h>

#include <cerrno>

namespace av::format {

FormatResult<std::optional<FileProbe>> probe_file(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::optional<FileProbe>{};
    return core::Err{FormatError(core::IoError::from_errno(errno))};
  }
  if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) return std::optional<FileProbe>{};
  const auto stamp = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000ull +
                     static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
  return std::optional<FileProbe>{FileProbe{static_cast<std::uint64_t>(st.st_size), stamp}};
}

}  // namespace av::format
