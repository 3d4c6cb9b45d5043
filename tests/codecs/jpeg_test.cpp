#include <gtest/gtest.h>

#include "codec_fixtures.h"
#include "codecs/decode.h"
#include "codecs/metadata.h"

using namespace av::codecs;
using namespace codec_test;

namespace {

constexpr DecodeLimits kLimits = kDefaultDecodeLimits;

CodecResult<DecodedImage> jpeg(const std::vector<std::uint8_t>& file,
                               const DecodeLimits& l = kLimits) {
  return decode_image(ImageFormat::Jpeg, file, l);
}

std::vector<std::uint8_t> segment(std::uint8_t code, const std::string& payload) {
  std::string s = {'\xff', static_cast<char>(code), static_cast<char>((payload.size() + 2) >> 8),
                   static_cast<char>(payload.size() + 2)};
  return bytes(s + payload);
}

// Segments inserted right after SOI.
std::vector<std::uint8_t> with_segments(std::vector<std::uint8_t> file,
                                        const std::vector<std::vector<std::uint8_t>>& segs) {
  std::size_t at = 2;
  for (const auto& s : segs) {
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), s.begin(), s.end());
    at += s.size();
  }
  return file;
}

std::string s(std::initializer_list<int> b) {
  std::string r;
  for (int c : b) r.push_back(static_cast<char>(c));
  return r;
}

// A small JPEG made by ImageMagick; its own APP segments stripped.
class CodecJpegFile : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tool("convert")) GTEST_SKIP() << "convert is not installed (tools/setup.sh)";
    base_ = make("-size 30x20 gradient:red-blue -strip -quality 90", "base.jpg");
    while (base_.size() > 6 && base_[2] == 0xFF && base_[3] >= 0xE0 && base_[3] <= 0xEF) {
      const std::size_t len = (std::size_t{base_[4]} << 8) | base_[5];
      base_.erase(base_.begin() + 2, base_.begin() + 4 + static_cast<std::ptrdiff_t>(len));
    }
  }
  std::vector<std::uint8_t> make(const std::string& options, const std::string& name) {
    const std::string path = dir_ / name;
    EXPECT_TRUE(run("convert " + options + " " + path));
    return read_file(path);
  }
  TempDir dir_;
  std::vector<std::uint8_t> base_;
};

}  // namespace

TEST(CodecJpeg, FilesWithoutImageData) {
  EXPECT_EQ(jpeg({0xFF, 0xD8}).error().to_string(),
            "Jpeg: malformed data: the file ends before any image data");
  // An SOS header followed by the end of the file.
  auto sos_only = std::vector<std::uint8_t>{0xFF, 0xD8};
  auto sos = segment(0xDA, s({1, 1, 0, 0, 63, 0}));
  sos_only.insert(sos_only.end(), sos.begin(), sos.end());
  EXPECT_EQ(jpeg(sos_only).error().message, "the file ends before any image data");
}

TEST_F(CodecJpegFile, MatchesImageMagick) {
  struct Fixture {
    std::string name, options, raw;
    ChannelLayout layout;
  };
  const Fixture fixtures[] = {
      {"rgb.jpg", "-size 33x17 plasma:fractal -seed 3", "rgb", ChannelLayout::Rgb},
      {"gray.jpg", "-size 33x17 gradient: -colorspace gray", "gray", ChannelLayout::Gray},
      {"prog.jpg", "-size 33x17 gradient:green-yellow -interlace JPEG", "rgb",
       ChannelLayout::Rgb},
      {"cmyk.jpg", "-size 33x17 gradient:cyan-magenta -colorspace CMYK", "cmyk",
       ChannelLayout::Cmyk},
  };
  for (const auto& f : fixtures) {
    const std::string path = dir_ / f.name;
    ASSERT_TRUE(run("convert " + f.options + " " + path)) << f.name;
    ASSERT_TRUE(run("convert " + path + " -depth 8 " + f.raw + ":" + path + ".raw"));
    auto r = jpeg(read_file(path));
    ASSERT_TRUE(r.ok()) << f.name << ": " << r.error().to_string();
    EXPECT_EQ(r->layout, f.layout) << f.name;
    EXPECT_EQ(r->pixels, read_file(path + ".raw")) << f.name;
    EXPECT_TRUE(r->notes.empty());
  }
}

TEST_F(CodecJpegFile, TruncatedFileDecodesWithNote) {
  auto cut = std::vector<std::uint8_t>(base_.begin(), base_.end() - 40);
  auto r = jpeg(cut).value();
  EXPECT_EQ(r.width, 30u);
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0], DecodeNote::truncated(ImageFormat::Jpeg));
}

