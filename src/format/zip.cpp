#include "format/zip.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include <fmt/format.h>

#include "core/ascii.h"
#include "core/contract.h"
#include "core/utf8.h"
#include "format/zip_internal.h"

namespace av::format {

namespace {

constexpr std::uint32_t kLocalSig = 0x04034B50;
constexpr std::uint32_t kCentralSig = 0x02014B50;
constexpr std::uint32_t kEndSig = 0x06054B50;
constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kUtf8Flag = 0x0800;
constexpr std::uint16_t kDosDate = 0x0021;  // 1 January 1980
constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
std::uint16_t get16(std::span<const std::uint8_t> b, std::uint64_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t get32(std::span<const std::uint8_t> b, std::uint64_t at) {
  return std::uint32_t(get16(b, at)) | std::uint32_t(get16(b, at + 2)) << 16;
}

FormatError corrupt(std::string text) { return FormatError::corrupt(std::move(text)); }

// Raw DEFLATE into at most `cap` bytes, `reserve` reserved first.
core::Result<std::vector<std::uint8_t>, std::string> inflate_capped(
    std::span<const std::uint8_t> in, std::uint64_t cap, std::size_t reserve) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) throw std::bad_alloc();
  struct End {
    z_stream* z;
    ~End() { inflateEnd(z); }
  } end{&z};
  std::vector<std::uint8_t> out(static_cast<std::size_t>(std::min<std::uint64_t>(cap, reserve)));
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());  // at most 4 GiB - 1, from a 32-bit field
  std::size_t produced = 0;
  for (;;) {
    if (produced == out.size()) {
      if (produced >= cap) break;
      const std::uint64_t grown = std::max<std::uint64_t>(produced * 2ull, produced + 65536ull);
      out.resize(static_cast<std::size_t>(std::min(cap, grown)));
    }
    const std::size_t room = std::min<std::size_t>(out.size() - produced, 1u << 30);
    z.next_out = out.data() + produced;
    z.avail_out = static_cast<uInt>(room);
    const int ret = inflate(&z, Z_NO_FLUSH);
    produced += room - z.avail_out;
    if (ret == Z_STREAM_END) break;
    if (ret == Z_DATA_ERROR || ret == Z_NEED_DICT) return core::Err{std::string("corrupt deflate stream")};
    if (ret == Z_MEM_ERROR) throw std::bad_alloc();
    if (ret == Z_BUF_ERROR || (z.avail_in == 0 && z.avail_out > 0)) {
      return core::Err{std::string("incomplete deflate stream")};
    }
  }
  out.resize(produced);
  return out;
}

}  // namespace

namespace detail {

FormatResult<core::Done> zip_check_add(std::uint64_t count, std::uint64_t data_len,
                                       std::uint64_t offset) {
  if (count >= 65535) {
    return core::Err{FormatError::unsupported("more than 65535 zip entries (ZIP64 not supported)")};
  }
  if (data_len >= k4GiB) return core::Err{FormatError::unsupported("zip entry over 4 GiB")};
  if (offset >= k4GiB) return core::Err{FormatError::unsupported("zip over 4 GiB")};
  return core::Done{};
}

FormatResult<core::Done> zip_check_finish(std::uint64_t central_offset) {
  if (central_offset >= k4GiB) return core::Err{FormatError::unsupported("zip over 4 GiB")};
  return core::Done{};
}

}  // namespace detail

