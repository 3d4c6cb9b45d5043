#include "compose/adjust.h"

#include <cmath>
#include <variant>

#include "compose/adjust_internal.h"
#include "compose/adjust_kinds.h"
#include "compose/levels_curves.h"
#include "compose/rgba_region.h"
#include "doc/adjustment.h"

namespace av::compose {

namespace {

using detail::clamp01;
using detail::clampf;

template <typename F>
inline void each_visible(std::span<Rgba> px, F&& f) {
  for (Rgba& p : px) {
    if (p[3] > 0.0f) f(p);
  }
}

void apply_invert(std::span<Rgba> px) {
  each_visible(px, [](Rgba& p) {
    for (int k = 0; k < 3; ++k) p[k] = 1.0f - p[k];
  });
}

void apply_threshold(const doc::Adjustment::Threshold& a, std::span<Rgba> px) {
  const float t = std::round(a.level * 255.0f);
  each_visible(px, [t](Rgba& p) {
    const float l = std::round(detail::luma(p[0], p[1], p[2]) * 255.0f);
    const float v = l >= t ? 1.0f : 0.0f;
    p[0] = p[1] = p[2] = v;
  });
}

void apply_posterize(const doc::Adjustment::Posterize& a, std::span<Rgba> px) {
  const std::uint32_t levels = a.levels < 2 ? 2 : (a.levels > 255 ? 255 : a.levels);
  const float n = static_cast<float>(levels);
  each_visible(px, [n](Rgba& p) {
    for (int k = 0; k < 3; ++k) {
      const float q = std::round(clamp01(p[k]) * 255.0f);
      const float step = std::floor(q * n * 0.00390625f);
      const float kk = step < n - 1.0f ? step : n - 1.0f;
      p[k] = std::floor(kk * 255.0f / (n - 1.0f)) / 255.0f;
    }
  });
}

void apply_brightness_contrast_legacy(const doc::Adjustment::BrightnessContrast& a,
                                      std::span<Rgba> px) {
  const float c = clampf(a.contrast, -100.0f, 99.0f);
  const float x = c / 100.0f;
  const float k = c >= 0.0f ? 1.0f / (1.0f - x) : 1.0f + x;
  const float add = a.brightness / 255.0f;
  each_visible(px, [k, add](Rgba& p) {
    for (int i = 0; i < 3; ++i) p[i] = clamp01((p[i] - 0.5f) * k + 0.5f + add);
  });
}

// Cubic Hermite segment from 0 to 0.5 with end tangents lo and hi.
inline float contrast_hermite(float t, float lo, float hi) noexcept {
  const float t2 = t * t;
  const float t3 = t2 * t;
  return lo * (t3 - 2.0f * t2 + t) + 0.5f * (3.0f * t2 - 2.0f * t3) + hi * (t3 - t2);
}

void apply_brightness_contrast_modern(const doc::Adjustment::BrightnessContrast& a,
                                      std::span<Rgba> px) {
  const float b = a.brightness;
  const float c = a.contrast;
  // Brightness: a line of slope w rolled off to (1, 1) by a power term.
  const float w = std::pow(1.375f, b / 50.0f);
  float pw;
  if (b >= 0.0f) {
    const float v = 4.5f - 0.013f * b;
    pw = v > 2.0f ? v : 2.0f;
  } else {
    pw = 5.0f - 0.072f * b;
  }
  const float lo = (1.0f - c / 128.0f) / 2.0f;
  const float hi = (1.0f + c / 128.0f) / 2.0f;
  const bool do_b = b != 0.0f;
  const bool do_c = c != 0.0f;
  each_visible(px, [&](Rgba& p) {
    for (int i = 0; i < 3; ++i) {
      float u = clamp01(p[i]);
      if (do_b) u = clamp01(w * u + (1.0f - w) * std::pow(u, pw));
      if (do_c) {
        // An S-curve symmetric about (0.5, 0.5).
        u = u <= 0.5f ? contrast_hermite(2.0f * u, lo, hi)
                      : 1.0f - contrast_hermite(2.0f * (1.0f - u), lo, hi);
      }
      p[i] = clamp01(u);
    }
  });
}

void apply_exposure(const doc::Adjustment::Exposure& a, std::span<Rgba> px, bool transfer,
                    float gamma) {
  const float k = std::exp2(a.exposure);
  const float g = a.gamma > 0.01f ? a.gamma : 0.01f;
  const float big_g = transfer ? gamma : 2.2f;
  const float inv_g = 1.0f / g;
  const float inv_big_g = 1.0f / big_g;
  const float offset = a.offset;
  each_visible(px, [&](Rgba& p) {
    for (int i = 0; i < 3; ++i) {
      float v = std::pow(detail::max0(p[i]), big_g);
      v = v * k + offset;
      v = std::pow(detail::max0(v), inv_g);
      v = std::pow(detail::max0(v), inv_big_g);
      p[i] = clamp01(v);
    }
  });
}

struct Dispatch {
  std::span<Rgba> px;
  color::Rect rect;
  bool transfer;
  float gamma;
  std::uint8_t depth;
  const doc::Adjustment& whole;

