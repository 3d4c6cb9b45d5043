#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/contract.h"
#include "core/parallel.h"
#include "raster/region.h"
#include "raster/sample_loops.h"
#include "raster/surface.h"

using namespace av::raster;
using av::color::ColorMode;
using av::color::PixelFormat;
using av::color::Rect;
using av::color::SampleDepth;
using av::core::ContractViolation;

namespace {

constexpr PixelFormat kRgbaU8{ColorMode::Rgb, SampleDepth::U8, true};
constexpr PixelFormat kGrayU8{ColorMode::Grayscale, SampleDepth::U8, false};

std::uint32_t bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// Values that probe every branch of the sample coding.
std::vector<float> probe_values(std::size_t count, std::uint32_t seed) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float specials[] = {0.0f,
                            -0.0f,
                            1.0f,
                            0.5f,
                            0.5f / 255.0f,
                            0.5f / 65535.0f,
                            -0.1f,
                            1.7f,
                            nan,
                            -nan,
                            inf,
                            -inf,
                            1e-30f,
                            0.99999994f,
                            127.5f / 255.0f,
                            32767.5f / 65535.0f,
                            std::numeric_limits<float>::denorm_min(),
                            2.5f / 255.0f};
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-0.2f, 1.2f);
  std::vector<float> v(count);
  for (std::size_t i = 0; i < count; ++i)
    v[i] = (rng() % 4 == 0) ? specials[rng() % std::size(specials)] : dist(rng);
  return v;
}

std::string what_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const ContractViolation& e) {
    return e.what();
  }
  return "(no throw)";
}

const PixelFormat kAllShapes[] = {
    {ColorMode::Grayscale, SampleDepth::U8, false}, {ColorMode::Grayscale, SampleDepth::U16, true},
    {ColorMode::Rgb, SampleDepth::U8, false},       {ColorMode::Rgb, SampleDepth::U8, true},
    {ColorMode::Rgb, SampleDepth::U16, true},       {ColorMode::Lab, SampleDepth::F32, false},
    {ColorMode::Cmyk, SampleDepth::U16, false},     {ColorMode::Cmyk, SampleDepth::F32, true},
    {ColorMode::Cmyk, SampleDepth::U8, true},       {ColorMode::Duotone, SampleDepth::F32, false},
};

}  // namespace

TEST(Region, EmptyRectsReadNothingAndWriteNothing) {
  Surface s = surface_new(kRgbaU8);
  const Rect empties[] = {{10, 5, 10, 50}, {10, 5, 4, 50}, {0, 0, 0, 0}, {3, 9, 8, 2}};
  for (const Rect& r : empties) {
    EXPECT_TRUE(surface_read_region_f32(s, r).empty());
    EXPECT_TRUE(surface_read_region_bytes(s, r).empty());
    std::vector<float> reuse(7, 1.0f);
    surface_read_region_into(s, r, reuse);
    EXPECT_TRUE(reuse.empty());
    std::vector<std::uint8_t> untouched(8, 0xAB);
    surface_read_region_bytes_into(s, r, untouched);
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(8, 0xAB));
    surface_write_region_f32(s, r, {});
    surface_write_region_interleaved(s, r, {});
    EXPECT_EQ(s.tile_count(), 0u);
    const float one = 1.0f;
    EXPECT_EQ(what_of([&] {
                surface_write_region_f32(s, r, {&one, 1});
              }),
              "region data length mismatch");
  }
}

