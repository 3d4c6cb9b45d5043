#include "codecs/encode_warnings.h"

#include <fmt/format.h>

#include "codecs/metadata.h"

namespace av::codecs {

namespace {

using Kind = EncodeWarning::Kind;

std::string_view sample_depth_name(SampleFormat s) {
  constexpr std::string_view kNames[] = {"8-bit", "16-bit", "16-bit float", "32-bit float"};
  return kNames[static_cast<int>(s)];
}

enum class Family { Gray, Rgb, Cmyk };
Family family(ChannelLayout l) {
  switch (l) {
    case ChannelLayout::Gray:
    case ChannelLayout::GrayA: return Family::Gray;
    case ChannelLayout::Rgb:
    case ChannelLayout::Rgba: return Family::Rgb;
    default: return Family::Cmyk;
  }
}

bool is_float(SampleFormat s) { return s == SampleFormat::F16 || s == SampleFormat::F32; }

bool any_sample_outside_unit(const DecodedImage& img) {
  const std::size_t n = std::size_t{img.width} * img.height * channel_count(img.layout);
  for (std::size_t i = 0; i < n; ++i) {
    const float v = img.sample_f32(i);
    if (!(v >= 0.0f && v <= 1.0f)) return true;
  }
  return false;
}

// A NaN alpha counts as opaque.
bool any_alpha_below_one(const DecodedImage& img) {
  const std::size_t channels = channel_count(img.layout);
  const std::size_t pixels = std::size_t{img.width} * img.height;
  for (std::size_t p = 0; p < pixels; ++p) {
    if (img.sample_f32(p * channels + channels - 1) < 1.0f) return true;
  }
  return false;
}

}  // namespace

std::string EncodeWarning::to_string() const {
  switch (kind) {
    case Kind::NotAvailable:
      return fmt::format("{} cannot be written in this build", format_display_name(format));
    case Kind::SampleReduced:
      return fmt::format("{} will be reduced to {}", sample_depth_name(from), sample_depth_name(to));
    case Kind::HdrClipped: return "HDR values outside 0..1 will be clipped";
    case Kind::AlphaDiscarded: return "alpha will be discarded";
    case Kind::AlphaBinary: return "alpha will be reduced to on/off transparency";
    case Kind::CmykConverted:
      return fmt::format("CMYK will be converted to {} (not colour-managed)",
                         channel_layout_name(layout));
    case Kind::ToGrayscale: return "colour will be converted to grayscale";
    case Kind::Quantized: return "colours will be quantized to a 256-colour palette";
    case Kind::Lossy: return "lossy compression";
    case Kind::IccDropped: return "ICC profile not supported; it will be dropped";
    case Kind::ExifDropped: return "EXIF not supported; it will be dropped";
    case Kind::XmpDropped: return "XMP not supported; it will be dropped";
    case Kind::DpiDropped: return "resolution (DPI) not supported; it will be dropped";
    case Kind::TextDropped: return "text metadata not supported; it will be dropped";
    case Kind::MetadataTooLarge:
      return fmt::format("{} ({} bytes) is too large for the format; it will be dropped", block,
                         length);
    case Kind::ExceedsMaximum:
      return fmt::format("image exceeds the format maximum of {}x{}", max_width, max_height);
  }
  return {};
}

std::vector<EncodeWarning> encode_warnings(const DecodedImage& image, ImageFormat format,
                                           const EncodeOptions& options) {
  const FormatSupport& support = format_support(format);
  std::vector<EncodeWarning> out;
  if (!support.encodable) {
    EncodeWarning w = EncodeWarning::of(Kind::NotAvailable);
    w.format = format;
    return {w};
  }
  if (const auto limit = encode_side_limit(format);
      limit && (image.width > *limit || image.height > *limit)) {
    EncodeWarning w = EncodeWarning::of(Kind::ExceedsMaximum);
    w.max_width = w.max_height = *limit;
    out.push_back(w);
  }
  const EncodeTarget target = encode_target(image.sample, image.layout, format);
  const SampleFormat own_sample = image.sample;
  const ChannelLayout own_layout = image.layout;
  // Checks that read samples need the buffer to match the size.
  const bool readable =
      check_pixel_buffer(image.width, image.height, own_layout, own_sample, image.pixels.size())
          .ok();

  if (own_sample != target.sample) {
    const bool widening = own_sample == SampleFormat::U8 ||
                          ((own_sample == SampleFormat::U16 || own_sample == SampleFormat::F16) &&
                           target.sample == SampleFormat::F32);
    if (!widening) {
      EncodeWarning w = EncodeWarning::of(Kind::SampleReduced);
      w.from = own_sample;
      w.to = target.sample;
      out.push_back(w);
    }
  }
  if (readable && is_float(own_sample) && !is_float(target.sample) &&
      any_sample_outside_unit(image)) {
    out.push_back(EncodeWarning::of(Kind::HdrClipped));
  }
  if (readable && has_alpha(own_layout) && !has_alpha(target.layout)) {
    if (any_alpha_below_one(image)) out.push_back(EncodeWarning::of(Kind::AlphaDiscarded));
  } else if (readable && format == ImageFormat::Gif && has_alpha(own_layout) &&
             has_alpha(target.layout)) {
    if (any_alpha_below_one(image)) out.push_back(EncodeWarning::of(Kind::AlphaBinary));
  }
  const Family own_family = family(own_layout), target_family = family(target.layout);
  if (own_family == Family::Cmyk && target_family != Family::Cmyk) {
    EncodeWarning w = EncodeWarning::of(Kind::CmykConverted);
    w.layout = target.layout;
    out.push_back(w);
    if (target_family == Family::Gray) out.push_back(EncodeWarning::of(Kind::ToGrayscale));
  } else if (own_family == Family::Rgb && target_family == Family::Gray) {
    out.push_back(EncodeWarning::of(Kind::ToGrayscale));
  }
  if (format == ImageFormat::Gif) {
    out.push_back(EncodeWarning::of(Kind::Quantized));
  } else if (support.lossy || (format == ImageFormat::WebP && !options.lossless)) {
    out.push_back(EncodeWarning::of(Kind::Lossy));
  }
  if (image.icc_profile && options.embed_icc && (!support.icc || own_family != target_family)) {
    out.push_back(EncodeWarning::of(Kind::IccDropped));
  }
  if (options.write_metadata) {
    const ImageMetadata& meta = image.metadata;
    if (meta.exif && !support.exif) out.push_back(EncodeWarning::of(Kind::ExifDropped));
    if (meta.xmp && !support.xmp) out.push_back(EncodeWarning::of(Kind::XmpDropped));
    if (format == ImageFormat::Jpeg) {
      if (meta.exif && !exif_app1_payload(*meta.exif)) {
        EncodeWarning w = EncodeWarning::of(Kind::MetadataTooLarge);
        w.block = "EXIF";
        w.length = meta.exif->size();
        out.push_back(w);
      }
      if (meta.xmp && !xmp_app1_payload(*meta.xmp)) {
        EncodeWarning w = EncodeWarning::of(Kind::MetadataTooLarge);
        w.block = "XMP";
        w.length = meta.xmp->size();
        out.push_back(w);
      }
    }
    if (meta.dpi && !support.dpi) out.push_back(EncodeWarning::of(Kind::DpiDropped));
    if (!meta.texts.empty() && !support.texts) out.push_back(EncodeWarning::of(Kind::TextDropped));
  }
  return out;
}

}  // namespace av::codecs
