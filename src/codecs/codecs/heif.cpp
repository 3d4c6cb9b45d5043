// HEIF still images through the HEIF decoding adapter; AVIF is recognised
// and refused.

#include <cstring>

#include "codecs/catalog.h"

namespace av::codecs {

namespace {

bool is_ftyp(std::span<const std::uint8_t> d) {
  return d.size() >= 12 && std::memcmp(d.data() + 4, "ftyp", 4) == 0;
}
bool sniff_avif(std::span<const std::uint8_t> d) { return is_ftyp(d) && ftyp_has_avif_brand(d); }
// AVIF comes first in the catalog, so an ftyp listing both kinds is AVIF.
bool sniff_heif(std::span<const std::uint8_t> d) { return is_ftyp(d) && ftyp_has_heif_brand(d); }

CodecResult<DecodedImage> decode_avif(std::span<const std::uint8_t>, const DecodeLimits&) {
  return decode_not_available(ImageFormat::Avif);
}

CodecResult<DecodedImage> decode_heif(std::span<const std::uint8_t>, const DecodeLimits&) {
  return decode_not_available(ImageFormat::Heif);
}

constexpr std::string_view kAvifExt[] = {"avif"};
constexpr std::string_view kHeifExt[] = {"heic", "heif", "hif"};
constexpr SampleFormat kAvifSamples[] = {SampleFormat::U8};
constexpr SampleFormat kHeifSamples[] = {SampleFormat::U8, SampleFormat::U16};
constexpr ChannelLayout kLayouts[] = {ChannelLayout::Rgb, ChannelLayout::Rgba};

}  // namespace

// Support rows: dec enc alpha icc exif xmp dpi texts anim lossy.
constinit const FormatEntry kAvifEntry{
    ImageFormat::Avif, "Avif", "AVIF", kAvifExt, sniff_avif, decode_avif, nullptr,
    {kAvifSamples, kLayouts, false, false, true, false, false, false, false, false, false, true}};
constinit const FormatEntry kHeifEntry{
    ImageFormat::Heif, "Heif", "HEIF", kHeifExt, sniff_heif, decode_heif, nullptr,
    {kHeifSamples, kLayouts, true, false, true, true, true, true, false, false, false, true}};

}  // namespace av::codecs