TEST(Region, LengthMismatchesStopWithTheirTexts) {
  Surface s = surface_new(kRgbaU8);
  const Rect r{0, 0, 3, 2};
  std::vector<float> f(3 * 2 * 4 + 1);
  std::vector<std::uint8_t> b(3 * 2 * 4 - 1);
  EXPECT_EQ(what_of([&] { surface_write_region_f32(s, r, f); }), "region data length mismatch");
  EXPECT_EQ(what_of([&] { surface_write_region_interleaved(s, r, b); }),
            "interleaved length mismatch");
  EXPECT_EQ(what_of([&] { surface_from_interleaved_region(kRgbaU8, r, b); }),
            "interleaved length mismatch");
  EXPECT_EQ(s.tile_count(), 0u) << "nothing is touched on a mismatch";
  std::vector<std::uint8_t> short_out(3 * 2 * 4 - 1);
  EXPECT_THROW(surface_read_region_bytes_into(s, r, short_out), ContractViolation);
  // Sizes that cannot exist are refused before anything is allocated.
  const Rect huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  EXPECT_THROW(surface_read_region_f32(s, huge), ContractViolation);
  EXPECT_THROW(surface_read_region_bytes(s, huge), ContractViolation);
}

TEST(Region, SurfaceWithoutTilesReadsItsDefaultEverywhere) {
  const float def[] = {0.2f, 0.4f, 0.6f, 0.8f};
  Surface s = surface_new_with_default(kRgbaU8, def);
  const Rect r{-600, -300, -590, 10};
  const std::vector<float> f = surface_read_region_f32(s, r);
  const std::vector<float> d = surface_default_pixel_f32(s);
  ASSERT_EQ(f.size(), 10u * 310u * 4u);
  for (std::size_t i = 0; i < f.size(); ++i) ASSERT_EQ(f[i], d[i % 4]);
  const std::vector<std::uint8_t> b = surface_read_region_bytes(s, r);
  for (std::size_t i = 0; i < b.size(); ++i) ASSERT_EQ(b[i], s.default_pixel()[i % 4]);
}

TEST(Region, WritesCreateEveryTouchedTileEvenWithDefaultValues) {
  Surface s = surface_new(kGrayU8);
  std::vector<float> zeros(20 * 3, 0.0f);
  surface_write_region_f32(s, Rect{-10, 0, 10, 3}, zeros);
  ASSERT_EQ(s.tile_count(), 2u);
  EXPECT_NE(s.find_tile(-1, 0), nullptr);
  EXPECT_NE(s.find_tile(0, 0), nullptr);
  EXPECT_EQ(surface_content_bounds(s), Rect{});
}

TEST(Region, RoundTripsPerDepth) {
  const Rect r{250, 250, 262, 259};  // four tiles
  const std::size_t count = r.area();
  {
    Surface s = surface_new(kGrayU8);
    surface_write_region_f32(s, r, std::vector<float>(count, 0.5f));
    for (float v : surface_read_region_f32(s, r)) ASSERT_EQ(v, 128 / 255.0f);
  }
  {
    Surface s = surface_new({ColorMode::Grayscale, SampleDepth::U16, false});
    surface_write_region_f32(s, r, std::vector<float>(count, 0.5f));
    for (float v : surface_read_region_f32(s, r)) ASSERT_EQ(v, 32768 / 65535.0f);
  }
  {
    Surface s = surface_new({ColorMode::Grayscale, SampleDepth::F32, false});
    const std::vector<float> in = probe_values(count, 1);
    surface_write_region_f32(s, r, in);
    const std::vector<float> out = surface_read_region_f32(s, r);
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(bits(out[i]), bits(in[i])) << i;
  }
}

