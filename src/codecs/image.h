#pragma once
// DecodedImage: the uncompressed raster every reader produces and every
// writer consumes, with its ICC profile, metadata and decoder notes, and the
// one conversion between channel layouts and sample formats.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codecs/errors.h"

namespace av::codecs {

enum class SampleFormat : std::uint8_t { U8 = 0, U16 = 1, F16 = 2, F32 = 3 };
enum class ChannelLayout : std::uint8_t {
  Gray = 0,
  GrayA = 1,
  Rgb = 2,
  Rgba = 3,
  Cmyk = 4,
  CmykA = 5,
};

constexpr std::uint32_t bytes_per_sample(SampleFormat s) {
  return s == SampleFormat::U8 ? 1 : s == SampleFormat::F32 ? 4 : 2;
}
constexpr std::uint32_t channel_count(ChannelLayout l) {
  constexpr std::uint32_t kCounts[] = {1, 2, 3, 4, 4, 5};
  return kCounts[static_cast<int>(l)];
}
constexpr bool has_alpha(ChannelLayout l) {
  return l == ChannelLayout::GrayA || l == ChannelLayout::Rgba || l == ChannelLayout::CmykA;
}
constexpr std::uint32_t color_channel_count(ChannelLayout l) {
  return channel_count(l) - (has_alpha(l) ? 1 : 0);
}
std::string_view sample_format_name(SampleFormat s);
std::string_view channel_layout_name(ChannelLayout l);

struct ImageMetadata {
  std::vector<std::pair<std::string, std::string>> texts;
  std::optional<std::vector<std::uint8_t>> exif;
  std::optional<std::string> xmp;
  std::optional<std::vector<std::uint8_t>> image_resources;
  std::optional<std::vector<std::uint8_t>> layer_data;
  // Horizontal and vertical pixels per inch.
  std::optional<std::pair<float, float>> dpi;
  bool operator==(const ImageMetadata&) const = default;
};

// pixels holds exactly width x height x channels x bytes-per-sample bytes,
// interleaved, rows top to bottom, samples little-endian.
struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ChannelLayout layout = ChannelLayout::Gray;
  SampleFormat sample = SampleFormat::U8;
  std::vector<std::uint8_t> pixels;
  std::optional<std::vector<std::uint8_t>> icc_profile;
  ImageMetadata metadata;
  std::vector<DecodeNote> notes;

  // The one checked constructor: the buffer must match the size exactly.
  static CodecResult<DecodedImage> from_raw(std::uint32_t width, std::uint32_t height,
                                            ChannelLayout layout, SampleFormat sample,
                                            std::vector<std::uint8_t> pixels);
  static CodecResult<DecodedImage> from_f32_samples(std::uint32_t width, std::uint32_t height,
                                                    ChannelLayout layout, SampleFormat sample,
                                                    std::span<const float> values);
  static CodecResult<DecodedImage> from_samples_f32(std::uint32_t width, std::uint32_t height,
                                                    ChannelLayout layout, SampleFormat sample,
                                                    std::span<const float> values) {
    return from_f32_samples(width, height, layout, sample, values);
  }
  static CodecResult<DecodedImage> from_f16_bits(std::uint32_t width, std::uint32_t height,
                                                 ChannelLayout layout,
                                                 std::span<const std::uint16_t> bits);
  static CodecResult<DecodedImage> from_f32(std::uint32_t width, std::uint32_t height,
                                            ChannelLayout layout, std::span<const float> values);

  DecodedImage with_icc_profile(std::optional<std::vector<std::uint8_t>> profile) && {
    icc_profile = std::move(profile);
    return std::move(*this);
  }

  std::size_t sample_count() const { return pixels.size() / bytes_per_sample(sample); }
  std::vector<float> to_f32_samples() const;
  std::vector<float> samples_f32() const { return to_f32_samples(); }
  // The sample with that index (counted in samples); index < sample_count().
  float sample_f32(std::size_t index) const;

  DecodedImage convert(ChannelLayout layout, SampleFormat sample) const;

  bool operator==(const DecodedImage&) const = default;
};

// Whether a buffer of `size` bytes holds exactly width x height pixels of
// the layout and sample format (the size invariant of DecodedImage).
CodecResult<core::Done> check_pixel_buffer(std::uint32_t width, std::uint32_t height,
                                           ChannelLayout layout, SampleFormat sample,
                                           std::size_t size);

// f32 values as samples of the format: U8/U16 clamp to 0..1 and round half
// away from zero (NaN gives 0); F16 rounds to nearest even; F32 is copied.
std::vector<std::uint8_t> f32_to_sample_bytes(std::span<const float> values, SampleFormat sample);

// IEEE 754 binary16 <-> binary32.
float f16_bits_to_f32(std::uint16_t bits);
std::uint16_t f32_to_f16_bits(float value);

}  // namespace av::codecs
