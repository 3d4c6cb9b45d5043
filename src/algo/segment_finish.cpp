#include "algo/segment_finish.h"

#include <algorithm>
#include <cmath>

#include "algo/segment_maxflow.h"
#include "core/checked.h"
#include "core/contract.h"
#include "core/parallel.h"
#include "core/saturate.h"

namespace av::algo {

namespace {

constexpr std::int32_t kTile = 192;
constexpr std::int64_t kTileMargin = 12;

struct TileResult {
  color::Rect tile;
  std::vector<std::uint8_t> labels;
};

struct FinishContext {
  const CancelCheck& cancelled;
  const ImageSource& source;
  color::Rect rect;
  const CoarseSegmentation& coarse;
  const std::vector<std::uint8_t>& boundary;
};

std::size_t coarse_index(const FinishContext& cx, std::int64_t px, std::int64_t py) {
  const std::uint64_t f = cx.coarse.factor;
  const std::size_t row = std::min<std::size_t>(static_cast<std::size_t>(py - cx.rect.y0) / f,
                                                cx.coarse.ch - 1);
  const std::size_t col = std::min<std::size_t>(static_cast<std::size_t>(px - cx.rect.x0) / f,
                                                cx.coarse.cw - 1);
  return row * cx.coarse.cw + col;
}

float data_cost(const Gmm* model, const std::array<float, 3>& c) {
  return static_cast<float>(std::clamp(-gmm_log_likelihood(model, c), -50.0, 200.0));
}

TileResult refine_tile(color::Rect tile, const FinishContext& cx) {
  if (is_cancelled(cx.cancelled)) return TileResult{tile, std::vector<std::uint8_t>(tile.area(), 0)};
  color::Rect e = color::rect_intersect(
      color::Rect{core::sat_add(tile.x0, -kTileMargin), core::sat_add(tile.y0, -kTileMargin),
                  core::sat_add(tile.x1, kTileMargin), core::sat_add(tile.y1, kTileMargin)},
      cx.rect);
  if (e.is_empty()) e = color::Rect{};
  const FeatureImage img = cx.source.read_features(e);
  const std::size_t n = img.pixels.size(), ew = e.width();
  std::vector<std::uint8_t> fixed(n, 0);
  std::vector<float> fg(n, 0.0f), bg(n, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t px = e.x0 + static_cast<std::int64_t>(i % ew);
    const std::int64_t py = e.y0 + static_cast<std::int64_t>(i / ew);
    const std::size_t c = coarse_index(cx, px, py);
    const std::uint8_t l = cx.coarse.labels[c];
    if (!cx.boundary[c]) {
      fixed[i] = l == 1 ? 1 : 2;
      continue;
    }
    fg[i] = data_cost(cx.coarse.foreground, img.pixels[i]) + (l == 0 ? 0.4f : 0.0f);
    bg[i] = data_cost(cx.coarse.background, img.pixels[i]) + (l == 1 ? 0.4f : 0.0f);
  }
  const std::optional<std::vector<std::uint8_t>> cut =
      graph_cut_segment(img, fg, bg, fixed, 50.0f, graph_cut_beta(img), cx.cancelled);
  TileResult out{tile, std::vector<std::uint8_t>(tile.area(), 0)};
  if (!cut) return out;
  const std::vector<std::uint8_t>& labels = *cut;
  const std::size_t tw = tile.width();
  for (std::int64_t y = tile.y0; y < tile.y1; ++y)
    for (std::int64_t x = tile.x0; x < tile.x1; ++x)
      out.labels[static_cast<std::size_t>(y - tile.y0) * tw + static_cast<std::size_t>(x - tile.x0)] =
          labels[static_cast<std::size_t>(y - e.y0) * ew + static_cast<std::size_t>(x - e.x0)];
  return out;
}

}  // namespace

std::optional<ByteMask> segment_finish_mask(const ImageSource& source, color::Rect rect,
                                            const CoarseSegmentation& coarse,
                                            const CancelCheck& cancelled) {
  const std::size_t W = rect.x1 > rect.x0 ? rect.width() : 0;
  const std::size_t H = rect.y1 > rect.y0 ? rect.height() : 0;
  std::vector<std::uint8_t> full(core::checked_size(W, H), 0);
  const std::uint64_t f = coarse.factor;
  if (f <= 1) {
    for (std::size_t i = 0; i < std::min(full.size(), coarse.labels.size()); ++i)
      full[i] = coarse.labels[i] == 1 ? 255 : 0;
  } else if (!full.empty()) {
    const std::size_t cw = coarse.cw, ch = coarse.ch;
    core::require(cw > 0 && ch > 0 && coarse.labels.size() >= core::checked_size(cw, ch),
                  "segment_finish_mask: the labels do not cover the coarse grid");
    std::vector<std::uint8_t> boundary(cw * ch, 0);
    for (std::size_t y = 0; y < ch; ++y)
      for (std::size_t x = 0; x < cw; ++x) {
        const std::uint8_t l = coarse.labels[y * cw + x];
        for (std::size_t ny = y == 0 ? 0 : y - 1; ny <= std::min(y + 1, ch - 1); ++ny)
          for (std::size_t nx = x == 0 ? 0 : x - 1; nx <= std::min(x + 1, cw - 1); ++nx)
            if (coarse.labels[ny * cw + nx] != l) boundary[y * cw + x] = 1;
      }
    core::parallel_for(H, [&](std::size_t y) {
      const std::uint8_t* row = coarse.labels.data() + std::min<std::size_t>(y / f, ch - 1) * cw;
      for (std::size_t x = 0; x < W; ++x)
        full[y * W + x] = row[std::min<std::size_t>(x / f, cw - 1)] != 0 ? 255 : 0;
    });
    if (coarse.foreground && coarse.background) {
      std::vector<color::Rect> tiles;
      for (std::int64_t ty = rect.y0; ty < rect.y1; ty += kTile)
        for (std::int64_t tx = rect.x0; tx < rect.x1; tx += kTile) {
          const color::Rect t{static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty),
                              core::clamp_i32(std::min<std::int64_t>(tx + kTile, rect.x1)),
                              core::clamp_i32(std::min<std::int64_t>(ty + kTile, rect.y1))};
          const std::size_t r0 = static_cast<std::size_t>(t.y0 - rect.y0) / f;
          const std::size_t r1 = std::min<std::size_t>(static_cast<std::size_t>(t.y1 - rect.y0 - 1) / f, ch - 1);
          const std::size_t c0 = static_cast<std::size_t>(t.x0 - rect.x0) / f;
          const std::size_t c1 = std::min<std::size_t>(static_cast<std::size_t>(t.x1 - rect.x0 - 1) / f, cw - 1);
          bool any = false;
          for (std::size_t r = r0; r <= r1 && !any; ++r)
            for (std::size_t c = c0; c <= c1 && !any; ++c) any = boundary[r * cw + c] != 0;
          if (any) tiles.push_back(t);
        }
      const FinishContext cx{cancelled, source, rect, coarse, boundary};
      std::vector<TileResult> results(tiles.size());
      core::parallel_for(tiles.size(), [&](std::size_t i) { results[i] = refine_tile(tiles[i], cx); });
      for (const TileResult& r : results) {
        const std::size_t tw = r.tile.width();
        for (std::int64_t y = r.tile.y0; y < r.tile.y1; ++y)
          for (std::int64_t x = r.tile.x0; x < r.tile.x1; ++x)
            full[static_cast<std::size_t>(y - rect.y0) * W + static_cast<std::size_t>(x - rect.x0)] =
                r.labels[static_cast<std::size_t>(y - r.tile.y0) * tw +
                         static_cast<std::size_t>(x - r.tile.x0)]
                    ? 255
                    : 0;
      }
    }
  }
  if (is_cancelled(cancelled)) return std::nullopt;
  if (!full.empty()) mask_soften_edges(full, W, H);
  return byte_mask_crop_to_content(ByteMask{std::move(full), rect});
}

}  // namespace av::algo
