#pragma once
// Reading a whole file into memory: the buffer is reserved from the file's
// size first, so a file too large for the memory there is fails at once with
// a readable text instead of part-way through.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/os_error.h"
#include "core/result.h"

namespace av::core {

// Every caller reads in passes of this many bytes.
inline constexpr std::size_t kWholeFilePass = 0x4000000;  // 64 MiB

// "999 bytes", "1.00 KB", "1000.00 MB": below 1000 bytes as bytes, else
// divided by 1000 (at most four times, while the quotient is at least 1000)
// and written with two decimals and KB, MB, GB or TB.
std::string file_size_text(std::uint64_t bytes);

// The out-of-memory error of a buffer that could not be reserved:
// "not enough memory to read the whole file (<file_size_text>)", kind ENOMEM.
IoError not_enough_memory_error(std::uint64_t bytes);

// An empty buffer with room for `bytes` bytes (0 reserves nothing).
[[nodiscard]] Result<std::vector<std::uint8_t>, IoError> reserve_for_file(std::uint64_t bytes);

// The whole file: its size is reserved first (a failed size query counts as
// 0), then it is read in passes of at most `pass_size` bytes (0 counts as 1)
// until a pass reads nothing. Open and read failures are the system's.
[[nodiscard]] Result<std::vector<std::uint8_t>, IoError> read_whole_file(
    const std::string& path, std::size_t pass_size = kWholeFilePass);

// A file's bytes for reading without holding them twice: a read-only
// mapping of the file where the system allows it, else a buffer read whole.
// Move-only; the mapping ends with the value. (A mapped file that another
// program truncates while it is read faults on the missing pages, as every
// mapped reader does.)
class FileBytes {
 public:
  FileBytes() = default;
  explicit FileBytes(std::vector<std::uint8_t> read) noexcept : read_(std::move(read)) {}
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes();

  std::span<const std::uint8_t> bytes() const noexcept;
  bool mapped() const noexcept { return map_ != nullptr; }

 private:
  friend std::optional<FileBytes> map_file(const std::string& path);
  void release() noexcept;
  void* map_ = nullptr;
  std::size_t map_size_ = 0;
  std::vector<std::uint8_t> read_;
};

// The file mapped read-only; nothing when it cannot be opened, is not a
// regular file, is empty or cannot be mapped.
[[nodiscard]] std::optional<FileBytes> map_file(const std::string& path);

// map_file, else read_whole_file (whose errors are the result): every file
// that can be read is, a mapping only saving the copy.
[[nodiscard]] Result<FileBytes, IoError> read_file_bytes(const std::string& path);

}  // namespace av::core
