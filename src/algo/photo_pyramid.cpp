#include "algo/photo_pyramid.h"

#include <algorithm>
#include <cmath>

namespace av::algo {

PyramidLevel pyramid_reduce(std::size_t w, std::size_t h, std::size_t c,
                            std::span<const float> in) {
  PyramidLevel out{w - w / 2, h - h / 2, {}};
  out.samples.assign(out.width * out.height * c, 0.0f);
  if (w == 0 || h == 0 || c == 0 || in.size() < w * h * c) return out;
  constexpr float kWeights[5] = {1, 4, 6, 4, 1};
  const std::size_t ow = out.width, oh = out.height;
  const auto clamp_index = [](std::ptrdiff_t v, std::size_t n) {
    return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(v, 0, static_cast<std::ptrdiff_t>(n) - 1));
  };
  std::vector<float> mid(ow * h * c, 0.0f);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < ow; ++x)
      for (std::size_t ch = 0; ch < c; ++ch) {
        float s = 0.0f;
        for (int k = 0; k < 5; ++k)
          s += kWeights[k] * in[(y * w + clamp_index(static_cast<std::ptrdiff_t>(2 * x) + k - 2, w)) * c + ch];
        mid[(y * ow + x) * c + ch] = s * 0.0625f;
      }
  for (std::size_t y = 0; y < oh; ++y)
    for (std::size_t x = 0; x < ow; ++x)
      for (std::size_t ch = 0; ch < c; ++ch) {
        float s = 0.0f;
        for (int k = 0; k < 5; ++k)
          s += kWeights[k] * mid[(clamp_index(static_cast<std::ptrdiff_t>(2 * y) + k - 2, h) * ow + x) * c + ch];
        out.samples[(y * ow + x) * c + ch] = s * 0.0625f;
      }
  return out;
}

std::vector<float> pyramid_expand(std::size_t w, std::size_t h, std::size_t c,
                                  std::span<const float> in, std::size_t out_w, std::size_t out_h) {
  std::vector<float> out(out_w * out_h * c, 0.0f);
  if (w == 0 || h == 0 || c == 0 || in.size() < w * h * c) return out;
  const auto at = [&](std::size_t y, std::size_t x, std::size_t ch) { return in[(y * w + x) * c + ch]; };
  for (std::size_t i = 0; i < out_h; ++i) {
    const float y = std::clamp((static_cast<float>(i) + 0.5f) * 0.5f - 0.5f, 0.0f, static_cast<float>(h - 1));
    const auto y0 = static_cast<std::size_t>(y);
    const float fy = y - static_cast<float>(y0);
    const std::size_t y1 = std::min(y0 + 1, h - 1);
    for (std::size_t j = 0; j < out_w; ++j) {
      const float x = std::clamp((static_cast<float>(j) + 0.5f) * 0.5f - 0.5f, 0.0f, static_cast<float>(w - 1));
      const auto x0 = static_cast<std::size_t>(x);
      const float fx = x - static_cast<float>(x0);
      const std::size_t x1 = std::min(x0 + 1, w - 1);
      for (std::size_t ch = 0; ch < c; ++ch) {
        const float top = at(y0, x0, ch) + (at(y0, x1, ch) - at(y0, x0, ch)) * fx;
        const float bottom = at(y1, x0, ch) + (at(y1, x1, ch) - at(y1, x0, ch)) * fx;
        out[(i * out_w + j) * c + ch] = top + (bottom - top) * fy;
      }
    }
  }
  return out;
}

void push_pull_fill(std::size_t w, std::size_t h, std::size_t c, std::span<float> colour,
                    std::span<const float> mask) {
  if ((w <= 1 && h <= 1) || c == 0 || colour.size() < w * h * c || mask.size() < w * h) return;
  const std::size_t cw = w - w / 2, ch = h - h / 2;
  std::vector<float> coarse(cw * ch * c, 0.0f), weight(cw * ch, 0.0f);
  for (std::size_t i = 0; i < h; ++i)
    for (std::size_t j = 0; j < w; ++j) {
      const float m = mask[i * w + j];
      const std::size_t p = (i / 2) * cw + j / 2;
      weight[p] += m;
      for (std::size_t k = 0; k < c; ++k) coarse[p * c + k] += colour[(i * w + j) * c + k] * m;
    }
  bool any_empty = false, any_covered = false;
  for (std::size_t p = 0; p < weight.size(); ++p) {
    if (weight[p] > 0.0f) {
      for (std::size_t k = 0; k < c; ++k) coarse[p * c + k] /= weight[p];
      weight[p] = 1.0f;
      any_covered = true;
    } else {
      any_empty = any_empty || weight[p] == 0.0f;
    }
  }
  if (any_empty && any_covered) push_pull_fill(cw, ch, c, coarse, weight);
  for (std::size_t i = 0; i < h; ++i)
    for (std::size_t j = 0; j < w; ++j) {
      const float m = mask[i * w + j];
      if (m >= 1.0f) continue;
      const std::size_t p = (i / 2) * cw + j / 2;
      for (std::size_t k = 0; k < c; ++k) {
        float& v = colour[(i * w + j) * c + k];
        v = coarse[p * c + k] * (1.0f - m) + v * m;
      }
    }
}

}  // namespace av::algo
