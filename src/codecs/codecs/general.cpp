// The general image-library route: GIF (giflib; first frame composited
// here), BMP, TGA and Radiance HDR (stb_image, one decoder per format),
// QOI (libqoi) and ICO (ours). Each decoder reads its header, the limits are
// checked, and only then are pixels allocated.

#include <climits>
#include <cstring>
#include <new>

#include <fmt/format.h>
#include <gif_lib.h>

#include "codecs/catalog.h"
#include "codecs/codecs/library_internal.h"
#include "codecs/codecs/readers_internal.h"
#include "codecs/codecs/writers_internal.h"

#define QOI_IMPLEMENTATION
#define QOI_NO_STDIO
#define QOI_MALLOC(n) ::av::codecs::budget_malloc(n)
#define QOI_FREE(p) ::av::codecs::budget_free(p)
#include <qoi.h>

namespace av::codecs {

// --- Allocation budget of the C decoders.

namespace {

thread_local std::uint64_t t_remaining = UINT64_MAX;
thread_local bool t_refused = false;

}  // namespace

void* budget_malloc(std::size_t n) {
  if (n > t_remaining || n > SIZE_MAX - 16) {
    t_refused = true;
    return nullptr;
  }
  auto* block = static_cast<std::uint64_t*>(std::malloc(n + 16));
  if (!block) return nullptr;
  block[0] = n;
  t_remaining -= n;
  return block + 2;
}

void budget_free(void* p) {
  if (!p) return;
  auto* block = static_cast<std::uint64_t*>(p) - 2;
  t_remaining += block[0];
  std::free(block);
}

void* budget_realloc(void* p, std::size_t n) {
  if (!p) return budget_malloc(n);
  const std::uint64_t old = (static_cast<std::uint64_t*>(p) - 2)[0];
  void* fresh = budget_malloc(n);
  if (!fresh) return nullptr;
  std::memcpy(fresh, p, std::min<std::uint64_t>(old, n));
  budget_free(p);
  return fresh;
}

BudgetScope::BudgetScope(std::uint64_t max_alloc)
    : saved_remaining_(t_remaining), saved_refused_(t_refused) {
  t_remaining = max_alloc;
  t_refused = false;
}
BudgetScope::~BudgetScope() {
  t_remaining = saved_remaining_;
  t_refused = saved_refused_;
}
bool BudgetScope::refused() const { return t_refused; }

namespace {

core::Err<LibraryError> lib_error(LibraryError::Kind kind, std::string message) {
  return core::Err{LibraryError{kind, std::move(message), std::nullopt}};
}
core::Err<LibraryError> lib_malformed(std::string message) {
  return lib_error(LibraryError::Kind::Malformed, std::move(message));
}

// The limit check's own error, passed through unchanged.
core::Err<LibraryError> from_check(const CodecError& e) {
  return core::Err{LibraryError{LibraryError::Kind::Limit, e.message, e}};
}

// --- stb_image: BMP, TGA, HDR.

using StbProbe = bool (*)(std::span<const std::uint8_t>, int*, int*, int*);
using StbDecode = StbPixels (*)(std::span<const std::uint8_t>);

LibraryResult decode_stb(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                         StbProbe probe, StbDecode decode, bool is_float) {
  if (bytes.size() > INT_MAX) return lib_malformed("file is too large for the decoder");
  int w = 0, h = 0, ch = 0;
  if (!probe(bytes, &w, &h, &ch)) {
    // The probe keeps no reason; the decoder gives the library's own.
    BudgetScope scope(limits.max_alloc);
    StbPixels px = decode(bytes);
    budget_free(px.data);
    return lib_malformed(px.failure ? px.failure : "unknown image type");
  }
  if (ch < 1 || ch > 4) return lib_malformed("unsupported channel count");
  const std::uint64_t bps = is_float ? 4 : 1;
  const auto check = check_decode_limits(limits, static_cast<std::uint32_t>(w),
                                         static_cast<std::uint32_t>(h), bps * ch);
  if (!check.ok()) return from_check(check.error());
  BudgetScope scope(limits.max_alloc);
  StbPixels px = decode(bytes);
  if (!px.data) {
    if (scope.refused()) return lib_error(LibraryError::Kind::Limit, "out of memory");
    return lib_malformed(px.failure ? px.failure : "corrupt image");
  }
  LibraryImage out;
  out.width = static_cast<std::uint32_t>(px.width);
  out.height = static_cast<std::uint32_t>(px.height);
  constexpr ChannelLayout kLayouts[] = {ChannelLayout::Gray, ChannelLayout::GrayA,
                                        ChannelLayout::Rgb, ChannelLayout::Rgba};
  out.layout = kLayouts[px.channels - 1];
  out.sample = is_float ? SampleFormat::F32 : SampleFormat::U8;
  const std::size_t n = std::size_t{out.width} * out.height * px.channels * bps;
  out.pixels.assign(static_cast<const std::uint8_t*>(px.data),
                    static_cast<const std::uint8_t*>(px.data) + n);
  budget_free(px.data);
  return out;
}

// --- QOI.

LibraryResult decode_qoi_lib(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  if (bytes.size() < 14 || std::memcmp(bytes.data(), "qoif", 4) != 0) {
    return lib_malformed("invalid QOI header");
  }
  if (bytes.size() > INT_MAX) return lib_malformed("file is too large for the decoder");
  const auto be32 = [&](std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) |
           bytes[at + 3];
  };
  const std::uint32_t w = be32(4), h = be32(8);
  const unsigned channels = bytes[12];
  if (channels != 3 && channels != 4) return lib_malformed("invalid QOI channel count");
  const auto check = check_decode_limits(limits, w, h, channels);
  if (!check.ok()) return from_check(check.error());
  BudgetScope scope(limits.max_alloc);
  qoi_desc desc{};
  void* px = qoi_decode(bytes.data(), static_cast<int>(bytes.size()), &desc, 0);
  if (!px) {
    if (scope.refused()) return lib_error(LibraryError::Kind::Limit, "out of memory");
    return lib_malformed("invalid QOI data");
  }
  LibraryImage out;
  out.width = desc.width;
  out.height = desc.height;
  out.layout = desc.channels == 4 ? ChannelLayout::Rgba : ChannelLayout::Rgb;
  const std::size_t n = std::size_t{desc.width} * desc.height * desc.channels;
  out.pixels.assign(static_cast<const std::uint8_t*>(px), static_cast<const std::uint8_t*>(px) + n);
  budget_free(px);
  return out;
}

// --- GIF: the first frame, composited onto the logical screen.

struct GifInput {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

int gif_read(GifFileType* gif, GifByteType* out, int n) {
  auto* in = static_cast<GifInput*>(gif->UserData);
  const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n), in->size - in->pos);
  std::memcpy(out, in->data + in->pos, take);
  in->pos += take;
  return static_cast<int>(take);
}

