// JPEG: the decode route over libjpeg-turbo. The route walks the marker
// structure itself (truncation, metadata, frame size for an early limit
// check); the library only decodes. libjpeg's exit-on-error is replaced by
// a longjmp back into small frames that own no C++ object with a
// destructor, and its memory use is capped at max_alloc.

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "codecs/catalog.h"
#include "codecs/codec_internal.h"
#include "codecs/codecs/readers_internal.h"
#include "codecs/codecs/writers_internal.h"

namespace av::codecs {

namespace {

constexpr ImageFormat kJpeg = ImageFormat::Jpeg;
constexpr const char* kNoImageData = "the file ends before any image data";
constexpr std::string_view kXmpNamespace = "http://ns.adobe.com/xap/1.0/";

std::uint32_t be16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }

// --- Structure scan: does the file hold image data, and does it end early?

enum class Scan { Complete, EndsEarly, NoImageData };

Scan scan_structure(std::span<const std::uint8_t> d) {
  const std::size_t n = d.size();
  if (n <= 2) return Scan::NoImageData;
  bool scan_data = false;
  std::size_t p = 2;
  auto out_of_bytes = [&] { return scan_data ? Scan::EndsEarly : Scan::NoImageData; };
  while (true) {
    if (p >= n) return out_of_bytes();
    if (d[p] != 0xFF) return Scan::Complete;
    if (p + 1 >= n) return out_of_bytes();
    const std::uint8_t code = d[p + 1];
    if (code == 0xFF) {
      p += 1;
      continue;
    }
    if (code == 0x01 || (code >= 0xD0 && code <= 0xD8)) {
      p += 2;
      continue;
    }
    if (code == 0xD9) return Scan::Complete;
    if (p + 4 > n) return out_of_bytes();
    const std::size_t next = p + 2 + be16(&d[p + 2]);
    if (code != 0xDA) {
      p = next;
      if (p >= n) return out_of_bytes();
      continue;
    }
    // Entropy-coded data up to the next real marker.
    std::size_t q = next;
    bool found = false;
    while (q < n) {
      const std::uint8_t* ff =
          static_cast<const std::uint8_t*>(std::memchr(d.data() + q, 0xFF, n - q));
      if (!ff) break;
      q = static_cast<std::size_t>(ff - d.data());
      if (q + 1 >= n) break;
      const std::uint8_t c = d[q + 1];
      if (c == 0x00 || (c >= 0xD0 && c <= 0xD7)) {
        q += 2;
      } else if (c == 0xFF) {
        q += 1;
      } else {
        found = true;
        break;
      }
    }
    if (!found) {
      if (next < n || scan_data) return Scan::EndsEarly;
      return Scan::NoImageData;
    }
    if (q > next) scan_data = true;
    p = q;
  }
}

// --- Metadata walk.

struct IccChunk {
  std::uint8_t seq, count;
  std::span<const std::uint8_t> data;
};

struct JpegMeta {
  std::optional<std::pair<float, float>> dpi;
  std::optional<std::vector<std::uint8_t>> exif;
  std::optional<std::string> xmp;
  std::vector<IccChunk> icc;
  bool has_frame = false;
  std::uint32_t height = 0, width = 0, components = 0;
};

JpegMeta walk_metadata(std::span<const std::uint8_t> d) {
  JpegMeta m;
  const std::size_t n = d.size();
  std::size_t p = 2;
  while (n >= 4 && p <= n - 4 && d[p] == 0xFF) {
    const std::uint8_t code = d[p + 1];
    if (code == 0xD8 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {
      p += 2;
      continue;
    }
    if (code == 0xFF) {
      p += 1;
      continue;
    }
    if (code == 0xD9 || code == 0xDA) break;
    const std::size_t len = be16(&d[p + 2]);
    if (len < 2 || p + 2 + len > n) break;
    const std::span<const std::uint8_t> pl = d.subspan(p + 4, len - 2);
    p += 2 + len;
    if (code == 0xE0 && pl.size() >= 12 && std::memcmp(pl.data(), "JFIF\0", 5) == 0) {
      const std::uint8_t unit = pl[7];
      const float x = static_cast<float>(be16(&pl[8]));
      const float y = static_cast<float>(be16(&pl[10]));
      if (x == 0 || y == 0) continue;
      if (unit == 1) {
        m.dpi = std::pair{x, y};
      } else if (unit == 2) {
        m.dpi = std::pair{x * 2.54f, y * 2.54f};
      } else {
        m.dpi.reset();
      }
    } else if (code == 0xE1 && pl.size() >= 6 && std::memcmp(pl.data(), "Exif\0\0", 6) == 0 &&
               !m.exif) {
      m.exif = std::vector<std::uint8_t>(pl.begin() + 6, pl.end());
    } else if (code == 0xE1 && pl.size() >= 29 &&
               std::memcmp(pl.data(), kXmpNamespace.data(), 28) == 0 && pl[28] == 0 && !m.xmp) {
      auto text = pl.subspan(29);
      if (!is_valid_utf8(text)) continue;
      while (!text.empty() && text.back() == 0) text = text.first(text.size() - 1);
      m.xmp = std::string(text.begin(), text.end());
    } else if (code == 0xE2 && pl.size() >= 14 && std::memcmp(pl.data(), "ICC_PROFILE\0", 12) == 0) {
      m.icc.push_back({pl[12], pl[13], pl.subspan(14)});
    } else if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC &&
               pl.size() >= 6 && !m.has_frame) {
      m.has_frame = true;
      m.height = be16(&pl[1]);
      m.width = be16(&pl[3]);
      m.components = pl[5];
    }
  }
  return m;
}

std::optional<std::vector<std::uint8_t>> assemble_icc(std::vector<IccChunk> chunks) {
  if (chunks.empty()) return std::nullopt;
  std::stable_sort(chunks.begin(), chunks.end(),
                   [](const IccChunk& a, const IccChunk& b) { return a.seq < b.seq; });
  if (chunks.size() == 1) {
    return std::vector<std::uint8_t>(chunks[0].data.begin(), chunks[0].data.end());
  }
  if (chunks.size() != chunks[0].count) return std::nullopt;
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    if (chunks[i].count != chunks[0].count || chunks[i].seq != i + 1) return std::nullopt;
    out.insert(out.end(), chunks[i].data.begin(), chunks[i].data.end());
  }
  return out;
}

