// Surface crop and shift, mask fill tiles, the small array operations and
// the box blur row pass.

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "algo/array_ops.h"
#include "algo/surface_ops.h"
#include "raster/region.h"

namespace av::algo {
namespace {

using color::Rect;

constexpr color::PixelFormat kRgba8{color::ColorMode::Rgb, color::SampleDepth::U8, true};
constexpr color::PixelFormat kGray8{color::ColorMode::Grayscale, color::SampleDepth::U8, false};

TEST(SurfaceOps, CropKeepsCoordinatesAndShiftMoves) {
  raster::Surface s = raster::surface_new_with_default(kRgba8, std::array<float, 4>{0, 0, 1, 0.5f});
  raster::surface_write_region_f32(s, Rect{90, 90, 300, 300},
                                   std::vector<float>(210 * 210 * 4, 1.0f));
  const raster::Surface c = surface_crop(s, Rect{100, 100, 200, 200});
  EXPECT_EQ(raster::surface_content_bounds(c), (Rect{100, 100, 200, 200}));
  EXPECT_EQ(raster::surface_read_region_f32(c, Rect{150, 150, 151, 151}), std::vector<float>(4, 1.0f));
  EXPECT_EQ(raster::surface_default_pixel_f32(c), raster::surface_default_pixel_f32(s));
  EXPECT_EQ(surface_crop(s, Rect{0, 0, 10, 10}).tile_count(), 0u);
  EXPECT_EQ(surface_crop(s, Rect{-1000, -1000, 1000, 1000}), s);
  EXPECT_EQ(surface_shift_content(s, 0, 0), s);
  const raster::Surface moved = surface_shift_content(s, 5, -7);
  EXPECT_EQ(raster::surface_content_bounds(moved), (Rect{95, 83, 305, 293}));
}

TEST(MaskFill, EraseAndColour) {
  raster::Surface s(kRgba8);
  raster::surface_write_region_f32(s, Rect{0, 0, 4, 1}, std::vector<float>(16, 1.0f));
  const std::vector<std::uint8_t> mask{255, 128, 0, 0};
  const std::array<Rect, 2> tiles{Rect{0, 0, 256, 256}, Rect{256, 0, 512, 256}};
  const auto erased = mask_fill_tiles(tiles, s, mask, Rect{0, 0, 4, 1}, 1.0f, nullptr, {});
  ASSERT_EQ(erased.size(), 1u);  // the second tile holds no mask byte
  const auto& b = erased[0].bytes;
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 4), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(b[7], 127);
  EXPECT_EQ(b[11], 255);
  // Colour into a grey mask surface at half opacity.
  raster::Surface g(kGray8);
  MaskFillPaint white{std::vector<float>{1.0f}};
  const auto filled = mask_fill_tiles(std::span(tiles).first(1), g, std::vector<std::uint8_t>{255},
                                      Rect{3, 3, 4, 4}, 0.5f, nullptr, white);
  ASSERT_EQ(filled.size(), 1u);
  EXPECT_EQ(filled[0].bytes[3 * 256 + 3], 128);
  // A weight of 0 leaves the pixel alone.
  const raster::Surface zero(kGray8);
  const auto weighted = mask_fill_tiles(std::span(tiles).first(1), g, std::vector<std::uint8_t>{255},
                                        Rect{3, 3, 4, 4}, 1.0f, &zero, white);
  EXPECT_EQ(weighted[0].bytes[3 * 256 + 3], 0);
  // F32 keeps values above 1.
  raster::Surface f(color::PixelFormat{color::ColorMode::Grayscale, color::SampleDepth::F32, false});
  const auto big = mask_fill_tiles(std::span(tiles).first(1), f, std::vector<std::uint8_t>{255},
                                   Rect{0, 0, 1, 1}, 1.0f, nullptr, MaskFillPaint{std::vector<float>{2.0f}});
  float v;
  std::memcpy(&v, big[0].bytes.data(), 4);
  EXPECT_EQ(v, 2.0f);
}

TEST(ArrayOps, SparseProductAndComplement) {
  const std::vector<SparseRow> rows{{{2, 1.0}, {0, 2.0}}, {}};
  EXPECT_EQ(sparse_matrix_vector_product(rows, std::vector<double>{1, 5, 3}),
            (std::vector<double>{5.0, 0.0}));
  EXPECT_TRUE(sparse_matrix_vector_product({}, std::vector<double>{}).empty());
  EXPECT_ANY_THROW((void)sparse_matrix_vector_product(rows, std::vector<double>{1}));
  EXPECT_EQ(complement_f32(std::vector<float>{0, 0.25f, 1, 1.5f}),
            (std::vector<float>{1, 0.75f, 0, -0.5f}));
}

TEST(BoxBlurRowPass, PadsCopiesAndCancels) {
  // A 1-channel image row 0..9; output of 10 pixels with radii {1, 2}.
  BoxBlurRowPass op;
  op.channels = 1;
  op.out_width = 10;
  op.radii = {1, 2};
  op.pad_left = 3;
  op.pad_right = 3;
  op.fetch = [](std::int64_t x0, std::int64_t, std::int64_t x1, std::vector<float>& out) {
    for (std::int64_t x = x0; x < x1; ++x) out.push_back(float(x));
  };
  std::vector<float> out(20, -1.0f);
  box_blur_row_pass(op, out);
  // Padded row: 0 0 0 0 1 ... 9 9 9 9; first output = mean of the first 7
  // padded values weighted by the two passes.
  std::vector<float> padded{0, 0, 0};
  for (int x = 0; x < 10; ++x) padded.push_back(float(x));
  padded.insert(padded.end(), {9, 9, 9});
  std::vector<float> once(14), twice(10);
  box_filter_line_f32(padded, once, 1, 1);
  box_filter_line_f32(once, twice, 1, 2);
  EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 10), twice);
  // A single radius 0 copies; premultiplication clears colour under alpha 0.
  BoxBlurRowPass copy;
  copy.channels = 2;
  copy.out_width = 2;
  copy.radii = {0};
  copy.premultiply = true;
  copy.fetch = [](std::int64_t, std::int64_t, std::int64_t, std::vector<float>& o) {
    o = {0.5f, 0.0f, 0.5f, 1.0f};
  };
  std::vector<float> two(4);
  box_blur_row_pass(copy, two);
  EXPECT_EQ(two, (std::vector<float>{0.0f, 0.0f, 0.5f, 1.0f}));
  // Cancelled before the first row: nothing written.
  op.cancelled = [] { return true; };
  std::vector<float> untouched(20, -1.0f);
  box_blur_row_pass(op, untouched);
  EXPECT_EQ(untouched, std::vector<float>(20, -1.0f));
}

}  // namespace
}  // namespace av::algo
