// The first deep part of an OpenEXR file, read by walking its offset table
// and deep chunks: pass 1 checks every chunk and keeps only the per-pixel
// sample counts, pass 2 unpacks the sample data chunk by chunk into one
// float array per channel, sized only after the memory check.

#include <algorithm>
#include <cstring>

#include "codecs/codecs/exr/exr_internal.h"
#include "core/utf8.h"
#include "fmt/format.h"

namespace av::codecs::exr {

namespace {

// What the per-pixel tables cost beside the samples (sample counts, image
// offsets, per-block cumulative counts and pixel positions), charged to the
// limit check so that a huge sample-free image is refused before they exist.
constexpr std::uint64_t kTableBytesPerPixel = 24;

class ExrByteCursor {
 public:
  explicit ExrByteCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t position() const { return pos_; }
  std::uint64_t remaining() const { return pos_ < bytes_.size() ? bytes_.size() - pos_ : 0; }

  core::Result<core::Done, CodecError> seek(std::uint64_t offset) {
    if (offset > bytes_.size()) {
      return core::Err{malformed(fmt::format("chunk offset {} points past the end of the file", offset))};
    }
    pos_ = offset;
    return core::Done{};
  }
  CodecResult<std::span<const std::uint8_t>> read_bytes(std::uint64_t n, std::string_view what) {
    if (remaining() < n) {
      pos_ = bytes_.size();
      return core::Err{malformed(fmt::format("truncated file while reading {}", what))};
    }
    auto out = bytes_.subspan(static_cast<std::size_t>(pos_), static_cast<std::size_t>(n));
    pos_ += n;
    return out;
  }
  CodecResult<std::int32_t> read_i32() {
    std::span<const std::uint8_t> b;
    AV_TRY_ASSIGN(b, read_bytes(4, "an i32"));
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{b[i]} << (8 * i);
    return static_cast<std::int32_t>(v);
  }
  CodecResult<std::uint64_t> read_u64() {
    std::span<const std::uint8_t> b;
    AV_TRY_ASSIGN(b, read_bytes(8, "a u64"));
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t{b[i]} << (8 * i);
    return v;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t pos_ = 0;
};

// One chunk as pass 1 found it. The block's pixels are a rectangle, so
// their image indices follow from its corner and size.
struct DeepChunkRecord {
  std::uint64_t x0 = 0, y0 = 0;  // block corner in the data window
  std::uint64_t pixel_count = 0;
  std::vector<std::uint32_t> cumulative;
  std::uint64_t row_width = 0;
  std::uint64_t offset = 0;
  std::uint64_t packed_data_size = 0;
  std::uint64_t unpacked_data_size = 0;

  std::uint64_t image_index(std::uint64_t k, std::uint64_t w) const {
    return (y0 + k / row_width) * w + x0 + k % row_width;
  }
};

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

float sample_to_f32(const std::uint8_t* p, ExrSampleType type) {
  switch (type) {
    case ExrSampleType::Half: return f16_bits_to_f32(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
    case ExrSampleType::Float: {
      const std::uint32_t bits = le32(p);
      float f;
      std::memcpy(&f, &bits, 4);
      return f;
    }
    case ExrSampleType::Uint: return static_cast<float>(le32(p));
  }
  return 0.0f;
}

}  // namespace

CodecResult<DecodedImage> read_exr_deep_part(std::span<const std::uint8_t> bytes,
                                             const DecodeLimits& limits,
                                             std::span<const ExrPartHeader> parts,
                                             bool multi_part) {
  // Preparation.
  std::size_t index = 0;
  while (index < parts.size() && !parts[index].deep) ++index;
  if (index == parts.size()) return core::Err{unsupported("the file has no deep part")};
  const ExrPartHeader& part = parts[index];
  if (part.compression > 2) {
    return core::Err{unsupported(fmt::format(
        "deep data with {} compression (NONE, RLE and ZIPS are supported)",
        exr_compression_name(part.compression)))};
  }
  if (part.width == 0 || part.height == 0) return core::Err{malformed("the data window is empty")};
  if (part.width >= (1ull << 32) || part.height >= (1ull << 32)) {
    return core::Err{malformed("the data window is too large")};
  }
  const auto w32 = static_cast<std::uint32_t>(part.width);
  const auto h32 = static_cast<std::uint32_t>(part.height);
  const std::uint64_t w = part.width, h = part.height;
  AV_TRY(check_decode_limits(limits, w32, h32,
                             4 * std::max<std::uint64_t>(1, part.channels.size()) + kTableBytesPerPixel));
  std::uint64_t sample_set = 0;
  for (const ExrChannel& c : part.channels) sample_set += exr_sample_bytes(c.type);

  std::uint64_t table_pos = 0;
  AV_TRY_ASSIGN(table_pos, exr_header_end(bytes));
  for (std::size_t i = 0; i < index; ++i) {
    const std::uint64_t add = 8 * std::min<std::uint64_t>(parts[i].chunk_count, 16777216);
    table_pos = table_pos > UINT64_MAX - add ? UINT64_MAX : table_pos + add;
  }
  ExrByteCursor cursor(bytes);
  AV_TRY(cursor.seek(table_pos));
  std::vector<std::uint64_t> offsets;
  offsets.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(part.chunk_count, 1048576)));
  for (std::uint64_t i = 0; i < part.chunk_count; ++i) {
    std::uint64_t off = 0;
    AV_TRY_ASSIGN(off, cursor.read_u64());
    offsets.push_back(off);
  }
  const std::uint64_t chunk_area = cursor.position();

