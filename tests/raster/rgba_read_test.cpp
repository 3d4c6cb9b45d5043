#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "color/cmyk_slot.h"
#include "core/contract.h"
#include "raster/pixel_convert.h"
#include "raster/region.h"
#include "raster/rgba_read.h"
#include "raster/surface.h"

using namespace av::raster;
using av::color::ColorMode;
using av::color::PixelFormat;
using av::color::Rect;
using av::color::SampleDepth;
using av::core::ContractViolation;

namespace {

std::uint32_t bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// A recognisable CMYK-to-RGB transform, to see that reads use the slot.
struct SwapTransform final : av::color::CmykPixelTransform {
  void transform_pixel(const float* in, float* out) const override {
    out[0] = in[3], out[1] = in[2], out[2] = 0.25f * in[0] + in[1];
  }
};

av::color::CmykTransformsPtr swap_pair() {
  auto p = std::make_shared<av::color::CmykTransforms>();
  p->to_rgb = std::make_shared<SwapTransform>();
  p->from_rgb = nullptr;
  p->profile_hash = 7;
  return p;
}

// Fills a 600x300 area straddling tiles with probe values, default pixel set.
Surface probe_surface(PixelFormat f, std::uint32_t seed) {
  const std::size_t n = av::color::sample_count(f);
  std::vector<float> def(n);
  for (std::size_t i = 0; i < n; ++i) def[i] = 0.1f * float(i + 1);
  Surface s = surface_new_with_default(f, def);
  const Rect r{-40, 200, 560, 500};
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-0.2f, 1.2f);
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), -0.0f, 1.0f, 0.5f,
                            std::numeric_limits<float>::infinity(),  2.0f};
  std::vector<float> v(r.area() * n);
  for (auto& x : v) x = rng() % 8 == 0 ? specials[rng() % std::size(specials)] : dist(rng);
  surface_write_region_f32(s, r, v);
  return s;
}

void expect_reads_match_pixel_path(const Surface& s) {
  const Rect r{-300, 190, 600, 260};  // missing tiles, partial tiles
  std::vector<Rgba> f(r.area() + 1, Rgba{-7, -7, -7, -7});
  std::vector<Rgba8> b(r.area() + 1, Rgba8{1, 2, 3, 4});
  surface_read_region_rgba_f32(s, r, f);
  surface_read_region_rgba_into(s, r, b);
  for (std::int32_t y = r.y0; y < r.y1; ++y)
    for (std::int32_t x = r.x0; x < r.x1; ++x) {
      const std::size_t i = (y - r.y0) * r.width() + (x - r.x0);
      const Rgba want = surface_pixel_rgba(s, x, y);
      for (int c = 0; c < 4; ++c) {
        ASSERT_EQ(bits(f[i][c]), bits(want[c])) << x << "," << y << " channel " << c;
        ASSERT_EQ(b[i][c], av::color::encode_u8(want[c])) << x << "," << y << " channel " << c;
      }
    }
  EXPECT_EQ(f.back(), (Rgba{-7, -7, -7, -7}));
  EXPECT_EQ(b.back(), (Rgba8{1, 2, 3, 4}));
}

}  // namespace

TEST(RgbaRead, EveryFormatReadsAsItsPixelsConvert) {
  av::color::CmykDefaultsUnavailable formulas;
  std::uint32_t seed = 1;
  for (int mode = 0; mode < av::color::kColorModeCount; ++mode)
    for (int depth = 0; depth < av::color::kSampleDepthCount; ++depth)
      for (bool alpha : {false, true}) {
        const PixelFormat f{static_cast<ColorMode>(mode), static_cast<SampleDepth>(depth), alpha};
        SCOPED_TRACE(std::string(av::color::color_mode_name(f.mode)) + " " +
                     av::color::sample_depth_name(f.sample) + (alpha ? " alpha" : ""));
        const Surface s = probe_surface(f, ++seed);
        expect_reads_match_pixel_path(s);
        // The single-pixel read is pixel_to_rgba of the stored samples.
        std::vector<float> px(s.sample_count());
        surface_pixel_f32(s, 10, 210, px);
        EXPECT_EQ(surface_pixel_rgba(s, 10, 210), pixel_to_rgba(f, px));
      }
}

TEST(RgbaRead, CmykReadsUseTheCallingThreadsTransforms) {
  const PixelFormat f{ColorMode::Cmyk, SampleDepth::U16, true};
  const Surface s = probe_surface(f, 99);
  av::color::with_cmyk_transforms(swap_pair(), [&] {
    expect_reads_match_pixel_path(s);
    std::vector<float> px(5);
    surface_pixel_f32(s, 0, 300, px);
    const Rgba got = surface_pixel_rgba(s, 0, 300);
    EXPECT_EQ(got[0], px[3]);
    EXPECT_EQ(got[1], px[2]);
    EXPECT_EQ(got[3], px[4]);
  });
  av::color::CmykDefaultsUnavailable formulas;
  std::vector<Rgba> out(1);
  surface_read_region_rgba_f32(s, Rect{0, 0, 1, 1},
                               out);  // the default (0.1, 0.2, 0.3, 0.4; a 0.5)
  EXPECT_NEAR(out[0][0], 0.9f * 0.6f, 1e-4);
}

