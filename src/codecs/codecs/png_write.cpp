// PNG writers: our own chunk writer over zlib. The image data takes one of
// three routes: Adam7 (interlaced), the parallel route (large images: row
// pieces filtered and deflated on their own threads, joined into one zlib
// stream with sync flushes and a combined Adler-32) or the single encoder.

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <zlib.h>

#include "codecs/codec_internal.h"
#include "codecs/codecs/writers_internal.h"
#include "codecs/metadata.h"
#include "core/saturate.h"

namespace av::codecs {

namespace {

constexpr ImageFormat kPng = ImageFormat::Png;
constexpr std::uint64_t kMaxChunkData = 0x7FFFFFFF;
// The single encoder splits its image data into IDAT chunks of this size.
constexpr std::size_t kIdatChunk = 1 << 20;

core::Err<CodecError> png_failed(std::string text) {
  return core::Err{CodecError::encode_failed(kPng, std::move(text))};
}

void put_be32(FileBytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// Length, type, data and CRC; data over 2^31 - 1 bytes is refused.
CodecResult<core::Done> write_chunk(FileBytes& out, const char (&type)[5],
                                    std::span<const std::uint8_t> data) {
  if (data.size() > kMaxChunkData) {
    return png_failed(fmt::format("{} chunk of {} bytes exceeds the PNG limit of {} bytes", type,
                                  data.size(), kMaxChunkData));
  }
  out.reserve(out.size() + data.size() + 12);
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, nullptr, 0);
  crc = crc32_z(crc, out.data() + type_at, data.size() + 4);
  put_be32(out, static_cast<std::uint32_t>(crc));
  return core::Done{};
}

constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

FileBytes ihdr_data(std::uint32_t w, std::uint32_t h, std::uint8_t depth, std::uint8_t colour,
                    bool interlace) {
  FileBytes d;
  put_be32(d, w);
  put_be32(d, h);
  d.insert(d.end(), {depth, colour, 0, 0, static_cast<std::uint8_t>(interlace ? 1 : 0)});
  return d;
}

// Rows run through the adaptive filters compress better with zlib's strategy
// for filtered data.
constexpr int kFilteredStrategy = Z_FILTERED;

// A whole buffer as one zlib stream at the level.
CodecResult<FileBytes> zlib_compress(std::span<const std::uint8_t> data, int level,
                                     int strategy = Z_DEFAULT_STRATEGY) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy) != Z_OK) {
    return png_failed("cannot start the zlib compressor");
  }
  FileBytes out(deflateBound(&z, data.size()));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(0);
  z.next_out = out.data();
  std::size_t in_left = data.size();
  std::size_t out_left = out.size();
  int rc = Z_OK;
  // zlib counts in 32-bit units; feed large buffers in steps.
  while (rc == Z_OK) {
    const uInt in_step = static_cast<uInt>(std::min<std::size_t>(in_left, UINT_MAX));
    const uInt out_step = static_cast<uInt>(std::min<std::size_t>(out_left, UINT_MAX));
    z.avail_in = in_step;
    z.avail_out = out_step;
    rc = deflate(&z, in_step == in_left ? Z_FINISH : Z_NO_FLUSH);
    in_left -= in_step - z.avail_in;
    out_left -= out_step - z.avail_out;
    if (rc == Z_BUF_ERROR && out_left == 0) break;
    if (rc == Z_BUF_ERROR) rc = Z_OK;
  }
  const std::string message = z.msg ? z.msg : "zlib compression failed";
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return png_failed(message);
  out.resize(out.size() - out_left);
  return out;
}

// Keyword: 1..79 bytes of UTF-8, each character in U+0020..U+007E or
// U+00A1..U+00FF. Gives its Latin-1 bytes, or nothing.
std::optional<std::string> png_keyword(std::string_view key) {
  if (key.empty() || key.size() > 79) return std::nullopt;
  std::string latin1;
  const auto* p = reinterpret_cast<const unsigned char*>(key.data());
  const auto* end = p + key.size();
  while (p < end) {
    const auto step = core::utf8_step(p, end);
    const char32_t c = step.code_point;
    if (!step.valid || !((c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFF))) {
      return std::nullopt;
    }
    latin1.push_back(static_cast<char>(c));
    p += step.length;
  }
  return latin1;
}