TEST_F(CodecJpegFile, MetadataSegments) {
  const std::string ns = "http://ns.adobe.com/xap/1.0/";
  const std::string exif1 = "Exif" + s({0, 0}) + "II*" + s({0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  const std::string exif2 = "Exif" + s({0, 0}) + "MM";
  auto file = with_segments(
      base_, {segment(0xE0, "JFIF" + s({0, 1, 2, 2, 0, 118, 0, 118, 0, 0})),
              segment(0xE1, exif1), segment(0xE1, exif2),
              segment(0xE1, ns + s({0}) + "\xff bad"), segment(0xE1, ns + s({0}) + "<x/>" + s({0, 0})),
              segment(0xE2, "ICC_PROFILE" + s({0, 2, 2}) + "BB"),
              segment(0xE2, "ICC_PROFILE" + s({0, 1, 2}) + "AA")});
  auto r = jpeg(file).value();
  ASSERT_TRUE(r.metadata.dpi);
  EXPECT_NEAR(r.metadata.dpi->first, 299.72f, 1e-3);
  EXPECT_EQ(r.metadata.exif, bytes(exif1.substr(6)));
  EXPECT_EQ(r.metadata.xmp, "<x/>");
  EXPECT_EQ(r.icc_profile, bytes("AABB"));
  EXPECT_TRUE(r.metadata.texts.empty());

  auto gap = with_segments(base_, {segment(0xE2, "ICC_PROFILE" + s({0, 1, 2}) + "AA"),
                                   segment(0xE2, "ICC_PROFILE" + s({0, 3, 2}) + "CC")});
  EXPECT_FALSE(jpeg(gap)->icc_profile);
  auto single = with_segments(base_, {segment(0xE2, "ICC_PROFILE" + s({0, 5, 9}) + "EE")});
  EXPECT_EQ(jpeg(single)->icc_profile, bytes("EE"));
  auto unit0 = with_segments(base_, {segment(0xE0, "JFIF" + s({0, 1, 2, 0, 0, 72, 0, 72, 0, 0}))});
  EXPECT_FALSE(jpeg(unit0)->metadata.dpi);
  auto zero = with_segments(base_, {segment(0xE0, "JFIF" + s({0, 1, 2, 1, 0, 0, 0, 72, 0, 0}))});
  EXPECT_FALSE(jpeg(zero)->metadata.dpi);
}

TEST_F(CodecJpegFile, OrientationAppliedUnlessKept) {
  const std::string exif = "Exif" + s({0, 0}) + "II*" +
                           s({0, 8, 0, 0, 0, 1, 0, 0x12, 1, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0});
  auto file = with_segments(base_, {segment(0xE1, exif)});
  auto upright = jpeg(file).value();
  EXPECT_EQ(upright.width, 20u);
  EXPECT_EQ(upright.height, 30u);
  EXPECT_EQ(exif_orientation(*upright.metadata.exif), 1);
  auto keep = kLimits;
  keep.keep_orientation = true;
  auto stored = jpeg(file, keep).value();
  EXPECT_EQ(stored.width, 30u);
  EXPECT_EQ(stored.metadata.exif, bytes(exif.substr(6)));
  // The rotated size is checked too.
  DecodeLimits narrow = kLimits;
  narrow.max_height = 25;
  EXPECT_EQ(jpeg(file, narrow).error().to_string(),
            "limit exceeded: dimensions 20x30 exceed max 262144x25");
}

TEST_F(CodecJpegFile, EarlyLimitCheckUsesTheFrameHeader) {
  auto file = base_;
  for (std::size_t i = 2; i + 9 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xC0) {
      file[i + 5] = 0x9C, file[i + 6] = 0x40, file[i + 7] = 0x9C, file[i + 8] = 0x40;
      break;
    }
  }
  EXPECT_EQ(jpeg(file).error().to_string(),
            "limit exceeded: 1600000000 pixels exceed max 1073741824");
}

TEST_F(CodecJpegFile, SidesAboveTheLibraryMaximumAreMalformed) {
  auto file = base_;
  for (std::size_t i = 2; i + 9 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xC0) {
      file[i + 5] = 0x00, file[i + 6] = 0x01, file[i + 7] = 0xFF, file[i + 8] = 0xF0;
      break;
    }
  }
  auto r = jpeg(file);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, CodecError::Kind::Malformed);
  EXPECT_NE(r.error().message.find("65500"), std::string::npos) << r.error().message;
}

TEST_F(CodecJpegFile, LibraryMemoryIsBounded) {
  // A progressive file declaring a large frame: the library's coefficient
  // buffers are refused under a small max_alloc.
  auto prog = make("-size 16x16 xc:gray -interlace JPEG -quality 50", "p.jpg");
  for (std::size_t i = 2; i + 9 < prog.size(); ++i) {
    if (prog[i] == 0xFF && prog[i + 1] == 0xC2) {
      prog[i + 5] = 0x7D, prog[i + 6] = 0x00, prog[i + 7] = 0x7D, prog[i + 8] = 0x00;
      break;
    }
  }
  const DecodeLimits limits{1ull << 30, 1ull << 28, 65535, 65535, false};
  auto r = jpeg(prog, limits);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, CodecError::Kind::LimitExceeded) << r.error().to_string();
  EXPECT_NE(r.error().message.find(" bytes exceed max_alloc 268435456"), std::string::npos);
}
