#include "codecs/encode.h"

#include <algorithm>

#include <fmt/format.h>

#include "codecs/catalog.h"

namespace av::codecs {

namespace {

template <typename T>
bool accepts(std::span<const T> list, T value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

ChannelLayout without_alpha(ChannelLayout layout) {
  switch (layout) {
    case ChannelLayout::GrayA: return ChannelLayout::Gray;
    case ChannelLayout::Rgba: return ChannelLayout::Rgb;
    case ChannelLayout::CmykA: return ChannelLayout::Cmyk;
    default: return layout;
  }
}

// Gray and CMYK map to RGB, keeping whether there is alpha.
ChannelLayout as_colour(ChannelLayout layout) {
  switch (layout) {
    case ChannelLayout::Gray:
    case ChannelLayout::Cmyk: return ChannelLayout::Rgb;
    case ChannelLayout::GrayA:
    case ChannelLayout::CmykA: return ChannelLayout::Rgba;
    default: return layout;
  }
}

std::span<const SampleFormat> sample_preferences(SampleFormat sample) {
  using S = SampleFormat;
  static constexpr S kFromU8[] = {S::U16, S::F32, S::F16};
  static constexpr S kFromU16[] = {S::F32, S::U8, S::F16};
  static constexpr S kFromF16[] = {S::F32, S::U16, S::U8};
  static constexpr S kFromF32[] = {S::F16, S::U16, S::U8};
  switch (sample) {
    case S::U8: return kFromU8;
    case S::U16: return kFromU16;
    case S::F16: return kFromF16;
    case S::F32: break;
  }
  return kFromF32;
}

ChannelLayout target_layout(ChannelLayout layout, std::span<const ChannelLayout> accepted) {
  if (accepts(accepted, layout)) return layout;
  for (ChannelLayout next : {as_colour(layout), ChannelLayout::Rgba, ChannelLayout::Rgb}) {
    if (accepts(accepted, next)) return next;
  }
  return accepted.front();
}

SampleFormat target_sample(SampleFormat sample, std::span<const SampleFormat> accepted) {
  if (accepts(accepted, sample)) return sample;
  for (SampleFormat next : sample_preferences(sample)) {
    if (accepts(accepted, next)) return next;
  }
  return accepted.front();
}

}  // namespace

std::optional<std::uint32_t> encode_side_limit(ImageFormat format) {
  const std::uint32_t limit = format_entry(format).encode_side_limit;
  if (limit == 0) return std::nullopt;
  return limit;
}

EncodeTarget encode_target(SampleFormat sample, ChannelLayout layout, ImageFormat format) {
  const FormatEntry& entry = format_entry(format);
  const bool is_float = sample == SampleFormat::F16 || sample == SampleFormat::F32;
  if (entry.target_rule == EncodeTargetRule::FloatGrayOrRgb && is_float) {
    const bool gray = layout == ChannelLayout::Gray || layout == ChannelLayout::GrayA;
    return {SampleFormat::F32, gray ? ChannelLayout::Gray : ChannelLayout::Rgb};
  }
  if (entry.target_rule == EncodeTargetRule::DropAlpha) layout = without_alpha(layout);
  return {target_sample(sample, entry.support.sample_formats),
          target_layout(layout, entry.support.layouts)};
}

CodecResult<std::vector<std::uint8_t>> encode_image(const DecodedImage& image, ImageFormat format,
                                                    const EncodeOptions& options) {
  const FormatEntry& entry = format_entry(format);
  const auto not_available = [&] {
    return core::Err{
        CodecError::unsupported(format, "encoding is not available in this build")};
  };
  if (!entry.support.encodable) return not_available();
  if (image.width == 0 || image.height == 0) {
    return core::Err{CodecError::invalid_image("cannot encode an empty image")};
  }
  if (const auto limit = encode_side_limit(format);
      limit && (image.width > *limit || image.height > *limit)) {
    return core::Err{CodecError::encode_failed(
        format, fmt::format("dimensions exceed {}x{}", *limit, *limit))};
  }
  // The writers rely on the size invariant of the record.
  AV_TRY(check_pixel_buffer(image.width, image.height, image.layout, image.sample,
                            image.pixels.size()));
  // A format whose writer is not part of this build.
  if (entry.encode == nullptr) return not_available();
  const EncodeTarget target = encode_target(image.sample, image.layout, format);
  return entry.encode(image, target.sample, target.layout, options);
}

}  // namespace av::codecs
