// Format error texts, hex text, four-byte keys, compressed entries and the
// finite-number guard.

#include <gtest/gtest.h>
#define ZSTD_STATIC_LINKING_ONLY  // the frame header reader
#include <zstd.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "format/content.h"
#include "format/finite_check.h"
#include "format/format_error.h"

namespace av::format {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

TEST(FormatErrorText, EveryKindWithItsPrefix) {
  using E = FormatError;
  const std::pair<FormatError, std::string> cases[] = {
      {E::corrupt("missing `manifest.json`"), "corrupt .amvale bundle: missing `manifest.json`"},
      {E::unsupported("encrypted zip entries"), "unsupported .amvale feature: encrypted zip entries"},
      {E(E::Kind{E::NewerVersion{4294967295u, 1}}),
       "bundle written by a newer version (format 4294967295, this build reads up to 1)"},
      {E::limit_exceeded("bundle expands beyond 17179869184 bytes"),
       "limit exceeded: bundle expands beyond 17179869184 bytes"},
      {E(E::Kind{E::NonFinite{"document.layers[0].opacity"}}),
       "`document.layers[0].opacity` is NaN or infinite, which a .amvale manifest cannot hold; "
       "reset that value and save again"},
      {E(core::IoError::from_errno(2)), "I/O: No such file or directory (os error 2)"},
      {E(json::Error("EOF while parsing a value", 1, 0)),
       "manifest JSON: EOF while parsing a value at line 1 column 0"},
      {E(json::Error("missing field `kind`")), "manifest JSON: missing field `kind`"},
  };
  std::size_t tag = 0;
  for (const auto& [error, text] : cases) {
    EXPECT_EQ(format_error_fmt(error), text);
    EXPECT_EQ(error.tag(), std::min<std::size_t>(tag++, 6));
  }
  // The inner errors are kept whole, not as text.
  const E io(core::IoError::from_errno(13));
  ASSERT_NE(io.as<E::Io>(), nullptr);
  EXPECT_EQ(io.as<E::Io>()->error.os_error, 13);
}

TEST(HexText, EncodeAndDecode) {
  const std::vector<std::uint8_t> b = {0x00, 0xAB, 0xFF};
  EXPECT_EQ(hex_encode(b), "00abff");
  auto d = decode_hex("00ABff");
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(*d, b);
  EXPECT_TRUE(decode_hex("")->empty());
  for (std::string_view bad : {"abc", "zz00", "0g", "\xc3\xa9"}) {
    auto r = decode_hex(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().text(), "corrupt .amvale bundle: bad hex `" + std::string(bad) + "`");
  }
}

TEST(HexText, FourByteKeys) {
  auto k = decode_hex_key4("6c724678");
  ASSERT_TRUE(k.ok());
  EXPECT_EQ(*k, (std::array<std::uint8_t, 4>{0x6c, 0x72, 0x46, 0x78}));
  const std::pair<std::string_view, std::string> bad[] = {
      {"6c7246", "bad 4-byte key `6c7246`"},
      {"6c72467800", "bad 4-byte key `6c72467800`"},
      {"6c72467", "bad hex `6c72467`"},  // the hex error comes first
  };
  for (const auto& [text, want] : bad) {
    auto r = decode_hex_key4(text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "corrupt .amvale bundle: " + want);
  }
}

TEST(HashText, OnlyLowerCaseHexOfLength64) {
  const std::string good(64, 'a');
  EXPECT_TRUE(is_hash_text(good));
  EXPECT_FALSE(is_hash_text(std::string(63, 'a')));
  EXPECT_FALSE(is_hash_text(std::string(65, 'a')));
  EXPECT_FALSE(is_hash_text(std::string(63, 'a') + "A"));
  EXPECT_FALSE(is_hash_text(std::string(63, 'a') + "g"));
}

TEST(ZstdEntry, FramesCarryTheFixedSettings) {
  std::vector<std::uint8_t> data(300000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 251);
  const auto frame = encode_zstd_entry(data);
  ZSTD_frameHeader h{};
  ASSERT_EQ(ZSTD_getFrameHeader(&h, frame.data(), frame.size()), 0u);
  EXPECT_EQ(h.frameContentSize, data.size());
  EXPECT_EQ(h.checksumFlag, 1u);
  EXPECT_EQ(h.windowSize, 1u << 17);
  // Level 1 output is what a fresh level-1 context makes with these settings:
  // two encodes are byte-identical.
  EXPECT_EQ(encode_zstd_entry(data), frame);
  auto back = decode_zstd_entry(frame, data.size(), "tiles/x.zst");
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, data);
}

