#include "codecs/decode.h"

#include "codecs/catalog.h"
#include "codecs/metadata.h"
#include "codecs/orientation.h"

namespace av::codecs {

CodecResult<DecodedImage> finish_decoded_image(DecodedImage image, std::uint16_t orientation,
                                               const DecodeLimits& limits) {
  AV_TRY(check_decode_limits_for(limits, image.width, image.height, image.layout, image.sample));
  if (limits.keep_orientation) return image;
  if (orientation >= 5 && orientation <= 8) {
    AV_TRY(check_decode_limits_for(limits, image.height, image.width, image.layout,
                                   image.sample));
  }
  return apply_orientation(std::move(image), orientation);
}

CodecResult<DecodedImage> decode_image(ImageFormat format, std::span<const std::uint8_t> bytes,
                                       const DecodeLimits& limits) {
  const FormatEntry& entry = format_entry(format);
  DecodedImage image;
  AV_TRY_ASSIGN(image, entry.decode(bytes, limits));
  std::uint16_t orientation = 1;
  if (entry.orientation) {
    orientation = entry.orientation(bytes, image);
  } else if (image.metadata.exif) {
    orientation = exif_orientation(*image.metadata.exif);
  }
  return finish_decoded_image(std::move(image), orientation, limits);
}

CodecResult<DecodedImage> decode_image_detected(std::span<const std::uint8_t> bytes,
                                                const DecodeLimits& limits) {
  const auto format = detect_image_format(bytes);
  if (!format) return core::Err{CodecError::unknown_format()};
  return decode_image(*format, bytes, limits);
}

CodecResult<DecodedImage> decode_image_default_limits(std::span<const std::uint8_t> bytes) {
  return decode_image_detected(bytes, kDefaultDecodeLimits);
}

}  // namespace av::codecs
