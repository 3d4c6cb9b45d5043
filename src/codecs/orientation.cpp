#include "codecs/orientation.h"

#include <cstring>
#include <new>

#include <fmt/format.h>

#include "codecs/metadata.h"
#include "core/parallel.h"

namespace av::codecs {

namespace {

constexpr std::int64_t kBandRows = 64;
constexpr std::int64_t kBlockCols = 64;

struct RowWalk {
  std::int64_t start;
  std::int64_t step;
};

// Output row y reads input pixels start + x * step.
inline RowWalk row_walk(std::uint16_t o, std::int64_t y, std::int64_t w, std::int64_t h) {
  switch (o) {
    case 2:
      return {(y + 1) * w - 1, -1};
    case 3:
      return {(h - y) * w - 1, -1};
    case 4:
      return {(h - 1 - y) * w, 1};
    case 5:
      return {y, w};
    case 6:
      return {(h - 1) * w + y, -w};
    case 7:
      return {h * w - 1 - y, -w};
    default:  // 8
      return {w - 1 - y, w};
  }
}

// One band of output rows; a pixel moves as one unit of N bytes.
template <std::size_t N>
void orient_pixels(const std::uint8_t* in, std::uint16_t o, std::int64_t w, std::int64_t h,
                   std::int64_t out_w, std::int64_t band, std::int64_t band_rows,
                   std::uint8_t* out_band) {
  struct Unit {
    std::uint8_t b[N];
  };
  const Unit* src = reinterpret_cast<const Unit*>(in);
  Unit* dst = reinterpret_cast<Unit*>(out_band);
  if (o <= 4) {
    // Rows map to rows: whole rows, forwards or backwards, need no blocks.
    for (std::int64_t j = 0; j < band_rows; ++j) {
      const RowWalk r = row_walk(o, band * kBandRows + j, w, h);
      Unit* row = dst + j * out_w;
      const Unit* s = src + r.start;
      if (r.step == 1) {
        std::memcpy(row, s, static_cast<std::size_t>(out_w) * N);
      } else {
        for (std::int64_t x = 0; x < out_w; ++x) row[x] = s[-x];
      }
    }
    return;
  }
  for (std::int64_t x0 = 0; x0 < out_w; x0 += kBlockCols) {
    const std::int64_t x1 = std::min(out_w, x0 + kBlockCols);
    for (std::int64_t j = 0; j < band_rows; ++j) {
      const RowWalk r = row_walk(o, band * kBandRows + j, w, h);
      Unit* row = dst + j * out_w;
      const Unit* s = src + r.start;
      for (std::int64_t x = x0; x < x1; ++x) row[x] = s[x * r.step];
    }
  }
}

using Kernel = void (*)(const std::uint8_t*, std::uint16_t, std::int64_t, std::int64_t,
                        std::int64_t, std::int64_t, std::int64_t, std::uint8_t*);

Kernel kernel_for(std::size_t pixel_size) {
  switch (pixel_size) {
    case 1: return orient_pixels<1>;
    case 2: return orient_pixels<2>;
    case 3: return orient_pixels<3>;
    case 4: return orient_pixels<4>;
    case 5: return orient_pixels<5>;
    case 6: return orient_pixels<6>;
    case 8: return orient_pixels<8>;
    case 10: return orient_pixels<10>;
    case 12: return orient_pixels<12>;
    case 16: return orient_pixels<16>;
    default: return orient_pixels<20>;
  }
}

}  // namespace

CodecResult<DecodedImage> apply_orientation(DecodedImage image, std::uint16_t orientation) {
  if (orientation < 2 || orientation > 8) return image;
  if (image.width == 0 || image.height == 0) {
    return core::Err{CodecError::invalid_image(
        fmt::format("cannot orient {} {} {}x{}", channel_layout_name(image.layout),
                    sample_format_name(image.sample), image.width, image.height))};
  }
  const std::size_t pixel_size = channel_count(image.layout) * bytes_per_sample(image.sample);
  const bool swaps = orientation >= 5;
  const std::int64_t w = image.width;
  const std::int64_t h = image.height;
  const std::int64_t out_w = swaps ? h : w;
  const std::int64_t out_h = swaps ? w : h;

  std::vector<std::uint8_t> out;
  try {
    out.resize(image.pixels.size());
  } catch (const std::bad_alloc&) {
    return core::Err{CodecError::limit_exceeded(fmt::format(
        "cannot allocate {} bytes to orient the image", image.pixels.size()))};
  }
  const Kernel kernel = kernel_for(pixel_size);
  const std::int64_t bands = (out_h + kBandRows - 1) / kBandRows;
  const std::uint8_t* in = image.pixels.data();
  std::uint8_t* dst = out.data();
  auto run_band = [&](std::size_t b) {
    const std::int64_t band = static_cast<std::int64_t>(b);
    const std::int64_t rows = std::min(kBandRows, out_h - band * kBandRows);
    kernel(in, orientation, w, h, out_w, band, rows,
           dst + static_cast<std::size_t>(band * kBandRows * out_w) * pixel_size);
  };
  if (bands == 1) {
    run_band(0);
  } else {
    core::parallel_for(static_cast<std::size_t>(bands), run_band);
  }

  ImageMetadata metadata = image.metadata;
  if (metadata.exif) metadata.exif = exif_reset_orientation(*metadata.exif);
  if (metadata.xmp) metadata.xmp = xmp_reset_orientation(*metadata.xmp);
  if (swaps && metadata.dpi) std::swap(metadata.dpi->first, metadata.dpi->second);
  image.pixels = {};
  image.metadata = {};

  auto result = DecodedImage::from_raw(static_cast<std::uint32_t>(out_w),
                                       static_cast<std::uint32_t>(out_h), image.layout,
                                       image.sample, std::move(out));
  if (!result.ok()) return result;
  result->metadata = std::move(metadata);
  result->notes = std::move(image.notes);
  result->icc_profile = std::move(image.icc_profile);
  return result;
}

}  // namespace av::codecs
