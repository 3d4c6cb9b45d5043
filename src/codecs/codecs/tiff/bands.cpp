// Strips and tiles of one TIFF page decoded in parallel bands: libtiff reads
// and decompresses each chunk, the program places and converts its samples
// (bit unpacking, narrowing, planar assembly, palette, alpha, WhiteIsZero).

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "codecs/codecs/tiff/tiff_internal.h"
#include "core/large_buffer.h"
#include "core/parallel.h"

namespace av::codecs::tiff {

static_assert(std::endian::native == std::endian::little,
              "decoded samples are stored little-endian as the host has them");

std::size_t raw_sample_bytes(RawSampleKind kind) {
  switch (kind) {
    case RawSampleKind::Packed:
    case RawSampleKind::U8: return 1;
    case RawSampleKind::U16:
    case RawSampleKind::F16: return 2;
    case RawSampleKind::U32:
    case RawSampleKind::F32: return 4;
    case RawSampleKind::U64:
    case RawSampleKind::F64: return 8;
  }
  return 1;
}

core::Result<std::vector<std::uint8_t>, CodecError> alloc_image_buffer(std::uint64_t bytes) {
  std::vector<std::uint8_t> buffer;
  try {
    if (bytes > buffer.max_size()) throw std::bad_alloc();
    core::resize_large_buffer(buffer, static_cast<std::size_t>(bytes));
  } catch (const std::bad_alloc&) {
    return core::Err{
        limit_exceeded("cannot allocate " + std::to_string(bytes) + " bytes for the image")};
  }
  return buffer;
}

namespace {

template <typename T>
T load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void store(std::uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// Sample x of a row of packed samples, most significant bits first; bits
// past the data read as 0.
unsigned packed_sample(std::span<const std::uint8_t> in, unsigned bits, std::size_t index) {
  const std::size_t bit = index * bits;
  const std::size_t byte = bit / 8;
  if (byte >= in.size()) return 0;
  const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
  return (in[byte] >> shift) & ((1u << bits) - 1);
}

}  // namespace

void convert_tiff_samples(std::span<const std::uint8_t> in, RawSampleKind kind, unsigned bits,
                          std::size_t offset, std::size_t stride, std::uint8_t* dst,
                          SampleFormat out, std::size_t dst_stride, std::size_t count) {
  (void)out;  // the output format follows from the raw kind
  if (kind == RawSampleKind::Packed) {
    const unsigned max = (1u << bits) - 1;
    for (std::size_t x = 0; x < count; ++x) {
      dst[x * dst_stride] = static_cast<std::uint8_t>(packed_sample(in, bits, x * stride + offset) * 255 / max);
    }
    return;
  }
  const std::size_t size = raw_sample_bytes(kind);
  for (std::size_t x = 0; x < count; ++x) {
    const std::size_t pos = (x * stride + offset) * size;
    if (pos + size > in.size()) break;
    const std::uint8_t* s = in.data() + pos;
    std::uint8_t* d = dst + x * dst_stride;
    switch (kind) {
      case RawSampleKind::U8: d[0] = s[0]; break;
      case RawSampleKind::U16:
      case RawSampleKind::F16: std::memcpy(d, s, 2); break;
      case RawSampleKind::F32: std::memcpy(d, s, 4); break;
      case RawSampleKind::U32: store<std::uint16_t>(d, static_cast<std::uint16_t>(load<std::uint32_t>(s) >> 16)); break;
      case RawSampleKind::U64: store<std::uint16_t>(d, static_cast<std::uint16_t>(load<std::uint64_t>(s) >> 48)); break;
      case RawSampleKind::F64: store<float>(d, static_cast<float>(load<double>(s))); break;
      case RawSampleKind::Packed: break;
    }
  }
}

namespace {

// Palette indices of one row looked up into R, G, B.
void palette_row(const TiffBandJob& job, std::span<const std::uint8_t> in, std::uint8_t* dst,
                 std::size_t count) {
  const auto& table = *job.palette;
  const bool wide = job.sample == SampleFormat::U16;
  const std::size_t px = wide ? 6 : 3;
  for (std::size_t x = 0; x < count; ++x) {
    std::size_t index = 0;
    switch (job.raw_kind) {
      case RawSampleKind::Packed: index = packed_sample(in, job.bits, x); break;
      case RawSampleKind::U8: index = x < in.size() ? in[x] : 0; break;
      case RawSampleKind::U16: index = 2 * x + 2 <= in.size() ? load<std::uint16_t>(in.data() + 2 * x) : 0; break;
      default: break;
    }
    if (index >= table.size()) continue;
    std::uint8_t* d = dst + x * px;
    for (int k = 0; k < 3; ++k) {
      const std::uint16_t v = table[index][k];
      if (wide) {
        store<std::uint16_t>(d + 2 * k, v);
      } else {
        d[k] = static_cast<std::uint8_t>(v >> 8);
      }
    }
  }
}

// WhiteIsZero inversion of the first sample and removal of associated
// alpha (the last sample), on every pixel of a band.
void fix_up_band(const TiffBandJob& job, std::span<std::uint8_t> band) {
  const std::size_t channels = channel_count(job.layout);
  const std::size_t bps = bytes_per_sample(job.sample);
  const std::size_t px = channels * bps;
  const std::size_t pixels = band.size() / px;
  for (std::size_t i = 0; i < pixels; ++i) {
    std::uint8_t* p = band.data() + i * px;
    switch (job.sample) {
      case SampleFormat::U8: {
        if (job.invert) p[0] = static_cast<std::uint8_t>(~p[0]);
        if (job.unassociate) {
          const unsigned a = p[channels - 1];
          for (std::size_t c = 0; c + 1 < channels; ++c) {
            p[c] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (p[c] * 255u + a / 2) / a));
          }
        }
        break;
      }
      case SampleFormat::U16: {
        if (job.invert) store<std::uint16_t>(p, static_cast<std::uint16_t>(load<std::uint16_t>(p) ^ 0xFFFF));
        if (job.unassociate) {
          const std::uint64_t a = load<std::uint16_t>(p + 2 * (channels - 1));
          for (std::size_t c = 0; c + 1 < channels; ++c) {
            const std::uint64_t v = load<std::uint16_t>(p + 2 * c);
            store<std::uint16_t>(p + 2 * c, a == 0 ? 0 : static_cast<std::uint16_t>(std::min<std::uint64_t>(65535, (v * 65535 + a / 2) / a)));
          }
        }
        break;
      }
      case SampleFormat::F16: {
        if (job.invert) store<std::uint16_t>(p, f32_to_f16_bits(1.0f - f16_bits_to_f32(load<std::uint16_t>(p))));
        if (job.unassociate) {
          const float a = f16_bits_to_f32(load<std::uint16_t>(p + 2 * (channels - 1)));
          if (a > 0) {
            for (std::size_t c = 0; c + 1 < channels; ++c) {
              store<std::uint16_t>(p + 2 * c, f32_to_f16_bits(f16_bits_to_f32(load<std::uint16_t>(p + 2 * c)) / a));
            }
          }
        }
        break;
      }
      case SampleFormat::F32: {
        if (job.invert) store<float>(p, 1.0f - load<float>(p));
        if (job.unassociate) {
          const float a = load<float>(p + 4 * (channels - 1));
          if (a > 0) {
            for (std::size_t c = 0; c + 1 < channels; ++c) store<float>(p + 4 * c, load<float>(p + 4 * c) / a);
          }
        }
        break;
      }
    }
  }
}

// One worker's decoder with its chunk geometry and scratch buffer.
struct BandWorker {
  const TiffBandJob& job;
  std::unique_ptr<TiffDecoder> decoder;
  std::vector<std::uint8_t> scratch;
  std::uint64_t image_height = 0;
  std::uint64_t rows_per_chunk = 0;
  std::uint64_t row_bytes = 0;  // of a decoded chunk row

