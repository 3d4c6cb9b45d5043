#include "core/whole_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>
#include <utility>
#include <stdexcept>

#include <fmt/format.h>

namespace av::core {

std::string file_size_text(std::uint64_t bytes) {
  if (bytes < 1000) return fmt::format("{} bytes", bytes);
  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
  // The unit is chosen on the exact quotient, before rounding: 999,999,999
  // bytes are 1000.00 MB, not 1.00 GB.
  double v = static_cast<double>(bytes) / 1000.0;
  int unit = 0;
  while (v >= 1000.0 && unit < 3) {
    v /= 1000.0;
    ++unit;
  }
  return fmt::format("{:.2f} {}", v, kUnits[unit]);
}

IoError not_enough_memory_error(std::uint64_t bytes) {
  return IoError{ENOMEM,
                 fmt::format("not enough memory to read the whole file ({})", file_size_text(bytes))};
}

Result<std::vector<std::uint8_t>, IoError> reserve_for_file(std::uint64_t bytes) {
  std::vector<std::uint8_t> out;
  if (bytes == 0) return out;
  try {
    if (bytes > out.max_size()) return Err{not_enough_memory_error(bytes)};
    out.reserve(static_cast<std::size_t>(bytes));
  } catch (const std::bad_alloc&) {
    return Err{not_enough_memory_error(bytes)};
  } catch (const std::length_error&) {
    return Err{not_enough_memory_error(bytes)};
  }
  return out;
}

namespace {
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};
}  // namespace

Result<std::vector<std::uint8_t>, IoError> read_whole_file(const std::string& path,
                                                           std::size_t pass_size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Err{IoError::from_errno(errno)};
  FdCloser closer{fd};
  struct stat st {};
  const std::uint64_t length =
      ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  std::vector<std::uint8_t> out;
  AV_TRY_ASSIGN(out, reserve_for_file(length));
  const std::size_t pass = pass_size == 0 ? 1 : pass_size;
  std::vector<std::uint8_t> spill;
  for (;;) {
    // One pass: read until end of file or `pass` bytes. Into the reserved
    // room while there is some; past the announced length (a file that
    // grew) through a bounded spill buffer.
    std::size_t in_pass = 0;
    bool eof = false;
    while (in_pass < pass) {
      const std::size_t at = out.size();
      const std::size_t room = out.capacity() - at;
      const std::size_t want_total = pass - in_pass;
      std::size_t want = 0;
      std::uint8_t* dst = nullptr;
      if (room > 0) {
        want = room < want_total ? room : want_total;
        out.resize(at + want);
        dst = out.data() + at;
      } else {
        spill.resize(65536);
        want = spill.size() < want_total ? spill.size() : want_total;
        dst = spill.data();
      }
      const ssize_t got = ::read(fd, dst, want);
      const int read_errno = errno;
      if (room > 0) out.resize(at + static_cast<std::size_t>(got > 0 ? got : 0));
      if (got < 0) {
        if (read_errno == EINTR) continue;
        return Err{IoError::from_errno(read_errno)};
      }
      if (got == 0) {
        eof = true;
        break;
      }
      if (room == 0) {
        try {
          out.insert(out.end(), spill.begin(), spill.begin() + got);
        } catch (const std::bad_alloc&) {
          return Err{not_enough_memory_error(out.size() + static_cast<std::size_t>(got))};
        } catch (const std::length_error&) {
          return Err{not_enough_memory_error(out.size() + static_cast<std::size_t>(got))};
        }
      }
      in_pass += static_cast<std::size_t>(got);
    }
    if (eof && in_pass == 0) break;
    if (eof) continue;  // the next pass reads nothing and ends the loop
  }
  return out;
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : map_(std::exchange(other.map_, nullptr)),
      map_size_(std::exchange(other.map_size_, 0)),
      read_(std::move(other.read_)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this != &other) {
    release();
    map_ = std::exchange(other.map_, nullptr);
    map_size_ = std::exchange(other.map_size_, 0);
    read_ = std::move(other.read_);
  }
  return *this;
}

FileBytes::~FileBytes() { release(); }

void FileBytes::release() noexcept {
  if (map_) ::munmap(map_, map_size_);
  map_ = nullptr;
  map_size_ = 0;
}

std::span<const std::uint8_t> FileBytes::bytes() const noexcept {
  if (map_) return {static_cast<const std::uint8_t*>(map_), map_size_};
  return read_;
}

std::optional<FileBytes> map_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  FdCloser closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return std::nullopt;
  if (static_cast<std::uint64_t>(st.st_size) > SIZE_MAX) return std::nullopt;
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) return std::nullopt;
  FileBytes out;
  out.map_ = p;
  out.map_size_ = size;
  return out;
}

Result<FileBytes, IoError> read_file_bytes(const std::string& path) {
  if (std::optional<FileBytes> mapped = map_file(path)) return std::move(*mapped);
  std::vector<std::uint8_t> read;
  AV_TRY_ASSIGN(read, read_whole_file(path));
  return FileBytes(std::move(read));
}

}  // namespace av::core
