#include <gtest/gtest.h>

#include <numeric>

#include "psd/compression.h"
#include "psd/compression_internal.h"
#include "psd_test_util.h"

namespace av::psd {
namespace {

using test::err_text;

TEST(PackBits, EncoderChoicesAreByteExact) {
  struct Case {
    Bytes row, encoded;
  };
  Bytes run130(130, 7);
  Bytes run130_enc = {0x81, 7, 0xFF, 7};
  const Case cases[] = {
      {{1, 1, 1}, {0xFE, 1}},
      {{1, 2}, {0x01, 1, 2}},
      {{1, 1}, {0xFF, 1}},
      {run130, run130_enc},
      // A pair inside a literal does not end it; three equal bytes do.
      {{1, 2, 2, 3}, {0x03, 1, 2, 2, 3}},
      {{1, 2, 3, 3, 3}, {0x01, 1, 2, 0xFE, 3}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    Bytes out;
    packbits_encode_row(c.row, out);
    EXPECT_EQ(out, c.encoded);
    Bytes back;
    ASSERT_TRUE(packbits_decode_row(out, c.row.size(), back).ok());
    EXPECT_EQ(back, c.row);
  }
  // Literals stop at 128 bytes.
  Bytes ramp(200);
  std::iota(ramp.begin(), ramp.end(), 0);
  Bytes out;
  packbits_encode_row(ramp, out);
  EXPECT_EQ(out[0], 127);
  EXPECT_EQ(out[129], 71);
}

TEST(PackBits, DecoderErrorsAndNoOp) {
  struct Case {
    Bytes in;
    std::uint64_t expected;
    std::string result;  // decoded bytes as text, or the error
  };
  const Case cases[] = {
      {{0x80, 0xFF, 5, 9, 9}, 2, "5,5,"},  // 80 is a no-op; extra bytes ignored
      {{0xFF}, 2, "decompression failed: PackBits run truncated"},
      {{}, 1, "decompression failed: PackBits row ended early"},
      {{0xFE, 1}, 2, "decompression failed: PackBits run overflows row"},
      {{0x02, 1}, 3, "decompression failed: PackBits literal truncated"},
      {{0x02, 1, 2, 3}, 2, "decompression failed: PackBits literal overflows row"},
  };
  for (const Case& c : cases) {
    Bytes out;
    auto r = packbits_decode_row(c.in, c.expected, out);
    std::string got;
    if (r.ok())
      for (auto b : out) got += std::to_string(b) + ",";
    else
      got = r.error().text();
    EXPECT_EQ(got, c.result);
  }
}

TEST(ChannelSizes, LimitsAndRowBytes) {
  EXPECT_EQ(*decoded_plane_size({1, 9, 1, 1, false}), 2u);
  EXPECT_EQ(*decoded_plane_size({1, 0, 5, 8, false}), 0u);
  EXPECT_EQ(*decoded_plane_size({1, 1u << 16, 1u << 15, 32, false}), MAX_DECODED_BYTES);
  EXPECT_EQ(err_text(decoded_plane_size({1, (1u << 16) + 1, 1u << 15, 32, false})),
            "limit exceeded: decoded channel data exceeds MAX_DECODED_BYTES");
  EXPECT_EQ(err_text(decoded_plane_size({~0ull, 2, 2, 8, false})),
            "limit exceeded: decoded size overflow");
  EXPECT_EQ(err_text(decode_channel(PsdCompression::Raw, 0, {}, {1, 1u << 20, 1u << 20, 8, false})),
            "limit exceeded: decoded channel data exceeds MAX_DECODED_BYTES");
}

TEST(ChannelCodec, RoundTripEveryMethodAndDepth) {
  const PsdCompression methods[] = {PsdCompression::Raw, PsdCompression::Rle,
                                    PsdCompression::Zip, PsdCompression::ZipPrediction};
  for (std::uint16_t depth : {1, 8, 16, 32})
    for (bool psb : {false, true})
      for (PsdCompression m : methods) {
        const PlaneLayout l{2, 13, 5, depth, psb};
        Bytes plane(*decoded_plane_size(l));
        for (std::size_t i = 0; i < plane.size(); ++i)
          plane[i] = static_cast<std::uint8_t>(i * 37 % 251 / (i % 3 ? 1 : 50));
        const auto code = static_cast<std::uint16_t>(m);
        auto stored = psd_compress_channel(m, code, plane, l);
        ASSERT_TRUE(stored.ok()) << stored.error().text();
        auto back = decode_channel(m, code, *stored, l);
        ASSERT_TRUE(back.ok()) << back.error().text() << " depth " << depth;
        EXPECT_EQ(*back, plane) << "depth " << depth << " method " << code;
      }
}

TEST(ChannelCodec, StoredFormErrors) {
  const PlaneLayout l{1, 4, 2, 8, false};
  struct Case {
    PsdCompression m;
    std::uint16_t code;
    Bytes stored;
    std::string error;
  };
  const Case cases[] = {
      {PsdCompression::Raw, 0, Bytes(5), "unexpected end of data at offset 5 (needed 3 more bytes)"},
      {PsdCompression::Rle, 1, {0, 2}, "unexpected end of data at offset 0 (needed 2 more bytes)"},
      {PsdCompression::Rle, 1, {0, 9, 0, 2, 0xFD, 1},
       "unexpected end of data at offset 4 (needed 7 more bytes)"},
      {PsdCompression::Unknown, 7, {}, "unsupported: compression method 7"},
      {PsdCompression::Zip, 2, {1, 2, 3}, ""},  // a zlib error text, checked below
  };
  for (const Case& c : cases) {
    auto r = decode_channel(c.m, c.code, c.stored, l);
    if (c.error.empty()) {
      ASSERT_FALSE(r.ok());
      EXPECT_NE(r.error().as<PsdError::Decompression>(), nullptr);
    } else {
      EXPECT_EQ(err_text(r), c.error);
    }
  }
  EXPECT_EQ(err_text(psd_compress_channel(PsdCompression::Raw, 0, Bytes(7), l)),
            "invalid data: decoded buffer has 7 bytes, layout requires 8");
}

TEST(ChannelCodec, RlePlausibilityBound) {
  // 10 bytes after the table may promise at most 640 decoded bytes.
  Bytes stored = {0, 10};
  stored.insert(stored.end(), 10, 0x81);
  EXPECT_EQ(err_text(decode_channel(PsdCompression::Rle, 1, stored, {1, 641, 1, 8, false})),
            "decompression failed: RLE data too short for declared size");
  // 640 bytes: decoded (five runs of 128).
  auto ok = decode_channel(PsdCompression::Rle, 1, stored, {1, 640, 1, 8, false});
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(*ok, Bytes(640, 0x81));
}

TEST(ChannelCodec, RleRowLimitOfPsd) {
  // A row of alternating bytes encodes as 129-byte literals: 65536 bytes of
  // row -> more than 65535 encoded bytes.
  Bytes row(65536);
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i & 1);
  EXPECT_EQ(err_text(psd_compress_channel(PsdCompression::Rle, 1, row, {1, 65536, 1, 8, false})),
            "limit exceeded: RLE row exceeds 65535 bytes (use PSB)");
  auto psb = psd_compress_channel(PsdCompression::Rle, 1, row, {1, 65536, 1, 8, true});
  ASSERT_TRUE(psb.ok());
  EXPECT_GT((*psb)[2] << 8 | (*psb)[3], 0);  // the count's low half
}

TEST(Zlib, TruncatedStreamNamesCounts) {
  const Bytes z = zlib_compress(Bytes(100, 3));
  EXPECT_EQ(err_text(zlib_decompress_exact(z, 200)),
            "decompression failed: zlib stream produced 100 of 200 bytes");
  EXPECT_EQ(err_text(detail::zlib_check_stream(z, 200)),
            "decompression failed: zlib stream produced 100 of 200 bytes");
  // A stream cut in the middle stops without looping forever.
  const Bytes cut(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(z.size() / 2));
  EXPECT_FALSE(zlib_decompress_exact(cut, 100).ok());
  EXPECT_FALSE(detail::zlib_check_stream(cut, 100).ok());
  // More output than expected is never read.
  auto exact = zlib_decompress_exact(z, 50);
  ASSERT_TRUE(exact.ok());
  EXPECT_EQ(exact->size(), 50u);
  EXPECT_TRUE(detail::zlib_check_stream(z, 50).ok());
}

TEST(Prediction, DepthsAndRowLayout) {
  Bytes row8 = {10, 12, 11, 11};
  ASSERT_TRUE(predict_encode(row8, {1, 4, 1, 8, false}).ok());
  EXPECT_EQ(row8, (Bytes{10, 2, 0xFF, 0}));
  Bytes row16 = {0x01, 0x00, 0x00, 0xFF};
  ASSERT_TRUE(predict_encode(row16, {1, 2, 1, 16, false}).ok());
  EXPECT_EQ(row16, (Bytes{0x01, 0x00, 0xFF, 0xFF}));
  // Depth 32: planes of first bytes, second bytes... then byte differences.
  Bytes row32 = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(predict_encode(row32, {1, 2, 1, 32, false}).ok());
  EXPECT_EQ(row32, (Bytes{1, 4, 0xFD, 4, 0xFD, 4, 0xFD, 4}));  // planar 1 5 2 6 3 7 4 8
  ASSERT_TRUE(predict_decode(row32, {1, 2, 1, 32, false}).ok());
  EXPECT_EQ(row32, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  // A trailing partial row stays untouched.
  Bytes partial = {1, 2, 3, 9, 9};
  ASSERT_TRUE(predict_encode(partial, {1, 3, 1, 8, false}).ok());
  EXPECT_EQ(partial, (Bytes{1, 1, 1, 9, 9}));
  Bytes d24(6);
  EXPECT_EQ(err_text(predict_decode(d24, {1, 2, 1, 24, false})),
            "unsupported: prediction for depth 24");
  const Bytes z = zlib_compress(Bytes(6, 0));
  EXPECT_EQ(err_text(decode_channel(PsdCompression::ZipPrediction, 3, z, {1, 2, 1, 24, false})),
            "unsupported: prediction for depth 24");
}

}  // namespace
}  // namespace av::psd