// The text in Latin-1 when every character is at most U+00FF; nothing when
// it needs iTXt. Invalid UTF-8 gives an empty optional in `valid`.
std::optional<std::string> as_latin1(std::string_view text, bool& valid) {
  std::string latin1;
  bool fits = true;
  valid = true;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const auto step = core::utf8_step(p, end);
    if (!step.valid) {
      valid = false;
      return std::nullopt;
    }
    if (step.code_point > 0xFF) fits = false;
    if (fits) latin1.push_back(static_cast<char>(step.code_point));
    p += step.length;
  }
  if (!fits) return std::nullopt;
  return latin1;
}

FileBytes itxt_data(std::string_view keyword_latin1, std::string_view utf8_text) {
  FileBytes d(keyword_latin1.begin(), keyword_latin1.end());
  d.insert(d.end(), {0, 0, 0, 0, 0});  // NUL, not compressed, method, empty language, empty keyword
  d.insert(d.end(), utf8_text.begin(), utf8_text.end());
  return d;
}

std::uint32_t ppm_from_dpi(float dpi) {
  const float per_metre = dpi / 0.0254f;
  return core::saturating_cast<std::uint32_t>(std::round(per_metre));
}

// The chunks between IHDR and the image data, in their fixed order: pHYs,
// iCCP, eXIf, every tEXt, then every iTXt (the XMP packet last).
CodecResult<core::Done> write_ancillary(FileBytes& out, const DecodedImage& img,
                                        const EncodeOptions& options) {
  const ImageMetadata& meta = img.metadata;
  const bool metadata = options.write_metadata;
  if (metadata && meta.dpi && meta.dpi->first > 0 && meta.dpi->second > 0) {
    FileBytes d;
    put_be32(d, ppm_from_dpi(meta.dpi->first));
    put_be32(d, ppm_from_dpi(meta.dpi->second));
    d.push_back(1);
    AV_TRY(write_chunk(out, "pHYs", d));
  }
  if (options.embed_icc && img.icc_profile && !img.icc_profile->empty()) {
    FileBytes compressed;
    AV_TRY_ASSIGN(compressed, zlib_compress(*img.icc_profile, Z_DEFAULT_COMPRESSION));
    constexpr std::string_view kName = "ICC profile";
    FileBytes d(kName.begin(), kName.end());
    d.insert(d.end(), {0, 0});
    d.insert(d.end(), compressed.begin(), compressed.end());
    AV_TRY(write_chunk(out, "iCCP", d));
  }
  if (!metadata) return core::Done{};
  if (meta.exif) {
    std::vector<std::uint8_t> exif = exif_reset_orientation(*meta.exif);
    // eXIf holds the bare TIFF structure: the JPEG-style identifier goes.
    constexpr std::uint8_t kId[] = {'E', 'x', 'i', 'f', 0, 0};
    std::span<const std::uint8_t> body = exif;
    if (body.size() >= 6 && std::memcmp(body.data(), kId, 6) == 0) body = body.subspan(6);
    if (!body.empty()) AV_TRY(write_chunk(out, "eXIf", body));
  }
  std::vector<FileBytes> itxt;
  for (const auto& [key, text] : meta.texts) {
    const auto keyword = png_keyword(key);
    if (!keyword) continue;
    bool valid = true;
    const auto latin1 = as_latin1(text, valid);
    if (!valid) continue;  // not text at all: nothing sound to write
    if (latin1) {
      FileBytes d(keyword->begin(), keyword->end());
      d.push_back(0);
      d.insert(d.end(), latin1->begin(), latin1->end());
      AV_TRY(write_chunk(out, "tEXt", d));
    } else {
      itxt.push_back(itxt_data(*keyword, text));
    }
  }
  if (meta.xmp && is_valid_utf8(*meta.xmp)) {
    itxt.push_back(itxt_data("XML:com.rarev.xmp", xmp_reset_orientation(*meta.xmp)));
  }
  for (const FileBytes& d : itxt) AV_TRY(write_chunk(out, "iTXt", d));
  return core::Done{};
}

