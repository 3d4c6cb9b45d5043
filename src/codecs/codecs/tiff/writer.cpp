// TIFF writer: one page through libtiff into memory. Classic TIFF unless
// asked for, or unless the estimate says the file reaches 4 GiB; a classic
// write that still overflows the 32-bit offsets is written again as BigTIFF.

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "codecs/codecs/writers_internal.h"
#include "codecs/metadata.h"
#include "core/saturate.h"

namespace av::codecs {

namespace {

constexpr ImageFormat kTiff = ImageFormat::Tiff;
constexpr ttag_t kImageSourceData = 37724;

core::Err<CodecError> tiff_failed(std::string text) {
  return core::Err{CodecError::encode_failed(kTiff, std::move(text))};
}

// The growable file libtiff writes into, with the first error it reports.
struct MemoryFile {
  FileBytes bytes;
  std::uint64_t pos = 0;
  std::string error;

  static tmsize_t read(thandle_t h, void* buf, tmsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    if (size <= 0 || f->pos >= f->bytes.size()) return 0;
    const auto n = static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(size), f->bytes.size() - f->pos));
    std::memcpy(buf, f->bytes.data() + f->pos, n);
    f->pos += n;
    return static_cast<tmsize_t>(n);
  }
  static tmsize_t write(thandle_t h, void* buf, tmsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    if (size <= 0) return 0;
    const auto n = static_cast<std::uint64_t>(size);
    std::uint64_t end = 0;
    if (__builtin_add_overflow(f->pos, n, &end) || end > f->bytes.max_size()) return -1;
    try {
      if (end > f->bytes.size()) f->bytes.resize(static_cast<std::size_t>(end));
    } catch (const std::bad_alloc&) {
      return -1;
    }
    std::memcpy(f->bytes.data() + f->pos, buf, static_cast<std::size_t>(n));
    f->pos = end;
    return size;
  }
  static toff_t seek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    std::uint64_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->bytes.size() : 0;
    std::uint64_t target = 0;
    if (__builtin_add_overflow(base, static_cast<std::uint64_t>(off), &target)) {
      return static_cast<toff_t>(-1);
    }
    f->pos = target;
    return target;
  }
  static int close(thandle_t) { return 0; }
  static toff_t size(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes.size(); }
  static int map(thandle_t, void**, toff_t*) { return 0; }
  static void unmap(thandle_t, void*, toff_t) {}
  static int on_error(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    auto* f = static_cast<MemoryFile*>(user);
    if (f->error.empty()) {
      char text[512];
      std::vsnprintf(text, sizeof text, fmt, ap);
      f->error = text;
    }
    return 1;
  }
  static int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }
};

struct TiffTags {
  std::uint16_t compression = COMPRESSION_NONE;
  std::uint16_t predictor = PREDICTOR_NONE;
  std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  std::uint16_t bits = 8;
  std::uint16_t sample_format = SAMPLEFORMAT_UINT;
  std::uint16_t channels = 1;
  bool alpha = false;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> resolution;  // x 1000
  std::vector<std::pair<ttag_t, std::string>> texts;
  std::optional<std::string> xmp;
  const std::vector<std::uint8_t>* icc = nullptr;
  const std::vector<std::uint8_t>* image_resources = nullptr;
  const std::vector<std::uint8_t>* layer_data = nullptr;
};

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

std::uint32_t rational_thousandths(float dpi) {
  return core::saturating_cast<std::uint32_t>(std::round(static_cast<double>(dpi) * 1000.0));
}

// libtiff stores a resolution as its own nearest fraction; ours is the
// value in thousandths over 1000, written over the entries it made.
bool patch_resolution(FileBytes& file, std::uint32_t x, std::uint32_t y) {
  if (file.size() < 16) return false;
  auto u16 = [&](std::uint64_t at) { return std::uint16_t(file[at] | (file[at + 1] << 8)); };
  auto u32 = [&](std::uint64_t at) {
    return std::uint32_t(file[at]) | (std::uint32_t(file[at + 1]) << 8) |
           (std::uint32_t(file[at + 2]) << 16) | (std::uint32_t(file[at + 3]) << 24);
  };
  auto u64 = [&](std::uint64_t at) { return std::uint64_t(u32(at)) | (std::uint64_t(u32(at + 4)) << 32); };
  auto put32 = [&](std::uint64_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  const bool big = u16(2) == 43;
  const std::uint64_t ifd = big ? u64(8) : u32(4);
  const std::uint64_t count_size = big ? 8 : 2, entry_size = big ? 20 : 12;
  if (ifd + count_size > file.size()) return false;
  const std::uint64_t count = big ? u64(ifd) : u16(ifd);
  if (count > (file.size() - ifd - count_size) / entry_size) return false;
  int patched = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t e = ifd + count_size + i * entry_size;
    const std::uint16_t tag = u16(e);
    if ((tag != TIFFTAG_XRESOLUTION && tag != TIFFTAG_YRESOLUTION) || u16(e + 2) != TIFF_RATIONAL) {
      continue;
    }
    // A rational fits the 8-byte value field of BigTIFF; classic points to it.
    const std::uint64_t at = big ? e + 12 : u32(e + 8);
    if (at + 8 > file.size()) return false;
    put32(at, tag == TIFFTAG_XRESOLUTION ? x : y);
    put32(at + 4, 1000);
    ++patched;
  }
  return patched == 2;
}