// The specialised per-depth loops against the one-sample routines, through
// every depth and pixel shape, over rects with unaligned edges.
TEST(Region, SpecialisedLoopsMatchTheReferenceCoding) {
  const Rect rects[] = {
      {-3, -2, 300, 5}, {255, 100, 258, 101}, {7, 7, 8, 8}, {-517, 250, -500, 270}};
  std::uint32_t seed = 11;
  for (const PixelFormat& f : kAllShapes) {
    for (const Rect& r : rects) {
      const std::size_t n = av::color::sample_count(f);
      const std::vector<float> in = probe_values(r.area() * n, ++seed);
      Surface a = surface_new(f);
      surface_write_region_f32(a, r, in);
      // Reference: pixel by pixel through encode_samples_f32.
      Surface b = surface_new(f);
      for (std::int32_t y = r.y0; y < r.y1; ++y)
        for (std::int32_t x = r.x0; x < r.x1; ++x) {
          const std::size_t i = ((y - r.y0) * r.width() + (x - r.x0)) * n;
          surface_set_pixel_f32(b, x, y, std::span<const float>(in).subspan(i, n));
        }
      ASSERT_EQ(a, b) << av::color::color_mode_name(f.mode)
                      << av::color::sample_depth_name(f.sample);

      // Reads against decode_sample_f32 (through surface_pixel_f32).
      const Rect wider{r.x0 - 2, r.y0 - 1, r.x1 + 3, r.y1 + 1};
      const std::vector<float> out = surface_read_region_f32(a, wider);
      std::vector<float> px(n);
      for (std::int32_t y = wider.y0; y < wider.y1; ++y)
        for (std::int32_t x = wider.x0; x < wider.x1; ++x) {
          surface_pixel_f32(a, x, y, px);
          const std::size_t i = ((y - wider.y0) * wider.width() + (x - wider.x0)) * n;
          for (std::size_t k = 0; k < n; ++k)
            ASSERT_EQ(bits(out[i + k]), bits(px[k])) << x << "," << y;
        }
    }
  }
}

TEST(Region, EveryIntegerSampleDecodesExactly) {
  // All 256 and 65536 values through the region loops.
  Surface s8 = surface_new(kGrayU8);
  std::vector<std::uint8_t> b8(256);
  for (int i = 0; i < 256; ++i) b8[i] = static_cast<std::uint8_t>(i);
  surface_write_region_interleaved(s8, Rect{0, 0, 256, 1}, b8);
  const std::vector<float> f8 = surface_read_region_f32(s8, Rect{0, 0, 256, 1});
  for (int i = 0; i < 256; ++i) ASSERT_EQ(bits(f8[i]), bits(av::color::decode_u8(std::uint8_t(i))));

  const PixelFormat g16{ColorMode::Grayscale, SampleDepth::U16, false};
  Surface s16 = surface_new(g16);
  std::vector<std::uint8_t> b16(65536 * 2);
  for (int i = 0; i < 65536; ++i)
    b16[2 * i] = std::uint8_t(i & 255), b16[2 * i + 1] = std::uint8_t(i >> 8);
  surface_write_region_interleaved(s16, Rect{0, 0, 256, 256}, b16);
  const std::vector<float> f16 = surface_read_region_f32(s16, Rect{0, 0, 256, 256});
  for (int i = 0; i < 65536; ++i)
    ASSERT_EQ(bits(f16[i]), bits(av::color::decode_u16(std::uint16_t(i))));
  // And back: decoding then encoding changes nothing.
  Surface back = surface_new(g16);
  surface_write_region_f32(back, Rect{0, 0, 256, 256}, f16);
  EXPECT_EQ(back, s16);
}

TEST(Region, BytesReadAndWriteAcrossTiles) {
  std::mt19937 rng(5);
  for (const PixelFormat& f : kAllShapes) {
    const std::size_t p = av::color::pixel_size(f);
    const Rect r{-260, 3, 270, 260};
    std::vector<std::uint8_t> in(r.area() * p);
    for (auto& b : in) b = static_cast<std::uint8_t>(rng());
    Surface s = surface_from_interleaved_region(f, r, in);
    EXPECT_EQ(s.tile_count(), 4u * 2u);
    EXPECT_EQ(surface_read_region_bytes(s, r), in);
    // A sub-rect, partly outside the stored tiles, reads zero default bytes.
    const Rect sub{-300, 250, -250, 270};
    const std::vector<std::uint8_t> part = surface_read_region_bytes(s, sub);
    for (std::int32_t y = sub.y0; y < sub.y1; ++y)
      for (std::int32_t x = sub.x0; x < sub.x1; ++x) {
        const std::size_t o = ((y - sub.y0) * sub.width() + (x - sub.x0)) * p;
        const bool inside = x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
        const std::size_t io = inside ? ((y - r.y0) * r.width() + (x - r.x0)) * p : 0;
        for (std::size_t k = 0; k < p; ++k)
          ASSERT_EQ(part[o + k], inside ? in[io + k] : 0) << x << "," << y;
      }
    // Bytes beyond the region are left alone.
    std::vector<std::uint8_t> big(in.size() + 5, 0xEE);
    surface_read_region_bytes_into(s, r, big);
    EXPECT_TRUE(std::equal(in.begin(), in.end(), big.begin()));
    EXPECT_EQ(big.back(), 0xEE);
  }
}