  // Block geometry.
  const std::uint64_t tile_w = part.tiled ? std::max<std::uint32_t>(part.tile_width, 1) : w;
  const std::uint64_t tile_h = part.tiled ? std::max<std::uint32_t>(part.tile_height, 1) : 1;
  std::uint64_t across = 1, blocks = h;
  if (part.tiled) {
    if (!part.single_level) {
      return core::Err{unsupported("deep mip-map or rip-map tiles (single-level tiles are supported)")};
    }
    across = w / tile_w + (w % tile_w != 0);
    const std::uint64_t down = h / tile_h + (h % tile_h != 0);
    if (__builtin_mul_overflow(across, down, &blocks)) return core::Err{malformed("tile count overflows")};
  }
  std::vector<std::uint32_t> pixel_sample_counts(static_cast<std::size_t>(w * h), 0);
  std::vector<bool> block_seen(static_cast<std::size_t>(std::min<std::uint64_t>(blocks, w * h)), false);

  // Pass 1.
  std::vector<DeepChunkRecord> records;
  records.reserve(offsets.size());
  for (const std::uint64_t off : offsets) {
    if (off < chunk_area || off >= bytes.size()) {
      return core::Err{malformed(fmt::format("chunk offset {} is outside the chunk area of the file", off))};
    }
    AV_TRY(cursor.seek(off));
    if (multi_part) {
      std::int32_t declared = 0;
      AV_TRY_ASSIGN(declared, cursor.read_i32());
      if (declared < 0 || static_cast<std::uint64_t>(declared) != index) {
        return core::Err{malformed(fmt::format("chunk declares part {}, expected {}", declared, index))};
      }
    }
    DeepChunkRecord rec;
    std::uint64_t block = 0, bw = 0, bh = 0;
    if (!part.tiled) {
      std::int32_t y = 0;
      AV_TRY_ASSIGN(y, cursor.read_i32());
      const std::int64_t d = std::int64_t{y} - part.y0;
      if (d < INT32_MIN || d > INT32_MAX || d < 0 || static_cast<std::uint64_t>(d) >= h) {
        return core::Err{malformed(fmt::format("scan line block y={} is outside the data window", y))};
      }
      block = static_cast<std::uint64_t>(d);
      rec.x0 = 0;
      rec.y0 = block;
      bw = w;
      bh = 1;
    } else {
      std::int32_t tx = 0, ty = 0, lx = 0, ly = 0;
      AV_TRY_ASSIGN(tx, cursor.read_i32());
      AV_TRY_ASSIGN(ty, cursor.read_i32());
      AV_TRY_ASSIGN(lx, cursor.read_i32());
      AV_TRY_ASSIGN(ly, cursor.read_i32());
      if (lx != 0 || ly != 0) {
        return core::Err{malformed(fmt::format(
            "deep tile at level ({},{}); only level 0 exists in a single-level file", lx, ly))};
      }
      std::uint64_t top = 0;
      if (tx < 0 || ty < 0 || static_cast<std::uint64_t>(tx) >= across ||
          __builtin_mul_overflow(static_cast<std::uint64_t>(ty), tile_h, &top) || top >= h) {
        return core::Err{malformed(fmt::format("tile ({},{}) is outside the data window", tx, ty))};
      }
      const std::uint64_t left = static_cast<std::uint64_t>(tx) * tile_w;
      rec.x0 = left;
      rec.y0 = top;
      bw = std::min(left + tile_w, w) - left;
      bh = std::min(top + tile_h, h) - top;
      block = static_cast<std::uint64_t>(ty) * across + static_cast<std::uint64_t>(tx);
    }
    if (block >= blocks || block >= block_seen.size() || block_seen[static_cast<std::size_t>(block)]) {
      return core::Err{malformed(fmt::format("two chunks cover block {}", block))};
    }
    block_seen[static_cast<std::size_t>(block)] = true;
    rec.pixel_count = bw * bh;
    rec.row_width = bw;
    rec.offset = off;
    std::uint64_t t = 0;
    AV_TRY_ASSIGN(t, cursor.read_u64());
    AV_TRY_ASSIGN(rec.packed_data_size, cursor.read_u64());
    AV_TRY_ASSIGN(rec.unpacked_data_size, cursor.read_u64());
    const std::uint64_t r = cursor.remaining();
    if (r < t || r - t < rec.packed_data_size) {
      return core::Err{malformed("deep chunk sizes point past the end of the file")};
    }
    std::span<const std::uint8_t> packed_table;
    AV_TRY_ASSIGN(packed_table, cursor.read_bytes(t, "the sample-count table"));
    // The table of a clipped edge tile may be stored for the whole tile;
    // try that size first, then the clipped block's. A whole-tile size that
    // overflows is no size at all: the clipped block's is used.
    const std::uint64_t exact = 4 * rec.pixel_count;
    std::uint64_t first = exact;
    if (part.tiled) {
      std::uint64_t whole = 0;
      if (!__builtin_mul_overflow(tile_w, tile_h, &whole) && !__builtin_mul_overflow(whole, 4, &whole)) {
        first = std::max(exact, whole);
      }
    }
    auto table = decompress_deep_block(part.compression, packed_table, first, "the sample-count table");
    if (!table.ok() && first != exact) {
      table = decompress_deep_block(part.compression, packed_table, exact, "the sample-count table");
    }
    if (!table.ok()) return core::Err{std::move(table).error()};
    const std::vector<std::uint8_t>& counts = *table;
    rec.cumulative.reserve(static_cast<std::size_t>(rec.pixel_count + 1));
    rec.cumulative.push_back(0);
    std::uint32_t base = 0, prev = 0;
    for (std::uint64_t k = 0; k < rec.pixel_count; ++k) {
      if (counts.size() < 4 * k + 4) return core::Err{malformed("the count table is short")};
      const std::uint32_t v = le32(counts.data() + 4 * k);
      if (rec.row_width != 0 && k % rec.row_width == 0) {
        if (__builtin_add_overflow(base, prev, &base)) {
          return core::Err{malformed("the block's sample count overflows")};
        }
        prev = 0;
      } else if (v < prev) {
        return core::Err{malformed("the sample-count table decreases (malformed cumulative counts)")};
      }
      pixel_sample_counts[static_cast<std::size_t>(rec.image_index(k, w))] = v - prev;
      std::uint32_t cum = 0;
      if (__builtin_add_overflow(base, v, &cum)) {
        return core::Err{malformed("the block's sample count overflows")};
      }
      rec.cumulative.push_back(cum);
      prev = v;
    }
    std::uint64_t implied = 0;
    if (__builtin_mul_overflow(std::uint64_t{rec.cumulative.back()}, sample_set, &implied)) {
      return core::Err{malformed("the sample data size overflows")};
    }
    if (implied != rec.unpacked_data_size) {
      return core::Err{malformed(fmt::format("the chunk declares {} bytes of sample data, the count table implies {}",
                                             rec.unpacked_data_size, implied))};
    }
    records.push_back(std::move(rec));
  }

