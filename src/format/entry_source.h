#pragma once
// Reading one bundle entry by name, from a ZIP archive in memory or from an
// unpacked bundle folder, without the reader knowing which.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/content.h"
#include "format/zip.h"

namespace av::format {

class EntrySource {
 public:
  virtual ~EntrySource() = default;
  // The entry's bytes, at most `limit` of them.
  [[nodiscard]] virtual FormatResult<std::vector<std::uint8_t>> read(std::string_view name,
                                                                     std::uint64_t limit) const = 0;
};

// Entries of a parsed archive (whose bytes the caller keeps alive).
class ZipEntrySource final : public EntrySource {
 public:
  explicit ZipEntrySource(ZipArchive archive) : archive_(std::move(archive)) {}
  FormatResult<std::vector<std::uint8_t>> read(std::string_view name,
                                               std::uint64_t limit) const override {
    return zip_source_read(archive_, name, limit);
  }
  const ZipArchive& archive() const noexcept { return archive_; }

 private:
  ZipArchive archive_;
};

// Entries as files of a folder ("tiles/<hash>.zst" is folder/tiles/...).
class FolderEntrySource final : public EntrySource {
 public:
  explicit FolderEntrySource(std::string folder) : folder_(std::move(folder)) {}
  FormatResult<std::vector<std::uint8_t>> read(std::string_view name,
                                               std::uint64_t limit) const override;

 private:
  std::string folder_;
};

// The folder source's read: anything but a regular file (missing, a folder,
// a FIFO, a device) is Corrupt "missing `<name>`"; a file over the limit is
// LimitExceeded "`<name>` is N bytes (max L)", and at most limit + 1 bytes
// are ever read, so a file that grows cannot exhaust memory; a read failure
// is Io.
[[nodiscard]] FormatResult<std::vector<std::uint8_t>> folder_source_read(
    const std::string& folder, std::string_view name, std::uint64_t limit);

}  // namespace av::format