class GifReader {
 public:
  explicit GifReader(GifInput* input) { gif_ = DGifOpen(input, gif_read, &error_); }
  ~GifReader() {
    int e = 0;
    if (gif_) DGifCloseFile(gif_, &e);
  }
  GifReader(const GifReader&) = delete;
  GifReader& operator=(const GifReader&) = delete;
  GifFileType* get() const { return gif_; }
  std::string message() const {
    const int code = gif_ ? gif_->Error : error_;
    const char* text = GifErrorString(code);
    return text ? text : "GIF decoding failed";
  }

 private:
  GifFileType* gif_ = nullptr;
  int error_ = 0;
};

LibraryResult decode_gif_lib(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  GifInput input{bytes.data(), bytes.size(), 0};
  GifReader reader(&input);
  GifFileType* gif = reader.get();
  if (!gif) return lib_malformed(reader.message());
  const std::uint32_t w = static_cast<std::uint32_t>(gif->SWidth);
  const std::uint32_t h = static_cast<std::uint32_t>(gif->SHeight);
  const auto check = check_decode_limits(limits, w, h, 4);
  if (!check.ok()) return from_check(check.error());

  int transparent = -1;
  while (true) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return lib_malformed(reader.message());
    if (type == TERMINATE_RECORD_TYPE) return lib_malformed("no image in the file");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return lib_malformed(reader.message());
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        GraphicsControlBlock gcb;
        DGifExtensionToGCB(ext[0], ext + 1, &gcb);
        transparent = gcb.TransparentColor;
      }
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return lib_malformed(reader.message());
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return lib_malformed(reader.message());
    break;
  }
  const GifImageDesc& desc = gif->Image;
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!map) return lib_malformed("no colour map");
  const std::uint64_t fw = static_cast<std::uint64_t>(std::max(desc.Width, 0));
  const std::uint64_t fh = static_cast<std::uint64_t>(std::max(desc.Height, 0));
  // The frame's rows (at most 65535 pixels each) are read one at a time;
  // what lies off the screen is dropped.
  LibraryImage out;
  out.width = w;
  out.height = h;
  out.layout = ChannelLayout::Rgba;
  out.pixels.assign(static_cast<std::size_t>(check.value()), 0);
  std::vector<GifPixelType> line(static_cast<std::size_t>(fw) + 1);
  auto put_row = [&](std::uint64_t row) {
    const std::int64_t y = desc.Top + static_cast<std::int64_t>(row);
    if (y < 0 || y >= static_cast<std::int64_t>(h)) return;
    for (std::uint64_t x = 0; x < fw; ++x) {
      const std::int64_t px = desc.Left + static_cast<std::int64_t>(x);
      if (px < 0 || px >= static_cast<std::int64_t>(w)) continue;
      const int index = line[x];
      if (index == transparent) continue;
      std::uint8_t* dst = &out.pixels[(static_cast<std::size_t>(y) * w + px) * 4];
      if (index < map->ColorCount) {
        dst[0] = map->Colors[index].Red;
        dst[1] = map->Colors[index].Green;
        dst[2] = map->Colors[index].Blue;
      }
      dst[3] = 255;
    }
  };
  const int width_arg = static_cast<int>(fw);
  if (desc.Interlace) {
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (std::uint64_t row = kStart[pass]; row < fh; row += kStep[pass]) {
        if (DGifGetLine(gif, line.data(), width_arg) == GIF_ERROR) {
          return lib_malformed(reader.message());
        }
        put_row(row);
      }
    }
  } else {
    for (std::uint64_t row = 0; row < fh; ++row) {
      if (DGifGetLine(gif, line.data(), width_arg) == GIF_ERROR) {
        return lib_malformed(reader.message());
      }
      put_row(row);
    }
  }
  return out;
}