  void operator()(const doc::Adjustment::BrightnessContrast& a) const {
    if (a.legacy)
      apply_brightness_contrast_legacy(a, px);
    else
      apply_brightness_contrast_modern(a, px);
  }
  void operator()(const doc::Adjustment::Levels& a) const {
    apply_channel_luts(adjust_channel_luts(whole, depth), static_cast<std::uint8_t>(a.space), px);
  }
  void operator()(const doc::Adjustment::Curves& a) const {
    apply_channel_luts(adjust_channel_luts(whole, depth), static_cast<std::uint8_t>(a.space), px);
  }
  void operator()(const doc::Adjustment::Exposure& a) const {
    apply_exposure(a, px, transfer, gamma);
  }
  void operator()(const doc::Adjustment::Vibrance& a) const {
    detail::apply_vibrance(a, px, transfer, gamma, depth);
  }
  void operator()(const doc::Adjustment::HueSaturation& a) const {
    detail::apply_hue_saturation(a, px);
  }
  void operator()(const doc::Adjustment::ColorBalance& a) const {
    detail::apply_color_balance(a, px);
  }
  void operator()(const doc::Adjustment::BlackWhite& a) const { detail::apply_black_white(a, px); }
  void operator()(const doc::Adjustment::PhotoFilter& a) const {
    detail::apply_photo_filter(a, px, transfer, gamma, depth);
  }
  void operator()(const doc::Adjustment::ChannelMixer& a) const {
    detail::apply_channel_mixer(a, px);
  }
  void operator()(const doc::Adjustment::ColorLookup& a) const {
    detail::apply_color_lookup(a, px, rect);
  }
  void operator()(const doc::Adjustment::Invert&) const { apply_invert(px); }
  void operator()(const doc::Adjustment::Posterize& a) const { apply_posterize(a, px); }
  void operator()(const doc::Adjustment::Threshold& a) const { apply_threshold(a, px); }
  void operator()(const doc::Adjustment::GradientMap& a) const {
    detail::apply_gradient_map(a, px, rect);
  }
  void operator()(const doc::Adjustment::SelectiveColor& a) const {
    detail::apply_selective_color(a, px);
  }
  void operator()(const doc::Adjustment::Unsupported&) const {}
};

}  // namespace

void apply_adjustment(const doc::Adjustment& adjustment, std::span<Rgba> pixels, color::Rect rect,
                      bool transfer, float gamma, std::uint8_t depth) {
  std::visit(Dispatch{pixels, rect, transfer, gamma, depth, adjustment}, adjustment.params);
}

void apply_adjustment(const doc::Adjustment& adjustment, RgbaRegion& region, bool transfer,
                      float gamma, std::uint8_t depth) {
  apply_adjustment(adjustment, std::span<Rgba>(region.pixels), region.rect, transfer, gamma, depth);
}

}  // namespace av::compose