TEST(RgbaRead, DedicatedLoopsEqualTheGeneralPathForEveryByte) {
  // Grey and alpha: all 65536 pairs in one tile.
  const PixelFormat ga{ColorMode::Grayscale, SampleDepth::U8, true};
  std::vector<std::uint8_t> pairs(65536 * 2);
  for (int i = 0; i < 65536; ++i)
    pairs[2 * i] = std::uint8_t(i & 255), pairs[2 * i + 1] = std::uint8_t(i >> 8);
  const Surface g = surface_from_interleaved_region(ga, Rect{0, 0, 256, 256}, pairs);
  std::vector<Rgba> out(65536);
  surface_read_region_rgba_f32(g, Rect{0, 0, 256, 256}, out);
  for (int i = 0; i < 65536; ++i) {
    const float v[] = {av::color::decode_u8(pairs[2 * i]), av::color::decode_u8(pairs[2 * i + 1])};
    const Rgba want = pixel_to_rgba(ga, v);
    for (int c = 0; c < 4; ++c) ASSERT_EQ(bits(out[i][c]), bits(want[c])) << i;
  }
  EXPECT_EQ(out[128 + 255 * 256], (Rgba{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1.0f}));

  // RGBA: every byte value in every channel; the 8-bit read copies them.
  const PixelFormat rgba{ColorMode::Rgb, SampleDepth::U8, true};
  std::vector<std::uint8_t> px(1024);
  for (int i = 0; i < 1024; ++i) px[i] = std::uint8_t((i * 7 + i / 256) & 255);
  const Surface s = surface_from_interleaved_region(rgba, Rect{-100, 5, 156, 6}, px);
  std::vector<Rgba> f(256);
  surface_read_region_rgba_f32(s, Rect{-100, 5, 156, 6}, f);
  for (int i = 0; i < 1024; ++i)
    ASSERT_EQ(bits(f[i / 4][i % 4]), bits(av::color::decode_u8(px[i])));
  std::vector<Rgba8> b(256);
  surface_read_region_rgba_into(s, Rect{-100, 5, 156, 6}, b);
  EXPECT_EQ(std::memcmp(b.data(), px.data(), 1024), 0);
}

TEST(RgbaRead, EightBitReadsRoundHalfUp) {
  const PixelFormat f{ColorMode::Rgb, SampleDepth::U16, false};
  const std::uint8_t half[] = {0x00, 0x80, 0x00, 0x00, 0xff, 0xff};  // 32768, 0, 65535
  const Surface s = surface_from_interleaved_region(f, Rect{3, 3, 4, 4}, half);
  std::vector<Rgba8> out(1);
  surface_read_region_rgba_into(s, Rect{3, 3, 4, 4}, out);
  EXPECT_EQ(out[0], (Rgba8{128, 0, 255, 255}));
}

TEST(RgbaRead, MissingTilesReadTheConvertedDefault) {
  const PixelFormat lab{ColorMode::Lab, SampleDepth::U16, false};
  const float def[] = {0.5f, 128 / 255.0f, 128 / 255.0f};
  const Surface s = surface_new_with_default(lab, def);
  const Rgba want = pixel_to_rgba(lab, surface_default_pixel_f32(s));
  const Rect r{-1000, -1000, -990, -995};
  std::vector<Rgba> f(r.area());
  surface_read_region_rgba_f32(s, r, f);
  for (const Rgba& v : f) ASSERT_EQ(v, want);
  EXPECT_EQ(surface_pixel_rgba(s, 123456, -98765), want);
  std::vector<Rgba8> b(r.area());
  surface_read_region_rgba_into(s, r, b);
  for (const Rgba8& v : b) ASSERT_EQ(v[0], av::color::encode_u8(want[0]));
}

TEST(RgbaRead, SliceRules) {
  const Surface s = surface_new({ColorMode::Rgb, SampleDepth::U8, true});
  std::vector<Rgba> f(3, Rgba{9, 9, 9, 9});
  std::vector<Rgba8> b(3, Rgba8{9, 9, 9, 9});
  for (const Rect& empty : {Rect{5, 5, 5, 9}, Rect{5, 5, 1, 9}}) {
    surface_read_region_rgba_f32(s, empty, f);
    surface_read_region_rgba_into(s, empty, b);
  }
  EXPECT_EQ(f, std::vector<Rgba>(3, Rgba{9, 9, 9, 9}));
  EXPECT_EQ(b, std::vector<Rgba8>(3, Rgba8{9, 9, 9, 9}));
  EXPECT_THROW(surface_read_region_rgba_f32(s, Rect{0, 0, 2, 2}, f), ContractViolation);
  EXPECT_THROW(surface_read_region_rgba_into(s, Rect{0, 0, 4, 1}, b), ContractViolation);
  surface_read_region_rgba_f32(s, Rect{0, 0, 2, 1}, f);
  EXPECT_EQ(f[2], (Rgba{9, 9, 9, 9}));
  EXPECT_EQ(f[0], (Rgba{0, 0, 0, 0}));
}