  // Between the passes.
  const std::uint64_t missing =
      blocks - static_cast<std::uint64_t>(std::count(block_seen.begin(), block_seen.end(), true));
  if (missing > 0) {
    return core::Err{malformed(fmt::format("{} of {} chunks are missing from the offset table", missing, blocks))};
  }
  std::vector<std::uint64_t> image_offsets(static_cast<std::size_t>(w * h + 1), 0);
  for (std::size_t i = 0; i < pixel_sample_counts.size(); ++i) {
    if (__builtin_add_overflow(image_offsets[i], std::uint64_t{pixel_sample_counts[i]}, &image_offsets[i + 1])) {
      return core::Err{malformed("the total sample count overflows")};
    }
  }
  std::vector<std::uint32_t>().swap(pixel_sample_counts);
  const std::uint64_t total = image_offsets.back();
  std::uint64_t need = 0;
  if (__builtin_mul_overflow(total, 4 * part.channels.size(), &need)) {
    return core::Err{malformed("the sample buffer size overflows")};
  }
  if (need > limits.max_alloc) {
    return core::Err{CodecError::limit_exceeded(
        fmt::format("deep samples need {} bytes, exceeding max_alloc {}", need, limits.max_alloc))};
  }
  std::vector<DeepChannelSamples> channels;
  channels.reserve(part.channels.size());
  for (const ExrChannel& c : part.channels) {
    DeepChannelSamples s;
    for (unsigned char ch : c.name) core::append_utf8(s.name, ch);  // Latin-1
    s.samples.assign(static_cast<std::size_t>(total), 0.0f);
    s.type = c.type;
    channels.push_back(std::move(s));
  }

