// WBMP type 0: a two-byte header, the size as multi-byte integers and rows
// of packed bits, the first pixel in the most significant bit.

#include "codecs/web.h"

namespace av::codecs {

void write_wbmp_uint(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n > 1) out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
  out.push_back(groups[0]);
}

CodecResult<std::vector<std::uint8_t>> encode_wbmp(std::uint32_t width, std::uint32_t height,
                                                   std::span<const std::uint8_t> pixels) {
  if (width == 0 || height == 0 || pixels.size() != std::uint64_t{width} * height) {
    return core::Err{CodecError::invalid_image("WBMP size must match the pixel data")};
  }
  const std::size_t row_bytes = (std::size_t{width} + 7) / 8;
  std::vector<std::uint8_t> out = {0, 0};
  write_wbmp_uint(out, width);
  write_wbmp_uint(out, height);
  const std::size_t header = out.size();
  out.resize(header + row_bytes * height, 0);
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = &out[header + y * row_bytes];
    for (std::size_t x = 0; x < width; ++x) {
      if (pixels[y * width + x] != 0) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return out;
}

}  // namespace av::codecs
