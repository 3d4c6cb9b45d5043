#include "cms/transform_fast.h"
#include "cms/tetra_cell.h"

#include <cstring>

#include "cms/transform.h"
#include "core/contract.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define AV_CMS_HAVE_SSE2 1
#endif

namespace av::cms::detail {

#if AV_CMS_HAVE_SSE2

namespace {

// clamp01 of the scalar code: NaN passes through both comparisons.
inline __m128 clamp01_nan_passes(__m128 v) {
  const __m128 c = _mm_max_ps(_mm_setzero_ps(), v);  // 0 > v ? 0 : v
  return _mm_min_ps(_mm_set1_ps(1.0f), c);           // 1 < c ? 1 : c
}

// The output table lookup of one table per lane: v clamped, t = 4th root
// times 4095, index trunc(t) limited to 4094 (NaN gives index 0).
inline __m128 output_lookup(const OutputTable* const tables[4], __m128 v) {
  const __m128 c = clamp01_nan_passes(v);
  const __m128 t = _mm_mul_ps(_mm_sqrt_ps(_mm_sqrt_ps(c)), _mm_set1_ps(4095.0f));
  // max(t, 0) turns NaN into 0; t is otherwise within 0..4095.
  const __m128 limited = _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_set1_ps(4094.0f));
  const __m128i idx = _mm_cvttps_epi32(limited);
  alignas(16) std::int32_t i[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(i), idx);
  const __m128 lo =
      _mm_setr_ps((*tables[0])[i[0]], (*tables[1])[i[1]], (*tables[2])[i[2]], (*tables[3])[i[3]]);
  const __m128 hi = _mm_setr_ps((*tables[0])[i[0] + 1], (*tables[1])[i[1] + 1],
                                (*tables[2])[i[2] + 1], (*tables[3])[i[3] + 1]);
  const __m128 frac = _mm_sub_ps(t, _mm_cvtepi32_ps(idx));
  return _mm_add_ps(lo, _mm_mul_ps(_mm_sub_ps(hi, lo), frac));
}

// The input curve tables of the Shaper form for values in 0..1.
inline __m128 input_curve_lookup(const std::array<float, kShaperCurveTableSize>& table, __m128 v) {
  const __m128 x = _mm_mul_ps(_mm_set1_ps(4096.0f), v);
  const __m128 limited = _mm_min_ps(_mm_max_ps(x, _mm_setzero_ps()), _mm_set1_ps(4095.0f));
  const __m128i idx = _mm_cvttps_epi32(limited);
  alignas(16) std::int32_t i[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(i), idx);
  const __m128 lo = _mm_setr_ps(table[i[0]], table[i[1]], table[i[2]], table[i[3]]);
  const __m128 hi = _mm_setr_ps(table[i[0] + 1], table[i[1] + 1], table[i[2] + 1], table[i[3] + 1]);
  const __m128 frac = _mm_sub_ps(x, _mm_cvtepi32_ps(idx));
  return _mm_add_ps(lo, _mm_mul_ps(_mm_sub_ps(hi, lo), frac));
}

// 8- and 16-bit encoding: clamp (NaN to 0), scale, add 0.5, truncate.
inline __m128i encode(__m128 v, float scale) {
  const __m128 c = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
  return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, _mm_set1_ps(scale)), _mm_set1_ps(0.5f)));
}

template <typename T>
inline void copy_extra(const T* s, T* d, std::size_t in_n, std::size_t out_n, std::size_t extra) {
  if (extra) std::memcpy(d + out_n, s + in_n, extra * sizeof(T));
}

// ---------------------------------------------------------------------------
// Shaper 3 -> 3, four pixels at a time.

struct ShaperPlan {
  bool has_curves = false;
  bool has_matrix = false;
  bool has_output = false;
  const std::array<float, 256>* u8_tables[3] = {};
  const std::array<float, kShaperCurveTableSize>* curve_tables[3] = {};
  float m[9] = {};
  float off[3] = {};
  const OutputTable* out_tables[3] = {};
};

bool shaper_plan(const ColorTransform& t, ShaperPlan& plan) {
  if (t.form.kind != TransformForm::Kind::Shaper || t.in_channels != 3 || t.out_channels != 3)
    return false;
  const Shaper& sh = t.form.shaper;
  if (!sh.input_curve_tables.empty()) {
    if (sh.input_curve_tables.size() < 3 || sh.input_u8_tables.size() < 3) return false;
    plan.has_curves = true;
    for (int c = 0; c < 3; ++c) {
      plan.u8_tables[c] = &sh.input_u8_tables[c];
      plan.curve_tables[c] = &sh.input_curve_tables[c];
    }
  } else if (!sh.input_u8_tables.empty()) {
    return false;
  }
  if (sh.matrix) {
    const ShaperMatrix& mx = *sh.matrix;
    if (mx.rows != 3 || mx.cols != 3 || mx.coefficients.size() < 9 || mx.offsets.size() < 3)
      return false;
    plan.has_matrix = true;
    for (int i = 0; i < 9; ++i) plan.m[i] = mx.coefficients[i];
    for (int i = 0; i < 3; ++i) plan.off[i] = mx.offsets[i];
  }
  if (!t.output_tables.empty()) {
    if (t.output_tables.size() < 3) return false;
    plan.has_output = true;
    for (int c = 0; c < 3; ++c) plan.out_tables[c] = &t.output_tables[c];
  }
  return true;
}