FormatResult<core::Done> zip_add_stored(ZipWriter& w, std::string_view name,
                                        std::span<const std::uint8_t> data) {
  AV_TRY(detail::zip_check_add(w.count_, data.size(), w.main_.size()));
  core::require(name.size() <= 0xFFFF, "zip entry names are at most 65535 bytes");
  const auto offset = static_cast<std::uint32_t>(w.main_.size());
  const std::uint32_t crc = crc32(data);
  const auto len = static_cast<std::uint32_t>(data.size());
  const auto name_len = static_cast<std::uint16_t>(name.size());
  const auto* name_bytes = reinterpret_cast<const std::uint8_t*>(name.data());

  put32(w.main_, kLocalSig);
  put16(w.main_, kVersion);
  put16(w.main_, kUtf8Flag);
  put16(w.main_, 0);  // stored
  put16(w.main_, 0);  // time
  put16(w.main_, kDosDate);
  put32(w.main_, crc);
  put32(w.main_, len);
  put32(w.main_, len);
  put16(w.main_, name_len);
  put16(w.main_, 0);  // extra
  w.main_.insert(w.main_.end(), name_bytes, name_bytes + name.size());
  w.main_.insert(w.main_.end(), data.begin(), data.end());

  put32(w.central_, kCentralSig);
  put16(w.central_, kVersion);  // made by
  put16(w.central_, kVersion);  // needed
  put16(w.central_, kUtf8Flag);
  put16(w.central_, 0);
  put16(w.central_, 0);
  put16(w.central_, kDosDate);
  put32(w.central_, crc);
  put32(w.central_, len);
  put32(w.central_, len);
  put16(w.central_, name_len);
  put16(w.central_, 0);  // extra
  put16(w.central_, 0);  // comment
  put16(w.central_, 0);  // disk
  put16(w.central_, 0);  // internal attributes
  put32(w.central_, 0);  // external attributes
  put32(w.central_, offset);
  w.central_.insert(w.central_.end(), name_bytes, name_bytes + name.size());
  ++w.count_;
  return core::Done{};
}

FormatResult<std::vector<std::uint8_t>> zip_finish(ZipWriter&& w) {
  std::vector<std::uint8_t> main = std::move(w.main_);
  std::vector<std::uint8_t> central = std::move(w.central_);
  const std::uint32_t count = w.count_;
  w.count_ = 0;
  AV_TRY(detail::zip_check_finish(main.size()));
  const auto central_offset = static_cast<std::uint32_t>(main.size());
  const auto central_size = static_cast<std::uint32_t>(central.size());
  main.insert(main.end(), central.begin(), central.end());
  central = {};
  put32(main, kEndSig);
  put16(main, 0);
  put16(main, 0);
  put16(main, count);
  put16(main, count);
  put32(main, central_size);
  put32(main, central_offset);
  put16(main, 0);
  return main;
}

FormatResult<ZipArchive> zip_parse(std::span<const std::uint8_t> bytes) {
  const std::uint64_t len = bytes.size();
  if (len < 22) return core::Err{corrupt("not a zip archive (too short)")};
  // The end record: the last signature within the last 22 + 65,535 bytes.
  const std::uint64_t lowest = len > 65557 ? len - 65557 : 0;
  std::uint64_t end = 0;
  bool found = false;
  for (std::uint64_t at = len - 22 + 1; at-- > lowest;) {
    if (get32(bytes, at) == kEndSig) {
      end = at;
      found = true;
      break;
    }
  }
  if (!found) return core::Err{corrupt("zip end-of-central-directory not found")};
  const std::uint64_t cd_size = get32(bytes, end + 12);
  const std::uint64_t cd_offset = get32(bytes, end + 16);
  const std::uint64_t cd_end = cd_offset + cd_size;
  if (cd_end > end) return core::Err{corrupt("zip central directory out of range")};
  const std::uint16_t count = get16(bytes, end + 10);

  ZipArchive archive;
  archive.bytes = bytes;
  archive.entries.reserve(std::min<std::uint64_t>(count, len / 46));
  std::uint64_t at = cd_offset;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (at + 46 > cd_end) return core::Err{corrupt("truncated zip central directory entry")};
    if (get32(bytes, at) != kCentralSig) {
      return core::Err{corrupt("bad zip central directory entry")};
    }
    const std::uint16_t flags = get16(bytes, at + 8);
    ZipEntry e;
    e.method = get16(bytes, at + 10);
    e.crc32 = get32(bytes, at + 16);
    e.compressed_size = get32(bytes, at + 20);
    e.size = get32(bytes, at + 24);
    const std::uint64_t name_len = get16(bytes, at + 28);
    const std::uint64_t extra_len = get16(bytes, at + 30);
    const std::uint64_t comment_len = get16(bytes, at + 32);
    const std::uint64_t local = get32(bytes, at + 42);
    const std::uint64_t name_at = at + 46;
    if (name_at + name_len > cd_end) return core::Err{corrupt("zip entry name out of range")};
    e.name = core::utf8_lossy(bytes.subspan(name_at, name_len));
    if (flags & 1) return core::Err{FormatError::unsupported("encrypted zip entries")};
    const std::uint64_t next = name_at + name_len + extra_len + comment_len;
    if (next > cd_end) return core::Err{corrupt("zip central directory entry out of range")};
    if (local + 30 > len) return core::Err{corrupt("truncated zip")};
    if (get32(bytes, local) != kLocalSig) return core::Err{corrupt("bad zip local header")};
    const std::uint64_t local_name = get16(bytes, local + 26);
    const std::uint64_t local_extra = get16(bytes, local + 28);
    e.data_offset = local + 30 + local_name + local_extra;
    if (e.data_offset + e.compressed_size > len) {
      return core::Err{corrupt(fmt::format("zip entry `{}` out of range", e.name))};
    }
    archive.entries.push_back(std::move(e));
    at = next;
  }
  return archive;
}

