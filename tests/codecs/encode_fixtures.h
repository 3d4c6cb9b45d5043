#pragma once
// Images to encode: a deterministic pattern in any layout and sample format,
// and helpers that look inside the files the writers produce.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cms/builtin_profiles.h"
#include "cms/icc_profile.h"
#include "codecs/decode.h"
#include "codecs/encode.h"
#include "codecs/image.h"

namespace encode_test {

using namespace av::codecs;

// A smooth pattern with some detail; alpha runs over the whole range.
inline DecodedImage pattern_image(std::uint32_t w, std::uint32_t h, ChannelLayout layout,
                                  SampleFormat sample) {
  const std::uint32_t n = channel_count(layout);
  std::vector<float> values(std::size_t{w} * h * n);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      for (std::uint32_t c = 0; c < n; ++c) {
        const std::uint32_t v = (x * (c + 3) * 7 + y * (5 + c) * 3 + ((x ^ y) & 7) * c) % 256;
        values[(std::size_t{y} * w + x) * n + c] = static_cast<float>(v) / 255.0f;
      }
    }
  }
  return DecodedImage::from_f32_samples(w, h, layout, sample, values).value();
}

// The bytes of the built-in sRGB profile: a real profile that decoders keep.
inline std::vector<std::uint8_t> srgb_icc() {
  return *av::cms::builtin_profile(av::cms::BuiltinProfile::Srgb)->icc_bytes;
}

inline DecodedImage decode_ok(const std::vector<std::uint8_t>& file) {
  DecodeLimits limits = kDefaultDecodeLimits;
  limits.keep_orientation = true;
  auto r = decode_image_detected(file, limits);
  if (!r.ok()) throw std::runtime_error("decode failed: " + r.error().to_string());
  return std::move(r).value();
}

inline std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

struct PngChunk {
  std::string type;
  std::vector<std::uint8_t> data;
};
// The chunks of a PNG file in order (no CRC check).
inline std::vector<PngChunk> png_chunks(const std::vector<std::uint8_t>& file) {
  std::vector<PngChunk> out;
  std::size_t pos = 8;
  while (pos + 12 <= file.size()) {
    const std::uint32_t len = be32(&file[pos]);
    if (pos + 12 + len > file.size()) break;
    PngChunk c;
    c.type.assign(reinterpret_cast<const char*>(&file[pos + 4]), 4);
    c.data.assign(file.begin() + static_cast<std::ptrdiff_t>(pos + 8),
                  file.begin() + static_cast<std::ptrdiff_t>(pos + 8 + len));
    out.push_back(std::move(c));
    pos += 12 + len;
  }
  return out;
}

inline std::string chunk_types(const std::vector<std::uint8_t>& file) {
  std::string s;
  for (const auto& c : png_chunks(file)) s += (s.empty() ? "" : " ") + c.type;
  return s;
}

struct JpegSegment {
  std::uint8_t marker;
  std::vector<std::uint8_t> data;
};
// The marker segments of a JPEG file up to the first SOS.
inline std::vector<JpegSegment> jpeg_segments(const std::vector<std::uint8_t>& file) {
  std::vector<JpegSegment> out;
  std::size_t pos = 2;
  while (pos + 4 <= file.size() && file[pos] == 0xFF) {
    const std::uint8_t marker = file[pos + 1];
    const std::size_t len = (std::size_t{file[pos + 2]} << 8) | file[pos + 3];
    if (len < 2 || pos + 2 + len > file.size()) break;
    out.push_back({marker, {file.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                            file.begin() + static_cast<std::ptrdiff_t>(pos + 2 + len)}});
    if (marker == 0xDA) break;
    pos += 2 + len;
  }
  return out;
}

inline bool starts_with(const std::vector<std::uint8_t>& d, std::string_view s) {
  return d.size() >= s.size() && std::memcmp(d.data(), s.data(), s.size()) == 0;
}

}  // namespace encode_test
