#include "psd/pixels.h"

#include <cmath>
#include <cstring>
#include <new>

#include <fmt/format.h>

#include "core/checked.h"
#include "core/saturate.h"
#include "psd/compression_internal.h"
#include "psd/pixels_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace av::psd {

namespace {

constexpr std::uint64_t kMaxSide = 300000;

// width x height x 4 (the RGBA form a plane ends up in) must stay within
// the decoded-plane limit before anything is reserved for it.
PsdResult<std::uint64_t> checked_pixels(std::uint64_t width, std::uint64_t height) {
  const auto n = core::checked_mul(width, height);
  const auto rgba = n ? core::checked_mul(*n, 4) : std::nullopt;
  if (!rgba || *rgba > MAX_DECODED_BYTES)
    return core::Err{PsdError::limit(fmt::format(
        "{}x{} pixels take more than {} bytes as RGBA", width, height, MAX_DECODED_BYTES))};
  return static_cast<std::uint64_t>(*n);
}

PsdResult<Bytes> reserve_bytes(std::uint64_t n, DecodeBudget* budget) {
  AV_TRY(detail::charge_decoded(budget, n));
  Bytes out;
  try {
    out.resize(n);
  } catch (const std::bad_alloc&) {
    return core::Err{PsdError::limit("not enough memory for the decoded channel data")};
  }
  return out;
}

std::uint8_t u16_to_u8(std::uint32_t v) {
  return static_cast<std::uint8_t>((v * 255 + 32767) / 65535);
}

std::uint8_t f32_to_u8(float x) {
  if (std::isnan(x)) return 0;
  const float c = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
  return core::saturating_cast<std::uint8_t>(std::round(c * 255.0f));
}

float f32_at(const std::uint8_t* p) {
  const std::uint32_t bits = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                             std::uint32_t(p[2]) << 8 | p[3];
  float x;
  std::memcpy(&x, &bits, 4);
  return x;
}

#if defined(__SSE2__)
// Eight big-endian u16 samples -> eight 8-bit values in 16-bit lanes.
// (v x 255 + 32767) / 65535 equals (v x 65281 + 8359936) >> 24 for every
// u16 v, and that sum stays below 2^32.
__m128i u16x8_to_u8(__m128i be) {
  const __m128i v16 = _mm_or_si128(_mm_slli_epi16(be, 8), _mm_srli_epi16(be, 8));
  const __m128i zero = _mm_setzero_si128();
  const __m128i bias = _mm_set1_epi32(8359936);
  auto scale = [&](__m128i v) {
    const __m128i p = _mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(v, 16), _mm_slli_epi32(v, 8)), v);
    return _mm_srli_epi32(_mm_add_epi32(p, bias), 24);
  };
  return _mm_packs_epi32(scale(_mm_unpacklo_epi16(v16, zero)),
                         scale(_mm_unpackhi_epi16(v16, zero)));
}

// Four big-endian f32 samples -> four 8-bit values in 32-bit lanes. max(x,
// 0) gives 0 for NaN; the rounding is done on the exact fraction, since
// adding 0.5 before truncating would round 0.49999997 up.
__m128i f32x4_to_u8(__m128i be) {
  const __m128i lo16 = _mm_or_si128(_mm_slli_epi16(be, 8), _mm_srli_epi16(be, 8));
  const __m128i bits = _mm_or_si128(_mm_slli_epi32(lo16, 16), _mm_srli_epi32(lo16, 16));
  const __m128 x = _mm_castsi128_ps(bits);
  const __m128 c = _mm_min_ps(_mm_max_ps(x, _mm_setzero_ps()), _mm_set1_ps(1.0f));
  const __m128 y = _mm_mul_ps(c, _mm_set1_ps(255.0f));
  const __m128i t = _mm_cvttps_epi32(y);
  const __m128 frac = _mm_sub_ps(y, _mm_cvtepi32_ps(t));
  const __m128i up = _mm_castps_si128(_mm_cmpge_ps(frac, _mm_set1_ps(0.5f)));
  return _mm_sub_epi32(t, up);
}
#endif

}  // namespace