  core::Result<core::Done, CodecError> init() {
    TIFF* tif = decoder->handle();
    std::uint32_t h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    image_height = h;
    if (job.tiled) {
      std::uint32_t tl = 0;
      TIFFGetField(tif, TIFFTAG_TILELENGTH, &tl);
      rows_per_chunk = tl;
      row_bytes = TIFFTileRowSize64(tif);
    } else {
      std::uint32_t rps = 0;
      if (!TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rps) || rps > h) rps = h;
      rows_per_chunk = rps;
      row_bytes = TIFFScanlineSize64(tif);
    }
    if (row_bytes == 0) return core::Err{malformed("empty chunk row")};
    return core::Done{};
  }

  // Decodes chunk k of the band; true when it decoded, false when the file
  // ends before its data.
  core::Result<bool, CodecError> chunk(std::uint64_t k, std::uint64_t column, std::uint64_t plane,
                                       std::span<std::uint8_t> band) {
    const std::size_t channels = channel_count(job.layout);
    const std::size_t out_bytes = bytes_per_sample(job.sample);
    const std::size_t px_bytes = channels * out_bytes;
    const std::uint64_t out_row = px_bytes * job.width;
    const std::uint64_t band_rows = band.size() / out_row;
    std::uint64_t rows = rows_per_chunk;
    if (!job.tiled) {
      const std::uint64_t strip = k % job.chunks_per_plane;
      const std::uint64_t first = strip * rows_per_chunk;
      rows = first >= image_height ? 0 : std::min(rows_per_chunk, image_height - first);
    }
    std::uint64_t size = 0;
    if (__builtin_mul_overflow(row_bytes, rows, &size)) {
      return core::Err{limit_exceeded("TIFF decoder limit")};
    }
    TIFF* tif = decoder->handle();
    auto read_into = [&](std::uint8_t* dst) -> tmsize_t {
      decoder->clear_error();
      const auto n = static_cast<tmsize_t>(size);
      return job.tiled ? TIFFReadEncodedTile(tif, static_cast<std::uint32_t>(k), dst, n)
                       : TIFFReadEncodedStrip(tif, static_cast<std::uint32_t>(k), dst, n);
    };
    // Samples stored as the output holds them: rows are copied whole.
    const bool same_layout = !job.palette && !job.planar && job.samples_per_chunk_pixel == channels &&
                             (job.raw_kind == RawSampleKind::U8 || job.raw_kind == RawSampleKind::U16 ||
                              job.raw_kind == RawSampleKind::F16 || job.raw_kind == RawSampleKind::F32);
    const bool fast = same_layout && job.chunks_across == 1 && size == band.size();
    if (fast) {
      if (size == 0) return true;
      if (read_into(band.data()) < 0) {
        if (decoder->short_read()) {
          // The library may have copied part of the chunk before it found
          // the file cut: a missing chunk stays zero.
          std::fill(band.begin(), band.end(), std::uint8_t{0});
          return false;
        }
        return core::Err{decoder->error()};
      }
      return true;
    }
    if (size > job.scratch_budget) {
      return core::Err{limit_exceeded("a " + std::to_string(size) + " byte strip or tile")};
    }
    if (scratch.size() < size) {
      try {
        scratch.resize(static_cast<std::size_t>(size));
      } catch (const std::bad_alloc&) {
        return core::Err{malformed("scratch buffer")};
      }
    }
    if (size == 0) return true;
    if (read_into(scratch.data()) < 0) {
      if (decoder->short_read()) return false;
      return core::Err{decoder->error()};
    }
    const std::uint64_t col = column * job.chunk_width;
    if (col >= job.width) return true;
    const std::size_t count = static_cast<std::size_t>(std::min(job.chunk_width, job.width - col));
    const std::uint64_t n_rows = std::min(rows, band_rows);
    for (std::uint64_t r = 0; r < n_rows; ++r) {
      const std::span<const std::uint8_t> in(scratch.data() + r * row_bytes, static_cast<std::size_t>(row_bytes));
      std::uint8_t* dst = band.data() + r * out_row + col * px_bytes;
      if (same_layout) {
        std::memcpy(dst, in.data(), std::min<std::size_t>(in.size(), count * px_bytes));
      } else if (job.palette) {
        palette_row(job, in, dst, count);
      } else if (job.planar) {
        convert_tiff_samples(in, job.raw_kind, job.bits, 0, 1, dst + plane * out_bytes, job.sample,
                             px_bytes, count);
      } else {
        for (std::size_t l = 0; l < channels; ++l) {
          const std::size_t src =
              has_alpha(job.layout) && l + 1 == channels ? static_cast<std::size_t>(job.alpha_index) : l;
          convert_tiff_samples(in, job.raw_kind, job.bits, src,
                               static_cast<std::size_t>(job.samples_per_chunk_pixel),
                               dst + l * out_bytes, job.sample, px_bytes, count);
        }
      }
    }
    return true;
  }