// --- Filtering ---------------------------------------------------------------

std::uint64_t signed_sum(const std::uint8_t* p, std::size_t n) {
  std::uint64_t s = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const int v = static_cast<std::int8_t>(p[i]);
    s += static_cast<std::uint64_t>(v < 0 ? -v : v);
  }
  return s;
}

inline std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  if (pb <= pc) return static_cast<std::uint8_t>(b);
  return static_cast<std::uint8_t>(c);
}

// Appends the filter byte and the filtered row: the filter whose sum of
// bytes read as signed magnitudes is strictly smallest, None first on ties.
// `scratch` holds at least 4 x row bytes.
void filter_row_adaptive(const std::uint8_t* row, const std::uint8_t* prev, std::size_t n,
                         std::size_t bpp, std::uint8_t* scratch, std::uint8_t* out) {
  std::uint8_t* sub = scratch;
  std::uint8_t* up = scratch + n;
  std::uint8_t* avg = scratch + 2 * n;
  std::uint8_t* pae = scratch + 3 * n;
  for (std::size_t i = 0; i < n; ++i) {
    const int a = i >= bpp ? row[i - bpp] : 0;
    const int b = prev ? prev[i] : 0;
    const int c = (prev && i >= bpp) ? prev[i - bpp] : 0;
    const int x = row[i];
    sub[i] = static_cast<std::uint8_t>(x - a);
    up[i] = static_cast<std::uint8_t>(x - b);
    avg[i] = static_cast<std::uint8_t>(x - ((a + b) >> 1));
    pae[i] = static_cast<std::uint8_t>(x - paeth(a, b, c));
  }
  const std::uint8_t* candidates[] = {row, sub, up, avg, pae};
  std::size_t best = 0;
  std::uint64_t best_sum = signed_sum(row, n);
  for (std::size_t f = 1; f < 5; ++f) {
    const std::uint64_t s = signed_sum(candidates[f], n);
    if (s < best_sum) best_sum = s, best = f;
  }
  out[0] = static_cast<std::uint8_t>(best);
  std::memcpy(out + 1, candidates[best], n);
}

// Rows [start, end) filtered into out (rows x (row bytes + 1)).
void filter_rows(std::span<const std::uint8_t> pixels, std::size_t row_bytes, std::size_t bpp,
                 std::uint32_t start, std::uint32_t end, bool adaptive, std::uint8_t* out) {
  std::vector<std::uint8_t> scratch(adaptive ? 4 * row_bytes : 0);
  for (std::uint32_t y = start; y < end; ++y) {
    const std::uint8_t* row = pixels.data() + std::size_t{y} * row_bytes;
    std::uint8_t* dst = out + std::size_t{y - start} * (row_bytes + 1);
    if (adaptive) {
      filter_row_adaptive(row, y > 0 ? row - row_bytes : nullptr, row_bytes, bpp, scratch.data(),
                          dst);
    } else {
      dst[0] = 0;
      std::memcpy(dst + 1, row, row_bytes);
    }
  }
}

// --- Routes ------------------------------------------------------------------

CodecResult<core::Done> write_idat_stream(FileBytes& out, std::span<const std::uint8_t> stream,
                                          std::size_t chunk_size) {
  if (stream.empty()) return write_chunk(out, "IDAT", stream);
  for (std::size_t at = 0; at < stream.size(); at += chunk_size) {
    AV_TRY(write_chunk(out, "IDAT", stream.subspan(at, std::min(chunk_size, stream.size() - at))));
  }
  return core::Done{};
}

int encoder_level(PngCompression c) {
  switch (c) {
    case PngCompression::Uncompressed: return 0;
    case PngCompression::Fast: return 1;
    case PngCompression::Best: return 9;
    case PngCompression::Default: break;
  }
  return 6;
}

