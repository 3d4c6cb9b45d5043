#include "raster/pixel_convert.h"

#include "color/cmyk_slot.h"
#include "color/color_space.h"
#include "core/contract.h"

namespace av::raster {

using color::CmykPixelTransform;
using color::ColorMode;
using color::PixelFormat;

namespace {

// The mode as channel_count reads it, so a stray enum value can never make
// the conversion read more values than the format says it has.
inline ColorMode norm_mode(ColorMode m) noexcept {
  return static_cast<ColorMode>(static_cast<std::uint8_t>(m) & 7);
}

Rgba to_rgba(PixelFormat f, const float* v, const CmykPixelTransform* to_rgb) {
  const std::size_t nc = color::channel_count(f.mode);
  const float alpha = f.alpha ? v[nc] : 1.0f;
  switch (norm_mode(f.mode)) {
    case ColorMode::Bitmap:
    case ColorMode::Grayscale:
    case ColorMode::Duotone:
      return {v[0], v[0], v[0], alpha};
    case ColorMode::Indexed:
    case ColorMode::Rgb:
    case ColorMode::Multichannel:
      return {v[0], v[1], v[2], alpha};
    case ColorMode::Lab: {
      const color::ColorTriple rgb =
          color::lab_to_srgb({v[0] * 100.0f, v[1] * 255.0f - 128.0f, v[2] * 255.0f - 128.0f});
      return {rgb[0], rgb[1], rgb[2], alpha};
    }
    case ColorMode::Cmyk: {
      const color::ColorTriple rgb = color::cmyk_to_rgb_via(to_rgb, {v[0], v[1], v[2], v[3]});
      return {rgb[0], rgb[1], rgb[2], alpha};
    }
  }
  return {v[0], v[0], v[0], alpha};
}

std::size_t from_rgba(PixelFormat f, const Rgba& c, float* out,
                      const CmykPixelTransform* from_rgb) {
  std::size_t n = 0;
  switch (norm_mode(f.mode)) {
    case ColorMode::Bitmap:
    case ColorMode::Grayscale:
    case ColorMode::Duotone:
      // Grey weights; the blend modes' luma (0.3, 0.59, 0.11) is another thing.
      out[n++] = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
      break;
    case ColorMode::Indexed:
    case ColorMode::Rgb:
    case ColorMode::Multichannel:
      out[n++] = c[0];
      out[n++] = c[1];
      out[n++] = c[2];
      break;
    case ColorMode::Lab: {
      const color::ColorTriple lab = color::srgb_to_lab({c[0], c[1], c[2]});
      out[n++] = lab[0] / 100.0f;
      out[n++] = (lab[1] + 128.0f) / 255.0f;
      out[n++] = (lab[2] + 128.0f) / 255.0f;
      break;
    }
    case ColorMode::Cmyk: {
      const color::CmykQuad k = color::rgb_to_cmyk_via(from_rgb, {c[0], c[1], c[2]});
      for (float x : k) out[n++] = x;
      break;
    }
  }
  if (f.alpha) out[n++] = c[3];
  return n;
}

std::size_t convert_values(PixelFormat from, PixelFormat to, const float* in, float* out,
                           const CmykPixelTransform* to_rgb, const CmykPixelTransform* from_rgb) {
  if (norm_mode(from.mode) == norm_mode(to.mode)) {
    const std::size_t nc = color::channel_count(to.mode);
    for (std::size_t i = 0; i < nc; ++i) out[i] = in[i];
    if (!to.alpha) return nc;
    out[nc] = from.alpha ? in[nc] : 1.0f;
    return nc + 1;
  }
  return from_rgba(to, to_rgba(from, in, to_rgb), out, from_rgb);
}

inline void require_values(PixelFormat f, std::span<const float> values) {
  core::require(values.size() >= color::sample_count(f), core::kIndexOutOfRange);
}

// The transforms a conversion between the two modes needs, looked up now.
inline const CmykPixelTransform* needed_to_rgb(PixelFormat from, PixelFormat to) {
  return norm_mode(from.mode) == ColorMode::Cmyk && norm_mode(to.mode) != ColorMode::Cmyk
             ? color::active_cmyk_to_rgb()
             : nullptr;
}
inline const CmykPixelTransform* needed_from_rgb(PixelFormat from, PixelFormat to) {
  return norm_mode(to.mode) == ColorMode::Cmyk && norm_mode(from.mode) != ColorMode::Cmyk
             ? color::active_rgb_to_cmyk()
             : nullptr;
}

}  // namespace

Rgba pixel_to_rgba(PixelFormat format, std::span<const float> values) {
  require_values(format, values);
  const CmykPixelTransform* t =
      norm_mode(format.mode) == ColorMode::Cmyk ? color::active_cmyk_to_rgb() : nullptr;
  return to_rgba(format, values.data(), t);
}

std::size_t rgba_to_pixel_into(PixelFormat format, const Rgba& rgba, std::span<float> out) {
  core::require(out.size() >= color::sample_count(format), core::kIndexOutOfRange);
  const CmykPixelTransform* t =
      norm_mode(format.mode) == ColorMode::Cmyk ? color::active_rgb_to_cmyk() : nullptr;
  return from_rgba(format, rgba, out.data(), t);
}

std::vector<float> rgba_to_pixel(PixelFormat format, const Rgba& rgba) {
  float buf[kMaxSamples];
  const std::size_t n = rgba_to_pixel_into(format, rgba, buf);
  return std::vector<float>(buf, buf + n);
}

std::size_t convert_pixel_into(PixelFormat from, PixelFormat to, std::span<const float> values,
                               std::span<float> out) {
  require_values(from, values);
  core::require(out.size() >= color::sample_count(to), core::kIndexOutOfRange);
  return convert_values(from, to, values.data(), out.data(), needed_to_rgb(from, to),
                        needed_from_rgb(from, to));
}

std::vector<float> convert_pixel(PixelFormat from, PixelFormat to, std::span<const float> values) {
  float buf[kMaxSamples];
  const std::size_t n = convert_pixel_into(from, to, values, buf);
  return std::vector<float>(buf, buf + n);
}

PixelConverter::PixelConverter(PixelFormat from, PixelFormat to)
    : from_(from),
      to_(to),
      to_rgb_(needed_to_rgb(from, to)),
      from_rgb_(needed_from_rgb(from, to)) {}

void PixelConverter::convert(const float* in, float* out) const {
  convert_values(from_, to_, in, out, to_rgb_, from_rgb_);
}

}  // namespace av::raster
