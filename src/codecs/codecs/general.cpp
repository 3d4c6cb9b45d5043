// The general image-library routes: GIF (giflib), BMP, TGA and Radiance HDR
// (stb_image), QOI (libqoi) and ICO (ours).

#include <cstring>

#include "codecs/catalog.h"

namespace av::codecs {

namespace {

bool starts_with(std::span<const std::uint8_t> d, const char* magic, std::size_t n) {
  return d.size() >= n && std::memcmp(d.data(), magic, n) == 0;
}

bool sniff_gif(std::span<const std::uint8_t> d) {
  return starts_with(d, "GIF87a", 6) || starts_with(d, "GIF89a", 6);
}
bool sniff_qoi(std::span<const std::uint8_t> d) { return starts_with(d, "qoif", 4); }
bool sniff_hdr(std::span<const std::uint8_t> d) {
  return starts_with(d, "#?RADIANCE", 10) || starts_with(d, "#?RGBE", 6);
}
bool sniff_bmp(std::span<const std::uint8_t> d) { return d.size() >= 14 && starts_with(d, "BM", 2); }
bool sniff_ico(std::span<const std::uint8_t> d) {
  return d.size() >= 6 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0 &&
         (d[4] != 0 || d[5] != 0);
}

// TGA has no leading signature: the 2.0 footer, else a plausible header.
bool sniff_tga(std::span<const std::uint8_t> d) {
  const std::size_t n = d.size();
  if (n < 18) return false;
  if (n >= 26 && std::memcmp(d.data() + n - 18, "TRUEVISION-XFILE.\0", 18) == 0) return true;
  const unsigned map_type = d[1];
  const unsigned type = d[2];
  const unsigned map_length = d[5] | (d[6] << 8);
  const unsigned map_entry = d[7];
  const unsigned depth = d[16];
  const unsigned width = d[12] | (d[13] << 8);
  const unsigned height = d[14] | (d[15] << 8);
  const bool mapped = type == 1 || type == 9;
  if (!(mapped || type == 2 || type == 3 || type == 10 || type == 11)) return false;
  if (map_type == 1) {
    if (!mapped || map_length == 0) return false;
    if (map_entry != 15 && map_entry != 16 && map_entry != 24 && map_entry != 32) return false;
  } else if (map_type == 0) {
    if (mapped || map_length != 0 || map_entry != 0) return false;
  } else {
    return false;
  }
  bool depth_ok = false;
  if (mapped) {
    depth_ok = depth == 8;
  } else if (type == 3 || type == 11) {
    depth_ok = depth == 8 || depth == 16;
  } else {
    depth_ok = depth == 15 || depth == 16 || depth == 24 || depth == 32;
  }
  return depth_ok && width != 0 && height != 0 && d[17] < 64;
}

CodecResult<DecodedImage> decode_gif(std::span<const std::uint8_t>, const DecodeLimits&) {
  return decode_not_available(ImageFormat::Gif);
}
CodecResult<DecodedImage> decode_bmp(std::span<const std::uint8_t>, const DecodeLimits&) {
  return decode_not_available(ImageFormat::Bmp);
}
CodecResult<DecodedImage> decode_tga(std::span<const std::uint8_t>, const DecodeLimits&) {
  return decode_not_available(ImageFormat::Tga);
}
CodecResult<DecodedImage> decode_hdr(std::span<const std::uint8_t>, const DecodeLimits&) {
  return decode_not_available(ImageFormat::Hdr);
}
CodecResult<DecodedImage> decode_qoi(std::span<const std::uint8_t>, const DecodeLimits&) {
  return decode_not_available(ImageFormat::Qoi);
}
CodecResult<DecodedImage> decode_ico(std::span<const std::uint8_t>, const DecodeLimits&) {
  return decode_not_available(ImageFormat::Ico);
}

constexpr SampleFormat kU8[] = {SampleFormat::U8};
constexpr SampleFormat kF32[] = {SampleFormat::F32};
constexpr ChannelLayout kRgba[] = {ChannelLayout::Rgba};
constexpr ChannelLayout kRgbRgba[] = {ChannelLayout::Rgb, ChannelLayout::Rgba};
constexpr ChannelLayout kRgb[] = {ChannelLayout::Rgb};
constexpr ChannelLayout kGrayRgb[] = {ChannelLayout::Gray, ChannelLayout::GrayA,
                                      ChannelLayout::Rgb, ChannelLayout::Rgba};
constexpr std::string_view kGifExt[] = {"gif"};
constexpr std::string_view kBmpExt[] = {"bmp", "dib"};
constexpr std::string_view kTgaExt[] = {"tga", "icb", "vda", "vst"};
constexpr std::string_view kIcoExt[] = {"ico"};
constexpr std::string_view kQoiExt[] = {"qoi"};
constexpr std::string_view kHdrExt[] = {"hdr"};

}  // namespace

// Support rows: dec enc alpha icc exif xmp dpi texts anim lossy.
constinit const FormatEntry kGifEntry{
    ImageFormat::Gif, "Gif", "GIF", kGifExt, sniff_gif, decode_gif, nullptr,
    {kU8, kRgba, true, true, true, false, false, false, false, false, true, true}};
constinit const FormatEntry kBmpEntry{
    ImageFormat::Bmp, "Bmp", "BMP", kBmpExt, sniff_bmp, decode_bmp, nullptr,
    {kU8, kRgbRgba, true, true, true, false, false, false, false, false, false, false}};
constinit const FormatEntry kTgaEntry{
    ImageFormat::Tga, "Tga", "TGA", kTgaExt, sniff_tga, decode_tga, nullptr,
    {kU8, kGrayRgb, true, true, true, false, false, false, false, false, false, false}};
constinit const FormatEntry kIcoEntry{
    ImageFormat::Ico, "Ico", "ICO", kIcoExt, sniff_ico, decode_ico, nullptr,
    {kU8, kRgba, true, true, true, false, false, false, false, false, false, false}};
constinit const FormatEntry kQoiEntry{
    ImageFormat::Qoi, "Qoi", "QOI", kQoiExt, sniff_qoi, decode_qoi, nullptr,
    {kU8, kRgbRgba, true, true, true, false, false, false, false, false, false, false}};
constinit const FormatEntry kHdrEntry{
    ImageFormat::Hdr, "Hdr", "Radiance HDR", kHdrExt, sniff_hdr, decode_hdr, nullptr,
    {kF32, kRgb, true, true, false, false, false, false, false, false, false, true}};

}  // namespace av::codecs
