#include "codecs/errors.h"

#include <fmt/format.h>

#include "codecs/image.h"

namespace av::codecs {

std::string CodecError::to_string() const {
  switch (kind) {
    case Kind::UnknownFormat:
      return "unrecognized image format";
    case Kind::Unsupported:
      return fmt::format("{}: {}", format_name(format), message);
    case Kind::Malformed:
      return fmt::format("{}: malformed data: {}", format_name(format), message);
    case Kind::LimitExceeded:
      return "limit exceeded: " + message;
    case Kind::EncodeFailed:
      return fmt::format("{}: encode failed: {}", format_name(format), message);
    case Kind::InvalidImage:
      return "invalid image: " + message;
  }
  return {};
}

std::string DecodeNote::to_string() const {
  switch (kind) {
    case Kind::FirstFrameOnly:
      return count ? fmt::format("only the first of {} frames was imported", *count)
                   : std::string("only the first frame of the animation was imported");
    case Kind::FirstPageOnly:
      return count ? fmt::format("only the first of {} pages was imported", *count)
                   : std::string("only the first page of the file was imported");
    case Kind::Truncated:
      return fmt::format(
          "{} data ends early (the file is truncated or damaged); part of the image is missing",
          format_display_name(format));
    case Kind::DeepFlattened:
      return fmt::format(
          "{} deep data was composited into a flat image (up to {} samples per pixel); "
          "per-pixel depth is not kept",
          format_display_name(format), max_samples);
  }
  return {};
}

CodecResult<std::uint64_t> check_decode_limits(const DecodeLimits& limits, std::uint32_t width,
                                               std::uint32_t height,
                                               std::uint64_t bytes_per_pixel) {
  if (width == 0 || height == 0) {
    return core::Err{CodecError::invalid_image(fmt::format("zero-sized image {}x{}", width, height))};
  }
  if (width > limits.max_width || height > limits.max_height) {
    return core::Err{CodecError::limit_exceeded(fmt::format("dimensions {}x{} exceed max {}x{}",
                                                            width, height, limits.max_width,
                                                            limits.max_height))};
  }
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (pixels > limits.max_pixels) {
    return core::Err{CodecError::limit_exceeded(
        fmt::format("{} pixels exceed max {}", pixels, limits.max_pixels))};
  }
  std::uint64_t bytes;
  if (__builtin_mul_overflow(pixels, bytes_per_pixel, &bytes)) bytes = UINT64_MAX;
  if (bytes > limits.max_alloc) {
    return core::Err{CodecError::limit_exceeded(
        fmt::format("{} bytes exceed max_alloc {}", bytes, limits.max_alloc))};
  }
  return bytes;
}

CodecResult<std::uint64_t> check_decode_limits_for(const DecodeLimits& limits,
                                                   std::uint32_t width, std::uint32_t height,
                                                   ChannelLayout layout, SampleFormat sample) {
  return check_decode_limits(limits, width, height,
                             std::uint64_t{channel_count(layout)} * bytes_per_sample(sample));
}

}  // namespace av::codecs
