#include "engine/iteration_helpers.h"

#include <algorithm>

#include "core/saturate.h"
#include "core/utf8.h"
#include "engine/layer_lookups.h"
#include "raster/pixel_convert.h"

namespace av::engine {

std::vector<std::string> split_keywords(std::string_view text, char first, char second) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != first && text[i] != second) continue;
    const std::string_view piece = core::trim_unicode_space(text.substr(start, i - start));
    if (!piece.empty()) out.emplace_back(piece);
    start = i + 1;
  }
  return out;
}

std::vector<float> merge_spot_pixels(std::span<const float> coverage,
                                     const std::array<float, 3>& ink, float solidity,
                                     std::span<const std::array<float, 3>> composite,
                                     color::PixelFormat format) {
  const std::size_t n = std::min(coverage.size(), composite.size());
  std::vector<float> out;
  out.reserve(n * color::sample_count(format));
  for (std::size_t i = 0; i < n; ++i) {
    const float a = std::clamp(coverage[i], 0.0f, 1.0f);
    raster::Rgba rgba{0, 0, 0, 1};
    for (int k = 0; k < 3; ++k) {
      const float c = composite[i][k];
      rgba[k] = c + a * (ink[k] * ((1 - solidity) * c + solidity) - c);
    }
    const std::vector<float> samples = raster::rgba_to_pixel(format, rgba);
    out.insert(out.end(), samples.begin(), samples.end());
  }
  return out;
}

std::vector<LayerMove> align_layer_moves(std::span<const LayerBounds> items, std::uint8_t mode,
                                         std::int64_t target2, const doc::Document& document) {
  std::vector<LayerMove> out;
  const bool vertical = mode <= 2;
  for (const LayerBounds& item : items) {
    const std::int64_t lo = vertical ? item.bounds[1] : item.bounds[0];
    const std::int64_t hi = vertical ? item.bounds[3] : item.bounds[2];
    const std::uint8_t edge = mode % 3;
    const std::int64_t e = edge == 0 ? 2 * lo : edge == 1 ? lo + hi : 2 * hi;
    const std::int64_t diff = target2 - e;
    const std::int64_t floor_half = diff >= 0 ? diff / 2 : -((-diff + 1) / 2);
    const std::int32_t shift = core::clamp_i32(floor_half);
    const doc::LayerId ids[] = {item.id};
    for (doc::LayerId id : expand_with_linked_layers(document, ids))
      out.push_back(vertical ? LayerMove{id, 0, shift} : LayerMove{id, shift, 0});
  }
  return out;
}

std::vector<LayerMove> distribute_layer_moves(std::span<const LayerMove> items,
                                              const doc::Document& document) {
  std::vector<LayerMove> out;
  for (const LayerMove& item : items) {
    const doc::LayerId ids[] = {item.id};
    for (doc::LayerId id : expand_with_linked_layers(document, ids))
      out.push_back(LayerMove{id, item.dx, item.dy});
  }
  return out;
}

bool region_row_walk(
    const PixelRegion& region, std::int32_t first, std::int32_t last,
    const std::function<void(std::int32_t, std::span<const std::uint8_t>)>& visit) {
  const std::int32_t top = std::max(first, region.rect.y0);
  const std::int32_t bottom = std::min(last, region.rect.y1);
  const std::size_t row_bytes =
      static_cast<std::size_t>(region.rect.width()) * color::pixel_size(region.format);
  for (std::int32_t y = top; y < bottom; ++y) {
    const std::size_t row = static_cast<std::size_t>(static_cast<std::int64_t>(y) - region.rect.y0);
    // Checked without overflow: the start fits and the row fits after it.
    if (region.row_stride != 0 && row > region.bytes.size() / region.row_stride) return false;
    const std::size_t at = row * region.row_stride;
    if (at > region.bytes.size() || region.bytes.size() - at < row_bytes) return false;
    visit(y, region.bytes.subspan(at, row_bytes));
  }
  return true;
}

}  // namespace av::engine
