#include "algo/photo_tone.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "algo/photo_box_filters.h"
#include "algo/photo_tone_rows.h"
#include "color/color_space.h"
#include "core/parallel.h"

namespace av::algo {

namespace {

float luma601(const float* p) { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; }

}  // namespace

std::vector<float> blurred_luma(std::span<const float> pixels, std::size_t width,
                                std::size_t height, float radius) {
  const std::size_t n = std::min(pixels.size() / 4, width * height);
  std::vector<float> luma(n);
  for (std::size_t i = 0; i < n; ++i) luma[i] = luma601(pixels.data() + i * 4);
  if (n < width * height) return luma;
  return gaussian_blur_plane(luma, width, height, std::max(radius, 0.0f) * 0.5f);
}

void shadows_highlights(std::span<float> pixels, std::size_t width, std::size_t height,
                        const ShadowsHighlightsParams& p) {
  const std::size_t n = std::min(pixels.size() / 4, width * height);
  if (n == 0 || n < width * height) return;
  const auto shadow = blurred_luma(pixels, width, height, p.shadow_radius);
  const auto highlight = std::fabs(p.highlight_radius - p.shadow_radius) < 0.001f
                             ? shadow
                             : blurred_luma(pixels, width, height, p.highlight_radius);
  const auto tone = [](float t) { return t / 100.0f > 0.01f ? t / 100.0f : 0.01f; };
  ShadowsHighlightsRowInputs in{tone(p.shadow_tone), shadow, tone(p.highlight_tone), highlight,
                                p.shadow_amount / 100.0f, p.highlight_amount / 100.0f,
                                p.midtone / 100.0f, p.color / 100.0f};
  shadows_highlights_rows(pixels.first(n * 4), width, in);
  if (!(p.black_clip > 0.0f) && !(p.white_clip > 0.0f)) return;
  std::array<std::size_t, 1024> hist{};
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const float* px = pixels.data() + i * 4;
    if (!(px[3] > 0.0f)) continue;
    const float l = luma601(px);
    const float c = l >= 0.0f ? std::min(l, 1.0f) : 0.0f;  // NaN counts as 0
    ++hist[static_cast<std::size_t>(std::lround(c * 1023.0f))];
    ++count;
  }
  if (count == 0) return;
  const auto clip_count = [&](float clip) {
    const float c = clip >= 0.0f ? std::min(clip, 50.0f) : 0.0f;
    return static_cast<std::size_t>(std::floor(c / 100.0f * static_cast<float>(count)));
  };
  const std::size_t a = clip_count(p.black_clip), d = clip_count(p.white_clip);
  float black = 1.0f, white = 0.0f;
  std::size_t run = 0;
  for (std::size_t j = 0; j < 1024; ++j) {
    run += hist[j];
    if (run > a) {
      black = static_cast<float>(j) / 1023.0f;
      break;
    }
  }
  run = 0;
  for (std::size_t k = 1024; k-- > 0;) {
    run += hist[k];
    if (run > d) {
      white = static_cast<float>(k) / 1023.0f;
      break;
    }
  }
  if (!(white - black >= 0.001f)) return;
  for (std::size_t i = 0; i < n; ++i) {
    float* px = pixels.data() + i * 4;
    if (!(px[3] > 0.0f)) continue;
    for (int c = 0; c < 3; ++c) px[c] = std::clamp((px[c] - black) / (white - black), 0.0f, 1.0f);
  }
}

