#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "codec_fixtures.h"
#include "codecs/codecs/heif_glue.h"
#include "codecs/decode.h"

using namespace av::codecs;
using namespace codec_test;

namespace {

constexpr DecodeLimits kLimits = kDefaultDecodeLimits;

}  // namespace

TEST(CodecHeif, MatchesHeifConvert) {
  REQUIRE_TOOL("heif-enc");
  REQUIRE_TOOL("heif-convert");
  REQUIRE_TOOL("convert");
  TempDir dir;
  struct Fixture {
    std::string name, source, enc;
    ChannelLayout layout;
  };
  const Fixture fixtures[] = {
      {"rgb.heic", "-size 40x30 gradient:red-blue -depth 8", "-q 90", ChannelLayout::Rgb},
      {"rgba.heic", "-size 40x30 gradient:red-blue -alpha set -channel A -fx 'i/w' +channel -depth 8",
       "-q 90", ChannelLayout::Rgba},
  };
  for (const auto& f : fixtures) {
    const std::string png = dir / (f.name + ".src.png");
    const std::string heic = dir / f.name;
    const std::string back = dir / (f.name + ".png");
    ASSERT_TRUE(run("convert " + f.source + " " + png));
    ASSERT_TRUE(run("heif-enc " + f.enc + " " + png + " -o " + heic)) << f.name;
    ASSERT_TRUE(run("heif-convert " + heic + " " + back));
    const auto file = read_file(heic);
    EXPECT_EQ(detect_image_format(file), ImageFormat::Heif);
    auto r = decode_image(ImageFormat::Heif, file, kLimits);
    ASSERT_TRUE(r.ok()) << f.name << ": " << r.error().to_string();
    EXPECT_EQ(r->layout, f.layout) << f.name;
    EXPECT_EQ(r->sample, SampleFormat::U8);
    auto ref = decode_image(ImageFormat::Png, read_file(back), kLimits)
                   .value()
                   .convert(f.layout, SampleFormat::U8);
    EXPECT_EQ(r->width, ref.width);
    EXPECT_EQ(r->pixels, ref.pixels) << f.name;
  }
}

TEST(CodecHeif, HighBitDepthIsU16) {
  REQUIRE_TOOL("heif-enc");
  REQUIRE_TOOL("convert");
  TempDir dir;
  const std::string png = dir / "src16.png";
  ASSERT_TRUE(run("convert -size 40x30 gradient:white-gray -depth 16 " + png));
  ASSERT_TRUE(run("heif-enc -q 90 " + png + " -o " + dir / "x.heic"));
  auto r = decode_image(ImageFormat::Heif, read_file(dir / "x.heic"), kLimits).value();
  EXPECT_EQ(r.sample, SampleFormat::U16);
  EXPECT_GT(r.sample_f32(0), 0.98f);  // white stays near full scale at 16 bits
}

TEST(CodecHeif, LimitsAndErrors) {
  REQUIRE_TOOL("heif-enc");
  REQUIRE_TOOL("convert");
  TempDir dir;
  ASSERT_TRUE(run("convert -size 40x30 xc:gray " + dir / "g.png"));
  ASSERT_TRUE(run("heif-enc " + dir / "g.png" + " -o " + dir / "g.heic"));
  const auto file = read_file(dir / "g.heic");
  const DecodeLimits small{1000, 1 << 20, 4096, 4096, false};
  EXPECT_EQ(decode_image(ImageFormat::Heif, file, small).error().to_string(),
            "limit exceeded: 1200 pixels exceed max 1000");
  const HeifInfo info = heif_probe(file).value();
  EXPECT_EQ(info.display_width, 40u);
  EXPECT_EQ(info.stored_width, 40u);
  auto limited = heif_decode(file, HeifRequest{100, true});
  EXPECT_EQ(limited.error().kind, 1);
  EXPECT_EQ(limited.error().message, "image would be 1200 pixels, above the 100 pixel limit");
}

TEST(CodecHeif, BrokenFilesFailAsValues) {
  // An ftyp box alone: no meta box.
  std::vector<std::uint8_t> ftyp = {0, 0, 0, 20, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c',
                                    0, 0, 0, 0, 'm', 'i', 'f', '1'};
  auto r = decode_image(ImageFormat::Heif, ftyp, kLimits);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(),
            "Heif: this file holds an image sequence; only HEIF still images can be opened");
  auto junk = decode_image(ImageFormat::Heif, std::vector<std::uint8_t>(40, 7), kLimits);
  ASSERT_FALSE(junk.ok());
  EXPECT_EQ(junk.error().format, ImageFormat::Heif);
  EXPECT_EQ(heif_error_to_codec_error(HeifGlueError{1, "x"}).to_string(), "limit exceeded: x");
  EXPECT_EQ(heif_error_to_codec_error(HeifGlueError{0, "y"}).to_string(), "Heif: y");
  EXPECT_EQ(heif_error_to_codec_error(HeifGlueError{2, "z"}).to_string(),
            "Heif: malformed data: z");
}

