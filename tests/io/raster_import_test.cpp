#include <gtest/gtest.h>

#include <cstring>
#include <variant>
#include <vector>

#include "codecs/encode.h"
#include "codecs/image.h"
#include "io/import_dispatch.h"
#include "io/import_raster.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace av::io {
namespace {

using codecs::ChannelLayout;
using codecs::DecodedImage;
using codecs::SampleFormat;

DecodedImage image_of(std::uint32_t w, std::uint32_t h, ChannelLayout layout, SampleFormat sample,
                      std::uint8_t fill) {
  std::vector<std::uint8_t> px(
      std::size_t{w} * h * codecs::channel_count(layout) * codecs::bytes_per_sample(sample), fill);
  return DecodedImage::from_raw(w, h, layout, sample, std::move(px)).value();
}

const raster::Surface& only_surface(const doc::Document& d) {
  EXPECT_EQ(d.layers.size(), 1u);
  return std::get<raster::Surface>(d.layers.front().content.value);
}

TEST(RasterImport, FormOfTheDocumentFollowsTheImage) {
  struct Case {
    ChannelLayout layout;
    SampleFormat sample;
    color::ColorMode mode;
    color::SampleDepth depth;
    bool locked;
  };
  const Case cases[] = {
      {ChannelLayout::Rgb, SampleFormat::U8, color::ColorMode::Rgb, color::SampleDepth::U8, true},
      {ChannelLayout::Rgba, SampleFormat::U8, color::ColorMode::Rgb, color::SampleDepth::U8, false},
      {ChannelLayout::Gray, SampleFormat::U16, color::ColorMode::Grayscale, color::SampleDepth::U16,
       true},
      {ChannelLayout::GrayA, SampleFormat::U8, color::ColorMode::Grayscale, color::SampleDepth::U8,
       false},
      {ChannelLayout::Cmyk, SampleFormat::U8, color::ColorMode::Cmyk, color::SampleDepth::U8, true},
      {ChannelLayout::Rgba, SampleFormat::F32, color::ColorMode::Rgb, color::SampleDepth::F32,
       false},
  };
  for (const Case& c : cases) {
    auto r = image_to_document("dir/pic.png", image_of(3, 2, c.layout, c.sample, 255));
    ASSERT_TRUE(r.ok());
    const doc::Document& d = r->document;
    EXPECT_EQ(d.name, "dir/pic.png");
    EXPECT_EQ(d.mode, c.mode);
    EXPECT_EQ(d.depth, c.depth);
    const doc::Layer& layer = d.layers.front();
    EXPECT_EQ(layer.name, "Background");
    EXPECT_EQ(layer.locks.transparency, c.locked);
    EXPECT_EQ(layer.locks.position, c.locked);
    EXPECT_FALSE(layer.locks.pixels || layer.locks.all || layer.locks.artboard);
    const color::PixelFormat f = only_surface(d).format();
    EXPECT_EQ(f.mode, c.mode);
    EXPECT_EQ(f.sample, c.depth);
    EXPECT_TRUE(f.alpha);
    EXPECT_TRUE(r->warnings.empty());
  }
}

TEST(RasterImport, OpaquePixelsAndTransparentTilesDropped) {
  auto opaque = image_to_document("a", image_of(1, 1, ChannelLayout::Rgb, SampleFormat::U8, 200));
  ASSERT_TRUE(opaque.ok());
  EXPECT_EQ(raster::surface_read_region_bytes(only_surface(opaque->document), {0, 0, 1, 1}),
            (std::vector<std::uint8_t>{200, 200, 200, 255}));

  auto clear = image_to_document("a", image_of(300, 10, ChannelLayout::Rgba, SampleFormat::U8, 0));
  ASSERT_TRUE(clear.ok());
  EXPECT_EQ(only_surface(clear->document).tile_count(), 0u);
}

TEST(RasterImport, WarningsInOrderAndResolution) {
  DecodedImage half = DecodedImage::from_f16_bits(1, 1, ChannelLayout::Rgb,
                                                  std::vector<std::uint16_t>{0x3C00, 0, 0})
                          .value();
  half.metadata.dpi = std::make_pair(300.0f, 299.99f);
  auto r = image_to_document("h.exr", half);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->document.depth, color::SampleDepth::F32);
  EXPECT_FLOAT_EQ(r->document.resolution_dpi, 300.0f);
  EXPECT_EQ(r->warnings,
            (std::vector<std::string>{
                "16-bit float samples are stored as 32-bit float",
                "the vertical resolution (299.99 ppi) differs from the horizontal (300.00 ppi); "
                "the document keeps 300.00 ppi for both"}));

  DecodedImage close = image_of(1, 1, ChannelLayout::Rgb, SampleFormat::U8, 1);
  close.metadata.dpi = std::make_pair(300.0f, 300.005f);
  close.icc_profile = std::vector<std::uint8_t>{1, 2, 3};
  close.metadata.texts = {{"Title", "x"}};
  auto quiet = image_to_document("c", close);
  ASSERT_TRUE(quiet.ok());
  EXPECT_TRUE(quiet->warnings.empty());
  ASSERT_TRUE(quiet->document.icc_profile);
  EXPECT_EQ(*quiet->document.icc_profile, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(quiet->document.metadata.text, close.metadata.texts);
}

TEST(RasterImport, PixelsThatDoNotMatchTheSizeAreRefused) {
  DecodedImage short_buffer = image_of(4, 4, ChannelLayout::Rgb, SampleFormat::U8, 1);
  short_buffer.pixels.resize(10);
  auto r = image_to_document("s", short_buffer);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), IoError::Kind::Codec);
}

TEST(RasterImport, FilesThroughTheDispatcher) {
  const DecodedImage rgb16 = image_of(5, 4, ChannelLayout::Rgb, SampleFormat::U16, 0x80);
  const auto png = codecs::encode_image(rgb16, codecs::ImageFormat::Png, {}).value();
  auto r = import_document("x.png", png, ImportProgress::none());
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_EQ(r->document.depth, color::SampleDepth::U16);
  EXPECT_EQ(r->document.size.width, 5);
  EXPECT_EQ(r->document.size.height, 4);

  // OpenEXR without a profile gets the linear one.
  const DecodedImage f32 = image_of(2, 2, ChannelLayout::Rgb, SampleFormat::F32, 0);
  const auto exr = codecs::encode_image(f32, codecs::ImageFormat::OpenExr, {}).value();
  auto e = import_document("x.exr", exr, ImportProgress::none());
  ASSERT_TRUE(e.ok()) << e.error().text();
  EXPECT_TRUE(e->document.icc_profile);

  const std::vector<std::uint8_t> junk = {'n', 'o', 'p', 'e', 0, 1, 2};
  auto bad = import_document("x.png", junk, ImportProgress::none());
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text(), "codec: unrecognized image format");
}

}  // namespace
}  // namespace av::io