FormatResult<std::vector<std::uint8_t>> zip_read_entry(const ZipArchive& archive,
                                                       const ZipEntry& e, std::uint64_t limit) {
  if (e.size > limit) {
    return core::Err{FormatError::limit_exceeded(
        fmt::format("zip entry `{}` is {} bytes (max {})", e.name, e.size, limit))};
  }
  auto wrong_size = [&] {
    return core::Err{corrupt(fmt::format("zip entry `{}` has wrong size", e.name))};
  };
  const auto data = archive.bytes.subspan(e.data_offset, e.compressed_size);
  std::vector<std::uint8_t> out;
  if (e.method == 0) {
    // The sizes are compared before anything is copied.
    if (e.compressed_size != e.size) return wrong_size();
    out.assign(data.begin(), data.end());
  } else if (e.method == 8) {
    const std::uint64_t cap = limit == UINT64_MAX ? limit : limit + 1;
    auto inflated = inflate_capped(data, cap, static_cast<std::size_t>(e.size));
    if (!inflated.ok()) {
      return core::Err{corrupt(fmt::format("zip entry `{}`: {}", e.name, inflated.error()))};
    }
    out = std::move(inflated).value();
  } else {
    return core::Err{FormatError::unsupported(
        fmt::format("zip compression method {} for `{}`", e.method, e.name))};
  }
  if (out.size() != e.size || out.size() > limit) return wrong_size();
  if (crc32(out) != e.crc32) {
    return core::Err{corrupt(fmt::format("zip entry `{}` failed its CRC check", e.name))};
  }
  return out;
}

FormatResult<std::vector<std::uint8_t>> zip_source_read(const ZipArchive& archive,
                                                        std::string_view name,
                                                        std::uint64_t limit) {
  for (const ZipEntry& e : archive.entries) {
    if (e.name == name) return zip_read_entry(archive, e, limit);
  }
  return core::Err{corrupt(fmt::format("missing `{}`", name))};
}

bool is_bundle_bytes(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view kManifest = "manifest.json";
  if (bytes.size() < 4 || get32(bytes, 0) != kLocalSig) return false;
  if (bytes.size() >= 43 && get16(bytes, 26) == kManifest.size() &&
      std::memcmp(bytes.data() + 30, kManifest.data(), kManifest.size()) == 0) {
    return true;
  }
  auto parsed = zip_parse(bytes);
  if (!parsed.ok()) return false;
  return std::any_of(parsed->entries.begin(), parsed->entries.end(),
                     [&](const ZipEntry& e) { return e.name == kManifest; });
}

bool has_bundle_extension(std::string_view extension) noexcept {
  return core::ascii_iequals(extension, "amvale") || core::ascii_iequals(extension, "qlmr");
}

}  // namespace av::format
