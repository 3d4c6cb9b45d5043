#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>

#include "codecs/codecs/exr/exr_internal.h"

using namespace av::codecs;
using namespace av::codecs::exr;

namespace {

std::vector<std::uint8_t> zlib_of(const std::vector<std::uint8_t>& raw) {
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> out(n);
  compress(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()));
  out.resize(n);
  return out;
}

std::string block_error(std::uint8_t method, const std::vector<std::uint8_t>& packed, std::uint64_t expected) {
  auto r = decompress_deep_block(method, packed, expected, "the deep sample data");
  return r.ok() ? "(ok)" : r.error().to_string();
}

DeepChannelSamples channel(std::string name, std::vector<float> samples) {
  return {std::move(name), std::move(samples), ExrSampleType::Float};
}

std::vector<float> floats(const DecodedImage& img) {
  std::vector<float> v(img.pixels.size() / 4);
  std::memcpy(v.data(), img.pixels.data(), img.pixels.size());
  return v;
}

}  // namespace

TEST(ExrDeepBlock, MethodsSizesAndErrorTexts) {
  // Raw when the packed size is the expected size, whatever the method.
  const std::vector<std::uint8_t> raw = {9, 8, 7};
  for (std::uint8_t m : {0, 1, 2}) {
    auto r = decompress_deep_block(m, raw, 3, "x");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, raw);
    auto empty = decompress_deep_block(m, {}, 0, "x");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());
  }
  const std::string p = "OpenExr: malformed data: the deep sample data: ";
  EXPECT_EQ(block_error(0, {1, 2}, 3), p + "expected 3 uncompressed bytes, found 2");
  EXPECT_EQ(block_error(1, {0xFE, 5, 6, 7}, 10), p + "RLE run points past the compressed data");
  EXPECT_EQ(block_error(1, {0xFE, 5, 6, 7}, 9), p + "RLE data expands past 9 bytes");
  EXPECT_EQ(block_error(1, {0x02, 5}, 5), p + "RLE data expands to 3 bytes, expected 5");
  EXPECT_EQ(block_error(2, {1, 2, 3, 4}, 9), p + "zlib data is malformed");
  EXPECT_EQ(block_error(2, zlib_of(std::vector<std::uint8_t>(10, 1)), 12),
            p + "zlib data expands to 10 bytes, expected 12");
  EXPECT_EQ(block_error(2, zlib_of(std::vector<std::uint8_t>(20, 1)), 12),
            p + "zlib data expands to 13 bytes, expected 12");
  EXPECT_EQ(block_error(4, {1}, 3),
            "OpenExr: deep data with PIZ compression (NONE, RLE and ZIPS are supported)");

  // The predictor and the byte reordering are undone after unpacking.
  std::vector<std::uint8_t> d = {10, 130, 126};
  exr_delta_decode(d);
  EXPECT_EQ(d, (std::vector<std::uint8_t>{10, 12, 10}));
  std::vector<std::uint8_t> s = {'a', 'b', 'c', 'd', 'e'};
  exr_interleave(s);
  EXPECT_EQ(s, (std::vector<std::uint8_t>{'a', 'd', 'b', 'e', 'c'}));
  // RLE: a run of four 128s then a literal 129 130; after the predictor
  // (128 + x - 128) the bytes are unchanged deltas: 128 128 128 128 129 130
  // become 128 128 128 128 129 131, then interleaved.
  const std::vector<std::uint8_t> packed = {3, 128, 0xFE, 129, 130};
  auto rle = decompress_deep_block(1, packed, 6, "x");
  ASSERT_TRUE(rle.ok());
  EXPECT_EQ(*rle, (std::vector<std::uint8_t>{128, 128, 128, 129, 128, 131}));
}

TEST(ExrDeepFlatten, CompositesFrontToBackByDepth) {
  // Two samples: (Z 5, colour 0.2, A 0.5) stored first, (Z 1, 0.6, 0.5).
  const std::vector<std::uint64_t> offsets = {0, 2};
  std::vector<DeepChannelSamples> with_z = {channel("A", {0.5f, 0.5f}), channel("B", {0.2f, 0.6f}),
                                            channel("G", {0.2f, 0.6f}), channel("R", {0.2f, 0.6f}),
                                            channel("Z", {5.0f, 1.0f})};
  auto img = flatten_deep_samples(1, 1, offsets, with_z);
  ASSERT_TRUE(img.ok());
  EXPECT_EQ(img->layout, ChannelLayout::Rgba);
  auto v = floats(*img);
  EXPECT_FLOAT_EQ(v[3], 0.75f);
  EXPECT_FLOAT_EQ(v[0], 0.7f / 0.75f);
  ASSERT_EQ(img->notes.size(), 1u);
  EXPECT_EQ(img->notes[0].to_string(),
            "OpenEXR deep data was composited into a flat image (up to 2 samples per pixel); "
            "per-pixel depth is not kept");
  with_z.pop_back();  // stored order
  v = floats(*flatten_deep_samples(1, 1, offsets, with_z));
  EXPECT_FLOAT_EQ(v[0], 0.5f / 0.75f);
}

