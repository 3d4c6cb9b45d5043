// PNG: the decode route over libpng. libpng reports errors by longjmp, so
// every call into it sits in a small frame that owns no C++ object with a
// destructor; the C++ side allocates before and cleans up after.

#include <csetjmp>
#include <cstring>
#include <new>

#include <fmt/format.h>
#include <png.h>

#include "codecs/catalog.h"
#include "codecs/codecs/readers_internal.h"
#include "codecs/codecs/writers_internal.h"

namespace av::codecs {

namespace {

constexpr ImageFormat kPng = ImageFormat::Png;

// Plain state shared with libpng's callbacks.
struct PngRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  std::uint64_t max_alloc = 0;
  std::uint64_t allocated = 0;  // live bytes libpng holds
  bool memory_limit = false;    // an allocation was refused for the limit
  char message[256] = {};
};

void on_error(png_structp png, png_const_charp msg) {
  auto* r = static_cast<PngRead*>(png_get_error_ptr(png));
  std::snprintf(r->message, sizeof r->message, "%s", msg ? msg : "");
  png_longjmp(png, 1);
}
void on_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<PngRead*>(png_get_io_ptr(png));
  if (n > r->size - r->pos) {
    std::memcpy(out, r->data + r->pos, r->size - r->pos);
    r->pos = r->size;
    png_error(png, "Read Error: file ends early");
  }
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
}

// libpng's own allocations count against max_alloc; each block keeps its
// size in front of it.
png_voidp on_malloc(png_structp png, png_alloc_size_t n) {
  auto* r = static_cast<PngRead*>(png_get_mem_ptr(png));
  if (n > r->max_alloc - std::min(r->max_alloc, r->allocated)) {
    r->memory_limit = true;
    return nullptr;
  }
  auto* block = static_cast<std::uint64_t*>(std::malloc(n + 16));
  if (!block) return nullptr;
  block[0] = n;
  r->allocated += n;
  return block + 2;
}
void on_free(png_structp png, png_voidp p) {
  if (!p) return;
  auto* r = static_cast<PngRead*>(png_get_mem_ptr(png));
  auto* block = static_cast<std::uint64_t*>(p) - 2;
  r->allocated -= block[0];
  std::free(block);
}

// Stage 1: the header chunks and the output transformation.
bool png_stage_header(PngRead* r) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_set_read_fn(r->png, r, on_read);
  static const png_byte kText[] = "tEXt\0zTXt\0iTXt";
  png_set_keep_unknown_chunks(r->png, PNG_HANDLE_CHUNK_NEVER, kText, 3);
  png_set_chunk_malloc_max(r->png, r->max_alloc);
  png_read_info(r->png, r->info);
  png_set_expand(r->png);
  png_set_swap(r->png);  // 16-bit samples little-endian, as the record keeps them
  png_set_interlace_handling(r->png);
  png_read_update_info(r->png, r->info);
  return true;
}

// Stage 2: the first frame into the caller's rows.
bool png_stage_rows(PngRead* r, png_bytepp rows) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_read_image(r->png, rows);
  return true;
}

// Stage 3: the chunks after the image data, up to IEND.
bool png_stage_end(PngRead* r) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_read_end(r->png, r->info);
  return true;
}

CodecError png_error_to_codec_error(const PngRead& r) {
  if (r.memory_limit) return CodecError::limit_exceeded("PNG decoder memory limit");
  return CodecError::malformed(kPng, r.message);
}

// The acTL frame count and whether an fcTL precedes the image data.
struct Animation {
  std::optional<std::uint32_t> frames;
  bool default_in_animation = false;
};

Animation scan_animation(std::span<const std::uint8_t> d) {
  Animation a;
  std::size_t pos = 8;
  while (d.size() >= pos + 12) {
    const std::uint32_t len = (std::uint32_t{d[pos]} << 24) | (d[pos + 1] << 16) |
                              (d[pos + 2] << 8) | d[pos + 3];
    const std::uint8_t* type = &d[pos + 4];
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
    if (std::uint64_t{len} + 12 > d.size() - pos) break;
    const std::uint8_t* body = &d[pos + 8];
    if (std::memcmp(type, "acTL", 4) == 0 && len >= 4) {
      a.frames = (std::uint32_t{body[0]} << 24) | (body[1] << 16) | (body[2] << 8) | body[3];
    } else if (std::memcmp(type, "fcTL", 4) == 0) {
      a.default_in_animation = true;
    }
    pos += 12 + std::size_t{len};
  }
  return a;
}

// Owns the libpng structures for one decode.
class PngReader {
 public:
  PngReader(std::span<const std::uint8_t> bytes, std::uint64_t max_alloc) {
    r_.data = bytes.data();
    r_.size = bytes.size();
    r_.max_alloc = max_alloc;
    r_.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &r_, on_error, on_warning, &r_,
                                      on_malloc, on_free);
    if (r_.png) r_.info = png_create_info_struct(r_.png);
  }
  ~PngReader() {
    if (r_.png) png_destroy_read_struct(&r_.png, r_.info ? &r_.info : nullptr, nullptr);
  }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  PngRead& state() { return r_; }

 private:
  PngRead r_;
};

