#pragma once
// Shared by the decoder fuzz targets: decode under small limits and check
// what a successful result promises.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "codecs/decode.h"

inline void fuzz_decode_check(av::codecs::ImageFormat format, std::span<const std::uint8_t> bytes,
                              bool keep_orientation) {
  using namespace av::codecs;
  const DecodeLimits limits{1u << 20, 1u << 24, 4096, 4096, keep_orientation};
  auto r = decode_image(format, bytes, limits);
  if (!r.ok()) {
    (void)r.error().to_string();
    return;
  }
  const DecodedImage& im = r.value();
  const std::uint64_t expected = std::uint64_t{im.width} * im.height * channel_count(im.layout) *
                                 bytes_per_sample(im.sample);
  if (im.pixels.size() != expected || expected > limits.max_alloc ||
      std::uint64_t{im.width} * im.height > limits.max_pixels) {
    std::abort();
  }
  for (const auto& note : im.notes) (void)note.to_string();
  (void)im.convert(ChannelLayout::Rgba, SampleFormat::U8);
}
