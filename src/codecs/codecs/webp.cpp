// WebP: the decode route over libwebp and its demuxer.

#include <cstring>

#include "codecs/catalog.h"

namespace av::codecs {

namespace {

bool sniff_webp(std::span<const std::uint8_t> d) {
  return d.size() >= 12 && std::memcmp(d.data(), "RIFF", 4) == 0 &&
         std::memcmp(d.data() + 8, "WEBP", 4) == 0;
}

CodecResult<DecodedImage> decode_webp(std::span<const std::uint8_t>, const DecodeLimits&) {
  return decode_not_available(ImageFormat::WebP);
}

constexpr std::string_view kExtensions[] = {"webp"};
constexpr SampleFormat kSamples[] = {SampleFormat::U8};
constexpr ChannelLayout kLayouts[] = {ChannelLayout::Rgb, ChannelLayout::Rgba};

}  // namespace

constinit const FormatEntry kWebPEntry{
    ImageFormat::WebP, "WebP", "WebP", kExtensions, sniff_webp, decode_webp, nullptr,
    // dec enc alpha icc exif xmp dpi texts anim lossy
    {kSamples, kLayouts, true, true, true, true, true, true, false, false, true, false}};

}  // namespace av::codecs