namespace detail {

void u16_samples_to_u8_scalar(const std::uint8_t* in, std::size_t samples, std::uint8_t* out) {
  for (std::size_t i = 0; i < samples; ++i)
    out[i] = u16_to_u8(std::uint32_t(in[2 * i]) << 8 | in[2 * i + 1]);
}

void u16_samples_to_u8(const std::uint8_t* in, std::size_t samples, std::uint8_t* out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= samples; i += 16) {
    const __m128i a = u16x8_to_u8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i)));
    const __m128i b =
        u16x8_to_u8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i + 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
  }
#endif
  u16_samples_to_u8_scalar(in + 2 * i, samples - i, out + i);
}

void f32_samples_to_u8_scalar(const std::uint8_t* in, std::size_t samples, std::uint8_t* out) {
  for (std::size_t i = 0; i < samples; ++i) out[i] = f32_to_u8(f32_at(in + 4 * i));
}

void f32_samples_to_u8(const std::uint8_t* in, std::size_t samples, std::uint8_t* out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= samples; i += 16) {
    __m128i q[4];
    for (int k = 0; k < 4; ++k)
      q[k] = f32x4_to_u8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i + 16 * k)));
    const __m128i lo = _mm_packs_epi32(q[0], q[1]);
    const __m128i hi = _mm_packs_epi32(q[2], q[3]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
#endif
  f32_samples_to_u8_scalar(in + 4 * i, samples - i, out + i);
}

}  // namespace detail

PsdResult<Bytes> unpack_bit_plane(ByteView bytes, std::uint64_t width, std::uint64_t height,
                                  DecodeBudget* budget) {
  std::uint64_t n = 0;
  AV_TRY_ASSIGN(n, checked_pixels(width, height));
  Bytes out;
  AV_TRY_ASSIGN(out, reserve_bytes(n, budget));
  const std::uint64_t rb = plane_row_bytes(width, 1);
  for (std::uint64_t y = 0; y < height; ++y)
    for (std::uint64_t x = 0; x < width; ++x) {
      const std::uint64_t i = rb * y + x / 8;
      const std::uint8_t byte = i < bytes.size() ? bytes[i] : 0;
      out[y * width + x] = (byte >> (7 - x % 8)) & 1;
    }
  return out;
}

PsdResult<Bytes> psd_plane_to_u8(ByteView plane, std::uint16_t depth, std::uint64_t width,
                                 std::uint64_t height, DecodeBudget* budget) {
  switch (depth) {
    case 1: {
      Bytes bits;
      AV_TRY_ASSIGN(bits, unpack_bit_plane(plane, width, height, budget));
      for (std::uint8_t& b : bits) b = b ? 0 : 255;
      return bits;
    }
    case 8: {
      Bytes out;
      AV_TRY_ASSIGN(out, reserve_bytes(plane.size(), budget));
      if (!plane.empty()) std::memcpy(out.data(), plane.data(), plane.size());
      return out;
    }
    case 16: {
      Bytes out;
      AV_TRY_ASSIGN(out, reserve_bytes(plane.size() / 2, budget));
      detail::u16_samples_to_u8(plane.data(), out.size(), out.data());
      return out;
    }
    case 32: {
      Bytes out;
      AV_TRY_ASSIGN(out, reserve_bytes(plane.size() / 4, budget));
      detail::f32_samples_to_u8(plane.data(), out.size(), out.data());
      return out;
    }
    default:
      return core::Err{PsdError::unsupported(fmt::format("depth {}", depth))};
  }
}

PsdResult<Bytes> decode_layer_channel(const ChannelData& ch, std::uint64_t width,
                                      std::uint64_t height, std::uint16_t depth, bool is_psb,
                                      DecodeBudget* budget) {
  const PlaneLayout layout{1, width, height, depth, is_psb};
  if (!ch.compression) {
    std::uint64_t size = 0;
    AV_TRY_ASSIGN(size, decoded_plane_size(layout));
    if (size == 0) return Bytes{};
    return core::Err{PsdError::invalid("channel has no data")};
  }
  return decode_channel(compression_from_code(*ch.compression), *ch.compression, ch.data, layout,
                        budget);
}

