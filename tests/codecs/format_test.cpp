#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codecs/catalog.h"
#include "codecs/format.h"
#include "codecs/image.h"

using namespace av::codecs;

namespace {

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<std::uint8_t> tga_header(std::uint8_t map_type, std::uint8_t type,
                                     std::uint16_t map_len, std::uint8_t map_entry,
                                     std::uint8_t depth, std::uint16_t w, std::uint16_t h,
                                     std::uint8_t desc, std::size_t total = 20) {
  std::vector<std::uint8_t> d(total, 0);
  d[1] = map_type;
  d[2] = type;
  d[5] = map_len & 0xFF;
  d[6] = map_len >> 8;
  d[7] = map_entry;
  d[12] = w & 0xFF;
  d[13] = w >> 8;
  d[14] = h & 0xFF;
  d[15] = h >> 8;
  d[16] = depth;
  d[17] = desc;
  return d;
}

std::vector<std::uint8_t> ftyp(std::string_view major, std::vector<std::string_view> compat) {
  std::string s;
  const std::size_t size = 16 + 4 * compat.size();
  s += std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
  s += "ftyp";
  s += major;
  s += std::string(4, '\0');
  for (auto c : compat) s += c;
  return bytes(s);
}

}  // namespace

TEST(CodecFormat, DetectsEachSignatureAndRejectsNearMisses) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> data;
    std::optional<ImageFormat> expected;
  };
  const std::vector<Case> cases = {
      {"png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, ImageFormat::Png},
      {"png short", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, std::nullopt},
      {"jpeg three bytes", {0xFF, 0xD8, 0xFF}, ImageFormat::Jpeg},
      {"two bytes", {0xFF, 0xD8}, std::nullopt},
      {"tiff II", {'I', 'I', 42, 0}, ImageFormat::Tiff},
      {"tiff MM", {'M', 'M', 0, 42}, ImageFormat::Tiff},
      {"bigtiff II", {'I', 'I', 43, 0}, ImageFormat::Tiff},
      {"bigtiff MM", {'M', 'M', 0, 43}, ImageFormat::Tiff},
      {"webp", bytes(std::string("RIFF\0\0\0\0WEBP", 12)), ImageFormat::WebP},
      {"riff wave", bytes(std::string("RIFF\0\0\0\0WAVE", 12)), std::nullopt},
      {"gif87", bytes("GIF87a"), ImageFormat::Gif},
      {"gif89", bytes("GIF89a"), ImageFormat::Gif},
      {"qoi", bytes("qoif"), ImageFormat::Qoi},
      {"exr", {0x76, 0x2F, 0x31, 0x01}, ImageFormat::OpenExr},
      {"radiance", bytes("#?RADIANCE"), ImageFormat::Hdr},
      {"radiance short", bytes("#?RADIANC"), std::nullopt},
      {"rgbe", bytes("#?RGBE"), ImageFormat::Hdr},
      {"avif wins", ftyp("mif1", {"avif"}), ImageFormat::Avif},
      {"heic", ftyp("heic", {}), ImageFormat::Heif},
      {"isom", ftyp("isom", {"mp41"}), std::nullopt},
      {"bmp", bytes(std::string("BM") + std::string(12, '\0')), ImageFormat::Bmp},
      {"bmp short", bytes(std::string("BM") + std::string(11, '\0')), std::nullopt},
      {"ico", {0, 0, 1, 0, 1, 0}, ImageFormat::Ico},
      {"ico zero count", {0, 0, 1, 0, 0, 0}, std::nullopt},
      {"P6 LF", bytes("P6\n"), ImageFormat::Pnm},
      {"P6 VT", bytes("P6\x0b"), std::nullopt},
      {"P8 space", bytes("P8 "), std::nullopt},
      {"PF LF", bytes("PF\n"), ImageFormat::Pnm},
      {"Pf space", bytes("Pf "), ImageFormat::Pnm},
      {"P7 CR", bytes("P7\r"), ImageFormat::Pnm},
      {"tga true colour", tga_header(0, 2, 0, 0, 24, 1, 1, 0), ImageFormat::Tga},
      {"tga mapped", tga_header(1, 1, 256, 24, 8, 1, 1, 0), ImageFormat::Tga},
      {"tga gray 16", tga_header(0, 11, 0, 0, 16, 4, 4, 0), ImageFormat::Tga},
      {"tga mapped without map", tga_header(0, 1, 0, 0, 8, 1, 1, 0), std::nullopt},
      {"tga map on true colour", tga_header(1, 2, 256, 24, 24, 1, 1, 0), std::nullopt},
      {"tga bad depth", tga_header(0, 2, 0, 0, 8, 1, 1, 0), std::nullopt},
      {"tga zero width", tga_header(0, 2, 0, 0, 24, 0, 1, 0), std::nullopt},
      {"tga descriptor 64", tga_header(0, 2, 0, 0, 24, 1, 1, 64), std::nullopt},
      {"tga map type 2", tga_header(2, 2, 0, 0, 24, 1, 1, 0), std::nullopt},
      {"tga 17 bytes", tga_header(0, 2, 0, 0, 24, 1, 1, 0, 17), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detect_image_format(c.data), c.expected) << c.name;
  }
  // The TGA 2.0 footer alone is enough.
  auto footer = bytes(std::string(10, '\x7f') + std::string("TRUEVISION-XFILE.\0", 18));
  EXPECT_EQ(detect_image_format(footer), ImageFormat::Tga);
  // An ICO header with a zero count is not ICO and falls through to TGA.
  auto ico_zero = footer;
  ico_zero[0] = 0, ico_zero[1] = 0, ico_zero[2] = 1, ico_zero[3] = 0, ico_zero[4] = 0;
  ico_zero[5] = 0;
  EXPECT_EQ(detect_image_format(ico_zero), ImageFormat::Tga);
}

