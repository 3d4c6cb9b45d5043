// Netpbm (PBM, PGM, PPM, PAM, PFM): our own reader.

#include "codecs/catalog.h"

namespace av::codecs {

namespace {

bool sniff_pnm(std::span<const std::uint8_t> d) {
  if (d.size() < 3 || d[0] != 'P') return false;
  const std::uint8_t kind = d[1];
  const std::uint8_t ws = d[2];
  const bool kind_ok = (kind >= '1' && kind <= '7') || kind == 'F' || kind == 'f';
  const bool ws_ok = ws == '\t' || ws == '\n' || ws == '\f' || ws == '\r' || ws == ' ';
  return kind_ok && ws_ok;
}

CodecResult<DecodedImage> decode_pnm_route(std::span<const std::uint8_t>, const DecodeLimits&) {
  return decode_not_available(ImageFormat::Pnm);
}

constexpr std::string_view kExtensions[] = {"pnm", "pbm", "pgm", "ppm", "pam", "pfm"};
constexpr SampleFormat kSamples[] = {SampleFormat::U8, SampleFormat::U16, SampleFormat::F32};
constexpr ChannelLayout kLayouts[] = {ChannelLayout::Gray, ChannelLayout::GrayA,
                                      ChannelLayout::Rgb,  ChannelLayout::Rgba,
                                      ChannelLayout::Cmyk, ChannelLayout::CmykA};

}  // namespace

constinit const FormatEntry kPnmEntry{
    ImageFormat::Pnm, "Pnm", "Netpbm", kExtensions, sniff_pnm, decode_pnm_route, nullptr,
    // dec enc alpha icc exif xmp dpi texts anim lossy
    {kSamples, kLayouts, true, true, true, false, false, false, false, false, false, false}};

}  // namespace av::codecs
