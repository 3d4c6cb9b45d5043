#include "color/pixel_format.h"

#include <algorithm>
#include <cstring>

#include "core/contract.h"

namespace av::color {

const char* color_mode_name(ColorMode mode) noexcept {
  const auto i = static_cast<std::uint8_t>(mode);
  return i < kColorModeCount ? kColorModeNames[i].data() : "Rgb";
}

const char* sample_depth_name(SampleDepth depth) noexcept {
  const auto i = static_cast<std::size_t>(depth);
  return i < kSampleDepthNames.size() ? kSampleDepthNames[i].data() : kSampleDepthNames[0].data();
}

void encode_samples_f32(PixelFormat format, std::span<const float> values,
                        std::span<std::uint8_t> out) {
  const std::size_t n = std::min(values.size(), sample_count(format));
  const std::size_t bps = bytes_per_sample(format.sample);
  core::require(n * bps <= out.size(), core::kIndexOutOfRange);
  std::uint8_t* p = out.data();
  for (std::size_t i = 0; i < n; ++i) {
    const float v = values[i];
    switch (format.sample) {
      case SampleDepth::U8:
        p[i] = encode_u8(v);
        break;
      case SampleDepth::U16: {
        const std::uint16_t s = encode_u16(v);
        p[2 * i] = static_cast<std::uint8_t>(s & 0xff);
        p[2 * i + 1] = static_cast<std::uint8_t>(s >> 8);
        break;
      }
      case SampleDepth::F32: {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int k = 0; k < 4; ++k) p[4 * i + k] = static_cast<std::uint8_t>(bits >> (8 * k));
        break;
      }
    }
  }
}

float decode_sample_f32(std::span<const std::uint8_t> bytes, SampleDepth depth, std::size_t index) {
  const std::size_t bps = bytes_per_sample(depth);
  core::require(index < bytes.size() / bps, core::kIndexOutOfRange);
  const std::uint8_t* p = bytes.data() + index * bps;
  switch (depth) {
    case SampleDepth::U8:
      return decode_u8(p[0]);
    case SampleDepth::U16:
      return decode_u16(static_cast<std::uint16_t>(p[0] | (static_cast<unsigned>(p[1]) << 8)));
    case SampleDepth::F32: {
      const std::uint32_t bits =
          static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
          (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
      float v;
      std::memcpy(&v, &bits, 4);
      return v;
    }
  }
  return 0.0f;
}

}  // namespace av::color