// The matrix and output step on four pixels' values v[3].
inline void shaper_finish(const ShaperPlan& plan, const __m128 v[3], __m128 out[3]) {
  __m128 m[3];
  if (plan.has_matrix) {
    for (int r = 0; r < 3; ++r) {
      __m128 acc = _mm_setzero_ps();
      for (int c = 0; c < 3; ++c)
        acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(plan.m[r * 3 + c]), v[c]));
      m[r] = _mm_add_ps(acc, _mm_set1_ps(plan.off[r]));
    }
  } else {
    for (int r = 0; r < 3; ++r) m[r] = v[r];
  }
  for (int k = 0; k < 3; ++k) {
    if (plan.has_output) {
      const OutputTable* tables[4] = {plan.out_tables[k], plan.out_tables[k], plan.out_tables[k],
                                      plan.out_tables[k]};
      out[k] = output_lookup(tables, m[k]);
    } else {
      out[k] = m[k];
    }
  }
}

// Pixel p of a group of four: the last group repeats its last pixel in the
// spare lanes, which then write the same values twice.
inline std::size_t lane_pixel(std::size_t first, std::size_t lane, std::size_t count) {
  const std::size_t p = first + lane;
  return p < count ? p : count - 1;
}

// The shaper over 8- or 16-bit samples, four pixels at a time.
template <typename T>
void shaper_run(const ShaperPlan& plan, const T* src, std::size_t ss, T* dst, std::size_t ds,
                std::size_t extra, std::size_t count) {
  constexpr float kMax = sizeof(T) == 1 ? 255.0f : 65535.0f;
  for (std::size_t first = 0; first < count; first += 4) {
    const T* s[4];
    T* d[4];
    for (std::size_t l = 0; l < 4; ++l) {
      const std::size_t p = lane_pixel(first, l, count);
      s[l] = src + p * ss;
      d[l] = dst + p * ds;
    }
    __m128 v[3];
    for (int c = 0; c < 3; ++c) {
      if constexpr (sizeof(T) == 1) {
        if (plan.has_curves) {
          const auto& tab = *plan.u8_tables[c];
          v[c] = _mm_setr_ps(tab[s[0][c]], tab[s[1][c]], tab[s[2][c]], tab[s[3][c]]);
        } else {
          const __m128 b = _mm_setr_ps(s[0][c], s[1][c], s[2][c], s[3][c]);
          v[c] = _mm_div_ps(b, _mm_set1_ps(kMax));
        }
      } else {
        const __m128i raw = _mm_setr_epi32(s[0][c], s[1][c], s[2][c], s[3][c]);
        const __m128 x = _mm_div_ps(_mm_cvtepi32_ps(raw), _mm_set1_ps(kMax));
        v[c] = plan.has_curves ? input_curve_lookup(*plan.curve_tables[c], x) : x;
      }
    }
    __m128 out[3];
    shaper_finish(plan, v, out);
    alignas(16) std::int32_t e[3][4];
    for (int k = 0; k < 3; ++k)
      _mm_store_si128(reinterpret_cast<__m128i*>(e[k]), encode(out[k], kMax));
    for (std::size_t l = 0; l < 4; ++l) {
      for (int k = 0; k < 3; ++k) d[l][k] = static_cast<T>(e[k][l]);
      copy_extra(s[l], d[l], 3, 3, extra);
    }
  }
}

// ---------------------------------------------------------------------------
// Tables with 3 or 4 outputs, the outputs of one pixel in the lanes.

template <std::size_t Outputs>
inline __m128 load_node(const float* p) {
  if constexpr (Outputs == 4) {
    return _mm_loadu_ps(p);
  } else {
    // Three values without reading past them. A node is only float aligned:
    // the first two come in through an unaligned 64-bit load.
    const __m128 xy = _mm_castsi128_ps(_mm_loadu_si64(p));
    return _mm_movelh_ps(xy, _mm_load_ss(p + 2));
  }
}

template <std::size_t Outputs>
inline __m128 tetra(const float* d, std::size_t s0, std::size_t s1, std::size_t s2, float x,
                    float y, float z) {
  const auto [c1, c2, c3, w1, w2, w3] = tetra_cell(s0, s1, s2, x, y, z);
  const __m128 v0 = load_node<Outputs>(d);
  const __m128 v1 = load_node<Outputs>(d + c1);
  const __m128 v2 = load_node<Outputs>(d + c2);
  const __m128 v3 = load_node<Outputs>(d + c3);
  __m128 r = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(v1, v0), _mm_set1_ps(w1)), v0);
  r = _mm_add_ps(r, _mm_mul_ps(_mm_sub_ps(v2, v1), _mm_set1_ps(w2)));
  return _mm_add_ps(r, _mm_mul_ps(_mm_sub_ps(v3, v2), _mm_set1_ps(w3)));
}