  core::Result<BandCounts, CodecError> band(std::uint64_t b, std::span<std::uint8_t> data) {
    BandCounts counts;
    const std::size_t channels = channel_count(job.layout);
    for (std::uint64_t p = 0; p < job.planes; ++p) {
      const std::uint64_t file_plane =
          job.planar && has_alpha(job.layout) && p + 1 == channels ? job.alpha_index : p;
      for (std::uint64_t c = 0; c < job.chunks_across; ++c) {
        std::uint64_t k = 0;
        if (__builtin_mul_overflow(b, job.chunks_across, &k) || __builtin_add_overflow(k, c, &k)) {
          return core::Err{malformed("chunk index out of range")};
        }
        std::uint64_t plane_base = 0;
        if (__builtin_mul_overflow(file_plane, job.chunks_per_plane, &plane_base) ||
            __builtin_add_overflow(k, plane_base, &k) || k > 0xFFFFFFFFull) {
          return core::Err{malformed("chunk index out of range")};
        }
        bool decoded = false;
        AV_TRY_ASSIGN(decoded, chunk(k, c, p, data));
        (decoded ? counts.decoded : counts.missing) += 1;
      }
    }
    if (job.invert || job.unassociate) fix_up_band(job, data);
    return counts;
  }
};

}  // namespace

