#include "io/import_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "cms/builtin_profiles.h"
#include "cms/icc_writer.h"
#include "codecs/decode.h"
#include "codecs/format.h"
#include "codecs/image.h"
#include "core/parallel.h"
#include "io/import_internal.h"
#include "io/io_error.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace av::io {

namespace {

using codecs::ChannelLayout;
using codecs::SampleFormat;

// At most this many input bytes are converted at once.
constexpr std::size_t kConvertBandBytes = 33554432;

struct TargetForm {
  color::ColorMode mode;
  color::SampleDepth depth;
  ChannelLayout layout;
  SampleFormat sample;
};

TargetForm target_form(ChannelLayout layout, SampleFormat sample) {
  TargetForm t{color::ColorMode::Rgb, color::SampleDepth::U8, ChannelLayout::Rgba,
               SampleFormat::U8};
  switch (layout) {
    case ChannelLayout::Gray:
    case ChannelLayout::GrayA:
      t.mode = color::ColorMode::Grayscale;
      t.layout = ChannelLayout::GrayA;
      break;
    case ChannelLayout::Rgb:
    case ChannelLayout::Rgba:
      break;
    case ChannelLayout::Cmyk:
    case ChannelLayout::CmykA:
      t.mode = color::ColorMode::Cmyk;
      t.layout = ChannelLayout::CmykA;
      break;
  }
  switch (sample) {
    case SampleFormat::U8:
      break;
    case SampleFormat::U16:
      t.depth = color::SampleDepth::U16;
      t.sample = SampleFormat::U16;
      break;
    case SampleFormat::F16:
    case SampleFormat::F32:
      t.depth = color::SampleDepth::F32;
      t.sample = SampleFormat::F32;
      break;
  }
  return t;
}

const doc::Bytes& linear_srgb_icc() {
  static const doc::Bytes bytes = [] {
    auto profile = cms::builtin_profile(cms::BuiltinProfile::LinearSrgb);
    return *cms::profile_icc_bytes(*profile);
  }();
  return bytes;
}

// Whether the conversion only adds an opaque alpha channel to samples that
// stay as they are.
bool adds_alpha_only(const codecs::DecodedImage& image, const TargetForm& target) {
  return image.sample == target.sample && !codecs::has_alpha(image.layout) &&
         codecs::channel_count(target.layout) == codecs::channel_count(image.layout) + 1 &&
         codecs::color_channel_count(target.layout) == codecs::color_channel_count(image.layout);
}

// Rows of `image` from `first_row` on, each pixel followed by an opaque alpha
// sample; split over the pool (each part writes its own pixels).
template <typename Sample>
void append_opaque_alpha(const codecs::DecodedImage& image, std::size_t first_row, std::size_t rows,
                         Sample opaque, std::vector<std::uint8_t>& out) {
  const std::size_t colours = codecs::channel_count(image.layout);
  const std::size_t pixels = rows * image.width;
  out.resize(pixels * (colours + 1) * sizeof(Sample));
  const std::size_t in_pixel = colours * sizeof(Sample);
  const std::size_t out_pixel = in_pixel + sizeof(Sample);
  const std::uint8_t* in = image.pixels.data() + first_row * image.width * in_pixel;
  std::uint8_t* dst = out.data();
  core::parallel_for_chunks(pixels, 65536, [&](std::size_t lo, std::size_t hi) {
    for (std::size_t i = lo; i < hi; ++i) {
      std::memcpy(dst + i * out_pixel, in + i * in_pixel, in_pixel);
      std::memcpy(dst + i * out_pixel + in_pixel, &opaque, sizeof(Sample));
    }
  });
}

}  // namespace

IoResult<ImportedDocument> import_flat_image(std::string_view path,
                                             std::span<const std::uint8_t> bytes) {
  return import_flat_image_within(path, bytes, codecs::kDefaultDecodeLimits);
}

IoResult<ImportedDocument> import_flat_image_within(std::string_view path,
                                                    std::span<const std::uint8_t> bytes,
                                                    const codecs::DecodeLimits& limits) {
  const std::optional<codecs::ImageFormat> format = codecs::detect_image_format(bytes);
  if (!format) return core::Err{IoError::codec("unrecognized image format")};
  auto decoded = codecs::decode_image(*format, bytes, limits);
  if (!decoded.ok()) return core::Err{IoError::codec(decoded.error().to_string())};
  if (*format == codecs::ImageFormat::Tiff && decoded->metadata.layer_data) {
    // The layers a TIFF carries are read by the layered-document mapping.
    return core::Err{not_available_yet("Layered TIFF import")};
  }
  auto imported = image_to_document(path, decoded.value());
  if (!imported.ok()) return imported;
  doc::Document& d = imported->document;
  if ((*format == codecs::ImageFormat::OpenExr || *format == codecs::ImageFormat::Hdr) &&
      d.mode == color::ColorMode::Rgb && !d.icc_profile) {
    static const doc::SharedBytes shared{linear_srgb_icc()};
    d.icc_profile = shared;
  }
  return imported;
}

