#pragma once
// TIFF fixtures for the reader tests: a small builder for crafted files
// (exact directories, broken tables) and files written by libtiff itself.

#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace tiff_fixtures {

struct Entry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  std::vector<std::uint8_t> value;  // the values' bytes, file byte order
};

class Builder {
 public:
  explicit Builder(bool little = true) : le_(little) {
    bytes_ = little ? std::vector<std::uint8_t>{'I', 'I', 42, 0, 0, 0, 0, 0}
                    : std::vector<std::uint8_t>{'M', 'M', 0, 42, 0, 0, 0, 0};
  }
  std::vector<std::uint8_t> u16s(std::initializer_list<std::uint32_t> v) const {
    std::vector<std::uint8_t> out;
    for (auto x : v) put(out, x, 2);
    return out;
  }
  std::vector<std::uint8_t> u32s(std::initializer_list<std::uint32_t> v) const {
    std::vector<std::uint8_t> out;
    for (auto x : v) put(out, x, 4);
    return out;
  }
  Entry shorts(std::uint16_t tag, std::initializer_list<std::uint32_t> v) const {
    return {tag, 3, static_cast<std::uint32_t>(v.size()), u16s(v)};
  }
  Entry longs(std::uint16_t tag, std::initializer_list<std::uint32_t> v) const {
    return {tag, 4, static_cast<std::uint32_t>(v.size()), u32s(v)};
  }
  Entry ascii(std::uint16_t tag, const std::string& s) const {
    std::vector<std::uint8_t> v(s.begin(), s.end());
    v.push_back(0);
    return {tag, 2, static_cast<std::uint32_t>(v.size()), v};
  }
  Entry rational(std::uint16_t tag, std::uint32_t num, std::uint32_t den) const {
    return {tag, 5, 1, u32s({num, den})};
  }
  // Appends raw bytes (strip data, blobs); returns their offset.
  std::uint32_t blob(const std::vector<std::uint8_t>& data) {
    if (bytes_.size() % 2) bytes_.push_back(0);
    const auto at = static_cast<std::uint32_t>(bytes_.size());
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return at;
  }
  // Appends a directory (entries as given); returns its offset. The first
  // directory written becomes the header's first directory.
  std::uint32_t dir(std::vector<Entry> entries) {
    std::vector<std::uint32_t> remote(entries.size(), 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].value.size() > 4) remote[i] = blob(entries[i].value);
    }
    if (bytes_.size() % 2) bytes_.push_back(0);
    const auto at = static_cast<std::uint32_t>(bytes_.size());
    put(bytes_, static_cast<std::uint32_t>(entries.size()), 2);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      put(bytes_, entries[i].tag, 2);
      put(bytes_, entries[i].type, 2);
      put(bytes_, entries[i].count, 4);
      if (entries[i].value.size() > 4) {
        put(bytes_, remote[i], 4);
      } else {
        std::vector<std::uint8_t> v = entries[i].value;
        v.resize(4, 0);
        bytes_.insert(bytes_.end(), v.begin(), v.end());
      }
    }
    put(bytes_, 0, 4);
    if (first_ == 0) set_first(at);
    return at;
  }
  void set_first(std::uint32_t offset) {
    first_ = offset;
    write_at(4, offset, 4);
  }
  void set_next(std::uint32_t dir_offset, std::uint32_t next) {
    const std::uint32_t n = read16(dir_offset);
    write_at(dir_offset + 2 + 12 * n, next, 4);
  }
  void write_at(std::size_t pos, std::uint32_t v, int size) {
    std::vector<std::uint8_t> tmp;
    put(tmp, v, size);
    std::copy(tmp.begin(), tmp.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(pos));
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

  // A single-strip uncompressed image with the usual tags plus `extra`.
  std::uint32_t image(std::uint32_t w, std::uint32_t h, std::uint16_t spp, std::uint16_t bits,
                      std::uint16_t photometric, const std::vector<std::uint8_t>& data,
                      std::vector<Entry> extra = {}) {
    const std::uint32_t strip = blob(data);
    std::vector<Entry> e = {longs(256, {w}), longs(257, {h})};
    std::vector<std::uint8_t> bps;
    for (int i = 0; i < spp; ++i) put(bps, bits, 2);
    e.push_back({258, 3, spp, bps});
    e.push_back(shorts(259, {1}));
    e.push_back(shorts(262, {photometric}));
    e.push_back(longs(273, {strip}));
    e.push_back(shorts(277, {spp}));
    e.push_back(longs(278, {h}));
    e.push_back(longs(279, {static_cast<std::uint32_t>(data.size())}));
    for (auto& x : extra) {
      auto same = std::find_if(e.begin(), e.end(), [&](const Entry& y) { return y.tag == x.tag; });
      if (same != e.end()) {
        *same = std::move(x);
      } else {
        e.push_back(std::move(x));
      }
    }
    std::stable_sort(e.begin(), e.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    return dir(std::move(e));
  }

 private:
  void put(std::vector<std::uint8_t>& out, std::uint32_t v, int size) const {
    for (int i = 0; i < size; ++i) {
      const int shift = 8 * (le_ ? i : size - 1 - i);
      out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  }
  std::uint32_t read16(std::size_t pos) const {
    return le_ ? bytes_[pos] | (bytes_[pos + 1] << 8) : (bytes_[pos] << 8) | bytes_[pos + 1];
  }
  bool le_;
  std::uint32_t first_ = 0;
  std::vector<std::uint8_t> bytes_;
};

// A file written by libtiff: `fill` sets the fields and writes the data of
// every directory. Mode "w" (classic) or "w8" (BigTIFF).
inline std::vector<std::uint8_t> libtiff_file(const std::function<void(TIFF*)>& fill,
                                              const char* mode = "w") {
  char path[] = "/tmp/av_tiff_fixture_XXXXXX";
  const int fd = mkstemp(path);
  close(fd);
  TIFF* tif = TIFFOpen(path, mode);
  fill(tif);
  TIFFClose(tif);
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path);
  return bytes;
}

}  // namespace tiff_fixtures
