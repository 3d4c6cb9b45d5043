// OpenEXR: the catalog entry.

#include "codecs/catalog.h"
#include "codecs/codecs/exr/exr.h"
#include "codecs/codecs/writers_internal.h"
#include "codecs/encode.h"

namespace av::codecs {

namespace {

bool sniff_exr(std::span<const std::uint8_t> d) {
  return d.size() >= 4 && d[0] == 0x76 && d[1] == 0x2F && d[2] == 0x31 && d[3] == 0x01;
}

CodecResult<DecodedImage> decode_exr(std::span<const std::uint8_t> bytes,
                                     const DecodeLimits& limits) {
  return read_exr(bytes, limits);
}

CodecResult<FileBytes> encode_exr_route(const DecodedImage& image, SampleFormat sample,
                                        ChannelLayout layout, const EncodeOptions& options) {
  return encode_exr(image, sample, layout, options.exr_compression);
}

constexpr std::string_view kExtensions[] = {"exr"};
constexpr SampleFormat kSamples[] = {SampleFormat::F16, SampleFormat::F32};
constexpr ChannelLayout kLayouts[] = {ChannelLayout::Gray, ChannelLayout::GrayA,
                                      ChannelLayout::Rgb, ChannelLayout::Rgba};

}  // namespace

constinit const FormatEntry kOpenExrEntry{
    ImageFormat::OpenExr, "OpenExr", "OpenEXR", kExtensions, sniff_exr, decode_exr, nullptr,
    // dec enc alpha icc exif xmp dpi texts anim lossy
    {kSamples, kLayouts, true, true, true, false, false, false, false, false, false, false},
    encode_exr_route};

}  // namespace av::codecs
