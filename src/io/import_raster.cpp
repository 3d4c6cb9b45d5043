#include "io/import_raster.h"

#include <algorithm>
#include <array>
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
#include "raster/tile_buffer.h"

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

// The image's pixels as the surface's tiles, built in parallel: each tile is
// filled from the image's rows (an opaque alpha sample appended to every
// pixel when `add_alpha`), the parts outside the image left transparent.
void write_tiles(const codecs::DecodedImage& image, bool add_alpha, raster::Surface& surface) {
  const std::size_t sample = codecs::bytes_per_sample(image.sample);
  const std::size_t in_pixel = codecs::channel_count(image.layout) * sample;
  const std::size_t out_pixel = surface.pixel_size();
  std::array<std::uint8_t, 4> opaque{};
  switch (image.sample) {
    case SampleFormat::U8:
      opaque[0] = 255;
      break;
    case SampleFormat::U16:
      opaque[0] = opaque[1] = 255;
      break;
    default: {
      const float one = 1.0f;
      std::memcpy(opaque.data(), &one, 4);
    }
  }
  const auto side = static_cast<std::uint32_t>(raster::kTileSize);
  const std::uint32_t columns = (image.width + side - 1) / side;
  const std::uint32_t rows = (image.height + side - 1) / side;
  std::vector<raster::TileBuffer> tiles(std::size_t{columns} * rows);
  const std::size_t tile_bytes = raster::tile_byte_size(surface.format());
  core::parallel_for(tiles.size(), [&](std::size_t t) {
    const std::uint32_t tx = static_cast<std::uint32_t>(t % columns),
                        ty = static_cast<std::uint32_t>(t / columns);
    const std::uint32_t x0 = tx * side, y0 = ty * side;
    const std::uint32_t w = std::min(side, image.width - x0), h = std::min(side, image.height - y0);
    raster::TileBuffer tile = raster::TileBuffer::zeroed(tile_bytes);
    const std::span<std::uint8_t> out = tile.make_mut();
    for (std::uint32_t y = 0; y < h; ++y) {
      const std::uint8_t* src =
          image.pixels.data() + (std::size_t{y0 + y} * image.width + x0) * in_pixel;
      std::uint8_t* dst = out.data() + std::size_t{y} * side * out_pixel;
      if (!add_alpha) {
        std::memcpy(dst, src, std::size_t{w} * in_pixel);
        continue;
      }
      for (std::uint32_t x = 0; x < w; ++x) {
        std::memcpy(dst + x * out_pixel, src + x * in_pixel, in_pixel);
        std::memcpy(dst + x * out_pixel + in_pixel, opaque.data(), sample);
      }
    }
    tiles[t] = std::move(tile);
  });
  for (std::size_t t = 0; t < tiles.size(); ++t) {
    surface.insert_tile(static_cast<std::int32_t>(t % columns),
                        static_cast<std::int32_t>(t / columns), std::move(tiles[t]));
  }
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
  // The tiles are read straight from the pixel buffer: it must hold exactly
  // the image's pixels.
  if (auto sized = codecs::check_pixel_buffer(image.width, image.height, image.layout, image.sample,
                                              image.pixels.size());
      !sized.ok()) {
    return core::Err{IoError::codec(sized.error().to_string())};
  }
  if (image.layout == target.layout && image.sample == target.sample) {
    write_tiles(image, false, surface);
  } else if (adds_alpha_only(image, target)) {
    write_tiles(image, true, surface);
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