// --- ICO: the largest entry, stored as PNG or as a DIB with an AND mask.

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}
std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8); }

LibraryResult decode_ico_dib(std::span<const std::uint8_t> dib, const DecodeLimits& limits) {
  if (dib.size() < 40) return lib_malformed("icon bitmap header is cut off");
  const std::uint32_t header = le32(&dib[0]);
  const std::int32_t width = static_cast<std::int32_t>(le32(&dib[4]));
  const std::int32_t height2 = static_cast<std::int32_t>(le32(&dib[8]));
  const std::uint32_t bpp = le16(&dib[14]);
  const std::uint32_t compression = le32(&dib[16]);
  std::uint32_t colors = le32(&dib[32]);
  if (header < 40 || header > dib.size()) return lib_malformed("invalid icon bitmap header");
  if (compression != 0) return lib_error(LibraryError::Kind::Unsupported, "compressed icon bitmaps are not supported");
  if (width <= 0 || height2 <= 0 || height2 % 2 != 0) return lib_malformed("invalid icon size");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) {
    return lib_error(LibraryError::Kind::Unsupported, fmt::format("icon bit depth {} is not supported", bpp));
  }
  const std::uint32_t w = static_cast<std::uint32_t>(width);
  const std::uint32_t h = static_cast<std::uint32_t>(height2 / 2);
  const auto check = check_decode_limits(limits, w, h, 4);
  if (!check.ok()) return from_check(check.error());
  if (bpp <= 8 && colors == 0) colors = 1u << bpp;
  if (bpp > 8) colors = 0;
  if (colors > 256) return lib_malformed("invalid icon palette size");
  const std::uint64_t palette_at = header;
  const std::uint64_t pixels_at = palette_at + std::uint64_t{colors} * 4;
  const std::uint64_t stride = ((std::uint64_t{w} * bpp + 31) / 32) * 4;
  const std::uint64_t mask_stride = ((std::uint64_t{w} + 31) / 32) * 4;
  const std::uint64_t mask_at = pixels_at + stride * h;
  const bool has_mask = mask_at + mask_stride * h <= dib.size();
  if (mask_at > dib.size()) return lib_malformed("icon bitmap is cut off");
  LibraryImage out;
  out.width = w;
  out.height = h;
  out.layout = ChannelLayout::Rgba;
  out.pixels.assign(static_cast<std::size_t>(check.value()), 0);
  bool any_alpha = false;
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = &dib[pixels_at + stride * (h - 1 - y)];
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* dst = &out.pixels[(std::size_t{y} * w + x) * 4];
      if (bpp >= 24) {
        const std::uint8_t* s = row + x * (bpp / 8);
        dst[0] = s[2], dst[1] = s[1], dst[2] = s[0];
        dst[3] = bpp == 32 ? s[3] : 255;
        any_alpha = any_alpha || (bpp == 32 && s[3] != 0);
      } else {
        const std::uint32_t bit = x * bpp;
        const std::uint32_t index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        if (index < colors) {
          const std::uint8_t* c = &dib[palette_at + index * 4];
          dst[0] = c[2], dst[1] = c[1], dst[2] = c[0];
        }
        dst[3] = 255;
      }
    }
  }
  // Without real alpha, the AND mask says which pixels are transparent.
  if (has_mask && !(bpp == 32 && any_alpha)) {
    for (std::uint32_t y = 0; y < h; ++y) {
      const std::uint8_t* row = &dib[mask_at + mask_stride * (h - 1 - y)];
      for (std::uint32_t x = 0; x < w; ++x) {
        const bool clear = (row[x / 8] >> (7 - x % 8)) & 1;
        out.pixels[(std::size_t{y} * w + x) * 4 + 3] = clear ? 0 : 255;
      }
    }
  }
  return out;
}