namespace {

std::uint64_t get_be(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v << 8 | b.at(at + i);
  return v;
}

void put_be(std::vector<std::uint8_t>& b, std::size_t at, std::size_t n, std::uint64_t v) {
  for (std::size_t i = n; i-- > 0; v >>= 8) b.at(at + i) = static_cast<std::uint8_t>(v);
}

struct Box {
  std::size_t at = 0, size = 0, body = 0;  // body: first byte after the header
};

// The first child box of type `type` in [from, to).
std::optional<Box> find_box(const std::vector<std::uint8_t>& b, std::size_t from, std::size_t to,
                            std::string_view type) {
  while (from + 8 <= to) {
    const std::size_t size = get_be(b, from, 4);
    if (size < 8 || from + size > to) return std::nullopt;
    if (std::string_view(reinterpret_cast<const char*>(b.data() + from + 4), 4) == type) {
      return Box{from, size, from + 8};
    }
    from += size;
  }
  return std::nullopt;
}

// Gives the primary item of a single-image HEIF file an 'irot' property
// (anticlockwise quarter turns), the way cameras store a rotated shot:
// appends the box to 'ipco', associates it with the item in 'ipma', grows
// the enclosing boxes and moves the file offsets of 'iloc' past the
// inserted bytes. Only the layouts the encoder writes are handled.
std::vector<std::uint8_t> with_heif_rotation(std::vector<std::uint8_t> f, std::uint8_t quarter_turns) {
  const Box meta = find_box(f, 0, f.size(), "meta").value();
  const std::size_t meta_children = meta.body + 4;  // full box
  const std::size_t meta_end = meta.at + meta.size;
  const Box pitm = find_box(f, meta_children, meta_end, "pitm").value();
  const std::uint64_t primary = get_be(f, pitm.body + 4, f[pitm.body] == 0 ? 2 : 4);
  const Box iprp = find_box(f, meta_children, meta_end, "iprp").value();
  const Box ipco = find_box(f, iprp.body, iprp.at + iprp.size, "ipco").value();
  const Box ipma = find_box(f, iprp.body, iprp.at + iprp.size, "ipma").value();
  std::size_t properties = 0;
  for (std::size_t p = ipco.body; p < ipco.at + ipco.size; p += get_be(f, p, 4)) ++properties;

  // The association, inserted into the primary item's ipma entry.
  const std::uint8_t version = f[ipma.body];
  const bool wide_index = (f[ipma.body + 3] & 1) != 0;
  const std::size_t id_bytes = version < 1 ? 2 : 4, index_bytes = wide_index ? 2 : 1;
  std::size_t p = ipma.body + 8;
  const std::uint64_t entries = get_be(f, ipma.body + 4, 4);
  std::optional<std::size_t> insert_at;
  for (std::uint64_t e = 0; e < entries; ++e) {
    const std::uint64_t id = get_be(f, p, id_bytes);
    const std::size_t count_at = p + id_bytes;
    const std::size_t count = f.at(count_at);
    if (id == primary) {
      f[count_at] = static_cast<std::uint8_t>(count + 1);
      insert_at = count_at + 1 + count * index_bytes;
    }
    p = count_at + 1 + count * index_bytes;
  }
  const std::uint64_t association = 0x80u << (8 * (index_bytes - 1)) | (properties + 1);
  std::vector<std::uint8_t> index(index_bytes);
  put_be(index, 0, index_bytes, association);
  f.insert(f.begin() + static_cast<std::ptrdiff_t>(insert_at.value()), index.begin(), index.end());
  put_be(f, ipma.at, 4, ipma.size + index_bytes);

  // The property itself, after the last one of ipco (which precedes ipma).
  const std::vector<std::uint8_t> irot = {0, 0, 0, 9, 'i', 'r', 'o', 't', quarter_turns};
  f.insert(f.begin() + static_cast<std::ptrdiff_t>(ipco.at + ipco.size), irot.begin(), irot.end());
  put_be(f, ipco.at, 4, ipco.size + irot.size());
  const std::size_t grown = irot.size() + index_bytes;
  put_be(f, iprp.at, 4, iprp.size + grown);
  put_be(f, meta.at, 4, meta.size + grown);

  // Item data after the meta box moved by `grown` bytes.
  const Box iloc = find_box(f, meta_children, meta_end + grown, "iloc").value();
  const std::uint8_t iv = f[iloc.body];
  std::size_t q = iloc.body + 4;
  const std::size_t offset_size = f[q] >> 4, length_size = f[q] & 15, base_size = f[q + 1] >> 4;
  const std::size_t index_size = iv >= 1 ? f[q + 1] & 15 : 0;
  q += 2;
  const std::uint64_t items = get_be(f, q, iv < 2 ? 2 : 4);
  q += iv < 2 ? 2 : 4;
  for (std::uint64_t i = 0; i < items; ++i) {
    q += iv < 2 ? 2 : 4;
    std::uint64_t method = 0;
    if (iv >= 1) {
      method = get_be(f, q, 2) & 15;
      q += 2;
    }
    q += 2;  // data reference index
    const std::size_t base_at = q;
    q += base_size;
    const std::uint64_t extents = get_be(f, q, 2);
    q += 2;
    const bool moved = method == 0;
    if (moved && base_size > 0) put_be(f, base_at, base_size, get_be(f, base_at, base_size) + grown);
    for (std::uint64_t e = 0; e < extents; ++e) {
      q += index_size;
      if (moved && base_size == 0) put_be(f, q, offset_size, get_be(f, q, offset_size) + grown);
      q += offset_size + length_size;
    }
  }
  return f;
}

// The colour of pixel (x, y) of an RGB8 image.
std::array<int, 3> rgb_at(const DecodedImage& im, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t(y) * im.width + x) * 3;
  return {im.pixels[at], im.pixels[at + 1], im.pixels[at + 2]};
}

}  // namespace

