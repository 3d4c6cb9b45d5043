#pragma once
// Crafted PNG files: chunks with their CRC, IDAT from raw filtered rows.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace codec_test {

inline void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

inline std::vector<std::uint8_t> png_chunk(const std::string& type,
                                           const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out;
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4),
                          data.data(), static_cast<uInt>(data.size()));
  put_be32(out, static_cast<std::uint32_t>(crc));
  return out;
}

inline std::vector<std::uint8_t> zlib_compress(const std::vector<std::uint8_t>& raw) {
  uLongf n = compressBound(raw.size());
  std::vector<std::uint8_t> out(n);
  compress(out.data(), &n, raw.data(), raw.size());
  out.resize(n);
  return out;
}

struct PngParts {
  PngParts(std::uint32_t w, std::uint32_t h, std::uint8_t d, std::uint8_t c,
           std::vector<std::uint8_t> r)
      : width(w), height(h), depth(d), color(c), rows(std::move(r)) {}
  std::uint32_t width = 1, height = 1;
  std::uint8_t depth = 8, color = 2;
  std::vector<std::uint8_t> rows;  // unfiltered rows, each without filter byte
  std::vector<std::vector<std::uint8_t>> before_idat, after_idat;
  bool iend = true;
};

inline std::vector<std::uint8_t> make_png(const PngParts& p) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> ihdr;
  put_be32(ihdr, p.width);
  put_be32(ihdr, p.height);
  ihdr.insert(ihdr.end(), {p.depth, p.color, 0, 0, 0});
  auto append = [&](const std::vector<std::uint8_t>& c) { out.insert(out.end(), c.begin(), c.end()); };
  append(png_chunk("IHDR", ihdr));
  for (const auto& c : p.before_idat) append(c);
  const std::size_t row = p.rows.size() / p.height;
  std::vector<std::uint8_t> filtered;
  for (std::uint32_t y = 0; y < p.height; ++y) {
    filtered.push_back(0);
    filtered.insert(filtered.end(), p.rows.begin() + y * row, p.rows.begin() + (y + 1) * row);
  }
  append(png_chunk("IDAT", zlib_compress(filtered)));
  for (const auto& c : p.after_idat) append(c);
  if (p.iend) append(png_chunk("IEND", {}));
  return out;
}

inline std::vector<std::uint8_t> text_chunk_data(const std::string& keyword,
                                                 const std::string& rest) {
  std::vector<std::uint8_t> d(keyword.begin(), keyword.end());
  d.push_back(0);
  d.insert(d.end(), rest.begin(), rest.end());
  return d;
}

}  // namespace codec_test
