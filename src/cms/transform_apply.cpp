#include "cms/transform_apply.h"
#include "cms/tetra_cell.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#include "cms/icc_profile.h"
#include "cms/transform_fast.h"
#include "core/contract.h"
#include "core/parallel.h"
#include "core/saturate.h"

namespace av::cms {

namespace {

constexpr std::size_t kMaxChannels = 16;

inline float clamp01(float v) {
  const float c = v < 0.0f ? 0.0f : v;  // NaN passes
  return c > 1.0f ? 1.0f : c;
}

// The input curve tables of the Shaper form: linear interpolation between
// samples at j/4096; values outside 0..1 extrapolate the end segments.
inline float input_curve_lookup(const std::array<float, kShaperCurveTableSize>& table, float v) {
  const float x = static_cast<float>(kShaperCurveTableSize - 1) * v;
  std::uint32_t i = core::saturating_cast<std::uint32_t>(x);  // negative and NaN give 0
  if (i > kShaperCurveTableSize - 2) i = kShaperCurveTableSize - 2;
  const float lo = table[i];
  return lo + (table[i + 1] - lo) * (x - static_cast<float>(i));
}

// Output tables are indexed by the fourth root of the value.
inline float output_table_lookup(const OutputTable& table, float x) {
  const float v = clamp01(x);
  const float t = std::sqrt(std::sqrt(v)) * 4095.0f;
  std::uint32_t i = core::saturating_cast<std::uint32_t>(t);  // NaN gives 0
  if (i > kOutputTableSize - 2) i = kOutputTableSize - 2;
  const float lo = table[i];
  return lo + (table[i + 1] - lo) * (t - static_cast<float>(i));
}

inline void output_step(const ColorTransform& t, const float* values, float* out) {
  const std::size_t n = t.out_channels;
  if (t.output_tables.empty()) {
    for (std::size_t k = 0; k < n; ++k) out[k] = values[k];
  } else {
    for (std::size_t k = 0; k < n; ++k) out[k] = output_table_lookup(t.output_tables[k], values[k]);
  }
}

inline void matrix_apply(const std::optional<ShaperMatrix>& m, const float* in, float* out) {
  transform_matrix_apply(m, std::span<const float, 16>(in, 16),
                         std::span<float>(out, kMaxChannels));
}

// One pixel through the precomputed form. `in` holds at least in_channels
// values, `out` has room for 16.
void pixel_eval(const ColorTransform& t, const float* in, float* out) {
  switch (t.form.kind) {
    case TransformForm::Kind::Shaper: {
      const Shaper& s = t.form.shaper;
      float v[kMaxChannels] = {};
      const std::size_t n = t.in_channels;
      if (s.input_curve_tables.empty()) {
        for (std::size_t c = 0; c < n; ++c) v[c] = in[c];
      } else {
        for (std::size_t c = 0; c < n; ++c)
          v[c] = input_curve_lookup(s.input_curve_tables[c], in[c]);
      }
      float m[kMaxChannels] = {};
      matrix_apply(s.matrix, v, m);
      output_step(t, m, out);
      return;
    }
    case TransformForm::Kind::Table: {
      float c[kMaxChannels] = {};
      for (std::size_t i = 0; i < t.in_channels; ++i) c[i] = clamp01(in[i]);
      float r[kMaxChannels] = {};
      clut_interpolate(t.form.table, std::span<const float>(c, kMaxChannels),
                       std::span<float>(r, kMaxChannels));
      output_step(t, r, out);
      return;
    }
    case TransformForm::Kind::Stages:
      cms_pipeline_eval(t.pipeline, std::span<const float>(in, t.in_channels),
                        std::span<float>(out, kMaxChannels));
      return;
  }
}

inline bool uses_pipeline_for_float(const ColorTransform& t) {
  return t.exact_float || t.form.kind == TransformForm::Kind::Stages;
}

void require_channel_limits(const ColorTransform& t) {
  const auto& curves = t.form.shaper.input_curve_tables;
  core::require(t.in_channels <= kMaxChannels && t.out_channels <= kMaxChannels &&
                    (curves.empty() || curves.size() >= t.in_channels) &&
                    (t.output_tables.empty() || t.output_tables.size() >= t.out_channels),
                core::kIndexOutOfRange);
}

// Pixels a kernel call covers, after checking that the extra samples fit.
std::size_t kernel_pixels(const ColorTransform& t, std::size_t src_len, std::size_t src_stride,
                          std::size_t dst_len, std::size_t dst_stride, std::size_t extra) {
  require_channel_limits(t);
  if (src_stride == 0 || dst_stride == 0) return 0;
  core::require(t.in_channels + extra <= src_stride && t.out_channels + extra <= dst_stride,
                core::kIndexOutOfRange);
  return std::min(src_len / src_stride, dst_len / dst_stride);
}

template <typename T>
inline void copy_extra_samples(const T* src, std::size_t in_channels, T* dst,
                               std::size_t out_channels, std::size_t extra) {
  if (extra) std::memcpy(dst + out_channels, src + in_channels, extra * sizeof(T));
}

// The three-input rule for the 8-bit path, with one bounds test per cell.
template <std::size_t Outputs>
inline void tetra_u8(const float* d, std::size_t s0, std::size_t s1, std::size_t s2, float x,
                     float y, float z, std::size_t outs, float* out) {
  tetra_blend(d, tetra_cell(s0, s1, s2, x, y, z), Outputs ? Outputs : outs, out);
}

inline void check_cell(const Clut& clut, std::size_t base, std::size_t reach, std::size_t outs) {
  require_cell(clut.data.size(), base, reach, outs);
}

// Calls body(std::integral_constant<std::size_t, N>) with N = 3 or 4 for
// those output counts, whose loops the compiler then unrolls, else N = 0
// (any count).
template <typename Body>
void with_output_count(std::size_t outs, Body&& body) {
  switch (outs) {
    case 3:
      body(std::integral_constant<std::size_t, 3>{});
      break;
    case 4:
      body(std::integral_constant<std::size_t, 4>{});
      break;
    default:
      body(std::integral_constant<std::size_t, 0>{});
      break;
  }
}

// Runs `per_pixel(src_pixel, values_out16)` over count pixels of 8-bit data
// and encodes the results.
template <typename Eval>
void run_u8(const ColorTransform& t, const std::uint8_t* src, std::size_t ss, std::uint8_t* dst,
            std::size_t ds, std::size_t extra, std::size_t count, Eval&& eval) {
  const std::size_t in_n = t.in_channels, out_n = t.out_channels;
  float out[kMaxChannels] = {};
  for (std::size_t p = 0; p < count; ++p) {
    const std::uint8_t* s = src + p * ss;
    std::uint8_t* d = dst + p * ds;
    eval(s, out);
    for (std::size_t k = 0; k < out_n; ++k) d[k] = color::encode_u8(out[k]);
    copy_extra_samples(s, in_n, d, out_n, extra);
  }
}

void kernel_u8_shaper(const ColorTransform& t, const std::uint8_t* src, std::size_t ss,
                      std::uint8_t* dst, std::size_t ds, std::size_t extra, std::size_t count) {
  const Shaper& sh = t.form.shaper;
  const std::size_t in_n = t.in_channels;
  const bool tables = !sh.input_u8_tables.empty();
  core::require(!tables || sh.input_u8_tables.size() >= in_n, core::kIndexOutOfRange);
  float v[kMaxChannels] = {};
  float m[kMaxChannels] = {};
  run_u8(t, src, ss, dst, ds, extra, count, [&](const std::uint8_t* s, float* out) {
    if (tables) {
      for (std::size_t c = 0; c < in_n; ++c) v[c] = sh.input_u8_tables[c][s[c]];
    } else {
      for (std::size_t c = 0; c < in_n; ++c) v[c] = color::decode_u8(s[c]);
    }
    matrix_apply(sh.matrix, v, m);
    output_step(t, m, out);
  });
}

void kernel_u8_table3(const ColorTransform& t, const std::uint8_t* src, std::size_t ss,
                      std::uint8_t* dst, std::size_t ds, std::size_t extra, std::size_t count) {
  const Clut& clut = t.form.table;
  core::require(t.clut_u8_index.size() >= 3, core::kIndexOutOfRange);
  const auto& i0 = t.clut_u8_index[0];
  const auto& i1 = t.clut_u8_index[1];
  const auto& i2 = t.clut_u8_index[2];
  const std::size_t s0 = clut.strides[0], s1 = clut.strides[1], s2 = clut.strides[2];
  const std::size_t outs = std::min<std::size_t>(clut.outputs, kClutMaxChannels);
  const float* data = clut.data.data();
  float r[kMaxChannels] = {};
  auto body = [&](auto outputs_tag) {
    constexpr std::size_t N = decltype(outputs_tag)::value;
    run_u8(t, src, ss, dst, ds, extra, count, [&](const std::uint8_t* s, float* out) {
      const ClutU8Index a = i0[s[0]], b = i1[s[1]], c = i2[s[2]];
      const std::uint32_t base = a.offset + b.offset + c.offset;
      check_cell(clut, base, s0 + s1 + s2, outs);
      tetra_u8<N>(data + base, s0, s1, s2, a.fraction, b.fraction, c.fraction, outs, r);
      output_step(t, r, out);
    });
  };
  with_output_count(outs, body);
}

void kernel_u8_table4(const ColorTransform& t, const std::uint8_t* src, std::size_t ss,
                      std::uint8_t* dst, std::size_t ds, std::size_t extra, std::size_t count) {
  const Clut& clut = t.form.table;
  core::require(t.clut_u8_index.size() >= 4, core::kIndexOutOfRange);
  const auto& i0 = t.clut_u8_index[0];
  const auto& i1 = t.clut_u8_index[1];
  const auto& i2 = t.clut_u8_index[2];
  const auto& i3 = t.clut_u8_index[3];
  const std::size_t s0 = clut.strides[0], s1 = clut.strides[1], s2 = clut.strides[2],
                    s3 = clut.strides[3];
  const std::size_t outs = std::min<std::size_t>(clut.outputs, kClutMaxChannels);
  const float* data = clut.data.data();
  float a[kMaxChannels] = {};
  float b[kMaxChannels] = {};
  auto body = [&](auto outputs_tag) {
    constexpr std::size_t N = decltype(outputs_tag)::value;
    run_u8(t, src, ss, dst, ds, extra, count, [&](const std::uint8_t* s, float* out) {
      const ClutU8Index e0 = i0[s[0]], e1 = i1[s[1]], e2 = i2[s[2]], e3 = i3[s[3]];
      const std::uint32_t base = e0.offset + e1.offset + e2.offset + e3.offset;
      const float f0 = e0.fraction;
      if (f0 > 0.0f) {
        check_cell(clut, base, s0 + s1 + s2 + s3, outs);
        tetra_u8<N>(data + base, s1, s2, s3, e1.fraction, e2.fraction, e3.fraction, outs, a);
        tetra_u8<N>(data + base + s0, s1, s2, s3, e1.fraction, e2.fraction, e3.fraction, outs, b);
        const std::size_t n = N ? N : outs;
        for (std::size_t k = 0; k < n; ++k) a[k] = a[k] + (b[k] - a[k]) * f0;
      } else {
        check_cell(clut, base, s1 + s2 + s3, outs);
        tetra_u8<N>(data + base, s1, s2, s3, e1.fraction, e2.fraction, e3.fraction, outs, a);
      }
      output_step(t, a, out);
    });
  };
  with_output_count(outs, body);
}

void kernel_u8_generic(const ColorTransform& t, const std::uint8_t* src, std::size_t ss,
                       std::uint8_t* dst, std::size_t ds, std::size_t extra, std::size_t count) {
  const std::size_t in_n = t.in_channels;
  float in[kMaxChannels] = {};
  run_u8(t, src, ss, dst, ds, extra, count, [&](const std::uint8_t* s, float* out) {
    for (std::size_t c = 0; c < in_n; ++c) in[c] = color::decode_u8(s[c]);
    pixel_eval(t, in, out);
  });
}

// Splits a two-buffer conversion into pieces of the pool, or runs it here.
template <typename Kernel>
void split_apply(std::size_t pixels, Kernel&& kernel) {
  if (pixels < kParallelMinPixels) {
    kernel(std::size_t{0}, pixels);
    return;
  }
  const std::size_t pieces = (pixels + kParallelPiecePixels - 1) / kParallelPiecePixels;
  core::pool_isolate([&] {
    core::parallel_for(pieces, [&](std::size_t i) {
      const std::size_t first = i * kParallelPiecePixels;
      const std::size_t n = std::min(kParallelPiecePixels, pixels - first);
      kernel(first, n);
    });
  });
}

std::size_t checked_extra(const ColorTransform& t, std::size_t src_stride, std::size_t dst_stride,
                          bool copy_extra) {
  if (src_stride < t.in_channels || dst_stride < t.out_channels)
    core::contract_violation("pixel stride smaller than the channel count");
  return copy_extra ? std::min(src_stride - t.in_channels, dst_stride - t.out_channels) : 0;
}

// Samples of a little-endian byte buffer without alignment guarantee, copied
// into an aligned buffer (n whole samples), and back.
template <typename T>
std::unique_ptr<T[]> load_samples(std::span<const std::uint8_t> bytes, std::size_t n) {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4);
  std::unique_ptr<T[]> out(new T[n]);
  if constexpr (std::endian::native == std::endian::little) {
    if (n) std::memcpy(out.get(), bytes.data(), n * sizeof(T));
  } else {
    for (std::size_t k = 0; k < n; ++k) {
      std::uint32_t bits = 0;
      for (std::size_t b = 0; b < sizeof(T); ++b)
        bits |= static_cast<std::uint32_t>(bytes[k * sizeof(T) + b]) << (8 * b);
      if constexpr (sizeof(T) == 2) {
        out[k] = static_cast<T>(bits);
      } else {
        std::memcpy(&out[k], &bits, 4);
      }
    }
  }
  return out;
}

template <typename T>
void store_samples(const T* samples, std::size_t n, std::span<std::uint8_t> bytes) {
  if constexpr (std::endian::native == std::endian::little) {
    if (n) std::memcpy(bytes.data(), samples, n * sizeof(T));
  } else {
    for (std::size_t k = 0; k < n; ++k) {
      std::uint32_t bits = 0;
      if constexpr (sizeof(T) == 2) {
        bits = samples[k];
      } else {
        std::memcpy(&bits, &samples[k], 4);
      }
      for (std::size_t b = 0; b < sizeof(T); ++b)
        bytes[k * sizeof(T) + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Single colours

void transform_pixel(const ColorTransform& t, std::span<const float> in, std::span<float> out) {
  require_channel_limits(t);
  core::require(in.size() >= t.in_channels && out.size() >= t.out_channels, core::kIndexOutOfRange);
  float buf[kMaxChannels] = {};
  pixel_eval(t, in.data(), buf);
  for (std::size_t k = 0; k < t.out_channels; ++k) out[k] = buf[k];
}

void transform_pixel(const ColorTransform& t, const std::array<float, 4>& in,
                     std::array<float, 3>& out) {
  core::require(t.in_channels <= 4 && t.out_channels <= 3, core::kIndexOutOfRange);
  transform_pixel(t, std::span<const float>(in), std::span<float>(out));
}

void transform_pixel(const ColorTransform& t, const std::array<float, 3>& in,
                     std::array<float, 4>& out) {
  core::require(t.in_channels <= 3 && t.out_channels <= 4, core::kIndexOutOfRange);
  transform_pixel(t, std::span<const float>(in), std::span<float>(out));
}

void ColorTransform::transform_pixel(const float* in, float* out) const {
  cms::transform_pixel(*this, std::span<const float>(in, in_channels),
                       std::span<float>(out, out_channels));
}

void apply_output_tables(const ColorTransform& t, std::span<const float, 16> values,
                         std::span<float> out) {
  require_channel_limits(t);
  core::require(out.size() >= t.out_channels, core::kIndexOutOfRange);
  output_step(t, values.data(), out.data());
}

// ---------------------------------------------------------------------------
// Kernels

void transform_kernel_u8(const ColorTransform& t, std::span<const std::uint8_t> src,
                         std::size_t src_stride, std::span<std::uint8_t> dst,
                         std::size_t dst_stride, std::size_t extra) {
  const std::size_t count = kernel_pixels(t, src.size(), src_stride, dst.size(), dst_stride, extra);
  if (count == 0) return;
  const std::uint8_t* s = src.data();
  std::uint8_t* d = dst.data();
  if (detail::fast_kernel_u8(t, s, src_stride, d, dst_stride, extra, count)) return;
  switch (t.form.kind) {
    case TransformForm::Kind::Shaper:
      kernel_u8_shaper(t, s, src_stride, d, dst_stride, extra, count);
      return;
    case TransformForm::Kind::Table:
      if (t.form.table.inputs == 3) {
        kernel_u8_table3(t, s, src_stride, d, dst_stride, extra, count);
        return;
      }
      if (t.form.table.inputs == 4) {
        kernel_u8_table4(t, s, src_stride, d, dst_stride, extra, count);
        return;
      }
      break;
    case TransformForm::Kind::Stages:
      break;
  }
  kernel_u8_generic(t, s, src_stride, d, dst_stride, extra, count);
}

void transform_kernel_u16(const ColorTransform& t, std::span<const std::uint16_t> src,
                          std::size_t src_stride, std::span<std::uint16_t> dst,
                          std::size_t dst_stride, std::size_t extra) {
  const std::size_t count = kernel_pixels(t, src.size(), src_stride, dst.size(), dst_stride, extra);
  if (count == 0) return;
  if (detail::fast_kernel_u16(t, src.data(), src_stride, dst.data(), dst_stride, extra, count))
    return;
  const std::size_t in_n = t.in_channels, out_n = t.out_channels;
  float in[kMaxChannels] = {};
  float out[kMaxChannels] = {};
  for (std::size_t p = 0; p < count; ++p) {
    const std::uint16_t* s = src.data() + p * src_stride;
    std::uint16_t* d = dst.data() + p * dst_stride;
    for (std::size_t c = 0; c < in_n; ++c) in[c] = color::decode_u16(s[c]);
    pixel_eval(t, in, out);
    for (std::size_t k = 0; k < out_n; ++k) d[k] = color::encode_u16(out[k]);
    copy_extra_samples(s, in_n, d, out_n, extra);
  }
}

void transform_kernel_f32(const ColorTransform& t, std::span<const float> src,
                          std::size_t src_stride, std::span<float> dst, std::size_t dst_stride,
                          std::size_t extra) {
  const std::size_t count = kernel_pixels(t, src.size(), src_stride, dst.size(), dst_stride, extra);
  const std::size_t in_n = t.in_channels, out_n = t.out_channels;
  const bool exact = uses_pipeline_for_float(t);
  float out[kMaxChannels] = {};
  for (std::size_t p = 0; p < count; ++p) {
    const float* s = src.data() + p * src_stride;
    float* d = dst.data() + p * dst_stride;
    if (exact) {
      cms_pipeline_eval(t.pipeline, std::span<const float>(s, in_n), std::span<float>(d, out_n));
    } else {
      pixel_eval(t, s, out);
      for (std::size_t k = 0; k < out_n; ++k) d[k] = out[k];
    }
    copy_extra_samples(s, in_n, d, out_n, extra);
  }
}

// ---------------------------------------------------------------------------
// Entry points

void transform_apply_strided(const ColorTransform& t, std::span<const float> src,
                             std::size_t src_stride, std::span<float> dst, std::size_t dst_stride,
                             bool copy_extra) {
  const std::size_t extra = checked_extra(t, src_stride, dst_stride, copy_extra);
  if (src_stride == 0 || dst_stride == 0) return;
  const std::size_t pixels = std::min(src.size() / src_stride, dst.size() / dst_stride);
  split_apply(pixels, [&](std::size_t first, std::size_t n) {
    transform_kernel_f32(t, src.subspan(first * src_stride, n * src_stride), src_stride,
                         dst.subspan(first * dst_stride, n * dst_stride), dst_stride, extra);
  });
}

void transform_apply_strided_u8(const ColorTransform& t, std::span<const std::uint8_t> src,
                                std::size_t src_stride, std::span<std::uint8_t> dst,
                                std::size_t dst_stride, bool copy_extra) {
  const std::size_t extra = checked_extra(t, src_stride, dst_stride, copy_extra);
  if (src_stride == 0 || dst_stride == 0) return;
  const std::size_t pixels = std::min(src.size() / src_stride, dst.size() / dst_stride);
  split_apply(pixels, [&](std::size_t first, std::size_t n) {
    transform_kernel_u8(t, src.subspan(first * src_stride, n * src_stride), src_stride,
                        dst.subspan(first * dst_stride, n * dst_stride), dst_stride, extra);
  });
}

void transform_apply_buffer_pairs(const ColorTransform& t, color::SampleDepth depth,
                                  std::vector<BufferPair> pairs, std::size_t src_stride,
                                  std::size_t dst_stride, bool copy_extra) {
  const std::size_t extra = checked_extra(t, src_stride, dst_stride, copy_extra);
  if (pairs.empty()) return;
  auto convert = [&](std::size_t i) {
    const auto& [src, dst] = pairs[i];
    switch (depth) {
      case color::SampleDepth::U8:
        transform_kernel_u8(t, src, src_stride, dst, dst_stride, extra);
        return;
      case color::SampleDepth::U16: {
        const std::size_t ns = src.size() / 2, nd = dst.size() / 2;
        auto s = load_samples<std::uint16_t>(src, ns);
        auto d = load_samples<std::uint16_t>(dst, nd);
        transform_kernel_u16(t, {s.get(), ns}, src_stride, {d.get(), nd}, dst_stride, extra);
        store_samples(d.get(), nd, dst);
        return;
      }
      case color::SampleDepth::F32: {
        const std::size_t ns = src.size() / 4, nd = dst.size() / 4;
        auto s = load_samples<float>(src, ns);
        auto d = load_samples<float>(dst, nd);
        transform_kernel_f32(t, {s.get(), ns}, src_stride, {d.get(), nd}, dst_stride, extra);
        store_samples(d.get(), nd, dst);
        return;
      }
    }
  };
  core::pool_isolate([&] { core::parallel_for(pairs.size(), convert); });
}

void transform_apply_in_place(const ColorTransform& t, std::span<float> pixels,
                              std::size_t stride) {
  if (stride < std::max(t.in_channels, t.out_channels))
    core::contract_violation("stride too small");
  require_channel_limits(t);
  if (stride == 0) return;
  const std::size_t count = pixels.size() / stride;
  const bool exact = uses_pipeline_for_float(t);
  const std::size_t out_n = t.out_channels;
  split_apply(count, [&](std::size_t first, std::size_t n) {
    float out[kMaxChannels] = {};
    for (std::size_t p = first; p < first + n; ++p) {
      float* px = pixels.data() + p * stride;
      if (exact) {
        cms_pipeline_eval(t.pipeline, std::span<const float>(px, stride),
                          std::span<float>(out, kMaxChannels));
      } else {
        pixel_eval(t, px, out);
      }
      for (std::size_t k = 0; k < out_n; ++k) px[k] = out[k];
    }
  });
}

}  // namespace av::cms