void hdr_toning(std::span<float> pixels, std::size_t width, std::size_t height,
                const HdrToningParams& p) {
  const std::size_t n = std::min(pixels.size() / 4, width * height);
  if (n == 0 || n < width * height) return;
  std::vector<float> detail(n);
  core::parallel_for_chunks(n, 4096, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i)
      detail[i] = std::log(std::max(luma601(pixels.data() + i * 4), 0.0f) + 1e-4f);
  });
  const auto base = gaussian_blur_plane(detail, width, height, std::max(p.radius, 1.0f) * 0.5f);
  float sum = 0.0f;
  std::size_t visible = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (pixels[i * 4 + 3] > 0.0f) {
      sum += base[i];
      ++visible;
    }
  HdrToningRowInputs in;
  in.mean = sum / static_cast<float>(std::max<std::size_t>(visible, 1));
  in.blurred = base;
  in.log_luma = detail;
  in.compression = 1.0f / (std::max(p.strength, 0.0f) + 1.0f);
  in.detail = p.detail / 100.0f + 1.0f;
  in.exposure_gain = std::exp2(p.exposure);
  in.gamma = std::clamp(p.gamma, 0.1f, 4.0f);
  in.shadow = p.shadow;
  in.highlight = p.highlight;
  in.vibrance = p.vibrance;
  in.saturation = p.saturation;
  in.curve = p.curve;
  std::stable_sort(in.curve.begin(), in.curve.end(), [](const auto& a, const auto& b) {
    const auto key = [](float v) {
      std::int32_t i;
      std::memcpy(&i, &v, sizeof i);
      return i < 0 ? i ^ 0x7fffffff : i;
    };
    return key(a[0]) < key(b[0]);
  });
  hdr_toning_rows(pixels.first(n * 4), width, in);
}

namespace {

float luma709(const float* p) { return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]; }
float encode_srgb(float v) { return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 0.41666666f) - 0.055f; }
float decode_srgb(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }
float clamp01f(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

void tone_map_hdr(std::span<float> pixels, std::size_t width, std::size_t height,
                  const ToneMapMethod& method) {
  const std::size_t n = std::min(pixels.size() / 4, width * height);
  if (n == 0) return;
  double log_sum = 0.0;
  std::size_t visible = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const float* p = pixels.data() + i * 4;
    if (!(p[3] > 0.0f)) continue;
    log_sum += std::log(std::max(static_cast<double>(luma709(p)), 1e-6));
    ++visible;
  }
  const float f = std::max(static_cast<float>(std::exp(log_sum / static_cast<double>(std::max<std::size_t>(visible, 1)))), 1e-6f);
  const float t = 0.18f / f;
  switch (method.kind) {
    case ToneMapKind::LocalAdaptation:
      for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) pixels[i * 4 + c] *= t;
      hdr_toning(pixels.first(n * 4), width, height, method.toning);
      for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) pixels[i * 4 + c] = encode_srgb(clamp01f(pixels[i * 4 + c]));
      return;
    case ToneMapKind::ExposureGamma: {
      const float k = std::exp2(method.exposure), g = std::clamp(method.gamma, 0.1f, 10.0f);
      for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
          pixels[i * 4 + c] = std::pow(encode_srgb(clamp01f(pixels[i * 4 + c] * k)), 1.0f / g);
      return;
    }
    case ToneMapKind::HighlightCompression:
      for (std::size_t i = 0; i < n; ++i) {
        float* p = pixels.data() + i * 4;
        const float l = luma709(p) * t;
        const float scale = l > 1e-9f ? l / (l + 1.0f) / l * t : 0.0f;
        for (int c = 0; c < 3; ++c) p[c] = encode_srgb(clamp01f(p[c] * scale));
      }
      return;
    case ToneMapKind::EqualizeHistogram: {
      std::vector<float> lambda(n);
      float lo = std::numeric_limits<float>::quiet_NaN(), hi = lo;
      for (std::size_t i = 0; i < n; ++i) {
        const float* p = pixels.data() + i * 4;
        lambda[i] = std::log(std::max(luma709(p), 1e-7f));
        if (!(p[3] > 0.0f) || std::isnan(lambda[i])) continue;
        lo = std::isnan(lo) ? lambda[i] : std::min(lo, lambda[i]);
        hi = std::isnan(hi) ? lambda[i] : std::max(hi, lambda[i]);
      }
      if (std::isnan(lo)) lo = hi = 0.0f;
      const float range = std::max(hi - lo, 1e-6f);
      std::array<double, 1024> bins{};
      const auto bin_of = [&](float l) {
        const float u = std::clamp((l - lo) / range, 0.0f, 1.0f);
        return static_cast<std::size_t>(std::isnan(u) ? 0.0f : std::floor(u * 1023.0f));
      };
      for (std::size_t i = 0; i < n; ++i)
        if (pixels[i * 4 + 3] > 0.0f && !std::isnan(lambda[i])) bins[bin_of(lambda[i])] += 1.0;
      double total = 0.0;
      for (double b : bins) total += b;
      std::array<float, 1024> cumulative{};
      double run = 0.0;
      for (std::size_t b = 0; b < 1024; ++b) {
        run += bins[b];
        cumulative[b] = static_cast<float>(run / std::max(total, 1.0));
      }
      for (std::size_t i = 0; i < n; ++i) {
        float* p = pixels.data() + i * 4;
        const float a = decode_srgb(cumulative[bin_of(lambda[i])]);
        const float y = std::max(luma709(p), 1e-7f);
        for (int c = 0; c < 3; ++c) p[c] = encode_srgb(clamp01f(p[c] / y * a));
      }
      return;
    }
  }
}