CodecResult<core::Done> encoder_route(FileBytes& out, std::span<const std::uint8_t> pixels,
                                      std::uint32_t height, std::size_t row_bytes,
                                      std::size_t bpp, PngCompression compression) {
  const bool adaptive = compression != PngCompression::Uncompressed;
  std::vector<std::uint8_t> filtered(std::size_t{height} * (row_bytes + 1));
  filter_rows(pixels, row_bytes, bpp, 0, height, adaptive, filtered.data());
  FileBytes stream;
  AV_TRY_ASSIGN(stream, zlib_compress(filtered, encoder_level(compression),
                                       adaptive ? kFilteredStrategy : Z_DEFAULT_STRATEGY));
  return write_idat_stream(out, stream, kIdatChunk);
}

CodecResult<core::Done> adam7_route(FileBytes& out, std::span<const std::uint8_t> pixels,
                                    std::uint32_t w, std::uint32_t h, std::size_t bpp,
                                    PngCompression compression) {
  struct Pass {
    std::uint32_t x0, y0, dx, dy;
  };
  constexpr Pass kPasses[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::vector<std::uint8_t> data;
  data.reserve(pixels.size() + std::size_t{h} * 2);
  const std::size_t row_bytes = std::size_t{w} * bpp;
  for (const Pass& p : kPasses) {
    if (p.x0 >= w || p.y0 >= h) continue;
    for (std::uint32_t y = p.y0; y < h; y += p.dy) {
      data.push_back(0);
      const std::uint8_t* row = pixels.data() + std::size_t{y} * row_bytes;
      for (std::uint32_t x = p.x0; x < w; x += p.dx) {
        data.insert(data.end(), row + std::size_t{x} * bpp, row + std::size_t{x + 1} * bpp);
      }
    }
  }
  FileBytes stream;
  AV_TRY_ASSIGN(stream, zlib_compress(data, encoder_level(compression)));
  return write_chunk(out, "IDAT", stream);
}

unsigned system_hardware_threads() { return std::thread::hardware_concurrency(); }
std::atomic<HardwareThreadsHook> g_hardware_threads{system_hardware_threads};

// The parallel route's stream, or nothing when it must give way to the
// single encoder (a piece failed or a thread could not start).
std::optional<FileBytes> parallel_stream(std::span<const std::uint8_t> pixels,
                                         std::uint32_t height, std::size_t row_bytes,
                                         std::size_t bpp, std::uint32_t threads,
                                         PngCompression compression) {
  const std::vector<PngRowRange> pieces = png_row_pieces(height, threads);
  const int level = compression == PngCompression::Fast   ? 1
                    : compression == PngCompression::Best ? 9
                                                          : 6;
  const std::size_t workers = std::min<std::size_t>(threads, pieces.size());
  std::atomic<std::uint64_t> counter{0};
  std::vector<std::vector<CompressedPiece>> results(workers);
  std::vector<std::thread> started;
  started.reserve(workers);
  bool all_started = true;
  for (std::size_t t = 0; t < workers; ++t) {
    try {
      started.emplace_back([&, t] {
        results[t] = compress_png_pieces(counter, pieces, row_bytes, pixels, bpp, level, height);
      });
    } catch (const std::system_error&) {
      // Stop the workers already running: the single encoder takes over.
      counter.store(pieces.size());
      all_started = false;
      break;
    }
  }
  for (std::thread& t : started) t.join();
  if (!all_started) return std::nullopt;
  std::vector<CompressedPiece> all;
  for (auto& r : results) {
    for (auto& p : r) all.push_back(std::move(p));
  }
  if (all.size() != pieces.size()) return std::nullopt;
  std::stable_sort(all.begin(), all.end(),
                   [](const CompressedPiece& a, const CompressedPiece& b) { return a.index < b.index; });
  std::size_t total = 6;
  for (const auto& p : all) total += p.bytes.size();
  FileBytes stream;
  stream.reserve(total);
  stream.push_back(0x78);
  stream.push_back(compression == PngCompression::Fast   ? 0x01
                   : compression == PngCompression::Best ? 0xDA
                                                         : 0x9C);
  std::uint32_t adler = 1;
  for (const auto& p : all) {
    stream.insert(stream.end(), p.bytes.begin(), p.bytes.end());
    adler = adler32_combine_values(adler, p.adler, p.filtered_length);
  }
  put_be32(stream, adler);
  return stream;
}

std::pair<std::uint8_t, std::uint8_t> colour_and_depth(ChannelLayout layout, SampleFormat sample) {
  constexpr std::uint8_t kColour[] = {0, 4, 2, 6};
  return {kColour[static_cast<int>(layout)], sample == SampleFormat::U8 ? 8 : 16};
}

}  // namespace

