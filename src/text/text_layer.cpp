#include "text/text_layer.h"

#include <cmath>

#include "core/utf8.h"
#include "text/caret.h"
#include "text/text_warp.h"

namespace av::text {

color::PixelFormat unpack_pixel_format(std::uint32_t packed) {
  color::PixelFormat f;
  f.alpha = (packed & 0xFF) != 0;
  f.sample = static_cast<color::SampleDepth>(std::min<std::uint32_t>((packed >> 8) & 0xFF, 2));
  f.mode = static_cast<color::ColorMode>(std::min<std::uint32_t>((packed >> 16) & 0xFF, 7));
  return f;
}

std::pair<TextLayout, TextRaster> layout_and_render_text(FontSystem& system,
                                                         const doc::TextContent& content,
                                                         float resolution,
                                                         std::uint32_t packed_format) {
  TextLayout layout = layout_text(system, system.fonts, content, resolution);
  std::optional<TextWarpParams> warp;
  if (content.warp) {
    if (auto box = text_layout_line_bounds(layout)) warp = text_warp_params(*content.warp, *box);
  }
  TextRaster raster =
      render_text_layout(layout, content.transform.m, unpack_pixel_format(packed_format),
                         content.antialias, warp ? &*warp : nullptr);
  return {std::move(layout), std::move(raster)};
}

std::optional<float> pair_advance(std::size_t a, std::size_t b,
                                  const std::vector<LayoutCluster>& clusters) {
  const LayoutCluster* ca = nullptr;
  const LayoutCluster* cb = nullptr;
  for (const auto& c : clusters) {
    if (!ca && c.start == a) ca = &c;
    if (!cb && c.start == b) cb = &c;
  }
  if (!ca || !cb || ca->line != cb->line || ca->rtl) return std::nullopt;
  return cb->x - ca->x;
}

std::optional<float> measure_pair_kerning(FontSystem& system, const doc::TextContent& content,
                                          float resolution, std::size_t a) {
  const std::vector<doc::TextRun> runs = doc::text_runs_normalized(content);
  const std::string& text = content.text;
  auto boundary_inside = [&](std::size_t p) {
    return p < text.size() && (static_cast<unsigned char>(text[p]) & 0xC0) != 0x80;
  };
  if (!boundary_inside(a) || text[a] == '\n' || text[a] == '\r') return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t l = a + core::utf8_step(p + a, p + text.size()).length;
  if (!boundary_inside(l) || text[l] == '\n' || text[l] == '\r') return std::nullopt;

  const TextLayout with = layout_text(system, system.fonts, content, resolution);
  const std::optional<float> t = pair_advance(a, l, with.clusters);
  if (!t) return std::nullopt;
  std::uint64_t end = 0;
  const doc::TextRun* holder = nullptr;
  for (const auto& r : runs) {
    end += r.len;
    if (end > a) {
      holder = &r;
      break;
    }
  }
  if (!holder) return std::nullopt;
  const float s = resolution > 0.0f ? holder->style.size_pt * resolution / 72.0f : holder->style.size_pt;
  if (!(s > 0.0f)) return std::nullopt;

  doc::TextContent clone = content;
  clone.runs.clear();
  std::uint64_t start = 0;
  for (const auto& r : runs) {
    const std::uint64_t rend = start + r.len;
    if (rend <= a || start >= l) {
      clone.runs.push_back(r);
    } else {
      const std::uint64_t cuts[4] = {start, std::max<std::uint64_t>(start, a),
                                     std::min<std::uint64_t>(rend, l), rend};
      for (int i = 0; i < 3; ++i) {
        if (cuts[i + 1] <= cuts[i]) continue;
        doc::TextRun piece{cuts[i + 1] - cuts[i], doc::char_style_clone(r.style)};
        if (i == 1) {
          piece.style.kerning = doc::Kerning::Off;
          piece.style.kern = 0.0f;
        }
        clone.runs.push_back(std::move(piece));
      }
    }
    start = rend;
  }
  const TextLayout without = layout_text(system, system.fonts, clone, resolution);
  const std::optional<float> u = pair_advance(a, l, without.clusters);
  if (!u) return std::nullopt;
  const float k = (*t - *u) / s * 1000.0f;
  if (!std::isfinite(k)) return std::nullopt;
  return k;
}

}  // namespace av::text