// --- The library, behind longjmp frames.

struct JpegRead {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  std::jmp_buf jump;
  bool created = false;
  char message[JMSG_LENGTH_MAX] = {};
};

void on_error_exit(j_common_ptr cinfo) {
  auto* r = static_cast<JpegRead*>(cinfo->client_data);
  (*cinfo->err->format_message)(cinfo, r->message);
  std::longjmp(r->jump, 1);
}
void on_emit_message(j_common_ptr, int) {}
void on_output_message(j_common_ptr) {}

bool jpeg_stage_header(JpegRead* r, const std::uint8_t* data, std::size_t size,
                       std::uint64_t max_alloc) {
  r->cinfo.err = jpeg_std_error(&r->err);
  r->cinfo.client_data = r;
  r->err.error_exit = on_error_exit;
  r->err.emit_message = on_emit_message;
  r->err.output_message = on_output_message;
  if (setjmp(r->jump)) return false;
  jpeg_create_decompress(&r->cinfo);
  r->created = true;
  r->cinfo.mem->max_memory_to_use = static_cast<long>(std::min<std::uint64_t>(max_alloc, LONG_MAX));
  jpeg_mem_src(&r->cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&r->cinfo, TRUE);
  return true;
}

bool jpeg_stage_decode(JpegRead* r, J_COLOR_SPACE out, std::uint8_t* buffer, std::size_t stride,
                       std::size_t rows, std::size_t* rows_done) {
  if (setjmp(r->jump)) return false;
  r->cinfo.out_color_space = out;
  jpeg_start_decompress(&r->cinfo);
  while (r->cinfo.output_scanline < r->cinfo.output_height && *rows_done < rows) {
    JSAMPROW row = buffer + *rows_done * stride;
    const JDIMENSION got = jpeg_read_scanlines(&r->cinfo, &row, 1);
    if (got == 0) break;
    *rows_done += got;
  }
  jpeg_abort_decompress(&r->cinfo);
  return true;
}

class JpegReader {
 public:
  JpegReader() { std::memset(&r_.cinfo, 0, sizeof r_.cinfo); }
  ~JpegReader() {
    if (r_.created) jpeg_destroy_decompress(&r_.cinfo);
  }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;
  JpegRead& state() { return r_; }

 private:
  JpegRead r_;
};

// What the whole-image coefficient buffers of a multi-scan file need.
std::uint64_t coefficient_bytes(const jpeg_decompress_struct& c) {
  std::uint64_t total = 0;
  for (int i = 0; i < c.num_components; ++i) {
    const auto& comp = c.comp_info[i];
    const std::uint64_t bw = (std::uint64_t{c.image_width} * comp.h_samp_factor +
                              8ull * c.max_h_samp_factor - 1) /
                             (8ull * c.max_h_samp_factor);
    const std::uint64_t bh = (std::uint64_t{c.image_height} * comp.v_samp_factor +
                              8ull * c.max_v_samp_factor - 1) /
                             (8ull * c.max_v_samp_factor);
    total += bw * bh * 64 * sizeof(JCOEF);
  }
  return total;
}

