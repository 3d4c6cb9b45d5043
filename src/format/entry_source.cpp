#include "format/entry_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "core/whole_file.h"

namespace av::format {

FormatResult<std::vector<std::uint8_t>> FolderEntrySource::read(std::string_view name,
                                                                std::uint64_t limit) const {
  return folder_source_read(folder_, name, limit);
}

FormatResult<std::vector<std::uint8_t>> folder_source_read(const std::string& folder,
                                                           std::string_view name,
                                                           std::uint64_t limit) {
  const std::string path = folder + "/" + std::string(name);
  auto missing = [&] { return core::Err{FormatError::corrupt(fmt::format("missing `{}`", name))}; };
  auto too_large = [&](std::uint64_t size) {
    return core::Err{
        FormatError::limit_exceeded(fmt::format("`{}` is {} bytes (max {})", name, size, limit))};
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return missing();
  // Non-blocking, so a FIFO put in the entry's place since cannot stall the
  // open; it is then refused as not a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return core::Err{FormatError(core::IoError::from_errno(errno))};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return missing();
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > limit) return too_large(size);
  std::vector<std::uint8_t> out;
  {
    auto reserved = core::reserve_for_file(size);
    if (!reserved.ok()) return core::Err{FormatError(std::move(reserved).error())};
    out = std::move(reserved).value();
  }
  const std::uint64_t cap = limit == UINT64_MAX ? limit : limit + 1;
  std::uint8_t buffer[65536];
  while (out.size() < cap) {
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(sizeof buffer, cap - out.size()));
    const ssize_t got = ::read(fd, buffer, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return core::Err{FormatError(core::IoError::from_errno(errno))};
    }
    if (got == 0) break;
    out.insert(out.end(), buffer, buffer + got);
  }
  if (out.size() > limit) return too_large(out.size());
  return out;
}

}  // namespace av::format
