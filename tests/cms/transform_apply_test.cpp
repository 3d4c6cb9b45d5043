#include "cms/transform_apply.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "cms/builtin_profiles.h"
#include "core/contract.h"
#include "core/parallel.h"

namespace av::cms {
namespace {

using Kind = TransformForm::Kind;

Stage mat(std::vector<double> m, std::vector<double> o, std::uint64_t rows, std::uint64_t cols) {
  return stage_matrix(std::move(m), std::move(o), rows, cols);
}

ToneCurve srgb_curve() {
  return ToneCurve::parametric(3,
                               {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045, 0.0, 0.0});
}

// An RGB-to-RGB matrix/TRC style transform: curves, matrix, inverse curves.
ColorTransform shaper_rgb() {
  StageList s;
  s.push_back(stage_curves({srgb_curve(), srgb_curve(), srgb_curve()}));
  s.push_back(mat({0.9, 0.08, 0.02, 0.05, 0.9, 0.05, 0.01, 0.09, 0.9}, {0, 0, 0}, 3, 3));
  s.push_back(stage_inverse_curves(
      {ToneCurve::make_gamma(2.2), ToneCurve::make_gamma(2.2), ToneCurve::make_gamma(2.2)}));
  return transform_precompute({s, 3, 3}, 0x10101);
}

// A smooth 3-input table with `outs` outputs, sampled into a Table form.
Clut smooth_clut(std::size_t inputs, std::size_t outs, std::uint64_t points) {
  std::vector<std::uint64_t> grid(inputs, points);
  std::size_t nodes = 1;
  for (std::size_t i = 0; i < inputs; ++i) nodes *= points;
  std::vector<float> data(nodes * outs);
  for (std::size_t n = 0; n < nodes; ++n) {
    std::size_t q = n;
    float coord[4] = {};
    for (std::size_t j = inputs; j-- > 0;) {
      coord[j] = static_cast<float>(q % points) / static_cast<float>(points - 1);
      q /= points;
    }
    for (std::size_t k = 0; k < outs; ++k) {
      float v = 0.1f * static_cast<float>(k);
      for (std::size_t j = 0; j < inputs; ++j)
        v += coord[j] * coord[j] * (0.2f + 0.1f * static_cast<float>((j + k) % 3));
      data[n * outs + k] = v - std::floor(v);
    }
  }
  return clut_new(std::move(grid), outs, std::move(data));
}

ColorTransform table_transform(std::size_t inputs, std::size_t outs) {
  StageList s;
  s.push_back(stage_clut(smooth_clut(inputs, outs, 5)));
  return transform_precompute({s, inputs, outs}, 0x10101);
}

// A transform whose outputs are fixed values, whatever the input.
ColorTransform constant_transform(std::vector<double> values, std::uint64_t in = 3) {
  const std::uint64_t rows = values.size();
  StageList s;
  s.push_back(mat({}, std::move(values), rows, 0));
  return transform_precompute({s, in, rows}, 0x10101);
}

// CMYK to RGB by the naive formula, as a plain matrix on (1-c), ...: a 4->3
// matrix transform is all the stride tests need.
ColorTransform cmyk_to_rgb_matrix() {
  StageList s;
  s.push_back(mat({-1, 0, 0, -1, 0, -1, 0, -1, 0, 0, -1, -1}, {1, 1, 1}, 3, 4));
  return transform_precompute({s, 4, 3}, 0x10101);
}

std::string violation(const std::function<void()>& f) {
  try {
    f();
  } catch (const core::ContractViolation& e) {
    return e.what();
  }
  return "";
}

TEST(TransformApply, StrideChecks) {
  const ColorTransform rgb = shaper_rgb();
  std::vector<float> a(12), b(12);
  std::vector<std::uint8_t> a8(12), b8(12);
  EXPECT_EQ(violation([&] { transform_apply_strided(rgb, a, 2, b, 3, false); }),
            "pixel stride smaller than the channel count");
  EXPECT_EQ(violation([&] { transform_apply_strided(rgb, a, 3, b, 2, true); }),
            "pixel stride smaller than the channel count");
  EXPECT_EQ(violation([&] { transform_apply_strided_u8(rgb, a8, 2, b8, 3, false); }),
            "pixel stride smaller than the channel count");
  EXPECT_EQ(violation([&] {
              transform_apply_buffer_pairs(rgb, color::SampleDepth::U8, {{a8, b8}}, 3, 2, false);
            }),
            "pixel stride smaller than the channel count");
  const ColorTransform cmyk = cmyk_to_rgb_matrix();
  EXPECT_EQ(violation([&] { transform_apply_in_place(cmyk, a, 3); }), "stride too small");
  // Nothing was written before the stop.
  EXPECT_EQ(b, std::vector<float>(12, 0.0f));
}

TEST(TransformApply, InPlaceKeepsSamplesBeyondTheOutput) {
  const ColorTransform cmyk = cmyk_to_rgb_matrix();
  std::vector<float> px = {0.1f, 0.2f, 0.3f, 0.4f, 0.0f, 0.0f, 0.0f, 1.0f};
  transform_apply_in_place(cmyk, px, 4);
  EXPECT_FLOAT_EQ(px[0], (1 - 0.1f) - 0.4f);
  EXPECT_FLOAT_EQ(px[3], 0.4f);  // the K sample stays
  EXPECT_FLOAT_EQ(px[4], 0.0f);
  EXPECT_FLOAT_EQ(px[7], 1.0f);
}

TEST(TransformApply, CopyExtraKeepsAlphaBitsAndNaNPayloads) {
  const ColorTransform rgb = shaper_rgb();
  const float nan_payload = [] {
    std::uint32_t bits = 0x7fc01234u;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }();
  std::vector<float> src = {0.2f, 0.4f, 0.6f, nan_payload, 1.0f, 0.5f, 0.0f, 0.25f};
  std::vector<float> dst(8, -1.0f);
  transform_apply_strided(rgb, src, 4, dst, 4, true);
  EXPECT_EQ(std::memcmp(&dst[3], &src[3], 4), 0);
  EXPECT_EQ(dst[7], 0.25f);
  // Equal strides without copy_extra: the extra samples are not written.
  std::vector<float> dst2(8, -1.0f);
  transform_apply_strided(rgb, src, 4, dst2, 4, false);
  EXPECT_EQ(dst2[3], -1.0f);
  // Strides equal to the channel counts: extra is 0, nothing beyond.
  std::vector<float> s3 = {0.2f, 0.4f, 0.6f}, d3(4, -1.0f);
  transform_apply_strided(rgb, s3, 3, d3, 3, true);
  EXPECT_EQ(d3[3], -1.0f);
}

TEST(TransformApply, OnlyTheSmallerPixelCountIsConverted) {
  const ColorTransform rgb = shaper_rgb();
  std::vector<std::uint8_t> src(3 * 2 + 2, 100);  // 2 pixels and 2 stray bytes
  std::vector<std::uint8_t> dst(3 * 4, 7);
  transform_apply_strided_u8(rgb, src, 3, dst, 3, false);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NE(dst[i], 7) << i;
  for (std::size_t i = 6; i < 12; ++i) EXPECT_EQ(dst[i], 7) << i;
}

TEST(TransformApply, SampleEncoding) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ColorTransform c = constant_transform({0.5, 1.2, -0.1, nan});
  std::vector<std::uint8_t> s8(3, 0), d8(4, 9);
  transform_apply_strided_u8(c, s8, 3, d8, 4, false);
  EXPECT_EQ(d8, (std::vector<std::uint8_t>{128, 255, 0, 0}));
  std::vector<std::uint8_t> s16(6, 0), d16(8, 0);
  transform_apply_buffer_pairs(c, color::SampleDepth::U16, {{s16, d16}}, 3, 4, false);
  EXPECT_EQ(d16[0] | (d16[1] << 8), 32768);
  EXPECT_EQ(d16[2] | (d16[3] << 8), 65535);
  EXPECT_EQ(d16[4] | (d16[5] << 8), 0);
  EXPECT_EQ(d16[6] | (d16[7] << 8), 0);
  // Floats are stored unclamped.
  std::vector<float> sf(3, 0.0f), df(4, 0.0f);
  transform_apply_strided(c, sf, 3, df, 4, false);
  EXPECT_FLOAT_EQ(df[1], 1.2f);
  EXPECT_FLOAT_EQ(df[2], -0.1f);
}

// Every split of a buffer gives the bytes of one serial kernel call.
TEST(TransformApply, ParallelSplitMatchesSerial) {
  const ColorTransform t = table_transform(3, 4);
  for (std::size_t pixels : {16383u, 16384u, 16385u, 40000u}) {
    std::vector<std::uint8_t> src(pixels * 4);
    std::mt19937 rng(static_cast<unsigned>(pixels));
    for (auto& b : src) b = static_cast<std::uint8_t>(rng());
    std::vector<std::uint8_t> serial(pixels * 5, 0), parallel(pixels * 5, 0);
    transform_kernel_u8(t, src, 4, serial, 5, 1);
    {
      core::PoolLimit limit(4);
      transform_apply_strided_u8(t, src, 4, parallel, 5, true);
    }
    EXPECT_EQ(serial, parallel) << pixels;

    std::vector<float> fsrc(pixels * 3);
    for (auto& v : fsrc) v = static_cast<float>(rng() % 1000) / 999.0f;
    std::vector<float> fs(pixels * 4, 0.0f), fp(pixels * 4, 0.0f);
    transform_kernel_f32(t, fsrc, 3, fs, 4, 0);
    transform_apply_strided(t, fsrc, 3, fp, 4, false);
    EXPECT_EQ(std::memcmp(fs.data(), fp.data(), fs.size() * 4), 0) << pixels;
  }
}

// The 8-bit table path of `t` computes what the float path computes on
// byte/255, for random bytes and the corners.
void expect_table_u8_matches_pixel(const ColorTransform& t, unsigned seed) {
  ASSERT_EQ(t.form.kind, Kind::Table);
  const std::size_t inputs = t.in_channels, outs = t.out_channels;
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> src(inputs * 4000);
  for (auto& b : src) b = static_cast<std::uint8_t>(rng());
  // Include the corners and input 0 at byte 0.
  for (std::size_t c = 0; c < inputs; ++c) src[c] = 0, src[inputs + c] = 255;
  src[2 * inputs] = 0;
  std::vector<std::uint8_t> dst(outs * 4000);
  transform_apply_strided_u8(t, src, inputs, dst, outs, false);
  for (std::size_t p = 0; p < 4000; ++p) {
    float in[4], out[16];
    for (std::size_t c = 0; c < inputs; ++c) in[c] = color::decode_u8(src[p * inputs + c]);
    transform_pixel(t, std::span<const float>(in, inputs), std::span<float>(out, outs));
    for (std::size_t k = 0; k < outs; ++k)
      ASSERT_EQ(dst[p * outs + k], color::encode_u8(out[k]))
          << inputs << "->" << outs << " pixel " << p << " channel " << k;
  }
}

TEST(TransformApply, EightBitTablePathsMatchThePixelPath) {
  for (std::size_t inputs : {3u, 4u}) {
    for (std::size_t outs : {3u, 4u, 5u}) {
      const ColorTransform t = table_transform(inputs, outs);
      expect_table_u8_matches_pixel(t, static_cast<unsigned>(inputs * 10 + outs));
      // Bytes 0 and 255 land exactly on the first and last grid node.
      std::vector<std::uint8_t> src(2 * inputs), dst(2 * outs);
      for (std::size_t c = 0; c < inputs; ++c) src[inputs + c] = 255;
      transform_apply_strided_u8(t, src, inputs, dst, outs, false);
      const Clut& c = t.form.table;
      for (std::size_t k = 0; k < outs; ++k) {
        EXPECT_EQ(dst[k], color::encode_u8(c.data[k]));
        EXPECT_EQ(dst[outs + k], color::encode_u8(c.data[c.data.size() - outs + k]));
      }
    }
  }
}

// The press profile to sRGB: a 4-input, 3-output table whose nodes sit at
// float (not 8-byte) alignment, read by the three-output node load.
TEST(TransformApply, CoatedCmykToSrgbTakesTheEightBitTablePath) {
  const auto t = transform_new(*builtin_profile(BuiltinProfile::CoatedCmyk),
                               *builtin_profile(BuiltinProfile::Srgb), 0x10101);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->in_channels, 4u);
  ASSERT_EQ(t->out_channels, 3u);
  expect_table_u8_matches_pixel(*t, 43);
}