LibraryResult decode_ico_lib(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  if (bytes.size() < 6 || le16(&bytes[0]) != 0 || (le16(&bytes[2]) != 1 && le16(&bytes[2]) != 2)) {
    return lib_malformed("invalid icon directory");
  }
  const std::uint32_t count = le16(&bytes[4]);
  if (count == 0) return lib_malformed("the icon holds no images");
  if (6 + std::uint64_t{count} * 16 > bytes.size()) return lib_malformed("icon directory is cut off");
  // The largest entry, then the deepest.
  std::uint32_t best = 0;
  std::uint64_t best_key = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* e = &bytes[6 + i * 16];
    const std::uint64_t ew = e[0] ? e[0] : 256, eh = e[1] ? e[1] : 256;
    const std::uint64_t key = (ew * eh << 8) | std::min<std::uint32_t>(le16(e + 6), 255);
    if (i == 0 || key > best_key) best = i, best_key = key;
  }
  const std::uint8_t* e = &bytes[6 + best * 16];
  const std::uint64_t size = le32(e + 8), offset = le32(e + 12);
  if (offset > bytes.size() || size > bytes.size() - offset) return lib_malformed("icon image is cut off");
  const auto data = bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
  static constexpr std::uint8_t kPngSig[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (data.size() >= 8 && std::memcmp(data.data(), kPngSig, 8) == 0) {
    auto png = decode_png(data, limits);
    if (!png.ok()) {
      const CodecError& err = png.error();
      return lib_error(err.kind == CodecError::Kind::LimitExceeded ? LibraryError::Kind::Limit
                                                                    : LibraryError::Kind::Malformed,
                       err.kind == CodecError::Kind::LimitExceeded ? err.message
                                                                   : "embedded PNG: " + err.message);
    }
    const DecodedImage rgba = png->convert(ChannelLayout::Rgba, SampleFormat::U8);
    LibraryImage out;
    out.width = rgba.width;
    out.height = rgba.height;
    out.layout = ChannelLayout::Rgba;
    out.pixels = rgba.pixels;
    return out;
  }
  return decode_ico_dib(data, limits);
}

// --- The route.

CodecError image_library_error_to_codec_error(ImageFormat format, const LibraryError& e) {
  switch (e.kind) {
    case LibraryError::Kind::Limit:
      return CodecError::limit_exceeded(e.message);
    case LibraryError::Kind::Unsupported:
      return CodecError::unsupported(format, e.message);
    case LibraryError::Kind::Malformed:
      break;
  }
  return CodecError::malformed(format, e.message);
}