  // Pass 2.
  for (const DeepChunkRecord& rec : records) {
    AV_TRY(cursor.seek(rec.offset));
    if (multi_part) AV_TRY(cursor.read_i32());
    for (int i = 0; i < (part.tiled ? 4 : 1); ++i) AV_TRY(cursor.read_i32());
    std::uint64_t t = 0;
    AV_TRY_ASSIGN(t, cursor.read_u64());
    AV_TRY(cursor.read_u64());
    AV_TRY(cursor.read_u64());
    AV_TRY(cursor.read_bytes(t, "the sample-count table"));
    std::span<const std::uint8_t> packed;
    AV_TRY_ASSIGN(packed, cursor.read_bytes(rec.packed_data_size, "the deep sample data"));
    std::vector<std::uint8_t> data;
    AV_TRY_ASSIGN(data, decompress_deep_block(part.compression, packed, rec.unpacked_data_size,
                                              "the deep sample data"));
    std::uint64_t offset = 0;
    const std::uint64_t rows = rec.row_width ? rec.pixel_count / rec.row_width : 0;
    for (std::uint64_t row = 0; row < rows; ++row) {
      const std::uint64_t first_px = row * rec.row_width;
      const std::uint64_t last_px = std::min(rec.pixel_count, (row + 1) * rec.row_width);
      const std::uint32_t c0 = rec.cumulative[static_cast<std::size_t>(first_px)];
      const std::uint32_t c1 = rec.cumulative[static_cast<std::size_t>(last_px)];
      const std::uint64_t row_samples = c1 >= c0 ? c1 - c0 : 0;
      for (std::size_t ci = 0; ci < part.channels.size(); ++ci) {
        const std::uint64_t size = exr_sample_bytes(part.channels[ci].type);
        std::uint64_t end = 0;
        if (__builtin_add_overflow(offset, row_samples * size, &end)) {
          return core::Err{malformed("channel size overflows")};
        }
        if (end > data.size()) return core::Err{malformed("the sample data is short")};
        if (ci >= channels.size()) return core::Err{malformed("channel index out of range")};
        std::vector<float>& dst = channels[ci].samples;
        const ExrSampleType type = part.channels[ci].type;
        for (std::uint64_t px = first_px; px < last_px; ++px) {
          const std::uint32_t cs = rec.cumulative[static_cast<std::size_t>(px)];
          const std::uint32_t ce = rec.cumulative[static_cast<std::size_t>(px + 1)];
          const std::uint64_t a = cs >= c0 ? cs - c0 : 0;
          const std::uint64_t n = ce >= cs ? ce - cs : 0;
          const std::uint64_t dst_base = image_offsets[static_cast<std::size_t>(rec.image_index(px, w))];
          for (std::uint64_t j = 0; j < n; ++j) {
            const std::uint64_t at = offset + (a + j) * size;
            if (at + size > end || dst_base + j >= dst.size()) {
              return core::Err{malformed("the sample data is short")};
            }
            dst[static_cast<std::size_t>(dst_base + j)] = sample_to_f32(data.data() + at, type);
          }
        }
        offset = end;
      }
    }
  }
  return flatten_deep_samples(w32, h32, image_offsets, channels);
}

}  // namespace av::codecs::exr