std::vector<PngRowRange> png_row_pieces(std::uint32_t height, std::uint32_t threads) {
  const std::uint64_t per = std::uint64_t{std::max<std::uint32_t>(threads, 1)} * kPngPiecesPerThread;
  const std::uint64_t rows = std::max<std::uint64_t>((height + per - 1) / per, 1);
  std::vector<PngRowRange> pieces;
  for (std::uint64_t start = 0; start < height; start += rows) {
    pieces.push_back({static_cast<std::uint32_t>(start),
                      static_cast<std::uint32_t>(std::min<std::uint64_t>(start + rows, height))});
  }
  return pieces;
}

std::uint32_t adler32_combine_values(std::uint32_t a, std::uint32_t b, std::uint64_t length_b) {
  constexpr std::uint64_t kMod = 65521;
  const std::uint64_t r = length_b % kMod;
  const std::uint64_t a_lo = a & 0xFFFF, a_hi = a >> 16, b_lo = b & 0xFFFF, b_hi = b >> 16;
  const std::uint64_t low = (a_lo + b_lo + kMod - 1) % kMod;
  const std::uint64_t high = ((r * a_lo) % kMod + a_hi + b_hi - r + kMod) % kMod;
  return static_cast<std::uint32_t>(high * 65536 + low);
}

std::vector<CompressedPiece> compress_png_pieces(std::atomic<std::uint64_t>& counter,
                                                 std::span<const PngRowRange> pieces,
                                                 std::size_t row_bytes,
                                                 std::span<const std::uint8_t> pixels,
                                                 std::size_t bytes_per_pixel, int level,
                                                 std::uint32_t height) {
  std::vector<CompressedPiece> done;
  while (true) {
    const std::uint64_t index = counter.fetch_add(1);
    if (index >= pieces.size()) return done;
    const PngRowRange range = pieces[index];
    const std::size_t filtered_length = std::size_t{range.end - range.start} * (row_bytes + 1);
    std::vector<std::uint8_t> filtered(filtered_length);
    filter_rows(pixels, row_bytes, bytes_per_pixel, range.start, range.end, true, filtered.data());
    CompressedPiece piece;
    piece.index = index;
    piece.filtered_length = filtered_length;
    piece.adler = static_cast<std::uint32_t>(
        adler32_z(adler32(0, nullptr, 0), filtered.data(), filtered.size()));
    const bool last = range.end == height;
    const std::size_t capacity = filtered_length + filtered_length / 8 + 1024;
    piece.bytes.resize(capacity);
    z_stream z{};
    bool ok = deflateInit2(&z, level, Z_DEFLATED, -15, 8, kFilteredStrategy) == Z_OK;
    // One call: pieces beyond zlib's 32-bit counts are not compressible here.
    ok = ok && filtered_length <= UINT_MAX && capacity <= UINT_MAX;
    if (ok) {
      z.next_in = filtered.data();
      z.avail_in = static_cast<uInt>(filtered_length);
      z.next_out = piece.bytes.data();
      z.avail_out = static_cast<uInt>(capacity);
      const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
      ok = last ? rc == Z_STREAM_END : (rc == Z_OK && z.avail_in == 0 && z.avail_out > 0);
      piece.bytes.resize(capacity - z.avail_out);
    }
    deflateEnd(&z);
    if (!ok) return {};
    done.push_back(std::move(piece));
  }
}

