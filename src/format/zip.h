#pragma once
// The bundle's ZIP container: a minimal writer (stored entries, fixed
// timestamp, no ZIP64) and a reader of stored and DEFLATE entries that
// treats the archive as hostile.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/content.h"

namespace av::format {

// The ZIP checksum (reflected 0xEDB88320); `crc` continues an earlier run.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0) noexcept;

// An archive being built in memory.
class ZipWriter {
 public:
  std::size_t entry_count() const noexcept { return count_; }

 private:
  friend FormatResult<core::Done> zip_add_stored(ZipWriter&, std::string_view,
                                                 std::span<const std::uint8_t>);
  friend FormatResult<std::vector<std::uint8_t>> zip_finish(ZipWriter&&);
  std::vector<std::uint8_t> main_;     // local headers, names and data
  std::vector<std::uint8_t> central_;  // central-directory records
  std::uint32_t count_ = 0;
};

// Adds one stored entry. Unsupported "more than 65535 zip entries (ZIP64 not
// supported)", "zip entry over 4 GiB" or "zip over 4 GiB" leave the writer
// unchanged. Names longer than 65,535 bytes are a contract violation.
[[nodiscard]] FormatResult<core::Done> zip_add_stored(ZipWriter& writer, std::string_view name,
                                                      std::span<const std::uint8_t> data);
// The finished archive: entries, central directory, end record.
[[nodiscard]] FormatResult<std::vector<std::uint8_t>> zip_finish(ZipWriter&& writer);

// One central-directory record as read.
struct ZipEntry {
  std::string name;  // UTF-8, invalid sequences replaced by U+FFFD
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;
  std::uint64_t data_offset = 0;
  std::uint32_t crc32 = 0;
  std::uint16_t method = 0;
};

// The entries in central-directory order over the caller's bytes, which must
// outlive the archive.
struct ZipArchive {
  std::vector<ZipEntry> entries;
  std::span<const std::uint8_t> bytes;
};

[[nodiscard]] FormatResult<ZipArchive> zip_parse(std::span<const std::uint8_t> bytes);
// One entry's bytes, at most `limit` of them, checked against its size and
// CRC-32.
[[nodiscard]] FormatResult<std::vector<std::uint8_t>> zip_read_entry(const ZipArchive& archive,
                                                                     const ZipEntry& entry,
                                                                     std::uint64_t limit);
// The first entry named exactly `name`, else Corrupt "missing `<name>`".
[[nodiscard]] FormatResult<std::vector<std::uint8_t>> zip_source_read(const ZipArchive& archive,
                                                                      std::string_view name,
                                                                      std::uint64_t limit);

// A ZIP (starting with a local header) that holds "manifest.json".
bool is_bundle_bytes(std::span<const std::uint8_t> bytes);
// "amvale" or "qlmr", ASCII letters in any case, without the dot.
bool has_bundle_extension(std::string_view extension) noexcept;

}  // namespace av::format