template <std::size_t Outputs, std::size_t Inputs>
void table_u8(const ColorTransform& t, const std::uint8_t* src, std::size_t ss, std::uint8_t* dst,
              std::size_t ds, std::size_t extra, std::size_t count) {
  const Clut& clut = t.form.table;
  const float* data = clut.data.data();
  const std::size_t size = clut.data.size();
  const auto* index = t.clut_u8_index.data();
  const std::size_t in_n = t.in_channels, out_n = t.out_channels;
  const bool has_output = !t.output_tables.empty();
  const OutputTable* tables[4];
  for (std::size_t k = 0; k < 4; ++k)
    tables[k] = has_output ? &t.output_tables[k < Outputs ? k : 0] : nullptr;
  std::size_t st[4] = {};
  for (std::size_t j = 0; j < Inputs; ++j) st[j] = clut.strides[j];

  for (std::size_t p = 0; p < count; ++p) {
    const std::uint8_t* s = src + p * ss;
    std::uint8_t* d = dst + p * ds;
    __m128 r;
    if constexpr (Inputs == 3) {
      const ClutU8Index a = index[0][s[0]], b = index[1][s[1]], c = index[2][s[2]];
      const std::uint32_t base = a.offset + b.offset + c.offset;
      require_cell(size, base, st[0] + st[1] + st[2], Outputs);
      r = tetra<Outputs>(data + base, st[0], st[1], st[2], a.fraction, b.fraction, c.fraction);
    } else {
      const ClutU8Index e0 = index[0][s[0]], e1 = index[1][s[1]], e2 = index[2][s[2]],
                        e3 = index[3][s[3]];
      const std::uint32_t base = e0.offset + e1.offset + e2.offset + e3.offset;
      const float f0 = e0.fraction;
      if (f0 > 0.0f) {
        require_cell(size, base, st[0] + st[1] + st[2] + st[3], Outputs);
        const __m128 a =
            tetra<Outputs>(data + base, st[1], st[2], st[3], e1.fraction, e2.fraction, e3.fraction);
        const __m128 b = tetra<Outputs>(data + base + st[0], st[1], st[2], st[3], e1.fraction,
                                        e2.fraction, e3.fraction);
        r = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(f0)));
      } else {
        require_cell(size, base, st[1] + st[2] + st[3], Outputs);
        r = tetra<Outputs>(data + base, st[1], st[2], st[3], e1.fraction, e2.fraction, e3.fraction);
      }
    }
    if (has_output) r = output_lookup(tables, r);
    alignas(16) std::int32_t e[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(e), encode(r, 255.0f));
    for (std::size_t k = 0; k < Outputs; ++k) d[k] = static_cast<std::uint8_t>(e[k]);
    copy_extra(s, d, in_n, out_n, extra);
  }
}

}  // namespace

bool fast_kernel_u8(const ColorTransform& t, const std::uint8_t* src, std::size_t src_stride,
                    std::uint8_t* dst, std::size_t dst_stride, std::size_t extra,
                    std::size_t count) {
  if (t.form.kind == TransformForm::Kind::Shaper) {
    ShaperPlan plan;
    if (!shaper_plan(t, plan)) return false;
    shaper_run(plan, src, src_stride, dst, dst_stride, extra, count);
    return true;
  }
  if (t.form.kind != TransformForm::Kind::Table) return false;
  const Clut& clut = t.form.table;
  const std::size_t inputs = clut.inputs, outputs = clut.outputs;
  if ((inputs != 3 && inputs != 4) || inputs != t.in_channels || outputs != t.out_channels ||
      (outputs != 3 && outputs != 4) || t.clut_u8_index.size() < inputs ||
      (!t.output_tables.empty() && t.output_tables.size() < outputs))
    return false;
  if (inputs == 3 && outputs == 3)
    table_u8<3, 3>(t, src, src_stride, dst, dst_stride, extra, count);
  if (inputs == 3 && outputs == 4)
    table_u8<4, 3>(t, src, src_stride, dst, dst_stride, extra, count);
  if (inputs == 4 && outputs == 3)
    table_u8<3, 4>(t, src, src_stride, dst, dst_stride, extra, count);
  if (inputs == 4 && outputs == 4)
    table_u8<4, 4>(t, src, src_stride, dst, dst_stride, extra, count);
  return true;
}

bool fast_kernel_u16(const ColorTransform& t, const std::uint16_t* src, std::size_t src_stride,
                     std::uint16_t* dst, std::size_t dst_stride, std::size_t extra,
                     std::size_t count) {
  ShaperPlan plan;
  if (!shaper_plan(t, plan)) return false;
  shaper_run(plan, src, src_stride, dst, dst_stride, extra, count);
  return true;
}

#else  // no SSE2: the scalar kernels serve every shape

bool fast_kernel_u8(const ColorTransform&, const std::uint8_t*, std::size_t, std::uint8_t*,
                    std::size_t, std::size_t, std::size_t) {
  return false;
}
bool fast_kernel_u16(const ColorTransform&, const std::uint16_t*, std::size_t, std::uint16_t*,
                     std::size_t, std::size_t, std::size_t) {
  return false;
}

#endif

}  // namespace av::cms::detail
