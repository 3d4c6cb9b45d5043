#pragma once
// A document as one raster image in a chosen format, and the adapters that
// fit a flat image to what a format can hold.

#include <optional>
#include <string>
#include <vector>

#include "codecs/format.h"
#include "io/export_dispatch.h"

namespace av::codecs {
struct DecodedImage;
}
namespace av::cms {
struct IccProfile;
enum class RenderingIntent : std::uint8_t;
}  // namespace av::cms

namespace av::io {

IoResult<ExportOutput> export_flat(const doc::Document& document, codecs::ImageFormat format,
                                   const ExportOptions& options);

// The encoder's notes of what it will lose become warnings (a refusing note
// fails the export), then the image is encoded.
IoResult<ExportOutput> encode_with_notes(const codecs::DecodedImage& image,
                                         codecs::ImageFormat format, const ExportOptions& options,
                                         std::vector<std::string> warnings);

// The image without alpha, its colours laid over white (CMYK over paper).
IoResult<codecs::DecodedImage> composite_over_white(const codecs::DecodedImage& image);
// A Cmyk or CmykA image through its own CMYK profile (else the coated press
// profile) to sRGB, alpha kept.
IoResult<codecs::DecodedImage> cmyk_to_srgb(const codecs::DecodedImage& image);
// An Rgb or Rgba image converted to the target profile in the sample format;
// none when there is nothing to convert (another layout, or the image is
// already in the target profile).
IoResult<std::optional<codecs::DecodedImage>> convert_rgb_to_profile(
    const codecs::DecodedImage& image, const cms::IccProfile& target, cms::RenderingIntent intent,
    bool black_point_compensation, codecs::SampleFormat sample);

}  // namespace av::io
