// The bundle written as a folder, one file per entry, kept up to date from
// one save to the next: entries are named by content, so a save writes only
// what changed, trusts the files it wrote before while their size and time
// are unchanged (re-reading a bounded share of them each time), writes the
// manifest last and then deletes the files the manifest no longer names.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "format/bundle/bundle.h"
#include "format/content.h"

namespace av::format {

namespace {

namespace fs = std::filesystem;

FormatError io_error(int error_number) { return FormatError(core::IoError::from_errno(error_number)); }
FormatError io_error(const std::error_code& ec) { return io_error(ec.value()); }

std::int64_t modified_ns(const struct stat& st) {
  return std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
}

struct FileFacts {
  bool regular = false;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
};

// Size and time of a regular file; nothing for a missing path, a folder or
// a link. Other failures are errors.
FormatResult<FileFacts> file_stat(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return FileFacts{};
    return core::Err{io_error(errno)};
  }
  if (!S_ISREG(st.st_mode)) return FileFacts{};
  return FileFacts{true, static_cast<std::uint64_t>(st.st_size), modified_ns(st)};
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// A folder the writer owns: a link or a file in its place is removed first,
// so nothing is ever written through a link into another folder.
FormatResult<core::Done> ensure_real_folder(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return core::Err{io_error(errno)};
  }
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return core::Err{io_error(ec)};
  return core::Done{};
}

FormatResult<core::Done> write_entry_file(const std::string& path,
                                          std::span<const std::uint8_t> bytes) {
  // A link in the entry's place is unlinked, never written through.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return core::Err{io_error(errno)};
  }
  auto written = core::write_file_atomic(
      core::real_save_file_system(), core::kSaveRetryDelayMs, core::kSaveRetries, path,
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!written.ok()) return core::Err{FormatError(std::move(written).error())};
  return core::Done{};
}

enum class Verdict { Good, Rewrite };

// Reads the stored file back and checks that it decodes to the entry's
// bytes. Anything unexpected about the file (gone, a folder or a link, too
// large, not the right content) asks for a rewrite; read failures are
// errors.
FormatResult<Verdict> verify_stored_entry(const std::string& path, const PendingEntry& entry,
                                          FileFacts& facts) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ELOOP) return Verdict::Rewrite;
    return core::Err{io_error(errno)};
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return core::Err{io_error(errno)};
  if (!S_ISREG(st.st_mode)) return Verdict::Rewrite;
  const std::uint64_t raw = entry.bytes().size();
  const std::uint64_t largest = saturating_add(raw, saturating_add(raw / 8, 4096));
  if (static_cast<std::uint64_t>(st.st_size) > largest) return Verdict::Rewrite;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t got = 0;
  while (got < data.size()) {
    const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return core::Err{io_error(errno)};
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > largest) return Verdict::Rewrite;
  data.resize(got);
  auto decoded = decode_zstd_entry(data, raw, path);
  if (!decoded.ok() || content_hash_hex(decoded.value()) != content_hash_hex(entry.bytes()))
    return Verdict::Rewrite;
  facts = FileFacts{true, static_cast<std::uint64_t>(st.st_size), modified_ns(st)};
  return Verdict::Good;
}

}  // namespace

FormatResult<SaveStats> write_bundle_folder(BundleStore& store, const doc::Document& document,
                                            const std::string& dir,
                                            const BundlePreviews& previews) {
  BundleParts parts;
  AV_TRY_ASSIGN(parts, write_bundle(store, document, previews));

  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return core::Err{io_error(ec)};
  for (const char* sub : {"tiles", "blobs", "composite"})
    AV_TRY(ensure_real_folder((fs::path(dir) / sub).string()));
  const fs::path canonical = fs::canonical(dir, ec);
  if (ec) return core::Err{io_error(ec)};
  if (!store.folder || fs::path(store.folder->dir) != canonical)
    store.folder = FolderState{canonical.string(), {}, 0};
  FolderState& state = *store.folder;

  std::set<std::string> on_disk;
  for (const char* sub : {"tiles", "blobs"}) {
    fs::directory_iterator it(canonical / sub, ec), end;
    if (ec) return core::Err{io_error(ec)};
    for (; it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.size() > 4 && name.ends_with(".zst")) on_disk.insert(std::string(sub) + "/" + name);
    }
    if (ec) return core::Err{io_error(ec)};
  }

  if (state.generation != UINT64_MAX) ++state.generation;
  const std::uint64_t g = state.generation;

  // The files verified longest ago are re-read, within the budget.
  std::set<std::string> reverify;
  if (store.reverify_budget_bytes > 0) {
    std::vector<std::pair<std::uint64_t, const std::string*>> order;
    for (const auto& [name, file] : state.files)
      if (parts.pending.contains(name)) order.emplace_back(file.generation, &name);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : *a.second < *b.second;
    });
    std::uint64_t sum = 0;
    for (const auto& [generation, name] : order) {
      const std::uint64_t next = saturating_add(sum, state.files[*name].size);
      if (!reverify.empty() && next > store.reverify_budget_bytes) break;
      reverify.insert(*name);
      sum = next;
      if (sum > store.reverify_budget_bytes) break;
    }
  }

  SaveStats stats = parts.stats;
  for (const auto& [name, entry] : parts.pending) {
    const std::string path = (canonical / name).string();
    FileFacts facts;
    AV_TRY_ASSIGN(facts, file_stat(path));
    bool write = !on_disk.contains(name);
    if (!write) {
      auto known = state.files.find(name);
      const bool trusted = facts.regular && !reverify.contains(name) &&
                           known != state.files.end() && known->second.size == facts.size &&
                           known->second.modified == facts.modified;
      if (trusted) {
        if (entry.kind == EntryKind::Tile) ++stats.tiles_reused;
        continue;
      }
      Verdict verdict = Verdict::Rewrite;
      AV_TRY_ASSIGN(verdict, verify_stored_entry(path, entry, facts));
      if (verdict == Verdict::Good) {
        state.files[name] = StoredFile{facts.size, facts.modified, g};
        if (entry.kind == EntryKind::Tile) ++stats.tiles_reused;
        continue;
      }
      write = true;
    }
    AV_TRY(write_entry_file(path, encode_zstd_entry(entry.bytes())));
    AV_TRY_ASSIGN(facts, file_stat(path));
    if (facts.regular) {
      state.files[name] = StoredFile{facts.size, facts.modified, g};
    } else {
      state.files.erase(name);
    }
    ++(entry.kind == EntryKind::Tile ? stats.tiles_written : stats.blobs_written);
  }

  std::set<std::string> written_previews;
  for (const auto& [name, png] : parts.previews) {
    AV_TRY(write_entry_file((canonical / name).string(), png));
    written_previews.insert(name);
  }
  for (const char* name : {"thumb.png", "composite/preview.png"})
    if (!written_previews.contains(name)) fs::remove(canonical / name, ec);

  AV_TRY(write_entry_file(
      (canonical / "manifest.json").string(),
      std::span(reinterpret_cast<const std::uint8_t*>(parts.manifest.data()), parts.manifest.size())));

  for (const auto& name : on_disk) {
    if (parts.pending.contains(name)) continue;
    if (::unlink((canonical / name).c_str()) != 0 && errno != ENOENT)
      return core::Err{io_error(errno)};
    ++stats.files_removed;
    state.files.erase(name);
  }
  return stats;
}

}  // namespace av::format