TEST(ZstdEntry, SizeAndDamageErrors) {
  const auto five = encode_zstd_entry(bytes_of("12345"));
  auto text_of = [&](std::span<const std::uint8_t> d, std::uint64_t n) {
    auto r = decode_zstd_entry(d, n, "blobs/b.zst");
    return r.ok() ? std::string("ok") : r.error().text();
  };
  EXPECT_EQ(text_of(five, 5), "ok");
  EXPECT_EQ(text_of(five, 4), "corrupt .amvale bundle: blobs/b.zst: expected 4 bytes, got 5");
  EXPECT_EQ(text_of(five, 6), "corrupt .amvale bundle: blobs/b.zst: expected 6 bytes, got 5");
  EXPECT_EQ(text_of({}, 0), "ok");
  EXPECT_EQ(text_of({}, 3), "corrupt .amvale bundle: blobs/b.zst: expected 3 bytes, got 0");
  // An announcement of 10 GiB decodes a 5-byte frame without reserving it.
  EXPECT_EQ(text_of(five, 10ull << 30),
            "corrupt .amvale bundle: blobs/b.zst: expected 10737418240 bytes, got 5");
  // Damage: garbage, a truncated frame, a flipped checksum.
  const auto garbage = bytes_of("not zstd at all");
  EXPECT_EQ(text_of(garbage, 5).rfind("corrupt .amvale bundle: blobs/b.zst: zstd: ", 0), 0u);
  const std::vector<std::uint8_t> cut(five.begin(), five.end() - 3);
  EXPECT_EQ(text_of(cut, 5).rfind("corrupt .amvale bundle: blobs/b.zst: zstd: ", 0), 0u);
  auto flipped = five;
  flipped.back() ^= 0xFF;
  EXPECT_EQ(text_of(flipped, 5).rfind("corrupt .amvale bundle: blobs/b.zst: zstd: ", 0), 0u);
}

TEST(FiniteGuard, PathsAndExponentBits) {
  EXPECT_TRUE(manifest_check_finite(".document.layers[0].opacity", true).ok());
  const std::pair<std::string, std::string> cases[] = {
      {".document.layers[0].opacity", "document.layers[0].opacity"},
      {"..document.resolution_dpi", "document.resolution_dpi"},
      {"...", ""},
      {"", ""},
  };
  for (const auto& [path, want] : cases) {
    auto r = manifest_check_finite(path, false);
    ASSERT_FALSE(r.ok());
    ASSERT_NE(r.error().as<FormatError::NonFinite>(), nullptr);
    EXPECT_EQ(r.error().as<FormatError::NonFinite>()->path, want);
  }
  EXPECT_TRUE(is_finite_f32(std::numeric_limits<float>::max()));
  EXPECT_TRUE(is_finite_f32(std::numeric_limits<float>::denorm_min()));
  EXPECT_FALSE(is_finite_f32(std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(is_finite_f32(-std::numeric_limits<float>::quiet_NaN()));
  EXPECT_TRUE(is_finite_f64(-0.0));
  EXPECT_FALSE(is_finite_f64(-std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(is_finite_f64(std::nan("")));
}

}  // namespace
}  // namespace av::format