CodecResult<DecodedImage> decode_with_image_library(ImageFormat format,
                                                    std::span<const std::uint8_t> bytes,
                                                    const DecodeLimits& limits) {
  LibraryResult lib = lib_malformed("");
  switch (format) {
    case ImageFormat::Gif: lib = decode_gif_lib(bytes, limits); break;
    case ImageFormat::Bmp: lib = decode_stb(bytes, limits, stb_probe_bmp, stb_decode_bmp, false); break;
    case ImageFormat::Tga: lib = decode_stb(bytes, limits, stb_probe_tga, stb_decode_tga, false); break;
    case ImageFormat::Hdr: lib = decode_stb(bytes, limits, stb_probe_hdr, stb_decode_hdr, true); break;
    case ImageFormat::Qoi: lib = decode_qoi_lib(bytes, limits); break;
    case ImageFormat::Ico: lib = decode_ico_lib(bytes, limits); break;
    default:
      return core::Err{CodecError::unsupported(format, "not handled by image backend")};
  }
  if (!lib.ok()) {
    if (lib.error().check) return core::Err{*lib.error().check};
    return core::Err{image_library_error_to_codec_error(format, lib.error())};
  }
  LibraryImage& li = lib.value();
  DecodedImage image;
  AV_TRY_ASSIGN(image, DecodedImage::from_raw(li.width, li.height, li.layout, li.sample,
                                              std::move(li.pixels)));
  image.icc_profile = std::move(li.icc_profile);
  image.metadata.exif = std::move(li.exif);
  if (format == ImageFormat::Gif) {
    if (auto note = count_gif_frames(bytes)) image.notes.push_back(*note);
  }
  return image;
}

template <ImageFormat F>
CodecResult<DecodedImage> decode_library_route(std::span<const std::uint8_t> bytes,
                                               const DecodeLimits& limits) {
  return decode_with_image_library(F, bytes, limits);
}

// --- Identification.

bool starts_with(std::span<const std::uint8_t> d, const char* magic, std::size_t n) {
  return d.size() >= n && std::memcmp(d.data(), magic, n) == 0;
}

bool sniff_gif(std::span<const std::uint8_t> d) {
  return starts_with(d, "GIF87a", 6) || starts_with(d, "GIF89a", 6);
}
bool sniff_qoi(std::span<const std::uint8_t> d) { return starts_with(d, "qoif", 4); }
bool sniff_hdr(std::span<const std::uint8_t> d) {
  return starts_with(d, "#?RADIANCE", 10) || starts_with(d, "#?RGBE", 6);
}
bool sniff_bmp(std::span<const std::uint8_t> d) { return d.size() >= 14 && starts_with(d, "BM", 2); }
bool sniff_ico(std::span<const std::uint8_t> d) {
  return d.size() >= 6 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0 &&
         (d[4] != 0 || d[5] != 0);
}

// TGA has no leading signature: the 2.0 footer, else a plausible header.
bool sniff_tga(std::span<const std::uint8_t> d) {
  const std::size_t n = d.size();
  if (n < 18) return false;
  if (n >= 26 && std::memcmp(d.data() + n - 18, "TRUEVISION-XFILE.\0", 18) == 0) return true;
  const unsigned map_type = d[1];
  const unsigned type = d[2];
  const unsigned map_length = d[5] | (d[6] << 8);
  const unsigned map_entry = d[7];
  const unsigned depth = d[16];
  const unsigned width = d[12] | (d[13] << 8);
  const unsigned height = d[14] | (d[15] << 8);
  const bool mapped = type == 1 || type == 9;
  if (!(mapped || type == 2 || type == 3 || type == 10 || type == 11)) return false;
  if (map_type == 1) {
    if (!mapped || map_length == 0) return false;
    if (map_entry != 15 && map_entry != 16 && map_entry != 24 && map_entry != 32) return false;
  } else if (map_type == 0) {
    if (mapped || map_length != 0 || map_entry != 0) return false;
  } else {
    return false;
  }
  bool depth_ok = false;
  if (mapped) {
    depth_ok = depth == 8;
  } else if (type == 3 || type == 11) {
    depth_ok = depth == 8 || depth == 16;
  } else {
    depth_ok = depth == 15 || depth == 16 || depth == 24 || depth == 32;
  }
  return depth_ok && width != 0 && height != 0 && d[17] < 64;
}

constexpr SampleFormat kU8[] = {SampleFormat::U8};
constexpr SampleFormat kF32[] = {SampleFormat::F32};
constexpr ChannelLayout kRgba[] = {ChannelLayout::Rgba};
constexpr ChannelLayout kRgbRgba[] = {ChannelLayout::Rgb, ChannelLayout::Rgba};
constexpr ChannelLayout kRgb[] = {ChannelLayout::Rgb};
constexpr ChannelLayout kGrayRgb[] = {ChannelLayout::Gray, ChannelLayout::GrayA,
                                      ChannelLayout::Rgb, ChannelLayout::Rgba};