TEST(Region, FromInterleavedCreatesOnlyTouchedTiles) {
  const std::uint8_t px[] = {1, 2, 3, 4};
  Surface s = surface_from_interleaved_region(kRgbaU8, Rect{300, 300, 301, 301}, px);
  ASSERT_EQ(s.tile_count(), 1u);
  const TileBuffer* t = s.find_tile(1, 1);
  ASSERT_NE(t, nullptr);
  const std::size_t off = (44 * 256 + 44) * 4;
  EXPECT_TRUE(std::equal(px, px + 4, t->data() + off));
  std::size_t nonzero = 0;
  for (std::size_t i = 0; i < t->size(); ++i) nonzero += t->data()[i] != 0;
  EXPECT_EQ(nonzero, 4u);
}

TEST(Region, WritesNeverChangeASharedTile) {
  Surface a = surface_new(kRgbaU8);
  surface_fill_rect(a, Rect{0, 0, 600, 300}, std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f});
  const Surface snapshot = a;
  const std::vector<std::uint8_t> before = surface_read_region_bytes(a, surface_tile_bounds(a));
  surface_write_region_f32(a, Rect{5, 5, 9, 6}, std::vector<float>(16, 1.0f));
  surface_write_region_interleaved(a, Rect{260, 5, 261, 6}, std::vector<std::uint8_t>{9, 9, 9, 9});
  surface_fill_rect(a, Rect{520, 0, 560, 300}, std::vector<float>{0, 0, 0, 0});
  EXPECT_EQ(surface_read_region_bytes(snapshot, surface_tile_bounds(snapshot)), before);
  EXPECT_NE(snapshot, a);
  EXPECT_EQ(surface_read_region_bytes(snapshot, Rect{5, 5, 6, 6}),
            (std::vector<std::uint8_t>{128, 128, 128, 255}));
}

TEST(Region, FillSharesOneSolidTileForWholeTiles) {
  const float def[] = {0.25f, 0, 0, 1};
  Surface s = surface_new_with_default(kRgbaU8, def);
  const float red[] = {1, 0, 0, 1};
  surface_set_pixel_f32(s, 600, 10, red);  // tile (2, 0), partly covered below
  surface_fill_rect(s, Rect{0, 0, 700, 256}, std::vector<float>{0, 1, 0, 1, 99.0f});
  const TileBuffer* t0 = s.find_tile(0, 0);
  const TileBuffer* t1 = s.find_tile(1, 0);
  const TileBuffer* t2 = s.find_tile(2, 0);
  ASSERT_TRUE(t0 && t1 && t2);
  EXPECT_TRUE(t0->same_buffer(*t1));
  EXPECT_FALSE(t2->same_buffer(*t0));
  EXPECT_TRUE(t2->is_exclusive());
  EXPECT_EQ(surface_read_region_bytes(s, Rect{699, 0, 701, 1}),
            (std::vector<std::uint8_t>{0, 255, 0, 255, 64, 0, 0, 255}));
  EXPECT_EQ(surface_read_region_bytes(s, Rect{600, 10, 601, 11}),
            (std::vector<std::uint8_t>{0, 255, 0, 255}));
  // A later write into one of the sharing tiles leaves the other alone.
  surface_set_pixel_f32(s, 3, 3, red);
  EXPECT_EQ(surface_read_region_bytes(s, Rect{259, 3, 260, 4}),
            (std::vector<std::uint8_t>{0, 255, 0, 255}));
}