core::Result<BandCounts, CodecError> decode_tiff_bands(const TiffBandJob& job,
                                                       std::span<std::uint8_t> buffer,
                                                       std::uint64_t band_size,
                                                       const TiffDecoderFactory& open_decoder) {
  band_size = std::max<std::uint64_t>(band_size, 1);
  const std::uint64_t bands = (buffer.size() + band_size - 1) / band_size;
  if (bands == 0) return BandCounts{};
  // A few tasks per thread balance uneven chunks; each task opens its own
  // decoder and stops at its first error, so the error reported is always
  // that of the first failing band, whatever the number of threads.
  const std::uint64_t tasks = std::min<std::uint64_t>(bands, std::max<std::size_t>(1, core::pool_concurrency() * 4));
  const std::uint64_t per_task = (bands + tasks - 1) / tasks;
  const std::uint64_t task_count = (bands + per_task - 1) / per_task;
  std::vector<BandCounts> counts(static_cast<std::size_t>(task_count));
  std::vector<std::optional<CodecError>> errors(static_cast<std::size_t>(task_count));
  core::parallel_for(static_cast<std::size_t>(task_count), [&](std::size_t t) {
    auto opened = open_decoder();
    if (!opened.ok()) {
      errors[t] = std::move(opened).error();
      return;
    }
    BandWorker worker{job, std::move(opened).value(), {}, 0, 0, 0};
    if (auto init = worker.init(); !init.ok()) {
      errors[t] = std::move(init).error();
      return;
    }
    const std::uint64_t first = t * per_task;
    const std::uint64_t last = std::min(bands, first + per_task);
    for (std::uint64_t b = first; b < last; ++b) {
      const std::uint64_t begin = b * band_size;
      const std::uint64_t end = std::min<std::uint64_t>(buffer.size(), begin + band_size);
      auto r = worker.band(b, buffer.subspan(static_cast<std::size_t>(begin),
                                             static_cast<std::size_t>(end - begin)));
      if (!r.ok()) {
        errors[t] = std::move(r).error();
        return;
      }
      counts[t].decoded += r->decoded;
      counts[t].missing += r->missing;
    }
  });
  BandCounts total;
  for (std::size_t t = 0; t < counts.size(); ++t) {
    if (errors[t]) return core::Err{std::move(*errors[t])};
    total.decoded += counts[t].decoded;
    total.missing += counts[t].missing;
  }
  return total;
}

}  // namespace av::codecs::tiff
