#include "io/export_flatten.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <fmt/format.h>

#include "cms/builtin_profiles.h"
#include "cms/icc_writer.h"
#include "codecs/image.h"
#include "color/blend.h"
#include "color/pixel_format.h"
#include "compose/compose.h"
#include "compose/context.h"
#include "compose/fx_pattern.h"
#include "core/checked.h"
#include "doc/document.h"
#include "doc/layer_options.h"
#include "io/channel_coding.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace av::io {

namespace {

using codecs::ChannelLayout;
using codecs::SampleFormat;
using color::ColorMode;

constexpr std::size_t kCopyBandBytes = 33554432;
constexpr std::uint64_t kComposeBandPixels = 8388608;
constexpr std::uint64_t kPatternBudget = 67108864;

ColorMode composite_mode(ColorMode mode) {
  switch (mode) {
    case ColorMode::Bitmap:
    case ColorMode::Duotone:
      return ColorMode::Grayscale;
    case ColorMode::Indexed:
    case ColorMode::Multichannel:
      return ColorMode::Rgb;
    default:
      return mode;
  }
}

SampleFormat output_sample(color::SampleDepth depth) {
  switch (depth) {
    case color::SampleDepth::U8:
      return SampleFormat::U8;
    case color::SampleDepth::U16:
      return SampleFormat::U16;
    case color::SampleDepth::F32:
      return SampleFormat::F32;
  }
  return SampleFormat::U8;
}

std::string_view mode_name(ColorMode mode) {
  return mode == ColorMode::Cmyk ? "Cmyk" : mode == ColorMode::Lab ? "Lab" : "Rgb";
}

IoError out_of_memory(std::uint64_t bytes) {
  return IoError::unsupported(fmt::format("not enough memory for a {} MB image", bytes >> 20));
}

const doc::Bytes& srgb_icc() {
  static const doc::Bytes bytes =
      *cms::profile_icc_bytes(*cms::builtin_profile(cms::BuiltinProfile::Srgb));
  return bytes;
}

void attach_metadata(codecs::DecodedImage& image, const doc::Document& d) {
  if (d.metadata.exif) image.metadata.exif = *d.metadata.exif;
  image.metadata.xmp = d.metadata.xmp;
  image.metadata.texts = d.metadata.text;
  image.metadata.dpi = std::make_pair(d.resolution_dpi, d.resolution_dpi);
}

// Appends `value` in the sample format: NaN as 0; U8 and U16 clamped and
// rounded half away from zero; F32 as it is.
void push_sample(SampleFormat sample, std::uint8_t*& out, float value) {
  if (std::isnan(value)) value = 0.0f;
  switch (sample) {
    case SampleFormat::U8:
      *out++ = static_cast<std::uint8_t>(std::round(std::clamp(value, 0.0f, 1.0f) * 255.0f));
      break;
    case SampleFormat::U16: {
      const auto v =
          static_cast<std::uint16_t>(std::round(std::clamp(value, 0.0f, 1.0f) * 65535.0f));
      *out++ = static_cast<std::uint8_t>(v & 0xFF);
      *out++ = static_cast<std::uint8_t>(v >> 8);
      break;
    }
    case SampleFormat::F16:
    case SampleFormat::F32:
      std::memcpy(out, &value, 4);
      out += 4;
      break;
  }
}

bool alpha_is_opaque(std::span<const std::uint8_t> pixel, SampleFormat sample) {
  const std::size_t n = codecs::bytes_per_sample(sample);
  const std::uint8_t* a = pixel.data() + pixel.size() - n;
  switch (sample) {
    case SampleFormat::U8:
      return a[0] == 255;
    case SampleFormat::U16:
      return (a[0] | (a[1] << 8)) == 65535;
    default: {
      float f = 0;
      std::memcpy(&f, a, 4);
      return f >= 1.0f;
    }
  }
}

// Drops the last sample of every pixel in place.
void strip_alpha(std::vector<std::uint8_t>& bytes, std::size_t pixel_bytes,
                 std::size_t sample_bytes) {
  const std::size_t keep = pixel_bytes - sample_bytes;
  const std::size_t pixels = bytes.size() / pixel_bytes;
  for (std::size_t i = 0; i < pixels; ++i) {
    std::memmove(bytes.data() + i * keep, bytes.data() + i * pixel_bytes, keep);
  }
  bytes.resize(pixels * keep);
  bytes.shrink_to_fit();
}

ChannelLayout layout_for(ColorMode mode, bool alpha) {
  switch (mode) {
    case ColorMode::Grayscale:
      return alpha ? ChannelLayout::GrayA : ChannelLayout::Gray;
    case ColorMode::Cmyk:
      return alpha ? ChannelLayout::CmykA : ChannelLayout::Cmyk;
    default:
      return alpha ? ChannelLayout::Rgba : ChannelLayout::Rgb;
  }
}

IoResult<codecs::DecodedImage> copy_single_layer(const doc::Document& d,
                                                 const raster::Surface& surface) {
  const auto width = static_cast<std::uint32_t>(std::max(d.size.width, 0));
  const auto height = static_cast<std::uint32_t>(std::max(d.size.height, 0));
  const SampleFormat sample = output_sample(d.depth);
  const std::size_t pixel_bytes = surface.pixel_size();
  const std::size_t sample_bytes = codecs::bytes_per_sample(sample);
  const std::optional<std::size_t> total = core::checked_product(width, height, pixel_bytes);
  if (!total) return core::Err{IoError::unsupported("image too large")};
  std::vector<std::uint8_t> bytes;
  try {
    bytes.reserve(*total);
  } catch (const std::bad_alloc&) {
    return core::Err{out_of_memory(*total)};
  }
  const std::size_t row_bytes = std::max<std::size_t>(pixel_bytes * width, 1);
  const std::size_t band_rows = std::max<std::size_t>(kCopyBandBytes / row_bytes, 1);
  bool opaque = true;
  for (std::uint32_t y = 0; y < height; y += static_cast<std::uint32_t>(band_rows)) {
    const auto rows = static_cast<std::uint32_t>(std::min<std::size_t>(band_rows, height - y));
    const std::vector<std::uint8_t> band = raster::surface_read_region_bytes(
        surface, color::Rect{0, static_cast<std::int32_t>(y), static_cast<std::int32_t>(width),
                             static_cast<std::int32_t>(y + rows)});
    if (opaque) {
      for (std::size_t at = 0; at < band.size(); at += pixel_bytes) {
        if (!alpha_is_opaque({band.data() + at, pixel_bytes}, sample)) {
          opaque = false;
          break;
        }
      }
    }
    bytes.insert(bytes.end(), band.begin(), band.end());
  }
  if (opaque) strip_alpha(bytes, pixel_bytes, sample_bytes);
  auto image = codecs::DecodedImage::from_raw(
      width, height, layout_for(composite_mode(d.mode), !opaque), sample, std::move(bytes));
  if (!image.ok()) return core::Err{IoError::codec(image.error().to_string())};
  codecs::DecodedImage out = std::move(image).value();
  if (d.icc_profile) out.icc_profile = *d.icc_profile;
  attach_metadata(out, d);
  return out;
}

IoResult<codecs::DecodedImage> composite_document(const doc::Document& d,
                                                  std::vector<std::string>& warnings) {
  warnings.push_back(
      fmt::format("{} layer(s) flattened; layers, masks and blend modes are not kept",
                  doc::layer_tree_flatten(d).size()));
  const ColorMode mode = composite_mode(d.mode);
  const bool to_srgb = mode == ColorMode::Cmyk || mode == ColorMode::Lab;
  if (to_srgb) {
    warnings.push_back(fmt::format("{} composite written as sRGB RGB (colour-managed conversion)",
                                   mode_name(mode)));
  }
  const bool gray = mode == ColorMode::Grayscale;
  const std::size_t channels = gray ? 2 : 4;
  const SampleFormat sample = output_sample(d.depth);
  const std::size_t sample_bytes = codecs::bytes_per_sample(sample);
  const auto width = static_cast<std::uint32_t>(std::max(d.size.width, 0));
  const auto height = static_cast<std::uint32_t>(std::max(d.size.height, 0));
  const std::optional<std::size_t> total =
      core::checked_product(width, height, channels, sample_bytes);
  if (!total) return core::Err{IoError::unsupported("image too large")};
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(*total);
  } catch (const std::bad_alloc&) {
    return core::Err{out_of_memory(*total)};
  }
  compose::PatternCache patterns(&d.patterns, kPatternBudget);
  const compose::ComposeContext context = compose::compose_context_new(d, patterns);
  const std::uint64_t band_rows =
      width <= kComposeBandPixels
          ? (kComposeBandPixels / std::max<std::uint32_t>(width, 1) + 255) / 256 * 256
          : 256;
  const std::size_t pixel_bytes = channels * sample_bytes;
  bool opaque = true;
  for (std::uint64_t y = 0; y < height; y += band_rows) {
    const std::uint64_t y1 = std::min<std::uint64_t>(y + band_rows, height);
    const color::Rect rect{0, static_cast<std::int32_t>(y), static_cast<std::int32_t>(width),
                           static_cast<std::int32_t>(y1)};
    const compose::RgbaRegion region =
        compose::compose_region_with(d, rect, compose::kComposeTile, context);
    if (opaque) {
      for (const compose::Rgba& p : region.pixels) {
        if (!(p[3] >= 1.0f)) {
          opaque = false;
          break;
        }
      }
    }
    std::uint8_t* base = bytes.data() + y * width * pixel_bytes;
    // Each range writes its own pixels: the bytes do not depend on the split.
    auto encode_range = [&](const WorkerRange& r) {
      std::uint8_t* out = base + r.first * pixel_bytes;
      for (std::size_t i = r.first; i < r.second; ++i) {
        const compose::Rgba& p = region.pixels[i];
        if (gray) {
          push_sample(sample, out, 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]);
        } else {
          push_sample(sample, out, p[0]);
          push_sample(sample, out, p[1]);
          push_sample(sample, out, p[2]);
        }
        push_sample(sample, out, p[3]);
      }
      return true;
    };
    (void)parallel_map_ordered(worker_ranges(region.pixels.size()), encode_range);
  }
  if (opaque) strip_alpha(bytes, pixel_bytes, sample_bytes);
  auto image = codecs::DecodedImage::from_raw(
      width, height, layout_for(gray ? ColorMode::Grayscale : ColorMode::Rgb, !opaque), sample,
      std::move(bytes));
  if (!image.ok()) return core::Err{IoError::codec(image.error().to_string())};
  codecs::DecodedImage out = std::move(image).value();
  if (to_srgb) {
    out.icc_profile = srgb_icc();
  } else if (d.icc_profile) {
    out.icc_profile = *d.icc_profile;
  }
  attach_metadata(out, d);
  return out;
}

}  // namespace