IoResult<ImportedDocument> image_to_document(std::string_view path,
                                             const codecs::DecodedImage& image) {
  ImportedDocument out;
  for (const codecs::DecodeNote& note : image.notes) out.warnings.push_back(note.to_string());
  const TargetForm target = target_form(image.layout, image.sample);
  if (image.sample == SampleFormat::F16) {
    out.warnings.emplace_back("16-bit float samples are stored as 32-bit float");
  }
  doc::Document d =
      doc::document_new(std::string(path), static_cast<std::int32_t>(image.width),
                        static_cast<std::int32_t>(image.height), target.mode, target.depth);
  const color::PixelFormat format{target.mode, target.depth, true};
  raster::Surface surface = raster::surface_new(format);
  const auto width = static_cast<std::int32_t>(image.width);
  const auto height = static_cast<std::int32_t>(image.height);
  if (image.layout == target.layout && image.sample == target.sample) {
    raster::surface_write_region_interleaved(surface, color::Rect{0, 0, width, height},
                                             image.pixels);
  } else if (image.height > 0 && adds_alpha_only(image, target)) {
    const std::size_t row_bytes = std::max<std::size_t>(image.pixels.size() / image.height, 1);
    const std::size_t band_rows = std::max<std::size_t>(kConvertBandBytes / row_bytes, 1);
    std::vector<std::uint8_t> band;
    for (std::size_t y = 0; y < image.height; y += band_rows) {
      const std::size_t rows = std::min<std::size_t>(band_rows, image.height - y);
      switch (image.sample) {
        case SampleFormat::U8:
          append_opaque_alpha<std::uint8_t>(image, y, rows, 255, band);
          break;
        case SampleFormat::U16:
          append_opaque_alpha<std::uint16_t>(image, y, rows, 65535, band);
          break;
        default:
          append_opaque_alpha<float>(image, y, rows, 1.0f, band);
          break;
      }
      const auto y0 = static_cast<std::int32_t>(y);
      raster::surface_write_region_interleaved(
          surface, color::Rect{0, y0, width, y0 + static_cast<std::int32_t>(rows)}, band);
    }
  } else if (image.height > 0) {
    const std::size_t row_bytes = std::max<std::size_t>(image.pixels.size() / image.height, 1);
    const std::size_t band_rows = std::max<std::size_t>(kConvertBandBytes / row_bytes, 1);
    for (std::size_t y = 0; y < image.height; y += band_rows) {
      const std::size_t rows = std::min<std::size_t>(band_rows, image.height - y);
      const auto first = image.pixels.begin() + static_cast<std::ptrdiff_t>(y * row_bytes);
      const auto last = first + static_cast<std::ptrdiff_t>(rows * row_bytes);
      auto band = codecs::DecodedImage::from_raw(image.width, static_cast<std::uint32_t>(rows),
                                                 image.layout, image.sample,
                                                 std::vector<std::uint8_t>(first, last));
      if (!band.ok()) return core::Err{IoError::codec(band.error().to_string())};
      const codecs::DecodedImage converted = band->convert(target.layout, target.sample);
      const auto y0 = static_cast<std::int32_t>(y);
      raster::surface_write_region_interleaved(
          surface, color::Rect{0, y0, width, y0 + static_cast<std::int32_t>(rows)},
          converted.pixels);
    }
  }
  raster::surface_drop_default_tiles(surface);

  doc::Layer layer{doc::LayerContent(std::move(surface))};
  layer.name = "Background";
  if (!codecs::has_alpha(image.layout)) {
    layer.locks.transparency = true;
    layer.locks.position = true;
  }
  d.layers.push_back(std::move(layer));

  if (image.icc_profile) d.icc_profile = doc::SharedBytes(*image.icc_profile);
  if (image.metadata.exif) d.metadata.exif = doc::SharedBytes(*image.metadata.exif);
  d.metadata.xmp = image.metadata.xmp;
  d.metadata.text = image.metadata.texts;
  if (image.metadata.dpi) {
    const auto [h, v] = *image.metadata.dpi;
    d.resolution_dpi = h;
    if (std::fabs(h - v) >= 0.01f) {
      out.warnings.push_back(fmt::format(
          "the vertical resolution ({:.2f} ppi) differs from the horizontal ({:.2f} ppi); the "
          "document keeps {:.2f} ppi for both",
          v, h, h));
    }
  }
  out.document = std::move(d);
  return out;
}

}  // namespace av::io
