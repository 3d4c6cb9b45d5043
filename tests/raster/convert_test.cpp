#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "color/cmyk_slot.h"
#include "core/contract.h"
#include "raster/convert.h"
#include "raster/pixel_convert.h"
#include "raster/surface.h"

using namespace av;
using namespace av::raster;
using color::ColorMode;
using color::PixelFormat;
using color::SampleDepth;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

PixelFormat fmt(ColorMode m, SampleDepth d, bool alpha) {
  return PixelFormat{m, d, alpha};
}

// A few pixels worth converting in two tiles, one at negative keys, plus a
// tile that holds only the default pixel.
Surface sample_surface(PixelFormat f, std::vector<float> def) {
  Surface s = surface_new_with_default(f, def);
  const std::vector<std::vector<float>> values = {
      {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},    {1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
      {0.2f, 0.7f, 0.4f, 0.1f, 0.6f},    {0.5f, 0.25f, 0.75f, 0.125f, 1.0f},
      {1.5f, -0.25f, kNaN, 2.0f, -1.0f}, {0.9f, 0.3f, 0.6f, 0.0f, 0.4f},
  };
  int i = 0;
  for (std::int32_t y : {0, 7, 255})
    for (std::int32_t x : {0, 100, 255}) {
      surface_set_pixel_f32(s, x, y, values[i % values.size()]);
      surface_set_pixel_f32(s, x - 512, y - 256, values[(i + 3) % values.size()]);
      ++i;
    }
  surface_tile_mut(s, 3, 1);  // default pixels only
  return s;
}

// The bytes that the conversion must produce for one tile, worked out pixel
// by pixel with the single-pixel routines.
std::vector<std::uint8_t> expected_tile(const Surface& src, TileKey key, PixelFormat to) {
  const PixelFormat from = src.format();
  std::vector<std::uint8_t> bytes(tile_byte_size(to));
  std::vector<float> in(color::sample_count(from));
  const std::size_t p = color::pixel_size(to);
  for (std::int32_t row = 0; row < 256; ++row)
    for (std::int32_t col = 0; col < 256; ++col) {
      surface_pixel_f32(src, key.tx * 256 + col, key.ty * 256 + row, in);
      const std::vector<float> out = convert_pixel(from, to, in);
      color::encode_samples_f32(to, out,
                                std::span<std::uint8_t>(bytes).subspan((row * 256 + col) * p, p));
    }
  return bytes;
}

void expect_converted(const Surface& src, const Surface& out, PixelFormat to) {
  ASSERT_EQ(out.format(), to);
  // The default pixel is the converted one.
  const std::vector<float> def = convert_pixel(src.format(), to, surface_default_pixel_f32(src));
  std::vector<std::uint8_t> def_bytes(color::pixel_size(to));
  color::encode_samples_f32(to, def, def_bytes);
  EXPECT_TRUE(std::equal(def_bytes.begin(), def_bytes.end(), out.default_pixel().begin(),
                         out.default_pixel().end()));
  // Same keys, nothing shared, every pixel converted.
  ASSERT_EQ(out.tile_count(), src.tile_count());
  auto it = out.tiles().begin();
  for (const auto& [key, tile] : src.tiles()) {
    ASSERT_EQ(it->first, key);
    EXPECT_FALSE(it->second.same_buffer(tile));
    const std::vector<std::uint8_t> want = expected_tile(src, key, to);
    ASSERT_EQ(it->second.size(), want.size());
    EXPECT_EQ(std::memcmp(it->second.data(), want.data(), want.size()), 0)
        << "tile " << key.tx << "," << key.ty;
    ++it;
  }
}

struct FakeTransform final : color::CmykPixelTransform {
  int inputs;
  FakeTransform(int in) : inputs(in) {}
  // Output depends on the input so a per-pixel mistake shows.
  void transform_pixel(const float* in, float* out) const override {
    const int outputs = 7 - inputs;
    for (int i = 0; i < outputs; ++i)
      out[i] = 0.5f * in[i % inputs] + 0.125f * static_cast<float>(i);
  }
};

color::CmykTransformsPtr fake_pair() {
  auto p = std::make_shared<color::CmykTransforms>();
  p->to_rgb = std::make_shared<FakeTransform>(4);
  p->from_rgb = std::make_shared<FakeTransform>(3);
  return p;
}

}  // namespace

TEST(SurfaceConvertFormat, WithoutTilesConvertsOnlyTheDefault) {
  const Surface src = surface_new_with_default(fmt(ColorMode::Rgb, SampleDepth::U8, true),
                                               std::vector<float>{1, 0, 0, 0.5f});
  const PixelFormat to = fmt(ColorMode::Grayscale, SampleDepth::U16, true);
  const Surface out = surface_convert_format(src, to);
  EXPECT_EQ(out.tile_count(), 0u);
  const std::vector<float> def = surface_default_pixel_f32(out);
  EXPECT_EQ(def[0], color::decode_u16(color::encode_u16(0.299f)));
  EXPECT_EQ(def[1], color::decode_u16(color::encode_u16(128.0f / 255.0f)));
}