// A shot stored 64 x 32 with a quarter turn anticlockwise opens 32 x 64 and
// upright, turned once (the container's rotation, not a second one from the
// orientation step); with keep_orientation it opens as stored.
TEST(CodecHeif, ContainerRotationIsAppliedOnce) {
  REQUIRE_TOOL("heif-enc");
  REQUIRE_TOOL("convert");
  TempDir dir;
  // Left half red, right half blue, top rows green-tinted: every turn and
  // mirror of it looks different.
  ASSERT_TRUE(run("convert -size 64x32 xc:red -fill blue -draw 'rectangle 32,0 63,31' "
                  "-fill lime -draw 'rectangle 0,0 15,7' -depth 8 PNG24:" + dir / "q.png"));
  ASSERT_TRUE(run("heif-enc -q 95 " + dir / "q.png" + " -o " + dir / "q.heic"));
  const auto stored = read_file(dir / "q.heic");
  const auto rotated = with_heif_rotation(stored, 1);

  const HeifInfo info = heif_probe(rotated).value();
  EXPECT_EQ(std::pair(info.display_width, info.display_height), std::pair(32u, 64u));
  EXPECT_EQ(std::pair(info.stored_width, info.stored_height), std::pair(64u, 32u));

  const DecodedImage plain = decode_image(ImageFormat::Heif, stored, kLimits).value();
  ASSERT_EQ(plain.layout, ChannelLayout::Rgb);
  ASSERT_EQ(plain.sample, SampleFormat::U8);
  auto upright = decode_image(ImageFormat::Heif, rotated, kLimits);
  ASSERT_TRUE(upright.ok()) << upright.error().to_string();
  ASSERT_EQ(std::pair(upright->width, upright->height), std::pair(32u, 64u));
  // Anticlockwise: stored (x, y) shows at (y, W - 1 - x).
  const std::pair<std::uint32_t, std::uint32_t> probes[] = {{4, 3}, {20, 20}, {50, 10}, {60, 28}};
  for (auto [x, y] : probes) {
    const auto want = rgb_at(plain, x, y), got = rgb_at(*upright, y, 63 - x);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 12) << x << "," << y << " channel " << c;
  }

  DecodeLimits keep = kLimits;
  keep.keep_orientation = true;
  const DecodedImage as_stored = decode_image(ImageFormat::Heif, rotated, keep).value();
  ASSERT_EQ(std::pair(as_stored.width, as_stored.height), std::pair(64u, 32u));
  for (auto [x, y] : probes) {
    const auto want = rgb_at(plain, x, y), got = rgb_at(as_stored, x, y);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 12) << x << "," << y << " channel " << c;
  }
}