bool sniff_png(std::span<const std::uint8_t> d) {
  static constexpr std::uint8_t kSig[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return d.size() >= 8 && std::memcmp(d.data(), kSig, 8) == 0;
}

constexpr std::string_view kExtensions[] = {"png", "apng"};
constexpr SampleFormat kSamples[] = {SampleFormat::U8, SampleFormat::U16};
constexpr ChannelLayout kLayouts[] = {ChannelLayout::Gray, ChannelLayout::GrayA,
                                      ChannelLayout::Rgb, ChannelLayout::Rgba};

}  // namespace

CodecResult<DecodedImage> decode_png(std::span<const std::uint8_t> bytes,
                                     const DecodeLimits& limits) {
  PngReader reader(bytes, limits.max_alloc);
  PngRead& r = reader.state();
  if (!r.png || !r.info) return core::Err{CodecError::limit_exceeded("PNG decoder memory limit")};
  if (!png_stage_header(&r)) return core::Err{png_error_to_codec_error(r)};

  const std::uint32_t width = png_get_image_width(r.png, r.info);
  const std::uint32_t height = png_get_image_height(r.png, r.info);
  AV_TRY(check_decode_limits(limits, width, height, 8));

  const int color = png_get_color_type(r.png, r.info);
  const int depth = png_get_bit_depth(r.png, r.info);
  ChannelLayout layout;
  switch (color) {
    case PNG_COLOR_TYPE_GRAY: layout = ChannelLayout::Gray; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: layout = ChannelLayout::GrayA; break;
    case PNG_COLOR_TYPE_RGB: layout = ChannelLayout::Rgb; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: layout = ChannelLayout::Rgba; break;
    default: return core::Err{codec_malformed(kPng, "palette was not expanded")};
  }
  if (depth != 8 && depth != 16) {
    return core::Err{CodecError::malformed(kPng, fmt::format("unexpected output bit depth {}",
                                                             depth))};
  }
  const std::uint64_t channels = channel_count(layout);
  std::uint64_t bits, row_bytes, total;
  if (__builtin_mul_overflow(std::uint64_t{width}, channels * depth, &bits) ||
      __builtin_add_overflow(bits, 7, &bits) ||
      __builtin_mul_overflow(bits / 8, std::uint64_t{height}, &total) ||
      total > static_cast<std::uint64_t>(INT64_MAX)) {
    return core::Err{codec_malformed(kPng, "image too large")};
  }
  row_bytes = bits / 8;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(total));
  {
    std::vector<png_bytep> rows(height);
    for (std::uint32_t y = 0; y < height; ++y) rows[y] = pixels.data() + y * row_bytes;
    if (!png_stage_rows(&r, rows.data())) return core::Err{png_error_to_codec_error(r)};
  }
  r.memory_limit = false;
  if (!png_stage_end(&r) && r.memory_limit) {
    return core::Err{CodecError::limit_exceeded("PNG decoder memory limit")};
  }

  DecodedImage image;
  AV_TRY_ASSIGN(image, DecodedImage::from_raw(width, height, layout,
                                              depth == 16 ? SampleFormat::U16 : SampleFormat::U8,
                                              std::move(pixels)));
  png_charp icc_name = nullptr;
  int compression = 0;
  png_bytep icc = nullptr;
  png_uint_32 icc_len = 0;
  if (png_get_iCCP(r.png, r.info, &icc_name, &compression, &icc, &icc_len) && icc) {
    image.icc_profile = std::vector<std::uint8_t>(icc, icc + icc_len);
  }
  png_uint_32 exif_len = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(r.png, r.info, &exif_len, &exif) && exif) {
    image.metadata.exif = std::vector<std::uint8_t>(exif, exif + exif_len);
  }
  png_uint_32 xres = 0, yres = 0;
  int unit = 0;
  if (png_get_pHYs(r.png, r.info, &xres, &yres, &unit) && unit == PNG_RESOLUTION_METER &&
      xres != 0 && yres != 0) {
    image.metadata.dpi = std::pair{static_cast<float>(xres * 0.0254),
                                   static_cast<float>(yres * 0.0254)};
  }
  if (r.pos > bytes.size()) return core::Err{codec_malformed(kPng, "invalid PNG reader position")};
  AV_TRY(read_png_text_chunks(bytes, r.pos, limits.max_alloc, image.metadata));

  const Animation anim = scan_animation(bytes.first(r.pos));
  if (anim.frames) {
    const std::uint64_t total_frames = std::uint64_t{*anim.frames} + (anim.default_in_animation ? 0 : 1);
    if (total_frames >= 2) {
      image.notes.push_back(DecodeNote::first_frame_only(
          total_frames <= UINT32_MAX ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(total_frames))
                                     : std::nullopt));
    }
  }
  return image;
}

constinit const FormatEntry kPngEntry{
    ImageFormat::Png, "Png", "PNG", kExtensions, sniff_png, decode_png, nullptr,
    // dec enc alpha icc exif xmp dpi texts anim lossy
    {kSamples, kLayouts, true, true, true, true, true, true, true, true, true, false},
    encode_png};

}  // namespace av::codecs