std::vector<float> replace_color(std::span<float> pixels, float r, float g, float b,
                                 float fuzziness, float hue, float saturation, float lightness) {
  const std::size_t n = pixels.size() / 4;
  std::vector<float> weights(n, 0.0f);
  const float span = std::max(fuzziness, 0.0f) + 1.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const float* p = pixels.data() + i * 4;
    if (!(p[3] > 0.0f)) continue;
    const float d = std::max({std::fabs(p[0] - r), std::fabs(p[1] - g), std::fabs(p[2] - b)}) * 255.0f;
    weights[i] = std::clamp(1.0f - d / span, 0.0f, 1.0f);
  }
  core::parallel_for_chunks(n, 4096, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const float m = weights[i];
      if (!(m > 0.0f)) continue;
      float* p = pixels.data() + i * 4;
      float mx = -std::numeric_limits<float>::infinity(), mn = std::numeric_limits<float>::infinity();
      for (int c = 0; c < 3; ++c) {
        if (std::isnan(p[c])) continue;
        mx = std::max(mx, p[c]);
        mn = std::min(mn, p[c]);
      }
      const float chroma = mx - mn;
      float l = (mx + mn) / 2.0f, h = 0.0f, s = 0.0f;
      if (chroma > 0.0f) {
        float sixths;
        if (p[0] == mx) {
          sixths = std::fmod((p[1] - p[2]) / chroma, 6.0f);
          if (sixths < 0.0f) sixths += 6.0f;
        } else if (p[1] == mx) {
          sixths = (p[2] - p[0]) / chroma + 2.0f;
        } else {
          sixths = (p[0] - p[1]) / chroma + 4.0f;
        }
        h = sixths / 6.0f;
        s = std::min(chroma / std::max(1.0f - std::fabs(2.0f * l - 1.0f), 1e-7f), 1.0f);
      }
      s = saturation >= 0.0f ? s + (1.0f - s) * saturation / 100.0f : s * (1.0f + saturation / 100.0f);
      l = lightness >= 0.0f ? l + (1.0f - l) * lightness / 100.0f : l * (1.0f + lightness / 100.0f);
      for (int k = 0; k < 2; ++k) {
        h = std::fmod(k == 0 ? h + hue / 360.0f : h, 1.0f);
        if (h < 0.0f) h += 1.0f;
      }
      const float lc = std::clamp(l, 0.0f, 1.0f), sc = std::clamp(s, 0.0f, 1.0f);
      const float c = (1.0f - std::fabs(2.0f * lc - 1.0f)) * sc;
      const float hh = 6.0f * h;
      const float sector_f = std::floor(hh);
      const int sector = sector_f >= 1.0f && sector_f < 6.0f ? static_cast<int>(sector_f) : (sector_f >= 6.0f ? 5 : 0);
      float hm = std::fmod(hh, 2.0f);
      if (hm < 0.0f) hm += 2.0f;
      const float x = c * (1.0f - std::fabs(hm - 1.0f));
      std::array<float, 3> rgb;
      switch (sector) {
        case 0: rgb = {c, x, 0}; break;
        case 1: rgb = {x, c, 0}; break;
        case 2: rgb = {0, c, x}; break;
        case 3: rgb = {0, x, c}; break;
        case 4: rgb = {x, 0, c}; break;
        default: rgb = {c, 0, x}; break;
      }
      for (int k = 0; k < 3; ++k) {
        const float nv = rgb[k] + lc - c / 2.0f;
        p[k] = std::clamp(p[k] + (nv - p[k]) * m, 0.0f, 1.0f);
      }
    }
  });
  return weights;
}

