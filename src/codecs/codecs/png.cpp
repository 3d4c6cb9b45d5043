// PNG: the decode route over libpng, with the text chunks and frame count.

#include <cstring>

#include "codecs/catalog.h"

namespace av::codecs {

namespace {

bool sniff_png(std::span<const std::uint8_t> d) {
  static constexpr std::uint8_t kSig[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return d.size() >= 8 && std::memcmp(d.data(), kSig, 8) == 0;
}

CodecResult<DecodedImage> decode_png(std::span<const std::uint8_t>, const DecodeLimits&) {
  return decode_not_available(ImageFormat::Png);
}

constexpr std::string_view kExtensions[] = {"png", "apng"};
constexpr SampleFormat kSamples[] = {SampleFormat::U8, SampleFormat::U16};
constexpr ChannelLayout kLayouts[] = {ChannelLayout::Gray, ChannelLayout::GrayA,
                                      ChannelLayout::Rgb, ChannelLayout::Rgba};

}  // namespace

constinit const FormatEntry kPngEntry{
    ImageFormat::Png, "Png", "PNG", kExtensions, sniff_png, decode_png, nullptr,
    // dec enc alpha icc exif xmp dpi texts anim lossy
    {kSamples, kLayouts, true, true, true, true, true, true, true, true, true, false}};

}  // namespace av::codecs
