// HEIF still images through the HEIF decoding adapter (libheif); AVIF is
// recognised and refused.

#include <cmath>
#include <cstring>

#include <fmt/format.h>
#include <libheif/heif.h>

#include "codecs/catalog.h"
#include "codecs/codec_internal.h"
#include "codecs/codecs/heif_glue.h"
#include "codecs/metadata.h"

namespace av::codecs {

namespace {

constexpr const char* kSequence =
    "this file holds an image sequence; only HEIF still images can be opened";
constexpr const char* kNotHevc = "the image is an overlay, an identity derivation or not HEVC-coded";
constexpr const char* kCrashed = "the HEIF decoder failed on this file";

HeifGlueError from_library(const heif_error& e) {
  const std::string text = e.message ? e.message : "unknown error";
  if (e.subcode == heif_suberror_No_hvcC_box) return {0, kNotHevc};
  if (e.code == heif_error_Unsupported_feature || e.code == heif_error_Unsupported_filetype) {
    return {0, text};
  }
  if (e.subcode == heif_suberror_Security_limit_exceeded) return {1, text};
  return {2, text};
}

// The context and the primary image's handle for one call.
class HeifFile {
 public:
  HeifFile() : ctx_(heif_context_alloc()) {}
  ~HeifFile() {
    if (handle_) heif_image_handle_release(handle_);
    if (ctx_) heif_context_free(ctx_);
  }
  HeifFile(const HeifFile&) = delete;
  HeifFile& operator=(const HeifFile&) = delete;

  // The header read: the container and the primary image's properties.
  core::Result<HeifInfo, HeifGlueError> open(std::span<const std::uint8_t> bytes) {
    if (!ctx_) return core::Err{HeifGlueError{2, kCrashed}};
    heif_error e = heif_context_read_from_memory_without_copy(ctx_, bytes.data(), bytes.size(),
                                                              nullptr);
    if (e.code != heif_error_Ok) {
      if (e.subcode == heif_suberror_No_meta_box) return core::Err{HeifGlueError{0, kSequence}};
      return core::Err{from_library(e)};
    }
    e = heif_context_get_primary_image_handle(ctx_, &handle_);
    if (e.code != heif_error_Ok) return core::Err{from_library(e)};
    HeifInfo info;
    info.display_width = static_cast<std::uint32_t>(heif_image_handle_get_width(handle_));
    info.display_height = static_cast<std::uint32_t>(heif_image_handle_get_height(handle_));
    info.stored_width = static_cast<std::uint32_t>(heif_image_handle_get_ispe_width(handle_));
    info.stored_height = static_cast<std::uint32_t>(heif_image_handle_get_ispe_height(handle_));
    info.has_alpha = heif_image_handle_has_alpha_channel(handle_) != 0;
    info.sixteen_bit = heif_image_handle_get_luma_bits_per_pixel(handle_) >= 9;
    return info;
  }
  heif_image_handle* handle() const { return handle_; }
  // Sides and pixel count of any image the library builds, from a pixel
  // limit: the library takes one side s and allows s x s pixels.
  void limit_pixels(std::uint64_t pixels) {
    if (!ctx_) return;
    std::uint64_t side = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(pixels)));
    while (side * side < pixels) ++side;
    heif_context_set_maximum_image_size_limit(ctx_, static_cast<int>(std::min<std::uint64_t>(side, INT32_MAX)));
  }

 private:
  heif_context* ctx_;
  heif_image_handle* handle_ = nullptr;
};

class HeifPixels {
 public:
  ~HeifPixels() {
    if (image) heif_image_release(image);
  }
  heif_image* image = nullptr;
};

