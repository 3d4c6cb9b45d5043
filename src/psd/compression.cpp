#include "psd/compression.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <fmt/format.h>
#include <zlib.h>

#include "core/checked.h"
#include "psd/compression_internal.h"

namespace av::psd {

namespace {

PsdError out_of_memory() {
  return PsdError::limit("not enough memory for the decoded channel data");
}

std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_mul_overflow(a, b, &r) ? ~std::uint64_t(0) : r;
}

std::string zlib_message(const z_stream& z, int rc) {
  if (z.msg) return z.msg;
  return fmt::format("zlib error {}", rc);
}

// One inflate stream, released on every path.
struct Inflater {
  z_stream z{};
  bool ok = false;
  Inflater() { ok = inflateInit(&z) == Z_OK; }
  ~Inflater() {
    if (ok) inflateEnd(&z);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
};

}  // namespace

PsdResult<core::Done> DecodeBudget::charge(std::uint64_t bytes) {
  std::uint64_t used = used_.load(std::memory_order_relaxed);
  do {
    if (bytes > limit_ || used > limit_ - bytes)
      return core::Err{PsdError::limit(fmt::format(
          "decoding {} more bytes would exceed the import's budget of {} bytes ({} already decoded)",
          bytes, limit_, used))};
  } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
  return core::Done{};
}

PsdResult<core::Done> detail::charge_decoded(DecodeBudget* budget, std::uint64_t bytes) {
  if (!budget) return core::Done{};
  return budget->charge(bytes);
}

std::uint64_t plane_row_bytes(std::uint64_t width, std::uint16_t depth) {
  if (depth == 1) return width / 8 + (width % 8 != 0);
  const std::uint64_t bps = depth >= 8 ? depth / 8 : 1;
  return sat_mul(width, bps);
}

PsdResult<std::uint64_t> decoded_plane_size(const PlaneLayout& l) {
  const auto rows = core::checked_mul(l.planes, l.height);
  if (!rows) return core::Err{PsdError::limit("decoded size overflow")};
  const auto size = core::checked_mul(*rows, plane_row_bytes(l.width, l.depth));
  if (!size) return core::Err{PsdError::limit("decoded size overflow")};
  if (*size > MAX_DECODED_BYTES)
    return core::Err{PsdError::limit("decoded channel data exceeds MAX_DECODED_BYTES")};
  return static_cast<std::uint64_t>(*size);
}

// ---- PackBits

void packbits_encode_row(ByteView row, Bytes& out) {
  const std::size_t n = row.size();
  std::size_t i = 0;
  while (i < n) {
    if (i + 1 < n && row[i + 1] == row[i]) {
      std::size_t run = 2;
      while (run < 128 && i + run < n && row[i + run] == row[i]) ++run;
      out.push_back(static_cast<std::uint8_t>(257 - run));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    std::size_t len = 1;
    while (len < 128 && i + len < n) {
      const std::size_t j = i + len;
      if (j + 2 < n && row[j] == row[j + 1] && row[j] == row[j + 2]) break;
      ++len;
    }
    out.push_back(static_cast<std::uint8_t>(len - 1));
    out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
               row.begin() + static_cast<std::ptrdiff_t>(i + len));
    i += len;
  }
}

PsdResult<core::Done> packbits_decode_row(ByteView in, std::uint64_t expected, Bytes& out) {
  std::uint64_t produced = 0;
  std::size_t p = 0;
  while (produced < expected) {
    if (p >= in.size()) return core::Err{PsdError::decompression("PackBits row ended early")};
    const std::uint8_t h = in[p];
    if (h == 128) {
      ++p;
    } else if (h > 128) {
      if (p + 1 >= in.size()) return core::Err{PsdError::decompression("PackBits run truncated")};
      const std::uint64_t count = 257u - h;
      if (count > expected - produced)
        return core::Err{PsdError::decompression("PackBits run overflows row")};
      out.insert(out.end(), count, in[p + 1]);
      produced += count;
      p += 2;
    } else {
      const std::uint64_t count = h + 1u;
      if (count > in.size() - p - 1)
        return core::Err{PsdError::decompression("PackBits literal truncated")};
      if (count > expected - produced)
        return core::Err{PsdError::decompression("PackBits literal overflows row")};
      out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(p + 1),
                 in.begin() + static_cast<std::ptrdiff_t>(p + 1 + count));
      produced += count;
      p += 1 + count;
    }
  }
  return core::Done{};
}