TEST(Region, FillWithTheDefaultStillStoresTiles) {
  Surface s = surface_new(kGrayU8);
  surface_fill_rect(s, Rect{0, 0, 512, 300}, std::vector<float>{0.0f});
  EXPECT_EQ(s.tile_count(), 4u);
  EXPECT_TRUE(s.find_tile(0, 0)->same_buffer(*s.find_tile(1, 0)));
  surface_drop_default_tiles(s);
  EXPECT_EQ(s.tile_count(), 0u);
}

TEST(Region, FillNeedsAWholePixelEvenForAnEmptyRect) {
  Surface s = surface_new(kRgbaU8);
  EXPECT_THROW(surface_fill_rect(s, Rect{0, 0, 0, 0}, std::vector<float>{1, 1, 1}),
               ContractViolation);
  EXPECT_THROW(surface_fill_rect(s, Rect{0, 0, 5, 5}, std::vector<float>{1}), ContractViolation);
  EXPECT_EQ(s.tile_count(), 0u);
}

TEST(Region, SolidTile) {
  Surface s = surface_new(kRgbaU8);
  const TileBuffer zero = surface_solid_tile(s, std::vector<float>{0, 0, 0, 0});
  EXPECT_EQ(zero.size(), 65536u * 4u);
  EXPECT_TRUE(
      std::all_of(zero.data(), zero.data() + zero.size(), [](std::uint8_t b) { return b == 0; }));
  const TileBuffer two = surface_solid_tile(s, std::vector<float>{1, 0.5f});  // B and A stay 0
  EXPECT_TRUE(two.is_exclusive());
  for (std::size_t i = 0; i < 65536; ++i) {
    ASSERT_EQ(two.data()[4 * i], 255);
    ASSERT_EQ(two.data()[4 * i + 1], 128);
    ASSERT_EQ(two.data()[4 * i + 2], 0);
    ASSERT_EQ(two.data()[4 * i + 3], 0);
  }
}

TEST(Region, SampleRowMatchesPixelReads) {
  const PixelFormat f{ColorMode::Rgb, SampleDepth::U16, true};
  Surface s = surface_new_with_default(f, std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f});
  std::mt19937 rng(9);
  std::vector<float> values(700 * 4);
  for (auto& v : values) v = float(rng() % 1000) / 999.0f;
  surface_write_region_f32(s, Rect{-200, 40, 500, 41}, values);
  for (std::int32_t step : {-5, 0, 1, 2, 7, 255, 256, 300}) {
    for (std::size_t ch = 0; ch < 4; ++ch) {
      std::vector<float> out(40, -1.0f);
      surface_sample_row(s, 40, -260, step, ch, out);
      const std::int32_t st = std::max(step, 1);
      for (std::size_t i = 0; i < out.size(); ++i) {
        std::vector<float> px(4);
        surface_pixel_f32(s, -260 + static_cast<std::int32_t>(i) * st, 40, px);
        ASSERT_EQ(bits(out[i]), bits(px[ch])) << step << " " << i;
      }
    }
  }
  std::vector<float> out(3);
  EXPECT_THROW(surface_sample_row(s, 0, 0, 1, 4, out), ContractViolation);
  // No tiles at all: every output is the channel's default value.
  Surface empty = surface_new_with_default(f, std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f});
  std::vector<float> row(9, -1.0f);
  surface_sample_row(empty, 5, INT32_MAX - 3, 1000, 2, row);
  for (float v : row) EXPECT_EQ(v, 19661 / 65535.0f);
  // Past the last column the default value is used too.
  std::vector<float> tail(4, -1.0f);
  surface_sample_row(s, 40, INT32_MAX - 1, INT32_MAX, 0, tail);
  for (float v : tail) EXPECT_EQ(v, 6554 / 65535.0f);
}