std::optional<std::vector<std::uint8_t>> read_icc(heif_image_handle* h) {
  const std::size_t n = heif_image_handle_get_raw_color_profile_size(h);
  if (n == 0) return std::nullopt;
  std::vector<std::uint8_t> out(n);
  if (heif_image_handle_get_raw_color_profile(h, out.data()).code != heif_error_Ok) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> read_block(heif_image_handle* h, heif_item_id id) {
  const std::size_t n = heif_image_handle_get_metadata_size(h, id);
  std::vector<std::uint8_t> out(n);
  if (heif_image_handle_get_metadata(h, id, out.data()).code != heif_error_Ok) return std::nullopt;
  return out;
}

void read_metadata(heif_image_handle* h, HeifImage& out) {
  out.icc_profile = read_icc(h);
  const int count = heif_image_handle_get_number_of_metadata_blocks(h, nullptr);
  if (count <= 0) return;
  std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
  heif_image_handle_get_list_of_metadata_block_IDs(h, nullptr, ids.data(), count);
  for (heif_item_id id : ids) {
    const std::string type = heif_image_handle_get_metadata_type(h, id);
    const std::string content = heif_image_handle_get_metadata_content_type(h, id);
    if (type == "Exif" && !out.exif) {
      // The item starts with the offset of the TIFF header after it.
      auto block = read_block(h, id);
      if (!block || block->size() < 4) continue;
      const std::uint64_t skip = 4 + ((std::uint64_t{(*block)[0]} << 24) | ((*block)[1] << 16) |
                                      ((*block)[2] << 8) | (*block)[3]);
      if (skip > block->size()) continue;
      out.exif = std::vector<std::uint8_t>(block->begin() + static_cast<std::ptrdiff_t>(skip),
                                           block->end());
    } else if (type == "mime" && !out.xmp &&
               (content == "application/rdf+xml" || content == "application/xmp+xml")) {
      auto block = read_block(h, id);
      if (!block || !is_valid_utf8(*block)) continue;
      while (!block->empty() && block->back() == 0) block->pop_back();
      out.xmp = std::string(block->begin(), block->end());
    }
  }
}

core::Result<HeifImage, HeifGlueError> heif_decode_unguarded(std::span<const std::uint8_t> bytes,
                                                             const HeifRequest& request) {
  HeifFile file;
  HeifInfo info;
  AV_TRY_ASSIGN(info, file.open(bytes));
  const std::uint32_t w = request.apply_transforms ? info.display_width : info.stored_width;
  const std::uint32_t h = request.apply_transforms ? info.display_height : info.stored_height;
  const std::uint64_t pixels = std::uint64_t{w} * h;
  if (pixels > request.pixel_limit) {
    return core::Err{HeifGlueError{
        1, fmt::format("image would be {} pixels, above the {} pixel limit", pixels,
                       request.pixel_limit)}};
  }
  // The library's own size limit also bounds what a derived image (a grid)
  // declares apart from the sizes the header read reports.
  file.limit_pixels(request.pixel_limit);
  const heif_chroma chroma =
      info.sixteen_bit ? (info.has_alpha ? heif_chroma_interleaved_RRGGBBAA_LE
                                         : heif_chroma_interleaved_RRGGBB_LE)
                       : (info.has_alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  heif_decoding_options* options = heif_decoding_options_alloc();
  options->ignore_transformations = request.apply_transforms ? 0 : 1;
  HeifPixels decoded;
  const heif_error e =
      heif_decode_image(file.handle(), &decoded.image, heif_colorspace_RGB, chroma, options);
  heif_decoding_options_free(options);
  if (e.code != heif_error_Ok) return core::Err{from_library(e)};

  HeifImage out;
  out.width = static_cast<std::uint32_t>(heif_image_get_width(decoded.image, heif_channel_interleaved));
  out.height = static_cast<std::uint32_t>(heif_image_get_height(decoded.image, heif_channel_interleaved));
  out.has_alpha = info.has_alpha;
  out.sixteen_bit = info.sixteen_bit;
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(decoded.image, heif_channel_interleaved, &stride);
  if (!plane) return core::Err{HeifGlueError{2, "the decoded image has no pixel plane"}};
  const std::size_t row = std::size_t{out.width} * (info.has_alpha ? 4 : 3) * (info.sixteen_bit ? 2 : 1);
  out.pixels.resize(row * out.height);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    std::memcpy(&out.pixels[y * row], plane + static_cast<std::size_t>(y) * stride, row);
  }
  if (info.sixteen_bit) {
    // Samples come at the stored depth; the record's 16-bit range is 0..65535.
    const int bits = heif_image_get_bits_per_pixel_range(decoded.image, heif_channel_interleaved);
    const std::uint32_t max = bits > 0 && bits < 16 ? (1u << bits) - 1 : 65535;
    if (max != 65535) {
      for (std::size_t i = 0; i + 1 < out.pixels.size(); i += 2) {
        const std::uint32_t v = std::min<std::uint32_t>(out.pixels[i] | (out.pixels[i + 1] << 8), max);
        const std::uint32_t s = (v * 65535 + max / 2) / max;
        out.pixels[i] = static_cast<std::uint8_t>(s);
        out.pixels[i + 1] = static_cast<std::uint8_t>(s >> 8);
      }
    }
  }
  if (heif_check_filetype(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20))) !=
      heif_filetype_no) {
    read_metadata(file.handle(), out);
  }
  return out;
}

}  // namespace

