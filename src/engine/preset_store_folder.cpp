#include "engine/preset_store_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <limits>

#include <fmt/format.h>

#include "core/atomic_file.h"
#include "core/os_error.h"
#include "core/utf8.h"

namespace av::engine {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTips = "tips";

core::Err<StoreFolderError> fail(std::string text) {
  return core::Err{StoreFolderError{std::move(text)}};
}

core::Err<StoreFolderError> refused(std::string_view name) {
  return fail(fmt::format("invalid store file name `{}`", name));
}

// Appends the valid files of root/sub (sub empty: the root itself).
StoreFolderResult<core::Done> list_folder(const fs::path& root, std::string_view sub,
                                          std::vector<std::pair<std::string, std::uint64_t>>& out) {
  const fs::path folder = sub.empty() ? root : root / sub;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory) return core::Done{};
    return fail(fmt::format("{}: {}", folder.string(), core::os_error_text(ec.value())));
  }
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code entry_error;
    const fs::file_status status = it->symlink_status(entry_error);
    if (entry_error || fs::is_directory(status) || fs::is_symlink(status)) continue;
    const std::string file = it->path().filename().string();
    if (!core::is_valid_utf8(file)) continue;
    std::string name = sub.empty() ? file : fmt::format("{}/{}", sub, file);
    if (!is_valid_tip_name(name)) continue;
    const std::uintmax_t size = it->file_size(entry_error);
    if (entry_error) continue;
    out.emplace_back(std::move(name), static_cast<std::uint64_t>(size));
  }
  if (ec) return fail(fmt::format("{}: {}", folder.string(), core::os_error_text(ec.value())));
  return core::Done{};
}

}  // namespace

bool is_valid_tip_name(std::string_view name) {
  if (name.starts_with("tips/")) name.remove_prefix(kTips.size() + 1);
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == ' ' || c == '-' || c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

StoreFolderResult<std::vector<std::pair<std::string, std::uint64_t>>> PresetStoreFolder::list()
    const {
  std::vector<std::pair<std::string, std::uint64_t>> out;
  AV_TRY(list_folder(root_, {}, out));
  AV_TRY(list_folder(root_, kTips, out));
  return out;
}

StoreFolderResult<std::vector<std::uint8_t>> PresetStoreFolder::read(std::string_view name,
                                                                     std::uint64_t limit) const {
  if (!is_valid_tip_name(name)) return refused(name);
  const std::string path = (fs::path(root_) / name).string();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) return fail(fmt::format("{}: not found", name));
    return fail(fmt::format("{}: {}", name, core::os_error_text(error)));
  }
  // At most limit + 1 bytes: one more than allowed tells the file is larger.
  const std::uint64_t cap =
      limit == std::numeric_limits<std::uint64_t>::max() ? limit : limit + 1;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  int read_error = 0;
  while (bytes.size() < cap) {
    const std::uint64_t want = std::min<std::uint64_t>(sizeof chunk, cap - bytes.size());
    const ssize_t got = ::read(fd, chunk, static_cast<std::size_t>(want));
    if (got < 0) {
      if (errno == EINTR) continue;
      read_error = errno;
      break;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  ::close(fd);
  if (read_error != 0) return fail(fmt::format("{}: {}", name, core::os_error_text(read_error)));
  if (bytes.size() > limit) return fail(fmt::format("{}: larger than {} bytes", name, limit));
  return bytes;
}

StoreFolderResult<core::Done> PresetStoreFolder::write(std::string_view name,
                                                       std::string_view bytes) const {
  if (!is_valid_tip_name(name)) return refused(name);
  const fs::path target = fs::path(root_) / name;
  const fs::path parent = target.parent_path();
  if (parent.empty()) return fail(fmt::format("{}: no parent directory", name));
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return fail(fmt::format("{}: {}", parent.string(), core::os_error_text(ec.value())));
  auto written = core::write_file_atomic(target.string(), bytes);
  if (!written.ok()) return fail(fmt::format("{}: {}", name, written.error().text()));
  return core::Done{};
}

StoreFolderResult<core::Done> PresetStoreFolder::remove(std::string_view name) const {
  if (!is_valid_tip_name(name)) return refused(name);
  const std::string path = (fs::path(root_) / name).string();
  if (::unlink(path.c_str()) != 0) {
    const int error = errno;
    if (error != ENOENT) return fail(fmt::format("{}: {}", name, core::os_error_text(error)));
  }
  return core::Done{};
}

}  // namespace av::engine
