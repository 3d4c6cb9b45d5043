#include <gtest/gtest.h>

#include <cstring>

#include "codecs/metadata.h"
#include "codecs/orientation.h"

using namespace av::codecs;

namespace {

// The geometry table, pixel by pixel.
std::vector<std::uint8_t> reference(const DecodedImage& im, int o) {
  const std::size_t ps = channel_count(im.layout) * bytes_per_sample(im.sample);
  const std::int64_t W = im.width, H = im.height;
  const bool swap = o >= 5;
  const std::int64_t ow = swap ? H : W, oh = swap ? W : H;
  std::vector<std::uint8_t> out(im.pixels.size());
  for (std::int64_t y = 0; y < oh; ++y) {
    for (std::int64_t x = 0; x < ow; ++x) {
      std::int64_t sx = x, sy = y;
      switch (o) {
        case 2: sx = W - 1 - x, sy = y; break;
        case 3: sx = W - 1 - x, sy = H - 1 - y; break;
        case 4: sx = x, sy = H - 1 - y; break;
        case 5: sx = y, sy = x; break;
        case 6: sx = y, sy = H - 1 - x; break;
        case 7: sx = W - 1 - y, sy = H - 1 - x; break;
        case 8: sx = W - 1 - y, sy = x; break;
      }
      std::memcpy(&out[(y * ow + x) * ps], &im.pixels[(sy * W + sx) * ps], ps);
    }
  }
  return out;
}

DecodedImage patterned(std::uint32_t w, std::uint32_t h, ChannelLayout l, SampleFormat s) {
  const std::size_t n = std::size_t{w} * h * channel_count(l) * bytes_per_sample(s);
  std::vector<std::uint8_t> px(n);
  for (std::size_t i = 0; i < n; ++i) px[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return DecodedImage::from_raw(w, h, l, s, std::move(px)).value();
}

}  // namespace

TEST(CodecOrientation, EveryPixelSizeAndOrientationMatchesTheGeometry) {
  const ChannelLayout layouts[] = {ChannelLayout::Gray, ChannelLayout::GrayA, ChannelLayout::Rgb,
                                   ChannelLayout::Rgba, ChannelLayout::Cmyk,
                                   ChannelLayout::CmykA};
  const SampleFormat samples[] = {SampleFormat::U8, SampleFormat::U16, SampleFormat::F16,
                                  SampleFormat::F32};
  for (auto l : layouts) {
    for (auto s : samples) {
      // 130 x 65: two column blocks plus a remainder, bands of 64 and 1 rows.
      const auto im = patterned(130, 65, l, s);
      for (int o = 2; o <= 8; ++o) {
        auto r = apply_orientation(im, static_cast<std::uint16_t>(o)).value();
        EXPECT_EQ(r.width, o >= 5 ? 65u : 130u);
        EXPECT_EQ(r.pixels, reference(im, o)) << channel_layout_name(l) << " "
                                              << sample_format_name(s) << " o=" << o;
      }
    }
  }
}

TEST(CodecOrientation, Rotate90ReadsColumnZeroBottomToTop) {
  auto im = DecodedImage::from_raw(3, 2, ChannelLayout::Gray, SampleFormat::U8,
                                   {1, 2, 3, 4, 5, 6})
                .value();
  auto r = apply_orientation(im, 6).value();
  EXPECT_EQ(r.width, 2u);
  EXPECT_EQ(r.height, 3u);
  EXPECT_EQ(r.pixels, (std::vector<std::uint8_t>{4, 1, 5, 2, 6, 3}));
}

TEST(CodecOrientation, MetadataFollowsThePixels) {
  auto im = patterned(4, 3, ChannelLayout::Rgb, SampleFormat::U8);
  im.icc_profile = std::vector<std::uint8_t>{9};
  im.notes.push_back(DecodeNote::truncated(ImageFormat::Jpeg));
  im.metadata.texts = {{"a", "b"}};
  im.metadata.exif = std::vector<std::uint8_t>{'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 1, 3, 0,
                                               1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  im.metadata.xmp = "<x tiff:Orientation=\"6\"/>";
  im.metadata.layer_data = std::vector<std::uint8_t>{7};
  im.metadata.dpi = std::pair{72.0f, 300.0f};
  for (std::uint16_t o : {0, 1, 9, 65535}) {
    EXPECT_EQ(apply_orientation(im, o).value(), im);
  }
  auto r = apply_orientation(im, 6).value();
  EXPECT_EQ(exif_orientation(*r.metadata.exif), 1);
  EXPECT_EQ(*r.metadata.xmp, "<x tiff:Orientation=\"1\"/>");
  EXPECT_EQ(r.metadata.dpi, (std::pair{300.0f, 72.0f}));
  EXPECT_EQ(r.metadata.texts, im.metadata.texts);
  EXPECT_EQ(r.metadata.layer_data, im.metadata.layer_data);
  EXPECT_EQ(r.icc_profile, im.icc_profile);
  EXPECT_EQ(r.notes, im.notes);
  EXPECT_EQ(apply_orientation(im, 3)->metadata.dpi, im.metadata.dpi);
  auto bare = patterned(2, 2, ChannelLayout::Gray, SampleFormat::U8);
  auto rb = apply_orientation(bare, 8).value();
  EXPECT_FALSE(rb.metadata.exif || rb.metadata.xmp || rb.metadata.dpi);

  // NaN and infinities move unchanged.
  const float f[] = {std::numeric_limits<float>::quiet_NaN(),
                     std::numeric_limits<float>::infinity()};
  auto fl = DecodedImage::from_f32(2, 1, ChannelLayout::Gray, f).value();
  auto fr = apply_orientation(fl, 2).value();
  EXPECT_EQ(std::memcmp(fr.pixels.data(), fl.pixels.data() + 4, 4), 0);
}

TEST(CodecOrientation, ZeroSizedImageFailsOnlyWhenTurned) {
  auto empty = DecodedImage::from_raw(0, 5, ChannelLayout::Rgb, SampleFormat::U8, {}).value();
  EXPECT_TRUE(apply_orientation(empty, 1).ok());
  EXPECT_EQ(apply_orientation(empty, 3).error().to_string(),
            "invalid image: cannot orient Rgb U8 0x5");
}