const raster::Surface* single_layer_surface(const doc::Document& d) {
  if (d.layers.size() != 1) return nullptr;
  const doc::Layer& layer = d.layers.front();
  if (!layer.visible || !(layer.opacity >= 1.0f) || !(layer.fill_opacity >= 1.0f)) return nullptr;
  if (layer.mask || (layer.vector_mask && layer.vector_mask->enabled)) return nullptr;
  if (!layer.effects.items.empty() || layer.effects.psd_raw) return nullptr;
  if (layer.blend != color::BlendMode::Normal && layer.blend != color::BlendMode::PassThrough) {
    return nullptr;
  }
  const bool channel_rules =
      d.mode == ColorMode::Grayscale || d.mode == ColorMode::Duotone || d.mode == ColorMode::Rgb;
  if (channel_rules &&
      (layer.excluded_channels != 0 || !doc::blend_if_is_default(layer.blend_if))) {
    return nullptr;
  }
  const auto* surface = std::get_if<raster::Surface>(&layer.content.value);
  if (!surface) return nullptr;
  const color::PixelFormat f = surface->format();
  if (!f.alpha || f.mode != composite_mode(d.mode) || f.sample != d.depth) return nullptr;
  return surface;
}

IoResult<codecs::DecodedImage> flatten_to_image(const doc::Document& d,
                                                std::vector<std::string>& warnings) {
  if (const raster::Surface* surface = single_layer_surface(d);
      surface && composite_mode(d.mode) != ColorMode::Lab) {
    return copy_single_layer(d, *surface);
  }
  return composite_document(d, warnings);
}

}  // namespace av::io
