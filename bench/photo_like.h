#pragma once
// The deterministic photo-like images of the codec benchmarks: noise,
// blurred along rows and columns, over a diagonal gradient, as 16-bit
// samples.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace av::bench {

// AV_BENCH_SCALE (default 1) divides both sides of the benchmark images, for
// quick runs on a busy machine.
inline std::uint32_t scale() {
  const char* s = std::getenv("AV_BENCH_SCALE");
  const long v = s ? std::strtol(s, nullptr, 10) : 1;
  return v > 0 ? static_cast<std::uint32_t>(v) : 1;
}

// Noise, blurred along rows and columns, over a diagonal gradient.
inline std::vector<std::uint16_t> photo_like(std::uint32_t w, std::uint32_t h,
                                             std::uint32_t channels) {
  std::vector<std::uint16_t> v(std::size_t{w} * h * channels);
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (auto& x : v) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    x = static_cast<std::uint16_t>(state & 0x1FFF);
  }
  const std::size_t row = std::size_t{w} * channels;
  for (std::uint32_t y = 0; y < h; ++y) {  // horizontal box blur of 5
    std::uint16_t* r = &v[y * row];
    for (std::size_t i = 2 * channels; i + 2 * channels < row; ++i) {
      r[i] = static_cast<std::uint16_t>(
          (r[i - 2 * channels] + r[i - channels] + r[i] + r[i + channels] + r[i + 2 * channels]) /
          5);
    }
  }
  for (std::uint32_t y = 1; y + 1 < h; ++y) {  // vertical blur of 3
    for (std::size_t i = 0; i < row; ++i) {
      v[y * row + i] = static_cast<std::uint16_t>(
          (v[(y - 1) * row + i] + v[y * row + i] + v[(y + 1) * row + i]) / 3);
    }
  }
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t g = static_cast<std::uint32_t>((std::uint64_t{x} + y) * 50000 / (w + h));
      for (std::uint32_t c = 0; c < channels; ++c) {
        std::uint16_t& s = v[(std::size_t{y} * w + x) * channels + c];
        s = static_cast<std::uint16_t>(std::min<std::uint32_t>(65535, s + g + c * 3000));
      }
    }
  }
  return v;
}

}  // namespace av::bench