// ---- zlib

Bytes zlib_compress(ByteView bytes) {
  z_stream z{};
  deflateInit(&z, 6);
  Bytes out;
  std::uint8_t buf[32768];
  std::size_t pos = 0;
  int rc = Z_OK;
  do {
    const std::size_t chunk = std::min<std::size_t>(bytes.size() - pos, 1u << 30);
    z.next_in = const_cast<Bytef*>(bytes.data() + pos);
    z.avail_in = static_cast<uInt>(chunk);
    pos += chunk;
    const int flush = pos == bytes.size() ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = buf;
      z.avail_out = sizeof buf;
      rc = deflate(&z, flush);
      out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
    } while (z.avail_out == 0);
  } while (rc != Z_STREAM_END);
  deflateEnd(&z);
  return out;
}

PsdResult<Bytes> zlib_decompress_exact(ByteView bytes, std::uint64_t expected) {
  Bytes out;
  try {
    out.reserve(std::min(expected, sat_mul(bytes.size(), 1032)));
  } catch (const std::bad_alloc&) {
    return core::Err{out_of_memory()};
  }
  Inflater inf;
  if (!inf.ok) return core::Err{out_of_memory()};
  z_stream& z = inf.z;
  const std::uint64_t chunk = std::min<std::uint64_t>(std::max<std::uint64_t>(expected, 1), 1u << 20);
  std::size_t in_pos = 0;
  bool ended = false;
  while (out.size() < expected && !ended) {
    const std::uint64_t want = std::min<std::uint64_t>(chunk, expected - out.size());
    const std::size_t old = out.size();
    try {
      out.resize(old + want);
    } catch (const std::bad_alloc&) {
      return core::Err{out_of_memory()};
    }
    z.next_out = out.data() + old;
    z.avail_out = static_cast<uInt>(want);
    bool progress = true;
    while (z.avail_out > 0 && progress) {
      const std::size_t in_chunk = std::min<std::size_t>(bytes.size() - in_pos, 1u << 20);
      z.next_in = const_cast<Bytef*>(bytes.data() + in_pos);
      z.avail_in = static_cast<uInt>(in_chunk);
      const uInt before_out = z.avail_out;
      const int rc = inflate(&z, Z_NO_FLUSH);
      const std::size_t used = in_chunk - z.avail_in;
      in_pos += used;
      if (rc == Z_STREAM_END) {
        ended = true;
        break;
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR)
        return core::Err{PsdError::decompression(zlib_message(z, rc))};
      // A step that neither takes input nor gives output cannot go on.
      progress = used > 0 || z.avail_out != before_out;
      if (!progress) ended = true;
    }
    out.resize(old + (want - z.avail_out));
  }
  if (out.size() < expected)
    return core::Err{PsdError::decompression(
        fmt::format("zlib stream produced {} of {} bytes", out.size(), expected))};
  return out;
}

namespace detail {

PsdResult<core::Done> zlib_check_stream(ByteView stream, std::uint64_t expected,
                                        const std::function<bool()>& cancelled) {
  Inflater inf;
  if (!inf.ok) return core::Err{out_of_memory()};
  z_stream& z = inf.z;
  const std::uint64_t bound = expected > ~std::uint64_t(0) - (1u << 20)
                                  ? ~std::uint64_t(0)
                                  : expected + (1u << 20);
  std::uint8_t buf[8192];
  std::uint64_t count = 0;
  std::size_t in_pos = 0;
  for (;;) {
    if (cancelled && cancelled()) return core::Err{PsdError::decompression("cancelled")};
    const std::size_t in_chunk = std::min<std::size_t>(stream.size() - in_pos, 32768);
    z.next_in = const_cast<Bytef*>(stream.data() + in_pos);
    z.avail_in = static_cast<uInt>(in_chunk);
    z.next_out = buf;
    z.avail_out = sizeof buf;
    const int rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t used = in_chunk - z.avail_in;
    in_pos += used;
    const std::size_t made = sizeof buf - z.avail_out;
    count += made;
    if (rc == Z_STREAM_END || count > bound) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR)
      return core::Err{PsdError::decompression(zlib_message(z, rc))};
    if (used == 0 && made == 0) break;
  }
  if (count < expected)
    return core::Err{PsdError::decompression(
        fmt::format("zlib stream produced {} of {} bytes", count, expected))};
  return core::Done{};
}

}  // namespace detail

