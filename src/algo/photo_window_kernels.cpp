#include "algo/photo_window_kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace av::algo {

namespace {

// Shared body of the box passes: `lines` lines of `length` samples, sample
// l of line i at base(i) + l * step, each of `channels` interleaved values.
template <bool kMultiply>
std::vector<float> box_pass(std::span<const float> in, std::size_t height, std::size_t width,
                            std::size_t r, std::size_t n, bool horizontal) {
  std::vector<float> out(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(
                                                       std::min(in.size(), width * height * n)));
  if (r == 0 || width == 0 || height == 0 || out.size() < width * height * n) return out;
  const std::size_t lines = horizontal ? height : width;
  const std::size_t length = horizontal ? width : height;
  const std::size_t step = (horizontal ? 1 : width) * n;
  const std::size_t last = length - 1;
  const float q = static_cast<float>(2 * r + 1);
  const float inv = 1.0f / q;
  const auto clampi = [&](std::ptrdiff_t k) {
    return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(k, 0, static_cast<std::ptrdiff_t>(last)));
  };
  // A window wider than the line only repeats the edge samples: count them
  // instead of adding them one by one, so a huge radius costs nothing.
  const std::size_t overhang = r > length ? r - length : 0;
  const auto ri = static_cast<std::ptrdiff_t>(r - overhang);
  for (std::size_t i = 0; i < lines; ++i) {
    const std::size_t base = (horizontal ? i * width : i) * n;
    for (std::size_t c = 0; c < n; ++c) {
      const auto at = [&](std::size_t l) { return in[base + l * step + c]; };
      float s = static_cast<float>(overhang) * (at(0) + at(last));
      for (std::ptrdiff_t k = -ri; k <= ri; ++k) s += at(clampi(k));
      for (std::size_t l = 0; l < length; ++l) {
        out[base + l * step + c] = kMultiply ? s * inv : s / q;
        s += at(l + r + 1 <= last && l + r + 1 > l ? l + r + 1 : last) - at(l >= r ? l - r : 0);
      }
    }
  }
  return out;
}

}  // namespace

std::vector<float> box_blur_axis(std::span<const float> samples, std::size_t height,
                                 std::size_t width, std::size_t r, bool horizontal) {
  return box_pass<false>(samples, height, width, r, 1, horizontal);
}

std::vector<float> box_blur_axis_channels(std::span<const float> samples, std::size_t height,
                                          std::size_t width, std::size_t r, std::size_t channels,
                                          bool horizontal) {
  return box_pass<true>(samples, height, width, r, std::max<std::size_t>(channels, 1), horizontal);
}

std::vector<float> min_filter_2d(std::span<const float> samples, std::size_t width,
                                 std::size_t height, std::size_t m) {
  const std::size_t n = width * height;
  if (n == 0 || samples.size() < n) return {samples.begin(), samples.end()};
  constexpr float kStart = std::numeric_limits<float>::max();
  const auto window_min = [&](auto&& at, std::size_t pos, std::size_t len) {
    const std::size_t lo = pos >= m ? pos - m : 0;
    const std::size_t hi = len - 1 - pos > m ? pos + m : len - 1;
    float best = kStart;
    for (std::size_t k = lo; k <= hi; ++k) {
      const float v = at(k);
      if (v < best) best = v;  // NaN never compares less
    }
    return best;
  };
  std::vector<float> across(n), out(n);
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x)
      across[y * width + x] =
          window_min([&](std::size_t k) { return samples[y * width + k]; }, x, width);
  for (std::size_t x = 0; x < width; ++x)
    for (std::size_t y = 0; y < height; ++y)
      out[y * width + x] = window_min([&](std::size_t k) { return across[k * width + x]; }, y, height);
  return out;
}

std::vector<std::uint8_t> mask_morph_axis(std::span<const std::uint8_t> mask, std::size_t width,
                                          std::size_t height, std::int64_t r, bool dilate,
                                          bool horizontal) {
  const std::size_t n = width * height;
  std::vector<std::uint8_t> out(n, 0);
  if (n == 0 || mask.size() < n) return out;
  if (r < 0) {
    std::fill(out.begin(), out.end(), dilate ? 0 : 1);
    return out;
  }
  const auto length = static_cast<std::int64_t>(horizontal ? width : height);
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x) {
      const auto pos = static_cast<std::int64_t>(horizontal ? x : y);
      const auto at = [&](std::int64_t k) {
        return horizontal ? mask[y * width + static_cast<std::size_t>(k)]
                          : mask[static_cast<std::size_t>(k) * width + x];
      };
      std::uint8_t v = dilate ? 0 : 1;
      // Window positions outside the line: ignored by dilation, fatal to erosion.
      if (!dilate && (pos < r || pos > length - 1 - r)) {
        out[y * width + x] = 0;
        continue;
      }
      const std::int64_t lo = std::max<std::int64_t>(0, pos - r);
      const std::int64_t hi = std::min<std::int64_t>(length - 1, pos + std::min<std::int64_t>(r, length));
      for (std::int64_t k = lo; k <= hi; ++k) {
        if (dilate) {
          v |= at(k);
        } else if (at(k) == 0) {
          v = 0;
          break;
        }
      }
      out[y * width + x] = v;
    }
  return out;
}

std::vector<float> block_average(std::span<const float> samples, std::size_t columns,
                                 std::size_t rows, std::size_t k, std::size_t out_width,
                                 std::size_t out_height) {
  std::vector<float> out(out_width * out_height, 0.0f);
  if (k == 0) return out;
  std::vector<float> sums(out.size(), 0.0f);
  std::vector<std::uint32_t> counts(out.size(), 0);
  for (std::size_t i = 0; i < rows; ++i)
    for (std::size_t j = 0; j < columns && i * columns + j < samples.size(); ++j) {
      const std::size_t oy = i / k, ox = j / k;
      if (oy >= out_height || ox >= out_width) continue;
      sums[oy * out_width + ox] += samples[i * columns + j];
      ++counts[oy * out_width + ox];
    }
  for (std::size_t c = 0; c < out.size(); ++c)
    out[c] = sums[c] / static_cast<float>(std::max<std::uint32_t>(counts[c], 1));
  return out;
}

}  // namespace av::algo
