#include "doc/adjustment.h"

#include <cmath>


namespace av::doc {

// ---- Levels tables ---------------------------------------------------------

namespace {

float clamp01(float v) {
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float input_span(const LevelsChannel& c) {
  const float d = c.in_white - c.in_black;
  return d > 0.000001f ? d : 0.000001f;
}

float levels_stage(const LevelsChannel& c, float x, std::optional<float> levels) {
  float b;
  if (levels && std::isfinite(*levels) && *levels >= 1.0f) {
    const float q = *levels;
    const float xq = std::round(x * q) / q;
    const float t = clamp01((xq - c.in_black) / input_span(c));
    b = std::floor(t * q + 0.5f + 0.001f) / q;
  } else {
    b = clamp01((x - c.in_black) / input_span(c));
  }
  const float g = c.gamma > 0.01f ? c.gamma : 0.01f;
  float y = std::pow(b, 1.0f / g);
  if (g > 1.0f) {
    // The curve brightens and its slope at black is unbounded: limit it with
    // a smooth minimum against a straight line through black.
    const float s = b * std::pow(2.0f, g) * 0.93f;
    if (y <= 0.000001f || s <= 0.000001f) {
      y = s < y ? s : y;  // a NaN s keeps y
    } else {
      y = std::pow(std::pow(y, -10.0f) + std::pow(s, -10.0f), -0.1f);
    }
  }
  return c.out_black + (c.out_white - c.out_black) * y;
}

float levels_stage_float(const LevelsChannel& c, float x) {
  const float t = (x - c.in_black) / input_span(c);
  const float g = c.gamma > 0.01f ? c.gamma : 0.01f;
  float y;
  if (std::isnan(t)) {
    y = t;
  } else {
    const float mag = std::pow(std::fabs(t), 1.0f / g);
    y = t > 0.0f ? mag : (t < 0.0f ? -mag : 0.0f);
  }
  return c.out_black + (c.out_white - c.out_black) * y;
}

}  // namespace

std::vector<float> build_levels_table(const LevelsChannel& channel, const LevelsChannel& master,
                                      std::optional<float> levels) {
  std::vector<float> table(kLevelsTableSize);
  for (std::size_t i = 0; i < kLevelsTableSize; ++i) {
    const float x = static_cast<float>(i) / 4095.0f;
    table[i] = levels_stage(channel, levels_stage(master, x, levels), levels);
  }
  return table;
}

std::vector<float> build_levels_table_float(const LevelsChannel& channel,
                                            const LevelsChannel& master) {
  std::vector<float> table(kLevelsTableSize);
  for (std::size_t i = 0; i < kLevelsTableSize; ++i) {
    const float x = static_cast<float>(i) / 4095.0f;
    const float v = levels_stage_float(channel, levels_stage_float(master, x));
    table[i] = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
  }
  return table;
}

// ---- Hue ranges ------------------------------------------------------------

std::array<float, 4> hue_range_bounds_normalized(std::array<float, 4> b) {
  for (float v : b) {
    if (!std::isfinite(v)) return {-45.0f, -15.0f, 15.0f, 45.0f};
  }
  auto wrap = [](float x) {
    float r = std::fmod(x, 360.0f);
    if (r < 0.0f) r += 360.0f;
    return r;
  };
  const float cap = b[0] + 359.0f;
  auto capped = [cap](float v) { return v < cap ? v : cap; };
  b[1] = capped(b[0] + wrap(b[1] - b[0]));
  b[2] = capped(b[1] + wrap(b[2] - b[1]));
  b[3] = capped(b[2] + wrap(b[3] - b[2]));
  const float m = (b[1] + b[2]) / 2.0f;
  const float shift = (wrap(m + 30.0f) - 30.0f) - m;
  for (float& v : b) v += shift;
  return b;
}

}  // namespace av::doc
