#pragma once
// Reading a whole file into memory: the buffer is reserved from the file's
// size first, so a file too large for the memory there is fails at once with
// a readable text instead of part-way through.

#include <cstdint>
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

}  // namespace av::core