TEST(TransformApply, EightBitShaperPathUsesTheByteTables) {
  const ColorTransform t = shaper_rgb();
  ASSERT_EQ(t.form.kind, Kind::Shaper);
  ASSERT_EQ(t.form.shaper.input_u8_tables.size(), 3u);
  std::vector<std::uint8_t> src(256 * 3), dst(256 * 3);
  for (std::size_t i = 0; i < 256; ++i) {
    src[3 * i] = static_cast<std::uint8_t>(i);
    src[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
    src[3 * i + 2] = static_cast<std::uint8_t>((i * 7) & 255);
  }
  transform_apply_strided_u8(t, src, 3, dst, 3, false);
  for (std::size_t i = 0; i < 256; ++i) {
    float v[16] = {}, m[16] = {}, out[3];
    for (std::size_t c = 0; c < 3; ++c) v[c] = t.form.shaper.input_u8_tables[c][src[3 * i + c]];
    transform_matrix_apply(t.form.shaper.matrix, std::span<const float, 16>(v, 16), m);
    apply_output_tables(t, std::span<const float, 16>(m, 16), out);
    for (std::size_t c = 0; c < 3; ++c) ASSERT_EQ(dst[3 * i + c], color::encode_u8(out[c]));
  }
}

TEST(TransformApply, OutputTableLookups) {
  const ColorTransform t = shaper_rgb();
  ASSERT_EQ(t.output_tables.size(), 3u);
  const auto& table = t.output_tables[0];
  float v[16] = {1.0f, 2.0f, 0.0f};
  float out[3];
  apply_output_tables(t, std::span<const float, 16>(v, 16), out);
  EXPECT_EQ(out[0], table[4095]);
  EXPECT_EQ(out[1], table[4095]);
  EXPECT_EQ(out[2], table[0]);
  v[0] = std::numeric_limits<float>::quiet_NaN();
  apply_output_tables(t, std::span<const float, 16>(v, 16), out);
  EXPECT_TRUE(std::isnan(out[0]));
}

TEST(TransformApply, ShaperExtrapolatesAndTableClamps) {
  StageList s;
  s.push_back(stage_curves(
      {ToneCurve::make_gamma(2.0), ToneCurve::make_gamma(2.0), ToneCurve::make_gamma(2.0)}));
  const ColorTransform shaper = transform_precompute({s, 3, 3}, 0x10101);
  ASSERT_EQ(shaper.form.kind, Kind::Shaper);
  const auto& tab = shaper.form.shaper.input_curve_tables[0];
  std::array<float, 3> in = {1.5f, 1.25f, -0.5f}, out{};
  transform_pixel(shaper, in, out);
  const float x = 4096.0f * 1.5f;
  EXPECT_EQ(out[0], tab[4095] + (tab[4096] - tab[4095]) * (x - 4095.0f));
  EXPECT_GT(out[1], 1.0f);
  EXPECT_LT(out[2], 0.0f);

  const ColorTransform table = table_transform(3, 3);
  std::array<float, 3> a = {1.25f, 0.5f, 0.5f}, b = {1.0f, 0.5f, 0.5f}, ra{}, rb{};
  transform_pixel(table, a, ra);
  transform_pixel(table, b, rb);
  EXPECT_EQ(ra, rb);
}

TEST(TransformApply, BufferPairsConvertEachDepth) {
  const ColorTransform t = shaper_rgb();
  // U8 pair equals the strided 8-bit call.
  std::vector<std::uint8_t> s8 = {10, 20, 30, 255, 200, 100, 50, 128};
  std::vector<std::uint8_t> d8(8, 0), ref8(8, 0);
  transform_apply_buffer_pairs(t, color::SampleDepth::U8, {{s8, d8}}, 4, 4, true);
  transform_apply_strided_u8(t, s8, 4, ref8, 4, true);
  EXPECT_EQ(d8, ref8);

  // U16 pair of odd byte length: the last byte stays.
  std::vector<std::uint8_t> s16(13, 0), d16(13, 0xAB);
  for (std::size_t i = 0; i < 12; ++i) s16[i] = static_cast<std::uint8_t>(i * 19);
  transform_apply_buffer_pairs(t, color::SampleDepth::U16, {{s16, d16}}, 3, 3, false);
  EXPECT_EQ(d16[12], 0xAB);
  std::vector<std::uint16_t> in16(6), out16(6);
  for (std::size_t i = 0; i < 6; ++i)
    in16[i] = static_cast<std::uint16_t>(s16[2 * i] | (s16[2 * i + 1] << 8));
  transform_kernel_u16(t, in16, 3, out16, 3, 0);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(d16[2 * i] | (d16[2 * i + 1] << 8), out16[i]) << i;

  // F32 pairs: misaligned little-endian bytes, stride 4 with alpha copied.
  std::vector<float> fs = {0.1f, 0.5f, 0.9f, 0.75f};
  std::vector<std::uint8_t> raw(1 + 16), out(1 + 16, 0);
  std::memcpy(raw.data() + 1, fs.data(), 16);
  transform_apply_buffer_pairs(
      t, color::SampleDepth::F32,
      {{std::span<const std::uint8_t>(raw).subspan(1), std::span<std::uint8_t>(out).subspan(1)}}, 4,
      4, true);
  std::vector<float> got(4), ref(4);
  std::memcpy(got.data(), out.data() + 1, 16);
  transform_apply_strided(t, fs, 4, ref, 4, true);
  EXPECT_EQ(got, ref);

  // Many pairs at once, and an empty list.
  std::vector<std::vector<std::uint8_t>> srcs(20, s8), dsts(20, std::vector<std::uint8_t>(8));
  std::vector<BufferPair> pairs;
  for (std::size_t i = 0; i < 20; ++i) pairs.emplace_back(srcs[i], dsts[i]);
  transform_apply_buffer_pairs(t, color::SampleDepth::U8, std::move(pairs), 4, 4, true);
  for (const auto& d : dsts) EXPECT_EQ(d, ref8);
  transform_apply_buffer_pairs(t, color::SampleDepth::U8, {}, 4, 4, true);
}

TEST(TransformApply, ExactFloatEvaluatesThePipeline) {
  const ColorTransform exact = shaper_rgb();
  ColorTransform fast = exact;
  fast.exact_float = false;
  std::vector<float> src = {0.3f, 0.6f, 0.9f}, a(3), b(3), c(3);
  transform_apply_strided(exact, src, 3, a, 3, false);
  cms_pipeline_eval(exact.pipeline, src, c);
  EXPECT_EQ(a, c);
  transform_apply_strided(fast, src, 3, b, 3, false);
  std::array<float, 3> in = {0.3f, 0.6f, 0.9f};
  std::vector<float> px(3);
  transform_pixel(fast, in, px);
  EXPECT_EQ(b, px);
  // In place follows the same rule.
  std::vector<float> ip = src;
  transform_apply_in_place(exact, ip, 3);
  EXPECT_EQ(ip, c);
}

// The 16-bit kernel computes what the float path computes on value/65535,
// for every form of a 3 -> 3 shaper (with and without curves, matrix and
// output tables) and for pixel counts that leave a partial group.
TEST(TransformApply, SixteenBitKernelMatchesThePixelPath) {
  std::vector<ColorTransform> forms;
  forms.push_back(shaper_rgb());
  {
    StageList s = {stage_curves({srgb_curve(), srgb_curve(), srgb_curve()})};
    forms.push_back(transform_precompute({s, 3, 3}, 0x10101));
  }
  {
    StageList s = {mat({0.5, 0.25, 0.25, 0, 1, 0, 0.1, 0.2, 0.7}, {0.01, -0.02, 0}, 3, 3),
                   stage_inverse_curves({srgb_curve(), srgb_curve(), srgb_curve()})};
    forms.push_back(transform_precompute({s, 3, 3}, 0x10101));
  }
  forms.push_back(transform_precompute({{}, 3, 3}, 0x10101));
  std::mt19937 rng(7);
  for (const ColorTransform& t : forms) {
    ASSERT_EQ(t.form.kind, Kind::Shaper);
    for (std::size_t pixels : {1u, 3u, 5u, 1001u}) {
      std::vector<std::uint16_t> src(pixels * 4), dst(pixels * 4, 0);
      for (auto& v : src) v = static_cast<std::uint16_t>(rng());
      src[0] = 0, src[1] = 65535, src[2] = 32768;
      transform_kernel_u16(t, src, 4, dst, 4, 1);
      std::vector<std::uint8_t> s8(pixels * 3), d8(pixels * 3);
      for (auto& b : s8) b = static_cast<std::uint8_t>(rng());
      transform_kernel_u8(t, s8, 3, d8, 3, 0);
      for (std::size_t p = 0; p < pixels; ++p) {
        std::array<float, 3> in{};
        for (std::size_t c = 0; c < 3; ++c) in[c] = color::decode_u16(src[p * 4 + c]);
        std::vector<float> o(3);
        transform_pixel(t, in, o);
        for (std::size_t k = 0; k < 3; ++k)
          ASSERT_EQ(dst[p * 4 + k], color::encode_u16(o[k])) << p << " " << k;
        ASSERT_EQ(dst[p * 4 + 3], src[p * 4 + 3]);
        // 8 bits: the byte tables, the matrix and the output step.
        float v[16] = {}, m[16] = {}, r[3];
        const auto& sh = t.form.shaper;
        for (std::size_t c = 0; c < 3; ++c)
          v[c] = sh.input_u8_tables.empty() ? color::decode_u8(s8[p * 3 + c])
                                            : sh.input_u8_tables[c][s8[p * 3 + c]];
        transform_matrix_apply(sh.matrix, std::span<const float, 16>(v, 16), m);
        apply_output_tables(t, std::span<const float, 16>(m, 16), r);
        for (std::size_t k = 0; k < 3; ++k)
          ASSERT_EQ(d8[p * 3 + k], color::encode_u8(r[k])) << p << " " << k;
      }
    }
  }
}

}  // namespace
}  // namespace av::cms