// ---- prediction

namespace {

PsdResult<core::Done> check_prediction_depth(std::uint16_t depth) {
  if (depth != 1 && depth != 8 && depth != 16 && depth != 32)
    return core::Err{PsdError::unsupported(fmt::format("prediction for depth {}", depth))};
  return core::Done{};
}

}  // namespace

PsdResult<core::Done> predict_encode(std::span<std::uint8_t> bytes, const PlaneLayout& l) {
  const std::uint64_t rb = plane_row_bytes(l.width, l.depth);
  if (l.width == 0 || bytes.size() < rb) return core::Done{};
  AV_TRY(check_prediction_depth(l.depth));
  const std::size_t rows = bytes.size() / rb;
  Bytes scratch;
  for (std::size_t r = 0; r < rows; ++r) {
    std::uint8_t* p = bytes.data() + r * rb;
    if (l.depth == 16) {
      for (std::size_t i = rb / 2; i-- > 1;) {
        const std::uint16_t cur = static_cast<std::uint16_t>(p[2 * i] << 8 | p[2 * i + 1]);
        const std::uint16_t prev = static_cast<std::uint16_t>(p[2 * i - 2] << 8 | p[2 * i - 1]);
        const std::uint16_t d = static_cast<std::uint16_t>(cur - prev);
        p[2 * i] = static_cast<std::uint8_t>(d >> 8);
        p[2 * i + 1] = static_cast<std::uint8_t>(d);
      }
      continue;
    }
    if (l.depth == 32) {
      scratch.assign(p, p + rb);
      const std::size_t n = rb / 4;
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t b = 0; b < 4; ++b) p[b * n + i] = scratch[4 * i + b];
    }
    for (std::size_t i = rb; i-- > 1;) p[i] = static_cast<std::uint8_t>(p[i] - p[i - 1]);
  }
  return core::Done{};
}

PsdResult<core::Done> predict_decode(std::span<std::uint8_t> bytes, const PlaneLayout& l) {
  const std::uint64_t rb = plane_row_bytes(l.width, l.depth);
  if (l.width == 0 || bytes.size() < rb) return core::Done{};
  AV_TRY(check_prediction_depth(l.depth));
  const std::size_t rows = bytes.size() / rb;
  Bytes scratch;
  for (std::size_t r = 0; r < rows; ++r) {
    std::uint8_t* p = bytes.data() + r * rb;
    if (l.depth == 16) {
      for (std::size_t i = 1; i < rb / 2; ++i) {
        const std::uint16_t d = static_cast<std::uint16_t>(p[2 * i] << 8 | p[2 * i + 1]);
        const std::uint16_t prev = static_cast<std::uint16_t>(p[2 * i - 2] << 8 | p[2 * i - 1]);
        const std::uint16_t cur = static_cast<std::uint16_t>(d + prev);
        p[2 * i] = static_cast<std::uint8_t>(cur >> 8);
        p[2 * i + 1] = static_cast<std::uint8_t>(cur);
      }
      continue;
    }
    for (std::size_t i = 1; i < rb; ++i) p[i] = static_cast<std::uint8_t>(p[i] + p[i - 1]);
    if (l.depth == 32) {
      scratch.assign(p, p + rb);
      const std::size_t n = rb / 4;
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t b = 0; b < 4; ++b) p[4 * i + b] = scratch[b * n + i];
    }
  }
  return core::Done{};
}

// ---- blocks