TEST(Region, ShortTileBuffersStopReadsAndWrites) {
  Surface s = surface_new(kRgbaU8);
  s.insert_tile(0, 0, TileBuffer::zeroed(4 * 256 * 3));  // three rows only
  EXPECT_EQ(surface_read_region_bytes(s, Rect{0, 0, 256, 3}).size(), 256u * 3u * 4u);
  EXPECT_THROW(surface_read_region_bytes(s, Rect{0, 0, 1, 4}), ContractViolation);
  EXPECT_THROW(surface_read_region_f32(s, Rect{0, 3, 1, 4}), ContractViolation);
  EXPECT_THROW(surface_write_region_interleaved(s, Rect{0, 3, 1, 4}, std::vector<std::uint8_t>(4)),
               ContractViolation);
  std::vector<float> out(2);
  EXPECT_THROW(surface_sample_row(s, 5, 0, 1, 0, out), ContractViolation);
}

TEST(Region, ParallelBandReadsEqualOneRead) {
  Surface s = surface_new(kRgbaU8);
  std::mt19937 rng(2);
  const Rect r{-100, -100, 700, 500};
  std::vector<std::uint8_t> in(r.area() * 4);
  for (auto& b : in) b = static_cast<std::uint8_t>(rng());
  surface_write_region_interleaved(s, r, in);
  std::vector<float> whole = surface_read_region_f32(s, r);
  std::vector<float> bands(whole.size());
  av::core::parallel_for(20, [&](std::size_t band) {
    const Rect br{r.x0, r.y0 + std::int32_t(band) * 30, r.x1, r.y0 + std::int32_t(band + 1) * 30};
    std::vector<float> part;
    surface_read_region_into(s, br, part);
    std::copy(part.begin(), part.end(), bands.begin() + band * 30 * r.width() * 4);
  });
  EXPECT_EQ(bands, whole);
}

TEST(Region, StreamingWriterMatchesPlainCopies) {
  std::mt19937 rng(13);
  std::vector<std::uint8_t> src(8192);
  for (auto& b : src) b = static_cast<std::uint8_t>(rng());
  for (bool stream : {false, true}) {
    for (int round = 0; round < 50; ++round) {
      std::vector<std::uint8_t> got(20000, 0xCC), want(20000, 0xCC);
      std::size_t pos = rng() % 40;
      av::raster::detail::StreamWriter writer(got.data() + pos, stream);
      for (int k = 0; k < 30; ++k) {
        if (rng() % 5 == 0) {
          pos += rng() % 37;
          writer.jump(got.data() + pos);
        }
        const std::size_t len = rng() % 300, from = rng() % (src.size() - len);
        writer.put(src.data() + from, len);
        std::memcpy(want.data() + pos, src.data() + from, len);
        pos += len;
      }
      writer.finish();
      av::raster::detail::store_fence();
      ASSERT_EQ(got, want) << stream << " " << round;
    }
  }
}

// Regions of tens of megabytes bypass the cache on their stores; the bytes
// must be the same as those of small regions, for any alignment.
TEST(Region, LargeRegionsGiveTheSameBytes) {
  const PixelFormat f{ColorMode::Rgb, SampleDepth::U8, false};  // 3-byte pixels
  const Rect r{-7, -5, 2993, 3745};
  const std::size_t total = r.area() * 3;
  ASSERT_GE(total, av::raster::detail::kStreamingBytes);
  std::vector<std::uint8_t> in(total);
  std::uint32_t state = 1;
  for (auto& b : in) b = static_cast<std::uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
  Surface s = surface_new(f);
  surface_write_region_interleaved(s, r, in);
  // Read back in strips small enough for plain copies.
  for (std::int32_t y = r.y0; y < r.y1; y += 500) {
    const Rect strip{r.x0, y, r.x1, std::min(y + 500, r.y1)};
    const std::vector<std::uint8_t> got = surface_read_region_bytes(s, strip);
    ASSERT_TRUE(std::equal(got.begin(), got.end(), in.begin() + (y - r.y0) * r.width() * 3)) << y;
  }
  // And in one piece into a misaligned buffer.
  std::vector<std::uint8_t> out(total + 5, 0xEE);
  surface_read_region_bytes_into(s, r, std::span<std::uint8_t>(out).subspan(3));
  EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin() + 3));
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_EQ(out[total + 3], 0xEE);
}