CodecError jpeg_error_to_codec_error(const JpegRead& r, std::uint64_t max_alloc) {
  if (r.err.msg_code == JERR_NO_BACKING_STORE || r.err.msg_code == JERR_OUT_OF_MEMORY) {
    return CodecError::limit_exceeded(fmt::format("{} bytes exceed max_alloc {}",
                                                  coefficient_bytes(r.cinfo), max_alloc));
  }
  return CodecError::malformed(kJpeg, r.message);
}

inline std::uint8_t clamp_round(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(std::round(v));
}

bool sniff_jpeg(std::span<const std::uint8_t> d) {
  return d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF;
}

constexpr std::string_view kExtensions[] = {"jpg", "jpeg", "jpe", "jfif"};
constexpr SampleFormat kSamples[] = {SampleFormat::U8};
constexpr ChannelLayout kLayouts[] = {ChannelLayout::Gray, ChannelLayout::Rgb,
                                      ChannelLayout::Cmyk};

}  // namespace

CodecResult<DecodedImage> decode_jpeg(std::span<const std::uint8_t> bytes,
                                      const DecodeLimits& limits) {
  const Scan scan = scan_structure(bytes);
  if (scan == Scan::NoImageData) return core::Err{codec_malformed(kJpeg, kNoImageData)};
  JpegMeta meta = walk_metadata(bytes);
  if (meta.has_frame) {
    AV_TRY(check_decode_limits(limits, meta.width, meta.height,
                               std::max<std::uint32_t>(meta.components, 1)));
  }

  JpegReader reader;
  JpegRead& r = reader.state();
  if (!jpeg_stage_header(&r, bytes.data(), bytes.size(), limits.max_alloc)) {
    return core::Err{jpeg_error_to_codec_error(r, limits.max_alloc)};
  }
  const std::uint32_t width = r.cinfo.image_width;
  const std::uint32_t height = r.cinfo.image_height;
  if (width == 0 || height == 0) return core::Err{codec_malformed(kJpeg, "no dimensions")};
  J_COLOR_SPACE out;
  ChannelLayout layout;
  std::uint32_t bpp;
  const J_COLOR_SPACE in = r.cinfo.jpeg_color_space;
  if (in == JCS_GRAYSCALE) {
    out = JCS_GRAYSCALE, layout = ChannelLayout::Gray, bpp = 1;
  } else if (in == JCS_YCCK || in == JCS_CMYK) {
    out = in, layout = ChannelLayout::Cmyk, bpp = 4;
  } else {
    out = JCS_RGB, layout = ChannelLayout::Rgb, bpp = 3;
  }
  std::uint64_t size;
  AV_TRY_ASSIGN(size, check_decode_limits(limits, width, height, bpp));
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size));
  std::size_t rows_done = 0;
  if (!jpeg_stage_decode(&r, out, pixels.data(), std::size_t{width} * bpp, height, &rows_done)) {
    return core::Err{jpeg_error_to_codec_error(r, limits.max_alloc)};
  }
  if (rows_done < height) return core::Err{codec_malformed(kJpeg, "short pixel buffer")};

  if (in == JCS_YCCK) {
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      const float y = pixels[i], cb = pixels[i + 1] - 128.0f, cr = pixels[i + 2] - 128.0f;
      pixels[i] = clamp_round(y + 1.402f * cr);
      pixels[i + 1] = clamp_round(y - 0.344136f * cb - 0.714136f * cr);
      pixels[i + 2] = clamp_round(y + 1.772f * cb);
      pixels[i + 3] = static_cast<std::uint8_t>(255 - pixels[i + 3]);
    }
  } else if (in == JCS_CMYK) {
    for (auto& v : pixels) v = static_cast<std::uint8_t>(255 - v);
  }
  DecodedImage image;
  AV_TRY_ASSIGN(image, DecodedImage::from_raw(width, height, layout, SampleFormat::U8,
                                              std::move(pixels)));
  image.icc_profile = assemble_icc(std::move(meta.icc));
  image.metadata.exif = std::move(meta.exif);
  image.metadata.xmp = std::move(meta.xmp);
  image.metadata.dpi = meta.dpi;
  if (scan == Scan::EndsEarly) image.notes.push_back(DecodeNote::truncated(kJpeg));
  return image;
}

constinit const FormatEntry kJpegEntry{
    ImageFormat::Jpeg, "Jpeg", "JPEG", kExtensions, sniff_jpeg, decode_jpeg, nullptr,
    // dec enc alpha icc exif xmp dpi texts anim lossy
    {kSamples, kLayouts, true, true, false, true, true, true, true, false, false, true},
    encode_jpeg, 65535, EncodeTargetRule::DropAlpha};

}  // namespace av::codecs
