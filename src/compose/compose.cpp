#include "compose/compose.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "cms/cmyk_transforms.h"
#include "color/color_space.h"
#include "compose/blend_pixel.h"
#include "compose/effect_map_set.h"
#include "compose/effect_prepass.h"
#include "compose/fill_render.h"
#include "compose/fx_cache_context.h"
#include "compose/fx_pattern.h"
#include "compose/hide_effects.h"
#include "compose/masks.h"
#include "compose/proxy.h"
#include "compose/rect_ops.h"
#include "compose/siblings.h"
#include "compose/spot_ink.h"
#include "core/checked.h"
#include "core/contract.h"
#include "core/large_buffer.h"
#include "core/parallel.h"
#include "doc/document.h"
#include "doc/layer.h"
#include "raster/region.h"
#include "raster/region_edit.h"
#include "raster/surface.h"

namespace av::compose {

using color::Rect;

namespace {

RgbaRegion transparent(Rect rect) {
  return RgbaRegion{std::vector<Rgba>(core::checked_size(rect.width(), rect.height())), rect};
}

// The document's own CMYK pair (null: the process-wide defaults serve).
color::CmykTransformsPtr document_cmyk(const doc::Document& document) {
  return cms::cmyk_transforms_for_profile(document.icc_profile.ptr());
}

// Only code can build a layer tree deeper than the nesting limit (every
// command that deepens one refuses); the compositor's walks recurse once per
// group level, so such a tree is composed as a copy whose groups below the
// limit are emptied. A copy of a deep tree is made without deep recursion.
void cut_below_nesting_limit(std::vector<doc::Layer>& layers) {
  struct Entry {
    std::vector<doc::Layer>* list;
    std::size_t depth;
  };
  std::vector<Entry> stack{{&layers, 0}};
  while (!stack.empty()) {
    const Entry e = stack.back();
    stack.pop_back();
    for (doc::Layer& layer : *e.list) {
      std::vector<doc::Layer>* kids = layer.content.children();
      if (!kids || kids->empty()) continue;
      if (e.depth >= doc::kMaxGroupDepth) {
        kids->clear();
      } else {
        stack.push_back({kids, e.depth + 1});
      }
    }
  }
}

// The document itself, or its copy cut at the nesting limit (held in `cut`).
const doc::Document& within_nesting_limit(const doc::Document& document,
                                          std::optional<doc::Document>& cut) {
  if (doc::document_max_group_depth(document) <= doc::kMaxGroupDepth) return document;
  cut.emplace(document);
  cut_below_nesting_limit(cut->layers);
  return *cut;
}

// Copies a tile's whole rows into the output at its place.
void place_tile(std::vector<Rgba>& out, Rect rect, const RgbaRegion& tile) {
  const std::size_t tw = tile.rect.width();
  if (tw == 0) return;
  const std::size_t ow = rect.width();
  const std::size_t rows = tile.pixels.size() / tw;
  const auto col = static_cast<std::size_t>(static_cast<std::int64_t>(tile.rect.x0) - rect.x0);
  const auto row0 = static_cast<std::size_t>(static_cast<std::int64_t>(tile.rect.y0) - rect.y0);
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t at = (row0 + r) * ow + col;
    core::require(at + tw <= out.size() && col + tw <= ow, core::kIndexOutOfRange);
    std::copy_n(tile.pixels.begin() + static_cast<std::ptrdiff_t>(r * tw), tw,
                out.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

}  // namespace

RgbaRegion compose_region(const doc::Document& whole, Rect rect, std::int32_t side) {
  std::optional<doc::Document> cut;
  const doc::Document& document = within_nesting_limit(whole, cut);
  PatternCache patterns(&document.patterns, PatternCache::kDefaultBudget);
  const ComposeContext context = compose_context_new(document, patterns);
  return compose_region_with(document, rect, side, context);
}

RgbaRegion compose_document(const doc::Document& document) {
  return compose_region(document, Rect{0, 0, document.size.width, document.size.height},
                        kComposeTile);
}

RgbaRegion compose_region_single(const doc::Document& document, Rect rect, bool lab, bool float_doc,
                                 const ComposeContext& context) {
  RgbaRegion region = document.mode == color::ColorMode::Multichannel
                          ? spot_ink_preview(document, rect)
                          : transparent(rect);
  const BlendFlagsScope flags(BlendFlags{lab, float_doc});
  compose_sibling_list(document.layers, region, context, true, false);
  return region;
}

RgbaRegion compose_tile_job(color::CmykTransformsPtr cmyk, const doc::Document& document, Rect tile,
                            bool lab, bool float_doc, const ComposeContext& context) {
  RgbaRegion out;
  // While this thread waits inside nested pool work it runs only that work,
  // never another composite's tile with its own colour state.
  core::pool_isolate([&] {
    out = color::with_cmyk_transforms(std::move(cmyk), [&] {
      return compose_region_single(document, tile, lab, float_doc, context);
    });
  });
  return out;
}

namespace {

// The tiled composite of `rect` (wider or taller than one tile): each layer's
// effects rendered once for the whole area, then one parallel pass over the
// tiles, each handed to `take` on the thread that composed it. Tiles land in
// disjoint parts of whatever `take` fills, so no tile waits for another.
template <typename Take>
void compose_tiles(const doc::Document& document, Rect rect, std::int32_t s,
                   const ComposeContext& context, const color::CmykTransformsPtr& cmyk,
                   const Take& take) {
  const bool lab = document.mode == color::ColorMode::Lab;
  const bool float_doc = document.depth == color::SampleDepth::F32;
  std::vector<EffectJob> jobs;
  collect_effect_jobs(document.layers, rect, 0, jobs);
  run_effect_prepass(jobs, context, cmyk, BlendFlags{lab, float_doc});
  jobs.clear();

  const std::size_t step = static_cast<std::size_t>(s);
  const std::size_t cols = (static_cast<std::size_t>(rect.width()) + step - 1) / step;
  const std::size_t rows = (static_cast<std::size_t>(rect.height()) + step - 1) / step;
  core::parallel_for(core::checked_size(cols, rows), [&](std::size_t t) {
    const std::int32_t x0 = core::sat_add(rect.x0, static_cast<std::int64_t>(t % cols) * s);
    const std::int32_t y0 = core::sat_add(rect.y0, static_cast<std::int64_t>(t / cols) * s);
    const Rect tile{x0, y0, std::min(core::sat_add(x0, s), rect.x1),
                    std::min(core::sat_add(y0, s), rect.y1)};
    take(compose_tile_job(cmyk, document, tile, lab, float_doc, context));
  });
}

// `count` pixels as 8-bit RGBA at `out`.
void encode_rgba8(const Rgba* pixels, std::size_t count, std::uint8_t* out) {
  static_assert(sizeof(Rgba) == 4 * sizeof(float));
  if (count == 0) return;
  raster::encode_u8_samples(std::span<const float>(pixels->data(), count * 4),
                            std::span<std::uint8_t>(out, count * 4));
}

}  // namespace

RgbaRegion compose_region_with(const doc::Document& document, Rect rect, std::int32_t side,
                               const ComposeContext& context) {
  const bool lab = document.mode == color::ColorMode::Lab;
  const bool float_doc = document.depth == color::SampleDepth::F32;
  const std::int32_t s = side >= 2 ? side : 1;
  const color::CmykTransformsPtr cmyk = document.mode == color::ColorMode::Cmyk
                                            ? document_cmyk(document)
                                            : color::CmykTransformsPtr{};
  if (rect.is_empty()) return RgbaRegion{{}, rect};
  const std::uint32_t w = rect.width(), h = rect.height();
  if (w <= static_cast<std::uint32_t>(s) && h <= static_cast<std::uint32_t>(s)) {
    return compose_tile_job(cmyk, document, rect, lab, float_doc, context);
  }
  // Every pixel is written by the tile that covers it; the output's pages
  // are faulted in by the pool, not by this thread alone.
  std::vector<Rgba> out;
  core::resize_large_buffer(out, core::checked_size(w, h));
  compose_tiles(document, rect, s, context, cmyk,
                [&](const RgbaRegion& tile) { place_tile(out, rect, tile); });
  return RgbaRegion{std::move(out), rect};
}

std::vector<std::uint8_t> compose_region_rgba8(const doc::Document& whole, Rect rect,
                                               std::int32_t side) {
  std::optional<doc::Document> cut;
  const doc::Document& document = within_nesting_limit(whole, cut);
  PatternCache patterns(&document.patterns, PatternCache::kDefaultBudget);
  const ComposeContext context = compose_context_new(document, patterns);
  const std::int32_t s = side >= 2 ? side : 1;
  if (rect.is_empty()) return {};
  const std::size_t w = rect.width();
  std::vector<std::uint8_t> out;
  core::resize_large_buffer(out, core::checked_size(w, rect.height(), 4));
  if (rect.width() <= static_cast<std::uint32_t>(s) &&
      rect.height() <= static_cast<std::uint32_t>(s)) {
    const RgbaRegion part = compose_region_with(document, rect, s, context);
    encode_rgba8(part.pixels.data(), std::min(part.pixels.size(), out.size() / 4), out.data());
    return out;
  }
  const color::CmykTransformsPtr cmyk = document.mode == color::ColorMode::Cmyk
                                            ? document_cmyk(document)
                                            : color::CmykTransformsPtr{};
  compose_tiles(document, rect, s, context, cmyk, [&](const RgbaRegion& tile) {
    const std::size_t tw = tile.rect.width();
    if (tw == 0) return;
    const auto col = static_cast<std::size_t>(static_cast<std::int64_t>(tile.rect.x0) - rect.x0);
    const auto row0 = static_cast<std::size_t>(static_cast<std::int64_t>(tile.rect.y0) - rect.y0);
    for (std::size_t r = 0; r < tile.pixels.size() / tw; ++r) {
      const std::size_t at = (row0 + r) * w + col;
      core::require((at + tw) * 4 <= out.size() && col + tw <= w, core::kIndexOutOfRange);
      encode_rgba8(tile.pixels.data() + r * tw, tw, out.data() + at * 4);
    }
  });
  return out;
}

RgbaRegion compose_region_plain(const doc::Layer& whole, Rect rect) {
  std::vector<doc::Layer> alone{whole};
  cut_below_nesting_limit(alone);
  const doc::Layer& layer = alone.front();
  RgbaRegion region = transparent(rect);
  const std::vector<doc::Pattern> no_patterns;
  PatternCache patterns(&no_patterns, PatternCache::kDefaultBudget);
  ComposeContext context;
  context.patterns = &patterns;
  context.canvas = rect;
  context.depth = color::SampleDepth::F32;
  context.mode = color::ColorMode::Rgb;
  compose_sibling_list(std::span<const doc::Layer>(&layer, 1), region, context, true, false);
  return region;
}

RgbaRegion compose_preview(const doc::Document& document, std::uint32_t longest) {
  const std::uint64_t W = static_cast<std::uint64_t>(std::max(document.size.width, 0));
  const std::uint64_t H = static_cast<std::uint64_t>(std::max(document.size.height, 0));
  const std::uint64_t M = std::max<std::uint64_t>(std::max(W, H), 1);
  const float scale = std::min(static_cast<float>(longest) / static_cast<float>(M), 1.0f);
  const auto target = [scale](std::uint64_t v) -> std::uint32_t {
    if (v < 1) return 1;
    const std::uint32_t t =
        core::saturating_cast<std::uint32_t>(std::round(static_cast<float>(v) * scale));
    return std::max<std::uint32_t>(t, 1);
  };
  const std::uint32_t tw = target(W), th = target(H);
  const std::uint64_t factor =
      M / (2 * static_cast<std::uint64_t>(std::max<std::uint32_t>(longest, 1)));
  if (factor > 1 && W * H > 0x1000000 && proxy_supported(document)) {
    const doc::Document proxy = proxy_document(
        document, static_cast<std::uint32_t>(std::min<std::uint64_t>(factor, UINT32_MAX)));
    return compose_region_scaled(proxy, Rect{0, 0, proxy.size.width, proxy.size.height}, tw, th,
                                 std::nullopt);
  }
  return compose_region_scaled(document, Rect{0, 0, document.size.width, document.size.height}, tw,
                               th, std::nullopt);
}

RgbaRegion compose_region_scaled(const doc::Document& whole, Rect rect, std::uint32_t width,
                                 std::uint32_t height, std::optional<Rect> view) {
  std::optional<doc::Document> cut;
  const doc::Document& document = within_nesting_limit(whole, cut);
  const std::uint64_t sw = rect.width(), sh = rect.height();
  const std::uint64_t tw = std::max<std::uint64_t>(std::min<std::uint64_t>(width, sw), 1);
  const std::uint64_t th = std::max<std::uint64_t>(std::min<std::uint64_t>(height, sh), 1);
  const Rect full{0, 0, static_cast<std::int32_t>(tw), static_cast<std::int32_t>(th)};
  if (rect.is_empty()) return view ? RgbaRegion{{}, Rect{}} : transparent(full);
  const Rect target = view ? color::rect_intersect(*view, full) : full;
  if (target.is_empty()) return RgbaRegion{{}, detail::normalized(target)};
  if (tw == sw && th == sh) {
    if (!view) return compose_region(document, rect, kComposeTile);
    RgbaRegion r = compose_region(
        document,
        Rect{rect.x0 + target.x0, rect.y0 + target.y0, rect.x0 + target.x1, rect.y0 + target.y1},
        kComposeTile);
    r.rect = target;
    return r;
  }
  // Source box of target index d along an axis of n source pixels.
  const auto box_start = [](std::uint64_t d, std::uint64_t n, std::uint64_t t) {
    return d * n / t;
  };
  const auto box_end = [&](std::uint64_t d, std::uint64_t n, std::uint64_t t) {
    return std::min(std::max(box_start(d, n, t) + 1, (d + 1) * n / t), n);
  };
  const std::uint64_t ux0 = static_cast<std::uint64_t>(target.x0),
                      ux1 = static_cast<std::uint64_t>(target.x1);
  const std::uint64_t vy0 = static_cast<std::uint64_t>(target.y0),
                      vy1 = static_cast<std::uint64_t>(target.y1);
  const std::uint64_t cols0 = box_start(ux0, sw, tw), cols1 = box_end(ux1 - 1, sw, tw);
  const std::uint64_t rows0 = box_start(vy0, sh, th), rows1 = box_end(vy1 - 1, sh, th);
  const std::uint64_t cols = cols1 - cols0;
  const std::size_t ow = target.width(), oh = target.height();
  std::vector<std::array<double, 4>> sums(core::checked_size(ow, oh));

  PatternCache patterns(&document.patterns, PatternCache::kDefaultBudget);
  const ComposeContext context = compose_context_new(document, patterns);
  std::uint64_t slab = cols > 8388608 ? 256 : 8388608 / cols;
  slab = std::max<std::uint64_t>((slab + 255) / 256 * 256, 256);
  for (std::uint64_t y = rows0; y < rows1; y += slab) {
    const std::uint64_t y_end = std::min(y + slab, rows1);
    const Rect src{static_cast<std::int32_t>(rect.x0 + static_cast<std::int64_t>(cols0)),
                   static_cast<std::int32_t>(rect.y0 + static_cast<std::int64_t>(y)),
                   static_cast<std::int32_t>(rect.x0 + static_cast<std::int64_t>(cols1)),
                   static_cast<std::int32_t>(rect.y0 + static_cast<std::int64_t>(y_end))};
    const RgbaRegion part = compose_region_with(document, src, kComposeTile, context);
    core::parallel_for(oh, [&](std::size_t ty) {
      const std::uint64_t d = vy0 + ty;
      const std::uint64_t r0 = std::max(box_start(d, sh, th), y),
                          r1 = std::min(box_end(d, sh, th), y_end);
      for (std::uint64_t r = r0; r < r1; ++r) {
        const Rgba* row = part.pixels.data() + (r - y) * cols;
        for (std::size_t tx = 0; tx < ow; ++tx) {
          const std::uint64_t e = ux0 + tx;
          auto& acc = sums[ty * ow + tx];
          for (std::uint64_t c = box_start(e, sw, tw); c < box_end(e, sw, tw); ++c) {
            const Rgba& p = row[c - cols0];
            acc[0] += static_cast<double>(p[0]) * p[3];
            acc[1] += static_cast<double>(p[1]) * p[3];
            acc[2] += static_cast<double>(p[2]) * p[3];
            acc[3] += p[3];
          }
        }
      }
    });
  }
  RgbaRegion out{std::vector<Rgba>(sums.size()), target};
  for (std::size_t ty = 0; ty < oh; ++ty) {
    const std::uint64_t d = vy0 + ty;
    const std::uint64_t bh = box_end(d, sh, th) - box_start(d, sh, th);
    for (std::size_t tx = 0; tx < ow; ++tx) {
      const std::uint64_t e = ux0 + tx;
      const std::uint64_t bw = box_end(e, sw, tw) - box_start(e, sw, tw);
      const auto& acc = sums[ty * ow + tx];
      if (!(acc[3] > 0.0)) continue;
      const double count = static_cast<double>(std::max<std::uint64_t>(bw * bh, 1));
      out.pixels[ty * ow + tx] =
          Rgba{static_cast<float>(acc[0] / acc[3]), static_cast<float>(acc[1] / acc[3]),
               static_cast<float>(acc[2] / acc[3]), static_cast<float>(acc[3] / count)};
    }
  }
  return out;
}

RgbaRegion flatten_over_color(const RgbaRegion& region, std::array<float, 3> color) {
  RgbaRegion out = region;
  for (Rgba& p : out.pixels) {
    const float a = p[3];
    p = Rgba{color[0] * (1.0f - a) + p[0] * a, color[1] * (1.0f - a) + p[1] * a,
             color[2] * (1.0f - a) + p[2] * a, 1.0f};
  }
  return out;
}

std::uint32_t pack_pixel_format(color::PixelFormat f) noexcept {
  return (f.alpha ? 1u : 0u) | static_cast<std::uint32_t>(f.sample) << 8 |
         static_cast<std::uint32_t>(f.mode) << 16;
}

raster::Surface compose_to_surface(const doc::Document& whole, std::uint32_t packed,
                                   std::optional<std::array<float, 3>> matte) {
  std::optional<doc::Document> cut;
  const doc::Document& document = within_nesting_limit(whole, cut);
  const std::uint32_t mode = (packed >> 16) & 0xFF, depth = (packed >> 8) & 0xFF;
  core::require(mode < static_cast<std::uint32_t>(color::kColorModeCount) &&
                    depth < static_cast<std::uint32_t>(color::kSampleDepthCount),
                "invalid pixel format");
  const color::PixelFormat format{static_cast<color::ColorMode>(mode),
                                  static_cast<color::SampleDepth>(depth), (packed & 0xFF) != 0};
  raster::Surface surface = raster::surface_new(format);
  const std::int32_t W = document.size.width, H = document.size.height;
  if (W > 0 && H > 0) {
    PatternCache patterns(&document.patterns, PatternCache::kDefaultBudget);
    const ComposeContext context = compose_context_new(document, patterns);
    const std::size_t spp = color::sample_count(format);
    // CMYK samples come from the document's own pair, whatever the caller
    // has installed on this thread.
    const color::CmykTransformsPtr cmyk = document_cmyk(document);
    const Rect canvas{0, 0, W, H};
    raster::RegionRewrite job{canvas, {}, canvas};
    if (auto inputs = compose_tile_local_inputs(document)) {
      job.inputs = std::move(*inputs);
      job.varying = Rect{};
    }
    raster::surface_rewrite_region(surface, job, [&](const Rect& r, std::vector<float>& samples) {
      RgbaRegion part = compose_region_with(document, r, kComposeTile, context);
      if (matte) part = flatten_over_color(part, *matte);
      samples.assign(core::checked_size(part.pixels.size(), spp), 0.0f);
      color::with_cmyk_transforms(cmyk, [&] {
        for (std::size_t i = 0; i < part.pixels.size(); ++i) {
          const Rgba& p = part.pixels[i];
          float* out = samples.data() + i * spp;
          switch (format.mode) {
            case color::ColorMode::Bitmap:
            case color::ColorMode::Grayscale:
            case color::ColorMode::Duotone:
              out[0] = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
              break;
            case color::ColorMode::Cmyk: {
              const auto c = color::rgb_to_cmyk({p[0], p[1], p[2]});
              std::copy(c.begin(), c.end(), out);
              break;
            }
            case color::ColorMode::Lab: {
              const auto l = color::srgb_to_lab({p[0], p[1], p[2]});
              out[0] = l[0] / 100.0f;
              out[1] = (l[1] + 128.0f) / 255.0f;
              out[2] = (l[2] + 128.0f) / 255.0f;
              break;
            }
            default:
              out[0] = p[0];
              out[1] = p[1];
              out[2] = p[2];
              break;
          }
          if (format.alpha) out[spp - 1] = p[3];
        }
      });
    });
  }
  return surface;
}

std::optional<std::vector<const raster::Surface*>> compose_tile_local_inputs(
    const doc::Document& document) {
  if (document.mode == color::ColorMode::Multichannel) return std::nullopt;
  std::vector<const raster::Surface*> inputs;
  for (const doc::Layer& layer : document.layers) {
    const auto* surface = std::get_if<raster::Surface>(&layer.content.value);
    if (!surface || layer.vector_mask || effects_any_enabled(layer.effects) ||
        layer.blend == doc::BlendMode::Dissolve || (layer.mask && layer.mask->feather != 0.0f))
      return std::nullopt;
    inputs.push_back(surface);
    if (layer.mask) inputs.push_back(&layer.mask->surface);
  }
  return inputs;
}

std::vector<std::uint8_t> rgba_f32_to_rgba8(const RgbaRegion& region) {
  const std::size_t n = core::checked_size(region.rect.width(), region.rect.height());
  std::vector<std::uint8_t> out;
  core::resize_large_buffer(out, core::checked_size(n, 4));
  const std::size_t m = std::min(n, region.pixels.size());
  // Rows of 64 Ki pixels per task: large regions convert on every core.
  constexpr std::size_t kChunk = std::size_t{1} << 16;
  core::parallel_for((m + kChunk - 1) / kChunk, [&](std::size_t k) {
    const std::size_t begin = k * kChunk;
    encode_rgba8(region.pixels.data() + begin, std::min(kChunk, m - begin),
                 out.data() + begin * 4);
  });
  return out;
}

std::vector<Rgba> rgba_vec_filled(Rgba color, std::size_t count) {
  return std::vector<Rgba>(count, color);
}

std::optional<Rect> stroke_outline_rect(const doc::Document& document, const doc::Layer& layer,
                                        const doc::Effect& effect) {
  const auto* stroke = std::get_if<doc::Effect::Stroke>(&effect.fx);
  if (!stroke || !effects_any_enabled(layer.effects)) return std::nullopt;
  PatternCache patterns(&document.patterns, PatternCache::kDefaultBudget);
  const ComposeContext context = compose_context_new(document, patterns);
  // The maps the composite itself uses: the layer as its effects see it.
  const EffectsLayer fx_layer = layer_for_effects(layer);
  const auto maps = render_layer_effects_cached(fx_layer.get(), context);
  const float key = stroke_outside_extent(*stroke);
  for (const StrokeFrame& f : maps->stroke_frames) {
    if (std::bit_cast<std::uint32_t>(f.outside_extent) == std::bit_cast<std::uint32_t>(key))
      return f.frame;
  }
  return std::nullopt;
}

RgbaRegion render_fill_standalone(const doc::Fill& fill, const doc::Layer& layer, Rect rect,
                                  const std::vector<doc::Pattern>& patterns) {
  PatternCache cache(&patterns, PatternCache::kDefaultBudget);
  return render_fill(fill, rect, clip_rect_to_layer_mask(layer, rect), &cache);
}

}  // namespace av::compose
