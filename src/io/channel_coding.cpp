#include "io/channel_coding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace av::io {

namespace {

constexpr std::size_t kMaxWorkers = 32;

std::size_t sample_bytes(color::SampleDepth depth) {
  return color::bytes_per_sample(depth);
}

void reverse_into(const std::uint8_t* from, std::uint8_t* to, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) to[k] = from[n - 1 - k];
}

}  // namespace

std::vector<WorkerRange> worker_ranges(std::size_t count) {
  std::size_t workers = std::thread::hardware_concurrency();
  workers = std::clamp<std::size_t>(workers, 1, kMaxWorkers);
  const std::size_t chunk = std::max<std::size_t>(1, (count + workers - 1) / workers);
  std::vector<WorkerRange> ranges;
  for (std::size_t start = 0; start < count; start += chunk)
    ranges.emplace_back(start, std::min(start + chunk, count));
  return ranges;
}

void invert_sample(std::span<std::uint8_t> sample, color::SampleDepth depth) {
  if (depth == color::SampleDepth::F32) {
    float v = 0;
    std::memcpy(&v, sample.data(), 4);
    v = 1.0f - v;
    std::memcpy(sample.data(), &v, 4);
    return;
  }
  for (std::uint8_t& b : sample) b = static_cast<std::uint8_t>(~b);
}

std::vector<std::uint8_t> full_scale_sample(color::SampleDepth depth) {
  switch (depth) {
    case color::SampleDepth::U8:
      return {0xFF};
    case color::SampleDepth::U16:
      return {0xFF, 0xFF};
    case color::SampleDepth::F32: {
      std::vector<std::uint8_t> out(4);
      const float one = 1.0f;
      std::memcpy(out.data(), &one, 4);
      return out;
    }
  }
  return {};
}

std::vector<std::uint8_t> io_decode_channels_scoped(
    std::span<const std::optional<std::span<const std::uint8_t>>> planes,
    std::span<const std::vector<std::uint8_t>> defaults, std::size_t pixel_count,
    color::SampleDepth depth, std::span<const bool> invert) {
  const std::size_t n = planes.size();
  const std::size_t b = sample_bytes(depth);
  const std::size_t pixel = n * b;
  std::vector<std::uint8_t> out(pixel * pixel_count, 0);
  const std::vector<WorkerRange> ranges = worker_ranges(pixel_count);
  auto parts = parallel_map_ordered(ranges, [&](const WorkerRange& r) {
    std::vector<std::uint8_t> part((r.second - r.first) * pixel, 0);
    for (std::size_t p = r.first; p < r.second; ++p) {
      for (std::size_t c = 0; c < n; ++c) {
        std::uint8_t* at = part.data() + (p - r.first) * pixel + c * b;
        const auto& plane = planes[c];
        if (plane && plane->size() >= (p + 1) * b) {
          reverse_into(plane->data() + p * b, at, b);
          if (invert[c]) invert_sample({at, b}, depth);
        } else if (defaults[c].size() >= b) {
          std::memcpy(at, defaults[c].data(), b);
        }
      }
    }
    return part;
  });
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    std::memcpy(out.data() + ranges[i].first * pixel, parts[i].data(), parts[i].size());
  }
  return out;
}

std::vector<std::vector<std::uint8_t>> io_encode_channels_scoped(std::span<const std::uint8_t> data,
                                                                 std::size_t n,
                                                                 color::SampleDepth depth,
                                                                 std::span<const bool> invert) {
  if (depth == color::SampleDepth::U8) {
    const std::size_t pixel_count = data.size() / std::max<std::size_t>(n, 1);
    std::vector<std::size_t> channels(n);
    for (std::size_t j = 0; j < n; ++j) channels[j] = j;
    return parallel_map_ordered(channels, [&](std::size_t j) {
      std::vector<std::uint8_t> plane(pixel_count);
      for (std::size_t p = 0; p < pixel_count; ++p) {
        const std::uint8_t v = data[p * n + j];
        plane[p] = invert[j] ? static_cast<std::uint8_t>(~v) : v;
      }
      return plane;
    });
  }
  const std::size_t b = sample_bytes(depth);
  const std::size_t pixel_count = data.size() / std::max<std::size_t>(n * b, 1);
  const std::vector<WorkerRange> ranges = worker_ranges(pixel_count);
  auto parts = parallel_map_ordered(ranges, [&](const WorkerRange& r) {
    std::vector<std::vector<std::uint8_t>> buffers(n);
    for (auto& buf : buffers) buf.reserve((r.second - r.first) * b);
    std::array<std::uint8_t, 4> scratch{};
    for (std::size_t p = r.first; p < r.second; ++p) {
      for (std::size_t j = 0; j < n; ++j) {
        std::memcpy(scratch.data(), data.data() + p * n * b + j * b, b);
        if (invert[j]) invert_sample({scratch.data(), b}, depth);
        for (std::size_t k = 0; k < b; ++k) buffers[j].push_back(scratch[b - 1 - k]);
      }
    }
    return buffers;
  });
  std::vector<std::vector<std::uint8_t>> planes(n);
  for (auto& plane : planes) plane.reserve(pixel_count * b);
  for (auto& part : parts) {
    for (std::size_t j = 0; j < n; ++j)
      planes[j].insert(planes[j].end(), part[j].begin(), part[j].end());
  }
  return planes;
}

void lab16_rescale_ab(std::span<std::uint8_t> samples, std::size_t samples_per_pixel,
                      LabDirection direction) {
  if (samples_per_pixel < 3) return;
  const double factor = direction == LabDirection::ToDocument ? 257.0 / 256.0 : 256.0 / 257.0;
  const std::size_t pixel = samples_per_pixel * 2;
  for (std::size_t at = 0; at + pixel <= samples.size(); at += pixel) {
    for (std::size_t s = 1; s <= 2; ++s) {
      std::uint8_t* p = samples.data() + at + s * 2;
      std::uint16_t v = 0;
      std::memcpy(&v, p, 2);
      const double scaled = std::clamp(std::round(v * factor), 0.0, 65535.0);
      v = static_cast<std::uint16_t>(scaled);
      std::memcpy(p, &v, 2);
    }
  }
}

void push_sample_be(float value, color::SampleDepth depth, std::vector<std::uint8_t>& out) {
  switch (depth) {
    case color::SampleDepth::U8: {
      const float c = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
      out.push_back(static_cast<std::uint8_t>(c * 255.0f + 0.5f));
      break;
    }
    case color::SampleDepth::U16: {
      const float c = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
      const auto v = static_cast<std::uint16_t>(c * 65535.0f + 0.5f);
      out.push_back(static_cast<std::uint8_t>(v >> 8));
      out.push_back(static_cast<std::uint8_t>(v & 0xFF));
      break;
    }
    case color::SampleDepth::F32: {
      const auto bits = std::bit_cast<std::uint32_t>(value);
      for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(bits >> shift));
      break;
    }
  }
}

}  // namespace av::io
