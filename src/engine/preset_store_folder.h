#pragma once
// The preset store's access to its folder: files listed, read, written and
// removed by store-relative name, each name checked before the file system
// is touched, every failure turned into a text. A store name is a bare file
// name or "tips/" and a file name; the file name is 1 to 128 bytes of ASCII
// letters, digits, space, "-", "." and "_", not starting with ".". Nothing
// is cached: every call goes to the file system.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace av::engine {

// Whether `name` is a store file name (the tip-name rule).
bool is_valid_tip_name(std::string_view name);

struct StoreFolderError {
  std::string text;
  friend bool operator==(const StoreFolderError&, const StoreFolderError&) = default;
};
template <typename T>
using StoreFolderResult = core::Result<T, StoreFolderError>;

class PresetStoreFolder {
 public:
  explicit PresetStoreFolder(std::string root) : root_(std::move(root)) {}

  const std::string& root() const noexcept { return root_; }

  // (store name, size) of the files of the root, then of "tips"; a missing
  // folder lists nothing.
  StoreFolderResult<std::vector<std::pair<std::string, std::uint64_t>>> list() const;
  // The file's bytes, refused above `limit` bytes ("{name}: larger than
  // {limit} bytes"); a missing file is "{name}: not found".
  StoreFolderResult<std::vector<std::uint8_t>> read(std::string_view name,
                                                    std::uint64_t limit) const;
  // Replaces the file through a temporary and a rename, creating the folder.
  StoreFolderResult<core::Done> write(std::string_view name, std::string_view bytes) const;
  // A file already missing counts as removed.
  StoreFolderResult<core::Done> remove(std::string_view name) const;

 private:
  std::string root_;
};

}  // namespace av::engine