PsdResult<Bytes> decode_channel(PsdCompression compression, std::uint16_t code, ByteView stored,
                                const PlaneLayout& l, DecodeBudget* budget) {
  std::uint64_t size = 0;
  AV_TRY_ASSIGN(size, decoded_plane_size(l));
  if (compression == PsdCompression::Unknown)
    return core::Err{PsdError::unsupported(fmt::format("compression method {}", code))};
  AV_TRY(detail::charge_decoded(budget, size));
  switch (compression) {
    case PsdCompression::Raw:
      if (stored.size() < size)
        return core::Err{PsdError::unexpected_end(stored.size(), size - stored.size())};
      return Bytes(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(size));
    case PsdCompression::Rle: {
      const std::uint64_t rows = l.planes * l.height;  // checked by the size
      const std::uint64_t entry = l.is_psb ? 4 : 2;
      const std::uint64_t table = rows * entry;
      if (stored.size() < table)
        return core::Err{PsdError::unexpected_end(0, table - stored.size())};
      if (sat_mul(stored.size() - table, 64) < size)
        return core::Err{PsdError::decompression("RLE data too short for declared size")};
      Bytes out;
      try {
        out.reserve(size);
      } catch (const std::bad_alloc&) {
        return core::Err{out_of_memory()};
      }
      const std::uint64_t row_bytes = rows == 0 ? 0 : size / rows;
      PsdCursor counts(stored.first(table));
      std::uint64_t pos = table;
      for (std::uint64_t r = 0; r < rows; ++r) {
        const std::uint64_t n = l.is_psb ? *counts.read_u32() : *counts.read_u16();
        if (n > stored.size() - pos)
          return core::Err{PsdError::unexpected_end(pos, n - (stored.size() - pos))};
        AV_TRY(packbits_decode_row(stored.subspan(pos, n), row_bytes, out));
        pos += n;
      }
      return out;
    }
    case PsdCompression::Zip:
      return zlib_decompress_exact(stored, size);
    case PsdCompression::ZipPrediction: {
      Bytes out;
      AV_TRY_ASSIGN(out, zlib_decompress_exact(stored, size));
      AV_TRY(predict_decode(out, l));
      return out;
    }
    case PsdCompression::Unknown:
      break;
  }
  return core::Err{PsdError::unsupported(fmt::format("compression method {}", code))};
}

PsdResult<Bytes> psd_compress_channel(PsdCompression compression, std::uint16_t code,
                                      ByteView decoded, const PlaneLayout& l) {
  std::uint64_t size = 0;
  AV_TRY_ASSIGN(size, decoded_plane_size(l));
  if (decoded.size() != size)
    return core::Err{PsdError::invalid(fmt::format(
        "decoded buffer has {} bytes, layout requires {}", decoded.size(), size))};
  switch (compression) {
    case PsdCompression::Raw:
      return Bytes(decoded.begin(), decoded.end());
    case PsdCompression::Rle: {
      const std::uint64_t rows = l.planes * l.height;
      const unsigned entry = l.is_psb ? 4 : 2;
      const std::uint64_t row_bytes = rows == 0 ? 0 : size / rows;
      Bytes out(rows * entry, 0);
      for (std::uint64_t r = 0; r < rows; ++r) {
        const std::size_t before = out.size();
        packbits_encode_row(decoded.subspan(r * row_bytes, row_bytes), out);
        const std::uint64_t n = out.size() - before;
        if (!l.is_psb && n > 0xFFFF)
          return core::Err{PsdError::limit("RLE row exceeds 65535 bytes (use PSB)")};
        if (n > 0xFFFFFFFFull) return core::Err{PsdError::limit("RLE row too large")};
        for (unsigned b = 0; b < entry; ++b)
          out[r * entry + b] = static_cast<std::uint8_t>(n >> (8 * (entry - 1 - b)));
      }
      return out;
    }
    case PsdCompression::Zip:
      return zlib_compress(decoded);
    case PsdCompression::ZipPrediction: {
      Bytes copy(decoded.begin(), decoded.end());
      AV_TRY(predict_encode(copy, l));
      return zlib_compress(copy);
    }
    case PsdCompression::Unknown:
      break;
  }
  return core::Err{PsdError::unsupported(fmt::format("compression method {}", code))};
}

}  // namespace av::psd