std::optional<LabStats> lab_statistics(std::span<const float> pixels,
                                       std::optional<std::span<const float>> mask) {
  double sw = 0, sl = 0, sa = 0, sb = 0, sl2 = 0, sa2 = 0, sb2 = 0;
  const std::size_t n = pixels.size() / 4;
  for (std::size_t i = 0; i < n; ++i) {
    const float* p = pixels.data() + i * 4;
    double w = p[3];
    if (mask) w *= i < mask->size() ? static_cast<double>((*mask)[i]) : 0.0;
    if (!(w > 0.0)) continue;
    const auto lab = color::srgb_to_lab({p[0], p[1], p[2]});
    sw += w;
    sl += w * lab[0];
    sa += w * lab[1];
    sb += w * lab[2];
    sl2 += w * lab[0] * lab[0];
    sa2 += w * lab[1] * lab[1];
    sb2 += w * lab[2] * lab[2];
  }
  if (!(sw > 0.0)) return std::nullopt;
  const auto mean = [&](double s) { return s / sw; };
  const auto sd = [&](double s2, double s) {
    return static_cast<float>(std::sqrt(std::max(s2 / sw - mean(s) * mean(s), 0.0)));
  };
  return LabStats{static_cast<float>(mean(sl)), static_cast<float>(mean(sa)),
                  static_cast<float>(mean(sb)), sd(sl2, sl), sd(sa2, sa), sd(sb2, sb)};
}

void match_color_apply(std::span<float> pixels, const LabStats& target,
                       const std::optional<LabStats>& source_in, const MatchColorOptions& o) {
  LabStats source = source_in.value_or(target);
  const auto ratio = [](float src, float tgt) { return tgt > 1e-4f ? src / tgt : 1.0f; };
  const float rl = ratio(source.sd_l, target.sd_l), ra = ratio(source.sd_a, target.sd_a),
              rb = ratio(source.sd_b, target.sd_b);
  const float kl = o.luminance / 100.0f, kc = o.intensity / 100.0f;
  const float f = std::clamp(o.fade / 100.0f, 0.0f, 1.0f);
  if (o.neutralize) source.mean_a = source.mean_b = 0.0f;
  core::parallel_for_chunks(pixels.size() / 4, 4096, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      float* p = pixels.data() + i * 4;
      if (!(p[3] > 0.0f)) continue;
      const auto lab = color::srgb_to_lab({p[0], p[1], p[2]});
      const float l2 = std::clamp(((lab[0] - target.mean_l) * rl + source.mean_l) * kl, 0.0f, 100.0f);
      const float a2 = ((lab[1] - target.mean_a) * ra + source.mean_a) * kc;
      const float b2 = ((lab[2] - target.mean_b) * rb + source.mean_b) * kc;
      const auto rgb = color::lab_to_srgb({l2, a2, b2});
      for (int c = 0; c < 3; ++c) p[c] = std::clamp(rgb[c] + (p[c] - rgb[c]) * f, 0.0f, 1.0f);
    }
  });
}

}  // namespace av::algo