TEST(CodecFormat, FtypBrandScanStopsAtBoxSizeAndSkipsMinorVersion) {
  auto d = ftyp("isom", {"heic"});
  EXPECT_TRUE(ftyp_has_heif_brand(d));
  // Minor version spelled "avif" is not a brand.
  auto minor = ftyp("isom", {});
  std::memcpy(minor.data() + 12, "avif", 4);
  EXPECT_FALSE(ftyp_has_avif_brand(minor));
  // A box size of 16 hides the compatible brands after it.
  auto small = ftyp("isom", {"heic"});
  small[3] = 16;
  EXPECT_FALSE(ftyp_has_heif_brand(small));
  // A size below 12 scans only the major brand.
  small[3] = 8;
  EXPECT_FALSE(ftyp_has_heif_brand(small));
  std::memcpy(small.data() + 8, "heic", 4);
  EXPECT_TRUE(ftyp_has_heif_brand(small));
}

TEST(CodecFormat, ExtensionsMapByLastSeparator) {
  const std::vector<std::pair<std::string, std::optional<ImageFormat>>> cases = {
      {"archive.tar.TIFF", ImageFormat::Tiff}, {"image.heic", ImageFormat::Heif},
      {"image.JPE", ImageFormat::Jpeg},        {"image.psd", std::nullopt},
      {"name.", std::nullopt},                 {"png", ImageFormat::Png},
      {".png", ImageFormat::Png},              {"dir/file", std::nullopt},
      {"dir.png/file", std::nullopt},          {"c:\\x\\a.Pfm", ImageFormat::Pnm},
      {"", std::nullopt},                      {"a.hif", ImageFormat::Heif},
      {"a.vst", ImageFormat::Tga},             {"a.apng", ImageFormat::Png},
      {"a.dib", ImageFormat::Bmp},             {"a.avif", ImageFormat::Avif},
      {"a.exr", ImageFormat::OpenExr},         {"a.jfif", ImageFormat::Jpeg},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(image_format_from_extension(name), expected) << name;
  }
}

TEST(CodecFormat, CatalogCoversEveryFormatOnceWithItsNames) {
  const char* names[] = {"Png", "Jpeg", "Tiff", "WebP", "Gif", "Bmp", "Tga",
                         "Ico", "Pnm",  "Qoi",  "OpenExr", "Hdr", "Avif", "Heif"};
  const char* display[] = {"PNG", "JPEG", "TIFF", "WebP", "GIF", "BMP", "TGA",
                           "ICO", "Netpbm", "QOI", "OpenEXR", "Radiance HDR", "AVIF", "HEIF"};
  std::vector<int> seen(kImageFormatCount, 0);
  for (const FormatEntry* e : format_catalog()) ++seen[static_cast<int>(e->format)];
  for (std::size_t i = 0; i < kImageFormatCount; ++i) {
    EXPECT_EQ(seen[i], 1) << i;
    const auto f = static_cast<ImageFormat>(i);
    EXPECT_EQ(format_name(f), names[i]);
    EXPECT_EQ(format_display_name(f), display[i]);
  }
}

TEST(CodecFormat, SupportRows) {
  const auto& png = format_support(ImageFormat::Png);
  EXPECT_EQ(std::vector<SampleFormat>(png.sample_formats.begin(), png.sample_formats.end()),
            (std::vector<SampleFormat>{SampleFormat::U8, SampleFormat::U16}));
  EXPECT_TRUE(png.texts && png.animation && !png.lossy);
  const auto& jpeg = format_support(ImageFormat::Jpeg);
  EXPECT_EQ(std::vector<ChannelLayout>(jpeg.layouts.begin(), jpeg.layouts.end()),
            (std::vector<ChannelLayout>{ChannelLayout::Gray, ChannelLayout::Rgb,
                                        ChannelLayout::Cmyk}));
  EXPECT_TRUE(!jpeg.alpha && jpeg.icc && jpeg.lossy);
  const auto& tiff = format_support(ImageFormat::Tiff);
  EXPECT_EQ(tiff.layouts.size(), 6u);
  EXPECT_TRUE(!tiff.exif && tiff.xmp && tiff.texts);
  EXPECT_FALSE(format_support(ImageFormat::Avif).decodable);
  const auto& heif = format_support(ImageFormat::Heif);
  EXPECT_TRUE(heif.decodable && !heif.encodable && heif.exif && !heif.dpi);
  const auto& hdr = format_support(ImageFormat::Hdr);
  EXPECT_TRUE(!hdr.alpha && hdr.lossy && hdr.sample_formats.size() == 1 &&
              hdr.sample_formats[0] == SampleFormat::F32);
  EXPECT_TRUE(format_caps(ImageFormat::Gif).animation);
  EXPECT_FALSE(format_support(ImageFormat::OpenExr).icc);
}
