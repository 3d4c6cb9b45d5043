// JPEG: the decode route over libjpeg-turbo.

#include "codecs/catalog.h"

namespace av::codecs {

namespace {

bool sniff_jpeg(std::span<const std::uint8_t> d) {
  return d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF;
}

CodecResult<DecodedImage> decode_jpeg(std::span<const std::uint8_t>, const DecodeLimits&) {
  return decode_not_available(ImageFormat::Jpeg);
}

constexpr std::string_view kExtensions[] = {"jpg", "jpeg", "jpe", "jfif"};
constexpr SampleFormat kSamples[] = {SampleFormat::U8};
constexpr ChannelLayout kLayouts[] = {ChannelLayout::Gray, ChannelLayout::Rgb,
                                      ChannelLayout::Cmyk};

}  // namespace

constinit const FormatEntry kJpegEntry{
    ImageFormat::Jpeg, "Jpeg", "JPEG", kExtensions, sniff_jpeg, decode_jpeg, nullptr,
    // dec enc alpha icc exif xmp dpi texts anim lossy
    {kSamples, kLayouts, true, true, false, true, true, true, true, false, false, true}};

}  // namespace av::codecs