TEST(SurfaceConvertFormat, AcrossModesAndDepths) {
  color::CmykDefaultsUnavailable no_defaults;
  struct Case {
    PixelFormat from, to;
  };
  const Case cases[] = {
      {fmt(ColorMode::Rgb, SampleDepth::U8, true),
       fmt(ColorMode::Grayscale, SampleDepth::U8, false)},
      {fmt(ColorMode::Grayscale, SampleDepth::U16, false),
       fmt(ColorMode::Rgb, SampleDepth::U8, true)},
      {fmt(ColorMode::Rgb, SampleDepth::F32, true), fmt(ColorMode::Lab, SampleDepth::U16, false)},
      {fmt(ColorMode::Lab, SampleDepth::U8, false), fmt(ColorMode::Rgb, SampleDepth::F32, true)},
      {fmt(ColorMode::Rgb, SampleDepth::U16, false), fmt(ColorMode::Cmyk, SampleDepth::U8, true)},
      {fmt(ColorMode::Cmyk, SampleDepth::F32, true), fmt(ColorMode::Rgb, SampleDepth::U16, true)},
      // Same mode, other depth or alpha: samples re-encoded, alpha added or dropped.
      {fmt(ColorMode::Rgb, SampleDepth::U8, false), fmt(ColorMode::Rgb, SampleDepth::U16, true)},
      {fmt(ColorMode::Cmyk, SampleDepth::F32, true), fmt(ColorMode::Cmyk, SampleDepth::U8, false)},
      {fmt(ColorMode::Indexed, SampleDepth::U8, true),
       fmt(ColorMode::Multichannel, SampleDepth::F32, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << color::color_mode_name(c.from.mode) << "/"
                                    << color::sample_depth_name(c.from.sample) << " -> "
                                    << color::color_mode_name(c.to.mode) << "/"
                                    << color::sample_depth_name(c.to.sample));
    const Surface src = sample_surface(c.from, {0.25f, 0.5f, 0.75f, 0.1f, 0.9f});
    const Surface before = src;
    const Surface out = surface_convert_format(src, c.to);
    expect_converted(src, out, c.to);
    EXPECT_TRUE(surface_eq(src, before));  // the input is untouched
  }
}

TEST(SurfaceConvertFormat, KnownStoredValues) {
  Surface src = surface_new(fmt(ColorMode::Grayscale, SampleDepth::F32, false));
  surface_set_pixel_f32(src, 0, 0, std::vector<float>{1.0f / 255.0f});
  surface_set_pixel_f32(src, 1, 0, std::vector<float>{kNaN});
  surface_set_pixel_f32(src, 2, 0, std::vector<float>{1.7f});
  surface_set_pixel_f32(src, 3, 0, std::vector<float>{0.5f});
  const Surface out =
      surface_convert_format(src, fmt(ColorMode::Grayscale, SampleDepth::U16, false));
  const std::uint8_t* t = out.find_tile(0, 0)->data();
  const auto u16 = [&](int i) { return static_cast<unsigned>(t[2 * i] | (t[2 * i + 1] << 8)); };
  EXPECT_EQ(u16(0), 257u);
  EXPECT_EQ(u16(1), 0u);  // NaN encodes as 0
  EXPECT_EQ(u16(2), 65535u);
  EXPECT_EQ(u16(3), 32768u);
  EXPECT_EQ(u16(4), 0u);  // the zero default
}

TEST(SurfaceConvertFormat, SameFormatCopiesEveryTile) {
  for (SampleDepth d : {SampleDepth::U8, SampleDepth::U16, SampleDepth::F32}) {
    const PixelFormat f = fmt(ColorMode::Rgb, d, true);
    const Surface src = sample_surface(f, {0.1f, 0.2f, 0.3f, 1.0f});
    const Surface out = surface_convert_format(src, f);
    EXPECT_TRUE(surface_eq(src, out));  // NaN bit patterns included for F32
    for (const auto& [key, tile] : out.tiles())
      EXPECT_FALSE(tile.same_buffer(*src.find_tile(key.tx, key.ty)));
  }
}

TEST(SurfaceConvertFormat, CmykConvertsThroughTheCallingThreadsSlot) {
  color::CmykDefaultsUnavailable no_defaults;
  const PixelFormat rgb = fmt(ColorMode::Rgb, SampleDepth::F32, false);
  const PixelFormat cmyk = fmt(ColorMode::Cmyk, SampleDepth::F32, true);
  const Surface src_rgb = sample_surface(rgb, {0.25f, 0.5f, 0.75f});
  const Surface src_cmyk = sample_surface(cmyk, {0.1f, 0.2f, 0.3f, 0.4f, 1.0f});
  const Surface formula_rgb = surface_convert_format(src_cmyk, rgb);
  color::with_cmyk_transforms(fake_pair(), [&] {
    expect_converted(src_rgb, surface_convert_format(src_rgb, cmyk), cmyk);
    const Surface managed = surface_convert_format(src_cmyk, rgb);
    expect_converted(src_cmyk, managed, rgb);
    EXPECT_FALSE(surface_eq(managed, formula_rgb));
  });
  // The fake's output differs from the formula, so this shows the slot was read.
  const float px[] = {0.1f, 0.2f, 0.3f, 0.4f, 1.0f};
  EXPECT_EQ(pixel_to_rgba(cmyk, px)[0], (1.0f - 0.1f) * (1.0f - 0.4f));
}

TEST(SurfaceConvertFormat, ShortTileIsContractViolation) {
  Surface src = surface_new(fmt(ColorMode::Rgb, SampleDepth::U8, true));
  src.insert_tile(0, 0, TileBuffer::zeroed(100));
  EXPECT_THROW(surface_convert_format(src, fmt(ColorMode::Grayscale, SampleDepth::U8, false)),
               core::ContractViolation);
  EXPECT_THROW(surface_convert_format(src, src.format()), core::ContractViolation);
}