constexpr std::string_view kGifExt[] = {"gif"};
constexpr std::string_view kBmpExt[] = {"bmp", "dib"};
constexpr std::string_view kTgaExt[] = {"tga", "icb", "vda", "vst"};
constexpr std::string_view kIcoExt[] = {"ico"};
constexpr std::string_view kQoiExt[] = {"qoi"};
constexpr std::string_view kHdrExt[] = {"hdr"};

}  // namespace

std::optional<DecodeNote> count_gif_frames(std::span<const std::uint8_t> d) {
  const std::size_t n = d.size();
  if (n <= 10) return std::nullopt;
  std::size_t pos = 13;
  if (d[10] & 0x80) pos += 3u << ((d[10] & 7) + 1);
  if (pos >= n) return std::nullopt;
  std::uint32_t count = 0;
  bool complete = false;
  // Sub-blocks from pos; false when they run past the end.
  auto skip_blocks = [&]() {
    while (true) {
      if (pos >= n) return false;
      const std::size_t s = d[pos];
      pos += s + 1;
      if (s == 0) return pos < n;
    }
  };
  while (pos < n) {
    const std::uint8_t b = d[pos];
    if (b == 0x21) {
      pos += 2;
      if (!skip_blocks()) break;
    } else if (b == 0x2C) {
      if (count < UINT32_MAX) ++count;
      if (pos + 9 >= n) break;
      const std::uint8_t packed = d[pos + 9];
      pos += 11;
      if (packed & 0x80) pos += 3u << ((packed & 7) + 1);
      if (!skip_blocks()) break;
    } else if (b == 0x3B) {
      complete = true;
      break;
    } else {
      break;
    }
  }
  if (count <= 1) return std::nullopt;
  return DecodeNote::first_frame_only(complete ? std::optional<std::uint32_t>(count) : std::nullopt);
}

// Support rows: dec enc alpha icc exif xmp dpi texts anim lossy.
constinit const FormatEntry kGifEntry{
    ImageFormat::Gif, "Gif", "GIF", kGifExt, sniff_gif, decode_library_route<ImageFormat::Gif>, nullptr,
    {kU8, kRgba, true, true, true, false, false, false, false, false, true, true},
    encode_gif_image, 65535};
constinit const FormatEntry kBmpEntry{
    ImageFormat::Bmp, "Bmp", "BMP", kBmpExt, sniff_bmp, decode_library_route<ImageFormat::Bmp>, nullptr,
    {kU8, kRgbRgba, true, true, true, false, false, false, false, false, false, false},
    encode_library_route<ImageFormat::Bmp>};
constinit const FormatEntry kTgaEntry{
    ImageFormat::Tga, "Tga", "TGA", kTgaExt, sniff_tga, decode_library_route<ImageFormat::Tga>, nullptr,
    {kU8, kGrayRgb, true, true, true, false, false, false, false, false, false, false},
    encode_library_route<ImageFormat::Tga>};
constinit const FormatEntry kIcoEntry{
    ImageFormat::Ico, "Ico", "ICO", kIcoExt, sniff_ico, decode_library_route<ImageFormat::Ico>, nullptr,
    {kU8, kRgba, true, true, true, false, false, false, false, false, false, false},
    encode_library_route<ImageFormat::Ico>, 256};
constinit const FormatEntry kQoiEntry{
    ImageFormat::Qoi, "Qoi", "QOI", kQoiExt, sniff_qoi, decode_library_route<ImageFormat::Qoi>, nullptr,
    {kU8, kRgbRgba, true, true, true, false, false, false, false, false, false, false},
    encode_library_route<ImageFormat::Qoi>};
constinit const FormatEntry kHdrEntry{
    ImageFormat::Hdr, "Hdr", "Radiance HDR", kHdrExt, sniff_hdr, decode_library_route<ImageFormat::Hdr>, nullptr,
    {kF32, kRgb, true, true, false, false, false, false, false, false, false, true},
    encode_library_route<ImageFormat::Hdr>, 0, EncodeTargetRule::DropAlpha};

}  // namespace av::codecs