// One complete write; the library's first error text on failure.
core::Result<FileBytes, std::string> write_tiff(const DecodedImage& img, const TiffTags& t,
                                                bool big_tiff) {
  MemoryFile file;
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (opts == nullptr) return core::Err{std::string("cannot create a TIFF encoder")};
  TIFFOpenOptionsSetErrorHandlerExtR(opts, &MemoryFile::on_error, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, &MemoryFile::on_warning, &file);
  TIFF* tif = TIFFClientOpenExt("tiff", big_tiff ? "w8lm" : "wlm", &file, &MemoryFile::read,
                                &MemoryFile::write, &MemoryFile::seek, &MemoryFile::close,
                                &MemoryFile::size, &MemoryFile::map, &MemoryFile::unmap, opts);
  TIFFOpenOptionsFree(opts);
  const auto fail = [&]() -> core::Result<FileBytes, std::string> {
    if (tif) TIFFClose(tif);
    return core::Err{file.error.empty() ? std::string("the TIFF encoder failed") : file.error};
  };
  if (tif == nullptr) return fail();
  if (TIFFFindField(tif, kImageSourceData, TIFF_ANY) == nullptr) {
    static const TIFFFieldInfo kInfo[] = {{kImageSourceData, TIFF_VARIABLE2, TIFF_VARIABLE2,
                                           TIFF_UNDEFINED, FIELD_CUSTOM, 1, 1,
                                           const_cast<char*>("ImageSourceData")}};
    if (TIFFMergeFieldInfo(tif, kInfo, 1) != 0) return fail();
  }
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, img.width) &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, img.height) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, t.compression) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, t.photometric) &&
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, t.channels) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, t.bits) &&
            TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, t.sample_format) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  if (ok && t.compression == COMPRESSION_ADOBE_DEFLATE) ok = TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 6);
  if (ok && t.predictor != PREDICTOR_NONE) ok = TIFFSetField(tif, TIFFTAG_PREDICTOR, t.predictor);
  const std::uint32_t rows_per_strip = ok ? TIFFDefaultStripSize(tif, 0) : 1;
  ok = ok && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows_per_strip);
  if (ok && t.resolution) {
    ok = TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
         TIFFSetField(tif, TIFFTAG_XRESOLUTION, t.resolution->first / 1000.0) &&
         TIFFSetField(tif, TIFFTAG_YRESOLUTION, t.resolution->second / 1000.0);
  }
  if (ok && t.alpha) {
    const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  if (ok && t.icc) ok = TIFFSetField(tif, TIFFTAG_ICCPROFILE, std::uint32_t(t.icc->size()), t.icc->data());
  if (ok && t.xmp) ok = TIFFSetField(tif, TIFFTAG_XMLPACKET, std::uint32_t(t.xmp->size()), t.xmp->data());
  for (const auto& [tag, value] : t.texts) {
    if (ok) ok = TIFFSetField(tif, tag, value.c_str());
  }
  if (ok && t.image_resources) {
    ok = TIFFSetField(tif, TIFFTAG_PHOTOSHOP, std::uint32_t(t.image_resources->size()),
                      t.image_resources->data());
  }
  if (ok && t.layer_data) {
    ok = TIFFSetField(tif, kImageSourceData, std::uint32_t(t.layer_data->size()),
                      t.layer_data->data());
  }
  if (!ok) return fail();
  // The predictor works in place: each strip is copied before it is handed over.
  const std::size_t row_bytes =
      std::size_t{img.width} * channel_count(img.layout) * bytes_per_sample(img.sample);
  std::vector<std::uint8_t> strip;
  for (std::uint32_t y = 0, s = 0; y < img.height; y += rows_per_strip, ++s) {
    const std::uint32_t rows = std::min(rows_per_strip, img.height - y);
    const auto* from = img.pixels.data() + std::size_t{y} * row_bytes;
    strip.assign(from, from + std::size_t{rows} * row_bytes);
    if (TIFFWriteEncodedStrip(tif, s, strip.data(), static_cast<tmsize_t>(strip.size())) < 0) {
      return fail();
    }
  }
  if (!TIFFWriteDirectory(tif)) return fail();
  TIFFClose(tif);
  tif = nullptr;
  if (!file.error.empty()) return fail();
  if (t.resolution && !patch_resolution(file.bytes, t.resolution->first, t.resolution->second)) {
    return core::Err{std::string("resolution entries not found")};
  }
  return std::move(file.bytes);
}

