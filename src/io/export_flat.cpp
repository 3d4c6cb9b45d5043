#include "io/export_flat.h"

#include <algorithm>
#include <new>

#include <fmt/format.h>

#include "cms/builtin_profiles.h"
#include "cms/icc_error.h"
#include "cms/icc_profile.h"
#include "cms/icc_writer.h"
#include "cms/transform.h"
#include "cms/transform_apply.h"
#include "codecs/encode_warnings.h"
#include "codecs/image.h"
#include "compose/compose.h"
#include "compose/context.h"
#include "compose/fx_pattern.h"
#include "core/checked.h"
#include "doc/document.h"
#include "io/export_flatten.h"

namespace av::io {

namespace {

using codecs::ChannelLayout;
using codecs::DecodedImage;
using codecs::ImageFormat;
using codecs::SampleFormat;

constexpr std::size_t kBandBytes = 33554432;
constexpr std::uint64_t kComposeBandPixels = 8388608;
constexpr std::uint64_t kPatternBudget = 67108864;

IoError out_of_memory(std::uint64_t bytes) {
  return IoError::unsupported(fmt::format("not enough memory for a {} MB image", bytes >> 20));
}

ChannelLayout without_alpha(ChannelLayout l) {
  switch (l) {
    case ChannelLayout::GrayA:
      return ChannelLayout::Gray;
    case ChannelLayout::Rgba:
      return ChannelLayout::Rgb;
    case ChannelLayout::CmykA:
      return ChannelLayout::Cmyk;
    default:
      return l;
  }
}

bool is_cmyk(ChannelLayout l) {
  return l == ChannelLayout::Cmyk || l == ChannelLayout::CmykA;
}

void copy_metadata(const DecodedImage& from, DecodedImage& to) {
  to.metadata.exif = from.metadata.exif;
  to.metadata.xmp = from.metadata.xmp;
  to.metadata.texts = from.metadata.texts;
  to.metadata.dpi = from.metadata.dpi;
}

// Rows per band of at most kBandBytes of input (at least one row).
std::size_t band_rows_of(const DecodedImage& image) {
  const std::size_t row =
      std::max<std::size_t>(image.pixels.size() / std::max<std::uint32_t>(image.height, 1), 1);
  return std::max<std::size_t>(kBandBytes / row, 1);
}

// Runs `convert` over the image in bands of rows: it gets the band's f32
// samples and returns the band's output samples.
template <typename F>
IoResult<std::vector<std::uint8_t>> convert_in_bands(const DecodedImage& image,
                                                     std::size_t out_channels,
                                                     SampleFormat out_sample, F&& convert) {
  const std::optional<std::size_t> total = core::checked_product(
      image.width, image.height, out_channels, codecs::bytes_per_sample(out_sample));
  if (!total) return core::Err{IoError::unsupported("image too large")};
  std::vector<std::uint8_t> out;
  try {
    out.reserve(*total);
  } catch (const std::bad_alloc&) {
    return core::Err{out_of_memory(*total)};
  }
  if (image.height == 0) return out;
  const std::size_t row_bytes = image.pixels.size() / image.height;
  const std::size_t rows_per_band = band_rows_of(image);
  for (std::size_t y = 0; y < image.height; y += rows_per_band) {
    const std::size_t rows = std::min<std::size_t>(rows_per_band, image.height - y);
    const auto first = image.pixels.begin() + static_cast<std::ptrdiff_t>(y * row_bytes);
    auto band = DecodedImage::from_raw(
        image.width, static_cast<std::uint32_t>(rows), image.layout, image.sample,
        std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(rows * row_bytes)));
    if (!band.ok()) return core::Err{IoError::codec(band.error().to_string())};
    const std::vector<float> converted = convert(band->to_f32_samples(), rows);
    const std::vector<std::uint8_t> bytes = codecs::f32_to_sample_bytes(converted, out_sample);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

std::shared_ptr<const cms::IccProfile> profile_of(const DecodedImage& image,
                                                  cms::ColorSpace space) {
  if (image.icc_profile) {
    auto parsed = cms::icc_profile_parse(*image.icc_profile);
    if (parsed.ok() && parsed->color_space == space) {
      return std::make_shared<const cms::IccProfile>(std::move(parsed).value());
    }
  }
  return cms::builtin_profile(space == cms::ColorSpace::Cmyk ? cms::BuiltinProfile::CoatedCmyk
                                                             : cms::BuiltinProfile::Srgb);
}

// Road B: an Indexed document as an 8-bit palette PNG.
IoResult<ExportOutput> export_palette_png(const doc::Document& d, const ExportOptions& options) {
  const doc::ColorTable& table = *d.color_table;
  const auto width = static_cast<std::uint32_t>(std::max(d.size.width, 0));
  const auto height = static_cast<std::uint32_t>(std::max(d.size.height, 0));
  const std::optional<std::size_t> total = core::checked_product(width, height);
  if (!total) return core::Err{IoError::unsupported("image too large")};
  std::vector<std::uint8_t> indices;
  try {
    indices.resize(*total);
  } catch (const std::bad_alloc&) {
    return core::Err{out_of_memory(*total)};
  }
  if (width > 0 && height > 0) {
    compose::PatternCache patterns(&d.patterns, kPatternBudget);
    const compose::ComposeContext context = compose::compose_context_new(d, patterns);
    const std::uint64_t band =
        width <= kComposeBandPixels ? (kComposeBandPixels / width + 255) / 256 * 256 : 256;
    for (std::uint64_t y = 0; y < height; y += band) {
      const std::uint64_t y1 = std::min<std::uint64_t>(y + band, height);
      const compose::RgbaRegion region = compose::compose_region_with(
          d,
          color::Rect{0, static_cast<std::int32_t>(y), static_cast<std::int32_t>(width),
                      static_cast<std::int32_t>(y1)},
          compose::kComposeTile, context);
      std::uint8_t* out = indices.data() + y * width;
      for (std::size_t i = 0; i < region.pixels.size(); ++i) {
        const compose::Rgba& p = region.pixels[i];
        if (table.transparent && p[3] < 0.5f) {
          out[i] = *table.transparent;
          continue;
        }
        float best = 0;
        std::size_t best_index = 0;
        for (std::size_t k = 0; k < table.colors.size(); ++k) {
          float dist = 0;
          for (int c = 0; c < 3; ++c) {
            const float diff = p[c] - static_cast<float>(table.colors[k][c]) / 255.0f;
            dist += diff * diff;
          }
          if (k == 0 || dist < best) {
            best = dist;
            best_index = k;
          }
        }
        out[i] = static_cast<std::uint8_t>(best_index);
      }
    }
  }
  std::vector<std::uint8_t> palette;
  for (const auto& c : table.colors) palette.insert(palette.end(), c.begin(), c.end());
  auto png =
      codecs::encode_palette_png(width, height, indices, palette, table.colors.size(),
                                 table.transparent.has_value(), table.transparent.value_or(0));
  if (!png.ok()) return core::Err{IoError::codec(png.error().to_string())};
  ExportOutput out{std::move(png).value(), {}};
  out.warnings.push_back(
      fmt::format("written as an 8-bit palette PNG ({} colours)", table.colors.size()));
  if (options.encoder.write_metadata && !options.drop_text_metadata && !d.metadata.text.empty()) {
    out.warnings.emplace_back(
        "text metadata is not supported by the palette PNG exporter; it will be dropped");
  }
  return out;
}

}  // namespace

IoResult<DecodedImage> composite_over_white(const DecodedImage& image) {
  const bool cmyk = is_cmyk(image.layout);
  const std::size_t channels = codecs::channel_count(image.layout);
  const std::size_t colours = channels - 1;
  const float white = cmyk ? 0.0f : 1.0f;
  auto bytes = convert_in_bands(
      image, colours, image.sample, [&](const std::vector<float>& in, std::size_t) {
        const std::size_t pixels = in.size() / channels;
        std::vector<float> out(pixels * colours);
        for (std::size_t i = 0; i < pixels; ++i) {
          const float a = std::clamp(in[i * channels + colours], 0.0f, 1.0f);
          for (std::size_t c = 0; c < colours; ++c) {
            out[i * colours + c] = in[i * channels + c] * a + (1.0f - a) * white;
          }
        }
        return out;
      });
  if (!bytes.ok()) return core::Err{std::move(bytes).error()};
  auto result = DecodedImage::from_raw(image.width, image.height, without_alpha(image.layout),
                                       image.sample, std::move(bytes).value());
  if (!result.ok()) return core::Err{IoError::codec(result.error().to_string())};
  DecodedImage out = std::move(result).value();
  out.icc_profile = image.icc_profile;
  copy_metadata(image, out);
  return out;
}

IoResult<DecodedImage> cmyk_to_srgb(const DecodedImage& image) {
  const std::size_t channels = codecs::channel_count(image.layout);
  const std::optional<std::size_t> needed = core::checked_product(
      image.width, image.height, channels, codecs::bytes_per_sample(image.sample));
  if (!needed || image.pixels.size() < *needed) {
    return core::Err{IoError::unsupported("CMYK image data is shorter than its dimensions")};
  }
  const auto input = profile_of(image, cms::ColorSpace::Cmyk);
  const auto srgb = cms::builtin_profile(cms::BuiltinProfile::Srgb);
  auto transform = cms::transform_new(
      *input, *srgb, cms::transform_flags(cms::RenderingIntent::RelativeColorimetric, true));
  if (!transform.ok()) return core::Err{IoError::unsupported(cms::to_string(transform.error()))};
  const bool alpha = image.layout == ChannelLayout::CmykA;
  const std::size_t out_channels = alpha ? 4 : 3;
  const SampleFormat sample = image.sample == SampleFormat::F16 ? SampleFormat::F32 : image.sample;
  auto bytes =
      convert_in_bands(image, out_channels, sample, [&](const std::vector<float>& in, std::size_t) {
        std::vector<float> out(in.size() / channels * out_channels);
        cms::transform_apply_strided(transform.value(), in, channels, out, out_channels, alpha);
        return out;
      });
  if (!bytes.ok()) return core::Err{std::move(bytes).error()};
  auto result = DecodedImage::from_raw(image.width, image.height,
                                       alpha ? ChannelLayout::Rgba : ChannelLayout::Rgb, sample,
                                       std::move(bytes).value());
  if (!result.ok()) return core::Err{IoError::codec(result.error().to_string())};
  DecodedImage out = std::move(result).value();
  out.icc_profile = *cms::profile_icc_bytes(*srgb);
  copy_metadata(image, out);
  return out;
}

IoResult<std::optional<DecodedImage>> convert_rgb_to_profile(const DecodedImage& image,
                                                             const cms::IccProfile& target,
                                                             cms::RenderingIntent intent, bool bpc,
                                                             SampleFormat sample) {
  if (image.layout != ChannelLayout::Rgb && image.layout != ChannelLayout::Rgba) {
    return std::optional<DecodedImage>{};
  }
  const auto input = profile_of(image, cms::ColorSpace::Rgb);
  if (cms::compute_content_hash(*input) == cms::compute_content_hash(target)) {
    return std::optional<DecodedImage>{};
  }
  auto transform = cms::transform_new(*input, target, cms::transform_flags(intent, bpc));
  if (!transform.ok()) return core::Err{IoError::unsupported(cms::to_string(transform.error()))};
  const std::size_t channels = codecs::channel_count(image.layout);
  const bool alpha = image.layout == ChannelLayout::Rgba;
  auto bytes =
      convert_in_bands(image, channels, sample, [&](const std::vector<float>& in, std::size_t) {
        std::vector<float> out(in.size());
        cms::transform_apply_strided(transform.value(), in, channels, out, channels, alpha);
        return out;
      });
  if (!bytes.ok()) return core::Err{std::move(bytes).error()};
  auto result = DecodedImage::from_raw(image.width, image.height, image.layout, sample,
                                       std::move(bytes).value());
  if (!result.ok()) return core::Err{IoError::codec(result.error().to_string())};
  DecodedImage out = std::move(result).value();
  out.icc_profile = *cms::profile_icc_bytes(target);
  copy_metadata(image, out);
  return std::optional<DecodedImage>(std::move(out));
}

IoResult<ExportOutput> encode_with_notes(const DecodedImage& image, ImageFormat format,
                                         const ExportOptions& options,
                                         std::vector<std::string> warnings) {
  for (const codecs::EncodeNote& note : codecs::encode_notes(image, format, options.encoder)) {
    if (note.refuses()) return core::Err{IoError::unsupported(note.to_string())};
    warnings.push_back(note.to_string());
  }
  auto bytes = codecs::encode_image(image, format, options.encoder);
  if (!bytes.ok()) return core::Err{IoError::codec(bytes.error().to_string())};
  return ExportOutput{std::move(bytes).value(), std::move(warnings)};
}

IoResult<ExportOutput> export_flat(const doc::Document& d, ImageFormat format,
                                   const ExportOptions& options) {
  if (d.mode == color::ColorMode::Indexed && format == ImageFormat::Png && d.color_table &&
      !d.color_table->colors.empty() && d.color_table->colors.size() <= 256) {
    return export_palette_png(d, options);
  }
  std::vector<std::string> warnings;
  auto flat = flatten_to_image(d, warnings);
  if (!flat.ok()) return core::Err{std::move(flat).error()};
  DecodedImage image = std::move(flat).value();
  if (options.drop_text_metadata) {
    image.metadata.xmp.reset();
    image.metadata.texts.clear();
  }
  const codecs::FormatCaps& caps = codecs::format_caps(format);
  const std::string_view name = codecs::format_name(format);
  if (codecs::has_alpha(image.layout) && !caps.alpha) {
    auto over = composite_over_white(image);
    if (!over.ok()) return core::Err{std::move(over).error()};
    image = std::move(over).value();
    warnings.push_back(fmt::format("transparency composited over white for {}", name));
  }
  if (is_cmyk(image.layout) && std::none_of(caps.layouts.begin(), caps.layouts.end(),
                                            [](ChannelLayout l) { return is_cmyk(l); })) {
    auto rgb = cmyk_to_srgb(image);
    if (!rgb.ok()) return core::Err{std::move(rgb).error()};
    image = std::move(rgb).value();
    warnings.push_back(
        fmt::format("CMYK converted to sRGB for {} through the document's colour profile", name));
  }
  if (format == ImageFormat::OpenExr || format == ImageFormat::Hdr) {
    auto linear = convert_rgb_to_profile(
        image, *cms::builtin_profile(cms::BuiltinProfile::LinearSrgb),
        cms::RenderingIntent::RelativeColorimetric, false, SampleFormat::F32);
    if (!linear.ok()) return core::Err{std::move(linear).error()};
    if (*linear) image = std::move(**linear);
  } else if (!caps.icc) {
    auto srgb = convert_rgb_to_profile(image, *cms::builtin_profile(cms::BuiltinProfile::Srgb),
                                       cms::RenderingIntent::Perceptual, true, image.sample);
    if (!srgb.ok()) return core::Err{std::move(srgb).error()};
    if (*srgb) {
      image = std::move(**srgb);
      warnings.push_back(fmt::format(
          "colours converted to sRGB; {} can't embed the document's colour profile", name));
    }
  }
  return encode_with_notes(image, format, options, std::move(warnings));
}

}  // namespace av::io
