#pragma once
// The one error value of every codec operation, the limits every caller
// hands to the decoders and the remarks a decoder leaves in its result.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codecs/format.h"
#include "core/result.h"

namespace av::codecs {

enum class SampleFormat : std::uint8_t;
enum class ChannelLayout : std::uint8_t;

struct CodecError {
  enum class Kind : std::uint8_t {
    UnknownFormat = 0,
    Unsupported = 1,
    Malformed = 2,
    LimitExceeded = 3,
    EncodeFailed = 4,
    InvalidImage = 5,
  };
  Kind kind = Kind::UnknownFormat;
  // Meaningful for Unsupported, Malformed and EncodeFailed only.
  ImageFormat format = ImageFormat::Png;
  std::string message;

  static CodecError unknown_format() { return {}; }
  static CodecError unsupported(ImageFormat f, std::string msg) {
    return {Kind::Unsupported, f, std::move(msg)};
  }
  static CodecError malformed(ImageFormat f, std::string msg) {
    return {Kind::Malformed, f, std::move(msg)};
  }
  static CodecError limit_exceeded(std::string msg) {
    return {Kind::LimitExceeded, ImageFormat::Png, std::move(msg)};
  }
  static CodecError encode_failed(ImageFormat f, std::string msg) {
    return {Kind::EncodeFailed, f, std::move(msg)};
  }
  static CodecError invalid_image(std::string msg) {
    return {Kind::InvalidImage, ImageFormat::Png, std::move(msg)};
  }

  // The text shown to the user ("Pnm: malformed data: not a Netpbm file").
  std::string to_string() const;
  bool operator==(const CodecError&) const = default;
};

inline CodecError codec_malformed(ImageFormat format, std::string_view text) {
  return CodecError::malformed(format, std::string(text));
}

// Every caller fills all five fields; there is no default record.
struct DecodeLimits {
  std::uint64_t max_pixels;
  std::uint64_t max_alloc;
  std::uint32_t max_width;
  std::uint32_t max_height;
  bool keep_orientation;
};

// The general limits: 2^30 pixels, 8 GiB, 262144 a side, orientation applied.
inline constexpr DecodeLimits kDefaultDecodeLimits{1073741824ull, 8589934592ull, 262144, 262144,
                                                   false};

template <typename T>
using CodecResult = core::Result<T, CodecError>;

// The decoded size width x height x bytes_per_pixel, or the first limit the
// image breaks (zero size, dimensions, pixel count, bytes).
CodecResult<std::uint64_t> check_decode_limits(const DecodeLimits& limits, std::uint32_t width,
                                               std::uint32_t height,
                                               std::uint64_t bytes_per_pixel);
CodecResult<std::uint64_t> check_decode_limits_for(const DecodeLimits& limits,
                                                   std::uint32_t width, std::uint32_t height,
                                                   ChannelLayout layout, SampleFormat sample);

// A loss that still leaves a usable image.
struct DecodeNote {
  enum class Kind : std::uint8_t {
    FirstFrameOnly = 0,
    FirstPageOnly = 1,
    Truncated = 2,
    DeepFlattened = 3,
  };
  Kind kind = Kind::FirstFrameOnly;
  // Frame or page count, when the decoder could count to the end.
  std::optional<std::uint32_t> count;
  // Truncated and DeepFlattened.
  ImageFormat format = ImageFormat::Png;
  // DeepFlattened: the largest sample count of a pixel.
  std::uint32_t max_samples = 0;

  static DecodeNote first_frame_only(std::optional<std::uint32_t> frames) {
    return {Kind::FirstFrameOnly, frames, ImageFormat::Png, 0};
  }
  static DecodeNote first_page_only(std::optional<std::uint32_t> pages) {
    return {Kind::FirstPageOnly, pages, ImageFormat::Png, 0};
  }
  static DecodeNote truncated(ImageFormat f) { return {Kind::Truncated, std::nullopt, f, 0}; }
  static DecodeNote deep_flattened(ImageFormat f, std::uint32_t max_samples) {
    return {Kind::DeepFlattened, std::nullopt, f, max_samples};
  }

  std::string to_string() const;
  bool operator==(const DecodeNote&) const = default;
};

}  // namespace av::codecs