bool is_size_overflow(std::string_view error) {
  return error.find("Maximum TIFF file size exceeded") != std::string_view::npos;
}

}  // namespace

std::vector<std::pair<std::uint16_t, std::string>> tiff_text_tags(
    std::span<const std::pair<std::string, std::string>> texts) {
  static constexpr std::pair<std::string_view, std::uint16_t> kTags[] = {
      {"Description", 270}, {"Make", 271},   {"Model", 272},       {"Software", 305},
      {"DateTime", 306},    {"Artist", 315}, {"Copyright", 33432}};
  std::vector<std::pair<std::uint16_t, std::string>> out;
  for (const auto& [name, value] : texts) {
    if (!is_ascii(value)) continue;
    for (const auto& [tag_name, tag] : kTags) {
      if (iequals(name, tag_name)) {
        out.emplace_back(tag, value);
        break;
      }
    }
  }
  return out;
}

CodecResult<FileBytes> encode_tiff(const DecodedImage& image, SampleFormat sample,
                                   ChannelLayout layout, const EncodeOptions& options) {
  std::optional<DecodedImage> copy;
  const DecodedImage& img = image_in_target(image, sample, layout, copy);
  if (img.sample == SampleFormat::F16) {
    return tiff_failed(fmt::format("unsupported {} {}", channel_layout_name(img.layout),
                                   sample_format_name(img.sample)));
  }
  TiffTags t;
  constexpr std::uint16_t kCompression[] = {COMPRESSION_NONE, COMPRESSION_LZW,
                                            COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS};
  t.compression = kCompression[std::min<std::uint8_t>(options.tiff_compression, 3)];
  const bool integer = img.sample == SampleFormat::U8 || img.sample == SampleFormat::U16;
  if ((options.tiff_compression == 1 || options.tiff_compression == 2) && integer) {
    t.predictor = PREDICTOR_HORIZONTAL;
  }
  switch (img.layout) {
    case ChannelLayout::Gray:
    case ChannelLayout::GrayA: t.photometric = PHOTOMETRIC_MINISBLACK; break;
    case ChannelLayout::Rgb:
    case ChannelLayout::Rgba: t.photometric = PHOTOMETRIC_RGB; break;
    case ChannelLayout::Cmyk:
    case ChannelLayout::CmykA: t.photometric = PHOTOMETRIC_SEPARATED; break;
  }
  t.channels = static_cast<std::uint16_t>(channel_count(img.layout));
  t.alpha = has_alpha(img.layout);
  t.bits = static_cast<std::uint16_t>(bytes_per_sample(img.sample) * 8);
  t.sample_format = integer ? SAMPLEFORMAT_UINT : SAMPLEFORMAT_IEEEFP;

  const ImageMetadata& meta = img.metadata;
  if (options.write_metadata) {
    for (auto& [tag, value] : tiff_text_tags(meta.texts)) t.texts.emplace_back(tag, std::move(value));
    if (meta.xmp) t.xmp = xmp_reset_orientation(*meta.xmp);
    if (meta.dpi && meta.dpi->first > 0 && meta.dpi->second > 0) {
      t.resolution = std::pair{rational_thousandths(meta.dpi->first),
                               rational_thousandths(meta.dpi->second)};
    }
  }
  if (options.embed_icc && img.icc_profile) t.icc = &*img.icc_profile;
  if (meta.image_resources) t.image_resources = &*meta.image_resources;
  if (meta.layer_data) t.layer_data = &*meta.layer_data;

  bool big = options.big_tiff;
  if (!big) {
    std::uint64_t estimate = img.pixels.size();
    const auto add = [&](std::uint64_t n) {
      if (__builtin_add_overflow(estimate, n, &estimate)) estimate = UINT64_MAX;
    };
    for (const auto& [tag, value] : t.texts) add(value.size());
    if (t.icc) add(t.icc->size());
    if (t.xmp) add(t.xmp->size());
    if (t.image_resources) add(t.image_resources->size());
    if (t.layer_data) add(t.layer_data->size());
    add(img.pixels.size() / 65536 / 16 * 16);
    add(16);
    big = estimate / 1048576 >= 4095;
  }
  auto first = write_tiff(img, t, big);
  if (first.ok()) return std::move(first).value();
  if (big || !is_size_overflow(first.error())) return tiff_failed(first.error());
  auto second = write_tiff(img, t, true);
  if (!second.ok()) return tiff_failed(second.error());
  return std::move(second).value();
}

}  // namespace av::codecs
