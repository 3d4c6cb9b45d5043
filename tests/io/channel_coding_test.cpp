#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "io/channel_coding.h"

namespace av::io {
namespace {

using Bytes = std::vector<std::uint8_t>;
using color::SampleDepth;

TEST(ChannelCoding, WorkerRangesCoverTheCountInOrder) {
  EXPECT_TRUE(worker_ranges(0).empty());
  for (std::size_t count : {1u, 7u, 31u, 32u, 33u, 1000u}) {
    const auto ranges = worker_ranges(count);
    ASSERT_FALSE(ranges.empty());
    EXPECT_LE(ranges.size(), 32u);
    std::size_t next = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      EXPECT_EQ(ranges[i].first, next);
      if (i + 1 < ranges.size()) {
        EXPECT_EQ(ranges[i].second - ranges[i].first, ranges[0].second);
      }
      next = ranges[i].second;
    }
    EXPECT_EQ(next, count);
  }
}

TEST(ChannelCoding, OrderedMapKeepsItemOrderAndRaisesFailures) {
  std::vector<int> items(40);
  for (int i = 0; i < 40; ++i) items[static_cast<std::size_t>(i)] = i;
  const auto squares = parallel_map_ordered(items, [](int v) {
    std::this_thread::yield();
    return v * v;
  });
  for (int i = 0; i < 40; ++i) EXPECT_EQ(squares[static_cast<std::size_t>(i)], i * i);
  EXPECT_THROW((void)parallel_map_ordered(items,
                                          [](int v) {
                                            if (v == 17) throw std::runtime_error("no");
                                            return v;
                                          }),
               std::runtime_error);
}

TEST(ChannelCoding, PlanesAndInterleavedPixelsRoundTrip) {
  // Two pixels of CMYK + alpha at 16 bits: colour inverted in the planes.
  const Bytes c = {0x00, 0x01, 0x12, 0x34}, alpha = {0xFF, 0xFF, 0x80, 0x00};
  const std::optional<std::span<const std::uint8_t>> planes[] = {
      std::span<const std::uint8_t>(c), std::nullopt, std::span<const std::uint8_t>(alpha)};
  const std::vector<Bytes> defaults = {{0, 0}, {0xAA, 0xBB}, {0xFF, 0xFF}};
  const bool invert[] = {true, true, false};
  const Bytes pixels = io_decode_channels_scoped(planes, defaults, 2, SampleDepth::U16, invert);
  // Channel 0 reversed to native order and inverted; channel 1 absent: the
  // default, not inverted; alpha reversed only.
  EXPECT_EQ(pixels,
            (Bytes{0xFE, 0xFF, 0xAA, 0xBB, 0xFF, 0xFF, 0xCB, 0xED, 0xAA, 0xBB, 0x00, 0x80}));
  const auto back = io_encode_channels_scoped(pixels, 3, SampleDepth::U16, invert);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0], c);
  EXPECT_EQ(back[2], alpha);

  const Bytes rgb = {1, 2, 3, 4, 5, 6, 7};  // a trailing partial pixel is ignored
  const bool none[] = {false, false, true};
  const auto u8 = io_encode_channels_scoped(rgb, 3, SampleDepth::U8, none);
  EXPECT_EQ(u8, (std::vector<Bytes>{{1, 4}, {2, 5}, {0xFC, 0xF9}}));
}

TEST(ChannelCoding, SmallSampleOperations) {
  Bytes f(4);
  const float half = 0.25f;
  std::memcpy(f.data(), &half, 4);
  invert_sample(f, SampleDepth::F32);
  float v = 0;
  std::memcpy(&v, f.data(), 4);
  EXPECT_FLOAT_EQ(v, 0.75f);
  EXPECT_EQ(full_scale_sample(SampleDepth::F32), (Bytes{0x00, 0x00, 0x80, 0x3F}));
  EXPECT_EQ(full_scale_sample(SampleDepth::U16), (Bytes{0xFF, 0xFF}));

  // L, a, b at 16 bits: a and b between the two neutrals; L untouched.
  std::vector<std::uint16_t> lab = {1000, 32768, 65535, 7};
  Bytes raw(lab.size() * 2);
  std::memcpy(raw.data(), lab.data(), raw.size());
  lab16_rescale_ab(raw, 3, LabDirection::ToDocument);
  std::memcpy(lab.data(), raw.data(), raw.size());
  EXPECT_EQ(lab, (std::vector<std::uint16_t>{1000, 32896, 65535, 7}));

  Bytes out;
  push_sample_be(0.5f, SampleDepth::U16, out);
  push_sample_be(2.0f, SampleDepth::U8, out);
  push_sample_be(-1.0f, SampleDepth::F32, out);
  EXPECT_EQ(out, (Bytes{0x80, 0x00, 0xFF, 0xBF, 0x80, 0x00, 0x00}));
}

}  // namespace
}  // namespace av::io