TEST(ExrDeepFlatten, LayoutsAlphaRulesAndErrors) {
  // Without alpha the first sample decides; empty pixels are black.
  const std::vector<std::uint64_t> offsets = {0, 2, 2};
  auto rgb = flatten_deep_samples(2, 1, offsets,
                                  std::vector<DeepChannelSamples>{channel("B", {0.3f, 0.9f}),
                                                                  channel("G", {0.2f, 0.9f}),
                                                                  channel("R", {0.1f, 0.9f})});
  ASSERT_TRUE(rgb.ok());
  EXPECT_EQ(rgb->layout, ChannelLayout::Rgb);
  EXPECT_EQ(floats(*rgb), (std::vector<float>{0.1f, 0.2f, 0.3f, 0, 0, 0}));

  // Alphas summing to zero give (0, 0, 0, 0).
  auto clear = flatten_deep_samples(1, 1, std::vector<std::uint64_t>{0, 1},
                                    std::vector<DeepChannelSamples>{channel("A", {0}), channel("B", {1}),
                                                                    channel("G", {1}), channel("R", {1})});
  EXPECT_EQ(floats(*clear), (std::vector<float>{0, 0, 0, 0}));

  // Per-colour alphas without A: Rgba, alpha is their composited mean.
  auto per = flatten_deep_samples(
      1, 1, std::vector<std::uint64_t>{0, 1},
      std::vector<DeepChannelSamples>{channel("AB", {0.3f}), channel("AG", {0.6f}), channel("AR", {0.9f}),
                                      channel("B", {0.3f}), channel("G", {0.3f}), channel("R", {0.3f})});
  ASSERT_TRUE(per.ok());
  EXPECT_EQ(per->layout, ChannelLayout::Rgba);
  EXPECT_FLOAT_EQ(floats(*per)[3], ((0.6f + 0.9f) + 0.3f) / 3.0f);

  // A lone channel of any name is gray; layer-prefixed colours are not RGB.
  auto depth = flatten_deep_samples(1, 1, std::vector<std::uint64_t>{0, 1},
                                    std::vector<DeepChannelSamples>{channel("depth", {4.0f})});
  ASSERT_TRUE(depth.ok());
  EXPECT_EQ(depth->layout, ChannelLayout::Gray);
  EXPECT_EQ(floats(*depth), (std::vector<float>{4.0f}));
  auto prefixed = flatten_deep_samples(
      1, 1, std::vector<std::uint64_t>{0, 1},
      std::vector<DeepChannelSamples>{channel("diffuse.B", {1}), channel("diffuse.G", {1}),
                                      channel("diffuse.R", {1})});
  ASSERT_FALSE(prefixed.ok());
  EXPECT_EQ(prefixed.error().to_string(), "OpenExr: no R/G/B or Y channels in the deep part");

  // The note counts the busiest pixel: 12 samples; none at all gives 0.
  std::vector<float> twelve(12, 0.5f);
  auto busy = flatten_deep_samples(1, 1, std::vector<std::uint64_t>{0, 12},
                                   std::vector<DeepChannelSamples>{channel("Y", twelve)});
  EXPECT_EQ(busy->notes[0].max_samples, 12u);
  auto none = flatten_deep_samples(1, 1, std::vector<std::uint64_t>{0, 0},
                                   std::vector<DeepChannelSamples>{channel("Y", {})});
  EXPECT_EQ(none->notes[0].max_samples, 0u);
}

TEST(ExrDeepFlatten, DepthSortIsStableTotalOrderAboveTwentySamples) {
  // 25 samples, depths 1 and 0 alternating, -0 and +0 and NaN included:
  // the nearest (-0.0, stored at index 5) must come first.
  const std::size_t n = 25;
  std::vector<float> z(n), y(n);
  for (std::size_t i = 0; i < n; ++i) {
    z[i] = (i % 2) ? 1.0f : 0.0f;
    y[i] = static_cast<float>(i);
  }
  z[5] = -0.0f;
  z[0] = std::nanf("");
  auto img = flatten_deep_samples(1, 1, std::vector<std::uint64_t>{0, n},
                                  std::vector<DeepChannelSamples>{channel("Y", y), channel("Z", z)});
  ASSERT_TRUE(img.ok());
  EXPECT_EQ(floats(*img)[0], 5.0f);
  // Without the -0 sample the first +0 in stored order (index 2) wins.
  z[5] = 1.0f;
  img = flatten_deep_samples(1, 1, std::vector<std::uint64_t>{0, n},
                             std::vector<DeepChannelSamples>{channel("Y", y), channel("Z", z)});
  EXPECT_EQ(floats(*img)[0], 2.0f);
}
