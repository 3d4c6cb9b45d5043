// TIFF and BigTIFF: the catalog entry.

#include "codecs/catalog.h"
#include "codecs/codecs/tiff/tiff.h"
#include "codecs/codecs/writers_internal.h"

namespace av::codecs {

namespace {

bool sniff_tiff(std::span<const std::uint8_t> d) {
  if (d.size() < 4) return false;
  const bool ii = d[0] == 'I' && d[1] == 'I' && (d[2] == 42 || d[2] == 43) && d[3] == 0;
  const bool mm = d[0] == 'M' && d[1] == 'M' && d[2] == 0 && (d[3] == 42 || d[3] == 43);
  return ii || mm;
}

CodecResult<DecodedImage> decode_tiff(std::span<const std::uint8_t> bytes,
                                      const DecodeLimits& limits) {
  return read_tiff_pages(bytes, std::nullopt, limits);
}

// For TIFF only the page's own Orientation tag counts, not an EXIF block.
std::uint16_t tiff_file_orientation(std::span<const std::uint8_t> bytes, const DecodedImage&) {
  return tiff_orientation(bytes, false, 0);
}

constexpr std::string_view kExtensions[] = {"tif", "tiff"};
constexpr SampleFormat kSamples[] = {SampleFormat::U8, SampleFormat::U16, SampleFormat::F32};
constexpr ChannelLayout kLayouts[] = {ChannelLayout::Gray, ChannelLayout::GrayA,
                                      ChannelLayout::Rgb,  ChannelLayout::Rgba,
                                      ChannelLayout::Cmyk, ChannelLayout::CmykA};

}  // namespace

constinit const FormatEntry kTiffEntry{
    ImageFormat::Tiff, "Tiff", "TIFF", kExtensions, sniff_tiff, decode_tiff, tiff_file_orientation,
    // dec enc alpha icc exif xmp dpi texts anim lossy
    {kSamples, kLayouts, true, true, true, true, false, true, true, true, false, false},
    encode_tiff};

}  // namespace av::codecs