PsdResult<Bytes> layer_channel_pixels(const LayerRecord& rec, std::int16_t id, std::uint16_t depth,
                                      bool is_psb, DecodeBudget* budget) {
  const ChannelData* ch = nullptr;
  for (const ChannelData& c : rec.channels)
    if (c.id == id) {
      ch = &c;
      break;
    }
  if (!ch) return core::Err{PsdError::invalid(fmt::format("layer has no channel {}", id))};
  Rect4 r = rec.bounds;
  if (const auto* m = std::get_if<LayerMask>(&rec.mask)) {
    if (id == -2) r = m->rect;
    if (id == -3) r = m->real ? m->real->rect : m->rect;
  }
  const std::int64_t w = std::int64_t(r.right) - r.left;
  const std::int64_t h = std::int64_t(r.bottom) - r.top;
  if (w < 0 || h < 0) return core::Err{PsdError::invalid("rectangle has negative size")};
  if (std::uint64_t(w) > kMaxSide || std::uint64_t(h) > kMaxSide)
    return core::Err{PsdError::limit("layer dimensions exceed 300000")};
  return decode_layer_channel(*ch, std::uint64_t(w), std::uint64_t(h), depth, is_psb, budget);
}

PsdResult<Rgba8Image> psd_merged_rgba8(const PsdFile& f, DecodeBudget* budget) {
  const PsdHeader& h = f.header;
  unsigned colour = 0, alpha_at = 0;
  switch (h.color_mode) {
    case PsdColorMode::Bitmap:
    case PsdColorMode::Grayscale:
    case PsdColorMode::Indexed:
    case PsdColorMode::Duotone:
      colour = 1, alpha_at = 1;
      break;
    case PsdColorMode::Rgb:
      colour = 3, alpha_at = 3;
      break;
    case PsdColorMode::Cmyk:
      colour = 4, alpha_at = 4;
      break;
    default:
      return core::Err{PsdError::unsupported(
          "rgba8 for color mode " + color_mode_name(h.color_mode, h.color_mode_number))};
  }
  if (h.channels < colour)
    return core::Err{PsdError::invalid("fewer channels than the color mode requires")};
  std::uint64_t pixels = 0;
  AV_TRY_ASSIGN(pixels, checked_pixels(h.width, h.height));
  const PlaneLayout layout{h.channels, h.width, h.height, h.depth, h.is_psb};
  const std::uint16_t code = f.image_data.compression;
  Bytes decoded;
  AV_TRY_ASSIGN(decoded,
                decode_channel(compression_from_code(code), code, f.image_data.data, layout, budget));
  const std::uint64_t plane = std::uint64_t(h.height) * plane_row_bytes(h.width, h.depth);
  const bool has_alpha = h.channels > alpha_at && (!f.layer_info || f.layer_info->merged_alpha);
  Bytes planes[5];
  for (unsigned i = 0; i < colour + (has_alpha ? 1u : 0u); ++i) {
    const ByteView src = ByteView(decoded).subspan(i * plane, plane);
    AV_TRY_ASSIGN(planes[i], psd_plane_to_u8(src, h.depth, h.width, h.height, budget));
  }
  Rgba8Image img;
  img.width = h.width;
  img.height = h.height;
  AV_TRY_ASSIGN(img.pixels, reserve_bytes(pixels * 4, budget));
  const Bytes& pal = f.color_mode_data;
  for (std::uint64_t i = 0; i < pixels; ++i) {
    std::uint8_t* o = img.pixels.data() + 4 * i;
    const std::uint8_t p0 = planes[0][i];
    switch (h.color_mode) {
      case PsdColorMode::Indexed:
        o[0] = p0 < pal.size() ? pal[p0] : 0;
        o[1] = p0 + 256u < pal.size() ? pal[p0 + 256u] : 0;
        o[2] = p0 + 512u < pal.size() ? pal[p0 + 512u] : 0;
        break;
      case PsdColorMode::Rgb:
        o[0] = p0, o[1] = planes[1][i], o[2] = planes[2][i];
        break;
      case PsdColorMode::Cmyk: {
        const unsigned k = planes[3][i];
        o[0] = static_cast<std::uint8_t>((p0 * k + 127) / 255);
        o[1] = static_cast<std::uint8_t>((planes[1][i] * k + 127) / 255);
        o[2] = static_cast<std::uint8_t>((planes[2][i] * k + 127) / 255);
        break;
      }
      default:
        o[0] = o[1] = o[2] = p0;
    }
    o[3] = has_alpha ? planes[colour][i] : 255;
  }
  return img;
}

}  // namespace av::psd
