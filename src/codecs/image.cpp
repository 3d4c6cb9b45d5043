#include "codecs/image.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "core/contract.h"

namespace av::codecs {

std::string_view sample_format_name(SampleFormat s) {
  constexpr std::string_view kNames[] = {"U8", "U16", "F16", "F32"};
  return kNames[static_cast<int>(s)];
}

std::string_view channel_layout_name(ChannelLayout l) {
  constexpr std::string_view kNames[] = {"Gray", "GrayA", "Rgb", "Rgba", "Cmyk", "CmykA"};
  return kNames[static_cast<int>(l)];
}

float f16_bits_to_f32(std::uint16_t h) {
  const std::uint32_t sign = std::uint32_t{h & 0x8000u} << 16;
  const std::uint32_t exp = (h >> 10) & 0x1F;
  std::uint32_t mant = h & 0x3FF;
  std::uint32_t bits;
  if (exp == 0x1F) {
    bits = sign | 0x7F800000u | (mant << 13);  // infinity or NaN, payload kept
  } else if (exp != 0) {
    bits = sign | ((exp + 112) << 23) | (mant << 13);
  } else if (mant == 0) {
    bits = sign;
  } else {
    // Subnormal: normalise the mantissa.
    int e = 113;
    while ((mant & 0x400) == 0) {
      mant <<= 1;
      --e;
    }
    bits = sign | (static_cast<std::uint32_t>(e) << 23) | ((mant & 0x3FF) << 13);
  }
  return std::bit_cast<float>(bits);
}

std::uint16_t f32_to_f16_bits(float value) {
  const std::uint32_t f = std::bit_cast<std::uint32_t>(value);
  const std::uint16_t sign = static_cast<std::uint16_t>((f >> 16) & 0x8000);
  const std::uint32_t abs = f & 0x7FFFFFFFu;
  if (abs >= 0x7F800000u) {
    if (abs == 0x7F800000u) return sign | 0x7C00;
    return static_cast<std::uint16_t>(sign | 0x7E00 | ((abs >> 13) & 0x3FF));  // quiet NaN
  }
  if (abs >= 0x477FF000u) return sign | 0x7C00;  // 65520 and up round to infinity
  if (abs < 0x38800000u) {
    // Below the smallest normal half: a subnormal or zero, rounded to even.
    if (abs < 0x33000000u) return sign;  // below half the smallest subnormal
    const std::uint32_t e = abs >> 23;
    const std::uint32_t m = (abs & 0x7FFFFF) | 0x800000;
    // The value is m * 2^(e - 150) and a subnormal half counts 2^-24.
    const std::uint32_t shift = 126 - e;
    std::uint32_t r = m >> shift;
    const std::uint32_t rem = m & ((1u << shift) - 1);
    const std::uint32_t halfway = 1u << (shift - 1);
    if (rem > halfway || (rem == halfway && (r & 1))) ++r;
    return static_cast<std::uint16_t>(sign | r);
  }
  // Normal: rebias the exponent and round the 13 dropped bits to even; a
  // carry into the exponent is correct (up to infinity, excluded above).
  std::uint32_t h = ((abs >> 13) - (112u << 10));
  const std::uint32_t rem = abs & 0x1FFF;
  if (rem > 0x1000 || (rem == 0x1000 && (h & 1))) ++h;
  return static_cast<std::uint16_t>(sign | h);
}

namespace {

CodecError size_overflow() { return CodecError::invalid_image("image size overflows usize"); }

std::optional<std::uint64_t> expected_bytes(std::uint32_t w, std::uint32_t h, ChannelLayout l,
                                            SampleFormat s) {
  std::uint64_t n = std::uint64_t{w} * h;  // cannot overflow
  if (__builtin_mul_overflow(n, std::uint64_t{channel_count(l)}, &n)) return std::nullopt;
  if (__builtin_mul_overflow(n, std::uint64_t{bytes_per_sample(s)}, &n)) return std::nullopt;
  return n;
}

inline float sample_at(const std::uint8_t* p, SampleFormat s) {
  switch (s) {
    case SampleFormat::U8:
      return static_cast<float>(*p) / 255.0f;
    case SampleFormat::U16:
      return static_cast<float>(p[0] | (p[1] << 8)) / 65535.0f;
    case SampleFormat::F16:
      return f16_bits_to_f32(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
    case SampleFormat::F32: {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
  return 0.0f;
}

inline std::uint32_t unit_to_int(float v, float scale) {
  if (std::isnan(v)) return 0;
  v = std::clamp(v, 0.0f, 1.0f);
  return static_cast<std::uint32_t>(std::round(v * scale));
}

inline void store_sample(float v, SampleFormat s, std::uint8_t* out) {
  switch (s) {
    case SampleFormat::U8:
      *out = static_cast<std::uint8_t>(unit_to_int(v, 255.0f));
      return;
    case SampleFormat::U16: {
      const std::uint32_t u = unit_to_int(v, 65535.0f);
      out[0] = static_cast<std::uint8_t>(u);
      out[1] = static_cast<std::uint8_t>(u >> 8);
      return;
    }
    case SampleFormat::F16: {
      const std::uint16_t h = f32_to_f16_bits(v);
      out[0] = static_cast<std::uint8_t>(h);
      out[1] = static_cast<std::uint8_t>(h >> 8);
      return;
    }
    case SampleFormat::F32:
      std::memcpy(out, &v, 4);
      return;
  }
}

enum class Family { Gray, Rgb, Cmyk };
Family family(ChannelLayout l) {
  switch (l) {
    case ChannelLayout::Gray:
    case ChannelLayout::GrayA:
      return Family::Gray;
    case ChannelLayout::Rgb:
    case ChannelLayout::Rgba:
      return Family::Rgb;
    default:
      return Family::Cmyk;
  }
}

}  // namespace

CodecResult<core::Done> check_pixel_buffer(std::uint32_t width, std::uint32_t height,
                                           ChannelLayout layout, SampleFormat sample,
                                           std::size_t size) {
  const auto expected = expected_bytes(width, height, layout, sample);
  if (!expected) return core::Err{size_overflow()};
  if (size != *expected) {
    return core::Err{CodecError::invalid_image(
        fmt::format("buffer has {} bytes, expected {} for {}x{} {} {}", size, *expected, width,
                    height, channel_layout_name(layout), sample_format_name(sample)))};
  }
  return core::Done{};
}

CodecResult<DecodedImage> DecodedImage::from_raw(std::uint32_t width, std::uint32_t height,
                                                 ChannelLayout layout, SampleFormat sample,
                                                 std::vector<std::uint8_t> pixels) {
  AV_TRY(check_pixel_buffer(width, height, layout, sample, pixels.size()));
  DecodedImage image;
  image.width = width;
  image.height = height;
  image.layout = layout;
  image.sample = sample;
  image.pixels = std::move(pixels);
  return image;
}

CodecResult<DecodedImage> DecodedImage::from_f32_samples(std::uint32_t width,
                                                         std::uint32_t height,
                                                         ChannelLayout layout, SampleFormat sample,
                                                         std::span<const float> values) {
  return from_raw(width, height, layout, sample, f32_to_sample_bytes(values, sample));
}

CodecResult<DecodedImage> DecodedImage::from_f16_bits(std::uint32_t width, std::uint32_t height,
                                                      ChannelLayout layout,
                                                      std::span<const std::uint16_t> bits) {
  std::vector<std::uint8_t> bytes(bits.size() * 2);
  for (std::size_t i = 0; i < bits.size(); ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(bits[i]);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(bits[i] >> 8);
  }
  return from_raw(width, height, layout, SampleFormat::F16, std::move(bytes));
}

CodecResult<DecodedImage> DecodedImage::from_f32(std::uint32_t width, std::uint32_t height,
                                                 ChannelLayout layout,
                                                 std::span<const float> values) {
  std::vector<std::uint8_t> bytes(values.size() * 4);
  if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  return from_raw(width, height, layout, SampleFormat::F32, std::move(bytes));
}

std::vector<float> DecodedImage::to_f32_samples() const {
  const std::size_t bps = bytes_per_sample(sample);
  const std::size_t n = pixels.size() / bps;
  std::vector<float> out(n);
  const std::uint8_t* p = pixels.data();
  for (std::size_t i = 0; i < n; ++i) out[i] = sample_at(p + i * bps, sample);
  return out;
}

float DecodedImage::sample_f32(std::size_t index) const {
  if (index >= sample_count()) core::contract_violation("sample index out of range");
  return sample_at(pixels.data() + index * bytes_per_sample(sample), sample);
}

std::vector<std::uint8_t> f32_to_sample_bytes(std::span<const float> values, SampleFormat sample) {
  const std::size_t bps = bytes_per_sample(sample);
  std::vector<std::uint8_t> out(values.size() * bps);
  for (std::size_t i = 0; i < values.size(); ++i) store_sample(values[i], sample, &out[i * bps]);
  return out;
}

DecodedImage DecodedImage::convert(ChannelLayout to_layout, SampleFormat to_sample) const {
  DecodedImage out;
  out.width = width;
  out.height = height;
  out.layout = to_layout;
  out.sample = to_sample;
  out.metadata = metadata;
  out.notes = notes;
  const bool same_family = family(layout) == family(to_layout);
  if (same_family) out.icc_profile = icc_profile;

  const std::size_t pixel_count = std::size_t{width} * height;
  const std::size_t in_ch = channel_count(layout);
  const std::size_t out_ch = channel_count(to_layout);
  const std::size_t bps = bytes_per_sample(sample);

  if (to_layout == layout && to_sample == sample) {
    out.pixels = pixels;
    return out;
  }
  const bool adds_alpha = to_sample == sample && !has_alpha(layout) && has_alpha(to_layout) &&
                          same_family && out_ch == in_ch + 1;
  if (adds_alpha) {
    std::uint8_t opaque[4] = {};
    store_sample(1.0f, sample, opaque);
    const std::size_t in_px = in_ch * bps;
    const std::size_t out_px = out_ch * bps;
    out.pixels.resize(pixel_count * out_px);
    for (std::size_t i = 0; i < pixel_count; ++i) {
      std::memcpy(&out.pixels[i * out_px], &pixels[i * in_px], in_px);
      std::memcpy(&out.pixels[i * out_px + in_px], opaque, bps);
    }
    return out;
  }
  if (to_layout == layout) {
    const std::size_t obps = bytes_per_sample(to_sample);
    const std::size_t n = pixels.size() / bps;
    out.pixels.resize(n * obps);
    for (std::size_t i = 0; i < n; ++i) {
      store_sample(sample_at(&pixels[i * bps], sample), to_sample, &out.pixels[i * obps]);
    }
    return out;
  }

  // Pixel by pixel through f32: colour to the target family, alpha kept or
  // dropped (never composited).
  const Family from = family(layout);
  const Family to = family(to_layout);
  const std::size_t in_color = color_channel_count(layout);
  const bool in_alpha = has_alpha(layout);
  const bool out_alpha = has_alpha(to_layout);
  std::vector<float> values;
  values.reserve(pixel_count * out_ch);
  for (std::size_t i = 0; i < pixel_count; ++i) {
    const std::uint8_t* px = &pixels[i * in_ch * bps];
    float c[4];
    for (std::size_t k = 0; k < in_color; ++k) c[k] = sample_at(px + k * bps, sample);
    const float a = in_alpha ? sample_at(px + in_color * bps, sample) : 1.0f;
    if (from == to) {
      for (std::size_t k = 0; k < in_color; ++k) values.push_back(c[k]);
    } else {
      float r, g, b;
      if (from == Family::Gray) {
        r = g = b = c[0];
      } else if (from == Family::Rgb) {
        r = c[0], g = c[1], b = c[2];
      } else {
        r = (1.0f - c[0]) * (1.0f - c[3]);
        g = (1.0f - c[1]) * (1.0f - c[3]);
        b = (1.0f - c[2]) * (1.0f - c[3]);
      }
      if (to == Family::Gray) {
        values.push_back((0.7152f * g + 0.2126f * r) + 0.0722f * b);
      } else if (to == Family::Rgb) {
        values.push_back(r);
        values.push_back(g);
        values.push_back(b);
      } else {
        const float k = 1.0f - std::fmax(std::fmax(r, g), b);
        if (k >= 1.0f) {
          values.insert(values.end(), {0.0f, 0.0f, 0.0f, 1.0f});
        } else {
          values.push_back((1.0f - r - k) / (1.0f - k));
          values.push_back((1.0f - g - k) / (1.0f - k));
          values.push_back((1.0f - b - k) / (1.0f - k));
          values.push_back(k);
        }
      }
    }
    if (out_alpha) values.push_back(a);
  }
  out.pixels = f32_to_sample_bytes(values, to_sample);
  return out;
}

}  // namespace av::codecs