core::Result<HeifInfo, HeifGlueError> heif_probe(std::span<const std::uint8_t> bytes) {
  try {
    HeifFile file;
    return file.open(bytes);
  } catch (...) {
    return core::Err{HeifGlueError{2, kCrashed}};
  }
}

core::Result<HeifImage, HeifGlueError> heif_decode(std::span<const std::uint8_t> bytes,
                                                   const HeifRequest& request) {
  try {
    return heif_decode_unguarded(bytes, request);
  } catch (...) {
    return core::Err{HeifGlueError{2, kCrashed}};
  }
}

CodecError heif_error_to_codec_error(const HeifGlueError& e) {
  switch (e.kind) {
    case 0: return CodecError::unsupported(ImageFormat::Heif, e.message);
    case 1: return CodecError::limit_exceeded(e.message);
    default: return CodecError::malformed(ImageFormat::Heif, e.message);
  }
}

namespace {

CodecResult<DecodedImage> decode_heif(std::span<const std::uint8_t> bytes,
                                      const DecodeLimits& limits) {
  const bool keep = limits.keep_orientation;
  auto probe = heif_probe(bytes);
  if (!probe.ok()) return core::Err{heif_error_to_codec_error(probe.error())};
  const HeifInfo& info = probe.value();
  AV_TRY(check_decode_limits(limits, keep ? info.stored_width : info.display_width,
                             keep ? info.stored_height : info.display_height,
                             (3 + (info.has_alpha ? 1 : 0)) * (info.sixteen_bit ? 2 : 1)));
  auto decoded = heif_decode(bytes, HeifRequest{limits.max_pixels, !keep});
  if (!decoded.ok()) return core::Err{heif_error_to_codec_error(decoded.error())};
  HeifImage& h = decoded.value();
  DecodedImage image;
  AV_TRY_ASSIGN(image, DecodedImage::from_raw(
                           h.width, h.height, h.has_alpha ? ChannelLayout::Rgba : ChannelLayout::Rgb,
                           h.sixteen_bit ? SampleFormat::U16 : SampleFormat::U8,
                           std::move(h.pixels)));
  image.icc_profile = std::move(h.icc_profile);
  if (keep) {
    image.metadata.exif = std::move(h.exif);
    image.metadata.xmp = std::move(h.xmp);
  } else {
    // The decoder turned the pixels upright already.
    if (h.exif) image.metadata.exif = exif_reset_orientation(*h.exif);
    if (h.xmp) image.metadata.xmp = xmp_reset_orientation(*h.xmp);
  }
  return image;
}

// The pixels leave the decoder upright; the final step turns nothing.
std::uint16_t heif_orientation(std::span<const std::uint8_t>, const DecodedImage&) { return 1; }

bool is_ftyp(std::span<const std::uint8_t> d) {
  return d.size() >= 12 && std::memcmp(d.data() + 4, "ftyp", 4) == 0;
}
bool sniff_avif(std::span<const std::uint8_t> d) { return is_ftyp(d) && ftyp_has_avif_brand(d); }
// AVIF comes first in the catalog, so an ftyp listing both kinds is AVIF.
bool sniff_heif(std::span<const std::uint8_t> d) { return is_ftyp(d) && ftyp_has_heif_brand(d); }

CodecResult<DecodedImage> decode_avif(std::span<const std::uint8_t>, const DecodeLimits&) {
  return decode_not_available(ImageFormat::Avif);
}

constexpr std::string_view kAvifExt[] = {"avif"};
constexpr std::string_view kHeifExt[] = {"heic", "heif", "hif"};
constexpr SampleFormat kAvifSamples[] = {SampleFormat::U8};
constexpr SampleFormat kHeifSamples[] = {SampleFormat::U8, SampleFormat::U16};
constexpr ChannelLayout kLayouts[] = {ChannelLayout::Rgb, ChannelLayout::Rgba};

}  // namespace

// Support rows: dec enc alpha icc exif xmp dpi texts anim lossy.
constinit const FormatEntry kAvifEntry{
    ImageFormat::Avif, "Avif", "AVIF", kAvifExt, sniff_avif, decode_avif, nullptr,
    {kAvifSamples, kLayouts, false, false, true, false, false, false, false, false, false, true}};
constinit const FormatEntry kHeifEntry{
    ImageFormat::Heif, "Heif", "HEIF", kHeifExt, sniff_heif, decode_heif, heif_orientation,
    {kHeifSamples, kLayouts, true, false, true, true, true, true, false, false, false, true}};

}  // namespace av::codecs
