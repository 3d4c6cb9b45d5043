#include "algo/segment_masks.h"

#include <algorithm>
#include <cmath>

#include "algo/mask_edge_internal.h"
#include "core/checked.h"
#include "core/contract.h"
#include "core/parallel.h"
#include "core/saturate.h"

namespace av::algo {

std::array<float, 3> feature_of_rgba(const std::array<float, 4>& p) noexcept {
  const float a = std::clamp(p[3], 0.0f, 1.0f);
  std::array<float, 3> out{};
  for (int c = 0; c < 3; ++c) out[c] = std::clamp(p[c], 0.0f, 1.0f) * a + 0.5f * (1.0f - a);
  return out;
}

FeatureImage features_from_rgba(std::span<const std::array<float, 4>> rgba, std::uint64_t width,
                                std::uint64_t height) {
  FeatureImage out;
  out.width = width;
  out.height = height;
  out.pixels.resize(core::checked_size(width, height));
  for (std::size_t i = 0; i < out.pixels.size(); ++i)
    out.pixels[i] = feature_of_rgba(i < rgba.size() ? rgba[i] : std::array<float, 4>{});
  return out;
}

FeatureImage feature_image_downscale(const FeatureImage& image, std::uint64_t f) {
  if (f < 2) return image;
  const std::uint64_t w = image.width, h = image.height;
  FeatureImage out;
  out.width = (w + f - 1) / f;
  out.height = (h + f - 1) / f;
  out.pixels.resize(core::checked_size(out.width, out.height));
  core::parallel_for(out.height, [&](std::size_t j) {
    for (std::size_t i = 0; i < out.width; ++i) {
      std::array<double, 3> sum{};
      std::uint64_t count = 0;
      for (std::uint64_t y = j * f; y < std::min<std::uint64_t>(j * f + f, h); ++y)
        for (std::uint64_t x = i * f; x < std::min<std::uint64_t>(i * f + f, w); ++x) {
          const auto& p = image.pixels[y * w + x];
          for (int c = 0; c < 3; ++c) sum[c] += static_cast<double>(p[c]);
          ++count;
        }
      auto& o = out.pixels[j * out.width + i];
      for (int c = 0; c < 3; ++c)
        o[c] = static_cast<float>(sum[c] / static_cast<double>(std::max<std::uint64_t>(count, 1)));
    }
  });
  return out;
}

FeatureImage ImageSource::read_features(color::Rect rect) const {
  return features_from_rgba(read_rgba(rect), rect.width(), rect.height());
}

FeatureImage ImageSource::read_features_at_scale(color::Rect rect, std::uint64_t f) const {
  if (f <= 1) return read_features(rect);
  const std::uint64_t w = rect.width(), h = rect.height();
  FeatureImage out;
  out.width = (w + f - 1) / f;
  out.height = (h + f - 1) / f;
  out.pixels.resize(core::checked_size(out.width, out.height));
  const std::uint64_t band_rows = f > 64 ? 1 : (64 + f - 1) / f;  // reduced rows per band
  const std::uint64_t bands = (out.height + band_rows - 1) / band_rows;
  core::parallel_for(bands, [&](std::size_t b) {
    const std::uint64_t r0 = b * band_rows * f, r1 = std::min<std::uint64_t>(r0 + band_rows * f, h);
    const color::Rect band{rect.x0, core::clamp_i32(static_cast<std::int64_t>(rect.y0) +
                                                    static_cast<std::int64_t>(r0)),
                           rect.x1, core::clamp_i32(static_cast<std::int64_t>(rect.y0) +
                                                    static_cast<std::int64_t>(r1))};
    const FeatureImage small = feature_image_downscale(read_features(band), f);
    std::copy(small.pixels.begin(), small.pixels.end(),
              out.pixels.begin() + static_cast<std::ptrdiff_t>(b * band_rows * out.width));
  });
  return out;
}

Components label_components(std::span<const std::uint8_t> mask, std::size_t width,
                            std::size_t height) {
  const std::size_t n = core::checked_size(width, height);
  core::require(mask.size() >= n, "label_components: the mask is shorter than the image");
  Components out{std::vector<std::uint32_t>(n, 0), {0}};
  std::vector<std::size_t> stack;
  for (std::size_t start = 0; start < n; ++start) {
    if (mask[start] == 0 || out.labels[start] != 0) continue;
    const auto label = static_cast<std::uint32_t>(out.sizes.size());
    out.sizes.push_back(0);
    out.labels[start] = label;
    stack.push_back(start);
    while (!stack.empty()) {
      const std::size_t p = stack.back();
      stack.pop_back();
      ++out.sizes[label];
      const std::size_t x = p % width, y = p / width;
      for (int dy = -1; dy <= 1; ++dy) {
        if ((dy < 0 && y == 0) || (dy > 0 && y + 1 >= height)) continue;
        for (int dx = -1; dx <= 1; ++dx) {
          if ((dx < 0 && x == 0) || (dx > 0 && x + 1 >= width)) continue;
          const std::size_t q = (y + static_cast<std::size_t>(dy + 1) - 1) * width + x +
                                static_cast<std::size_t>(dx + 1) - 1;
          if (mask[q] == 0 || out.labels[q] != 0) continue;
          out.labels[q] = label;
          stack.push_back(q);
        }
      }
    }
  }
  return out;
}

std::vector<std::uint8_t> mask_cleanup_components(std::span<const std::uint8_t> mask,
                                                  std::size_t width, std::size_t height,
                                                  float min_island_fraction,
                                                  float max_hole_fraction) {
  const Components c = label_components(mask, width, height);
  const std::size_t n = c.labels.size();
  std::vector<std::uint8_t> out(n, 0);
  if (c.sizes.size() <= 1) return out;
  const std::uint64_t m = *std::max_element(c.sizes.begin(), c.sizes.end());
  const std::uint64_t T = std::max<std::int64_t>(
      core::saturating_cast<std::int64_t>(std::ceil(min_island_fraction * static_cast<float>(m))), 0);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = c.labels[i] != 0 && c.sizes[c.labels[i]] >= T ? 1 : 0;
    kept += out[i];
  }
  const std::uint64_t H = std::max<std::int64_t>(
      core::saturating_cast<std::int64_t>(max_hole_fraction * static_cast<float>(kept)), 0);
  // 4-connected background components; those touching the border stay.
  std::vector<std::uint32_t> labels(n, 0);
  std::vector<std::uint64_t> sizes{0};
  std::vector<char> border{0};
  std::vector<std::size_t> stack;
  for (std::size_t start = 0; start < n; ++start) {
    if (out[start] != 0 || labels[start] != 0) continue;
    const auto label = static_cast<std::uint32_t>(sizes.size());
    sizes.push_back(0);
    border.push_back(0);
    labels[start] = label;
    stack.push_back(start);
    while (!stack.empty()) {
      const std::size_t p = stack.back();
      stack.pop_back();
      ++sizes[label];
      const std::size_t x = p % width, y = p / width;
      if (x == 0 || y == 0 || x + 1 == width || y + 1 == height) border[label] = 1;
      auto visit = [&](std::size_t q) {
        if (out[q] == 0 && labels[q] == 0) {
          labels[q] = label;
          stack.push_back(q);
        }
      };
      if (x > 0) visit(p - 1);
      if (x + 1 < width) visit(p + 1);
      if (y > 0) visit(p - width);
      if (y + 1 < height) visit(p + width);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t l = labels[i];
    if (l != 0 && !border[l] && sizes[l] <= H) out[i] = 1;
  }
  return out;
}

std::vector<std::uint8_t> keep_seeded_components(std::span<const std::uint8_t> mask,
                                                 std::span<const std::uint8_t> seeds,
                                                 std::size_t width, std::size_t height) {
  const Components c = label_components(mask, width, height);
  std::vector<char> marked(c.sizes.size(), 0);
  const std::size_t n = std::min(c.labels.size(), seeds.size());
  for (std::size_t i = 0; i < n; ++i)
    if (seeds[i] != 0 && c.labels[i] != 0) marked[c.labels[i]] = 1;
  std::vector<std::uint8_t> out(c.labels.size(), 0);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = marked[c.labels[i]] && c.labels[i] ? 1 : 0;
  return out;
}

std::optional<ByteMask> byte_mask_crop_to_content(const ByteMask& mask) {
  const std::size_t w = mask.rect.x1 > mask.rect.x0 ? mask.rect.width() : 0;
  if (w == 0 || mask.data.size() < w) return std::nullopt;
  const std::size_t rows = mask.data.size() / w;
  std::size_t x0 = w, x1 = 0, y0 = rows, y1 = 0;
  for (std::size_t y = 0; y < rows; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      if (mask.data[y * w + x] == 0) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x + 1);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y + 1);
    }
  if (x1 == 0) return std::nullopt;
  if (x0 == 0 && y0 == 0 && x1 == w && y1 == rows) return mask;
  ByteMask out;
  out.data.reserve((x1 - x0) * (y1 - y0));
  for (std::size_t y = y0; y < y1; ++y)
    out.data.insert(out.data.end(), mask.data.begin() + static_cast<std::ptrdiff_t>(y * w + x0),
                    mask.data.begin() + static_cast<std::ptrdiff_t>(y * w + x1));
  auto at = [](std::int32_t base, std::size_t off) {
    return core::clamp_i32(static_cast<std::int64_t>(base) + static_cast<std::int64_t>(off));
  };
  out.rect = color::Rect{at(mask.rect.x0, x0), at(mask.rect.y0, y0), at(mask.rect.x0, x1),
                         at(mask.rect.y0, y1)};
  return out;
}

void mask_soften_edges(std::span<std::uint8_t> bytes, std::size_t width, std::size_t height) {
  const std::size_t n = core::checked_size(width, height);
  core::require(bytes.size() >= n, "mask_soften_edges: the mask is shorter than the image");
  const std::vector<std::uint8_t> copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
  core::parallel_for(height, [&](std::size_t y) {
    for (std::size_t x = 0; x < width; ++x)
      bytes[y * width + x] = detail::softened_byte(copy.data(), width, height, x, y);
  });
}

}  // namespace av::algo