HardwareThreadsHook set_png_hardware_threads_hook(HardwareThreadsHook hook) {
  return g_hardware_threads.exchange(hook ? hook : system_hardware_threads);
}

CodecResult<FileBytes> encode_png(const DecodedImage& image, SampleFormat sample,
                                  ChannelLayout layout, const EncodeOptions& options) {
  std::optional<DecodedImage> copy;
  const DecodedImage& img = image_in_target(image, sample, layout, copy);
  if (img.layout == ChannelLayout::Cmyk || img.layout == ChannelLayout::CmykA) {
    return png_failed(fmt::format("unsupported layout {}", channel_layout_name(img.layout)));
  }
  if (img.sample == SampleFormat::F16 || img.sample == SampleFormat::F32) {
    return png_failed(fmt::format("unsupported sample {}", sample_format_name(img.sample)));
  }
  std::vector<std::uint8_t> swapped;
  std::span<const std::uint8_t> pixels = img.pixels;
  if (img.sample == SampleFormat::U16) {
    swapped.resize(img.pixels.size());
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) {
      swapped[i] = img.pixels[i + 1];
      swapped[i + 1] = img.pixels[i];
    }
    pixels = swapped;
  }
  const auto [colour, depth] = colour_and_depth(img.layout, img.sample);
  const std::size_t bpp = std::size_t{channel_count(img.layout)} * bytes_per_sample(img.sample);
  const std::size_t row_bytes = std::size_t{img.width} * bpp;

  FileBytes out(std::begin(kSignature), std::end(kSignature));
  AV_TRY(write_chunk(out, "IHDR", ihdr_data(img.width, img.height, depth, colour, options.interlace)));
  AV_TRY(write_ancillary(out, img, options));

  const PngCompression compression = options.png_compression;
  if (options.interlace) {
    AV_TRY(adam7_route(out, pixels, img.width, img.height, bpp, compression));
  } else {
    const unsigned hw = g_hardware_threads.load()();
    std::optional<FileBytes> stream;
    if (pixels.size() >= kPngParallelMinBytes && img.width > 0 && img.height > 0 &&
        compression != PngCompression::Uncompressed && hw >= 2) {
      stream = parallel_stream(pixels, img.height, row_bytes, bpp,
                               std::min<unsigned>(hw, kPngMaxThreads), compression);
    }
    if (stream) {
      AV_TRY(write_chunk(out, "IDAT", *stream));
    } else {
      AV_TRY(encoder_route(out, pixels, img.height, row_bytes, bpp, compression));
    }
  }
  AV_TRY(write_chunk(out, "IEND", {}));
  return out;
}

CodecResult<FileBytes> encode_indexed_png(std::uint32_t width, std::uint32_t height,
                                          std::span<const std::uint8_t> indices,
                                          std::span<const std::uint8_t> palette,
                                          std::size_t palette_count, bool transparent,
                                          std::uint8_t transparent_index) {
  if (width == 0 || height == 0 || indices.size() != std::uint64_t{width} * height) {
    return core::Err{CodecError::invalid_image("index data does not match the size")};
  }
  const auto bad_palette = [] {
    return core::Err{
        CodecError::invalid_image("palette must have 1..=256 entries covering every index")};
  };
  if (palette_count < 1 || palette_count > 256 || palette.size() < palette_count * 3) {
    return bad_palette();
  }
  for (std::uint8_t i : indices) {
    if (i >= palette_count) return bad_palette();
  }
  FileBytes out(std::begin(kSignature), std::end(kSignature));
  AV_TRY(write_chunk(out, "IHDR", ihdr_data(width, height, 8, 3, false)));
  AV_TRY(write_chunk(out, "PLTE", palette.first(palette_count * 3)));
  if (transparent && transparent_index < palette_count) {
    FileBytes trns(std::size_t{transparent_index} + 1, 255);
    trns[transparent_index] = 0;
    AV_TRY(write_chunk(out, "tRNS", trns));
  }
  AV_TRY(encoder_route(out, indices, height, width, 1, PngCompression::Default));
  AV_TRY(write_chunk(out, "IEND", {}));
  return out;
}

}  // namespace av::codecs
