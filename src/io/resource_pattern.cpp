#include "io/resource_pattern.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <fmt/format.h>

#include "core/checked.h"
#include "core/utf8.h"
#include "io/resource_pattern_internal.h"
#include "psd/compression.h"

namespace av::io {

using core::Done;
using core::Err;
using psd::Bytes;
using psd::ByteView;
using psd::PsdCursor;
using psd::PsdError;
using psd::PsdResult;

namespace {
constexpr std::uint32_t kMaxNameUnits = 65536;
constexpr std::uint32_t kMaxChannels = 64;
constexpr std::uint64_t kPaddingAllowance = 64ull << 20;

bool valid_depth(std::uint32_t d) { return d == 1 || d == 8 || d == 16 || d == 32; }

std::uint32_t planes_for_mode(std::uint32_t mode) {
  if (mode == 3 || mode == 9) return 3;
  if (mode == 4) return 4;
  return 1;
}

PsdResult<std::int32_t> checked_diff(std::int32_t a, std::int32_t b, const char* what) {
  const std::int64_t d = std::int64_t{a} - std::int64_t{b};
  if (d < INT32_MIN || d > INT32_MAX) return Err{PsdError::limit(what)};
  return static_cast<std::int32_t>(d);
}

struct Channel {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  std::uint16_t depth = 8;
  psd::PsdCompression compression = psd::PsdCompression::Raw;
  std::uint16_t code = 0;
  ByteView data;
};

// Puts a decoded channel into a whole pattern plane.
PsdResult<Bytes> place_channel(Bytes decoded, const Channel& ch, std::uint32_t pw,
                               std::uint32_t ph, std::uint16_t depth) {
  const std::uint64_t row = psd::plane_row_bytes(static_cast<std::uint64_t>(ch.width), depth);
  const auto expected = core::checked_mul(row, static_cast<std::uint64_t>(ch.height));
  if (!expected || decoded.size() != *expected)
    return Err{PsdError::invalid("pattern channel payload does not match its rectangle")};
  const std::uint64_t prow = psd::plane_row_bytes(pw, depth);
  if (ch.x == 0 && ch.y == 0 && std::uint32_t(ch.width) == pw && std::uint32_t(ch.height) == ph) {
    if (depth == 1 && pw % 8 != 0) {
      const std::uint8_t mask = static_cast<std::uint8_t>(0xFF << (8 - pw % 8));
      for (std::uint64_t r = 0; r < ph; ++r) decoded[r * prow + prow - 1] &= mask;
    }
    return decoded;
  }
  const auto total = core::checked_mul(prow, std::uint64_t{ph});
  if (!total) return Err{PsdError::limit("pattern channel destination offset overflow")};
  Bytes plane;
  try {
    plane.assign(*total, 0);
  } catch (const std::bad_alloc&) {
    return Err{PsdError::limit("not enough memory for the padded pattern channel")};
  }
  for (std::uint64_t r = 0; r < std::uint64_t(ch.height); ++r) {
    const std::uint64_t src = r * row;
    const std::uint64_t dst_row = (std::uint64_t(ch.y) + r) * prow;
    if (depth == 1) {
      for (std::uint64_t col = 0; col < std::uint64_t(ch.width); ++col) {
        const std::uint8_t bit = (decoded[src + col / 8] >> (7 - col % 8)) & 1;
        const std::uint64_t x = std::uint64_t(ch.x) + col;
        const std::uint64_t at = dst_row + x / 8;
        if (at >= plane.size())
          return Err{PsdError::invalid("pattern channel placement exceeds its output plane")};
        plane[at] |= static_cast<std::uint8_t>(bit << (7 - x % 8));
      }
    } else {
      const std::uint64_t at = dst_row + std::uint64_t(ch.x) * (depth / 8);
      if (at + row > plane.size())
        return Err{PsdError::invalid("pattern channel placement exceeds its output plane")};
      std::memcpy(plane.data() + at, decoded.data() + src, row);
    }
  }
  return plane;
}

PsdResult<PsdPattern> read_list(PsdCursor& list, PsdPattern p, PatternBudget& budget) {
  psd::Rect4 rect;
  AV_TRY_ASSIGN(rect, list.read_rect());
  std::int32_t w = 0, h = 0;
  AV_TRY_ASSIGN(w, checked_diff(rect.right, rect.left, "pattern width overflow"));
  AV_TRY_ASSIGN(h, checked_diff(rect.bottom, rect.top, "pattern height overflow"));
  if (w < 1 || h < 1 || w > std::int32_t(kMaxPatternSide) || h > std::int32_t(kMaxPatternSide))
    return Err{PsdError::limit("pattern size")};
  p.width = static_cast<std::uint32_t>(w);
  p.height = static_cast<std::uint32_t>(h);
  std::uint32_t count = 0;
  AV_TRY_ASSIGN(count, list.read_u32());
  if (count > kMaxChannels) return Err{PsdError::limit("pattern channel count")};
  std::vector<Channel> channels;
  std::optional<std::uint16_t> depth;
  std::uint64_t pattern_total = 0;
  for (std::uint32_t i = 0; i < count + 2 && list.remaining() > 0; ++i) {
    std::uint32_t written = 0;
    AV_TRY_ASSIGN(written, list.read_u32());
    if (written == 0) continue;
    std::uint32_t length = 0;
    AV_TRY_ASSIGN(length, list.read_u32());
    if (length == 0) continue;
    if (length < 23) return Err{PsdError::invalid("short virtual memory array")};
    PsdCursor rec(ByteView{});
    AV_TRY_ASSIGN(rec, list.range_cursor(length));
    const std::uint32_t pixel_depth = *rec.read_u32();
    const psd::Rect4 cr = *rec.read_rect();
    const std::uint16_t depth16 = *rec.read_u16();
    const std::uint8_t compression = *rec.read_u8();
    const std::uint32_t d = valid_depth(depth16) ? depth16 : pixel_depth;
    if (!valid_depth(d)) return Err{PsdError::invalid(fmt::format("pattern depth {}", d))};
    if (depth && *depth != d) return Err{PsdError::invalid("pattern channels of different depths")};
    depth = static_cast<std::uint16_t>(d);
    if (cr.left > cr.right || cr.top > cr.bottom || cr.left < rect.left || cr.top < rect.top ||
        cr.right > rect.right || cr.bottom > rect.bottom)
      return Err{PsdError::invalid("pattern channel rectangle falls outside pattern rectangle")};
    Channel ch;
    AV_TRY_ASSIGN(ch.width, checked_diff(cr.right, cr.left, "pattern channel width overflow"));
    AV_TRY_ASSIGN(ch.height, checked_diff(cr.bottom, cr.top, "pattern channel height overflow"));
    AV_TRY_ASSIGN(ch.x, checked_diff(cr.left, rect.left, "pattern channel x offset overflow"));
    AV_TRY_ASSIGN(ch.y, checked_diff(cr.top, rect.top, "pattern channel y offset overflow"));
    ch.depth = *depth;
    ch.data = rec.rest();
    const auto channel_size = core::checked_mul(
        psd::plane_row_bytes(std::uint64_t(ch.width), ch.depth), std::uint64_t(ch.height));
    if (!channel_size) return Err{PsdError::limit("decoded size overflow")};
    psd::PlaneLayout full;
    full.width = p.width;
    full.height = p.height;
    full.depth = ch.depth;
    std::uint64_t plane_size = 0;
    AV_TRY_ASSIGN(plane_size, psd::decoded_plane_size(full));
    const auto total = core::checked_add(pattern_total, plane_size);
    if (!total) return Err{PsdError::limit("pattern decoded size overflow")};
    pattern_total = *total;
    if (pattern_total > psd::MAX_DECODED_BYTES)
      return Err{PsdError::limit("pattern data exceeds MAX_DECODED_BYTES")};
    if (plane_size > budget.left)
      return Err{PsdError::limit(budget.input_derived
                                     ? "pattern data exceeds its input-derived size limit"
                                     : "pattern data exceeds MAX_DECODED_BYTES")};
    budget.left -= plane_size;
    ch.code = compression;
    ch.compression = psd::compression_from_code(compression);
    if (compression <= 1) {
      const std::uint64_t ratio = compression == 0 ? 1 : 64;
      const auto bound = core::checked_mul(std::uint64_t(ch.data.size()), ratio);
      if (bound && *channel_size > *bound)
        return Err{PsdError::limit("pattern channel exceeds its input-derived size limit")};
    } else {
      ch.compression = psd::PsdCompression::Unknown;
    }
    channels.push_back(ch);
  }
  if (depth) p.depth = *depth;
  const std::uint32_t needed = planes_for_mode(p.mode);
  if (channels.size() < needed)
    return Err{PsdError::invalid("pattern has fewer channels than its colour mode")};
  std::vector<Bytes> planes;
  for (const Channel& ch : channels) {
    psd::PlaneLayout l;
    l.width = std::uint64_t(ch.width);
    l.height = std::uint64_t(ch.height);
    l.depth = ch.depth;
    Bytes decoded;
    AV_TRY_ASSIGN(decoded, psd::decode_channel(ch.compression, ch.code, ch.data, l));
    Bytes plane;
    AV_TRY_ASSIGN(plane, place_channel(std::move(decoded), ch, p.width, p.height, ch.depth));
    planes.push_back(std::move(plane));
  }
  if (planes.size() > needed) {
    p.alpha = std::move(planes[needed]);
    planes.resize(needed);  // planes after the alpha are dropped
  }
  p.planes = std::move(planes);
  return p;
}
}  // namespace

PatternBudget pattern_budget_for(std::uint64_t input_bytes) {
  const auto derived = core::checked_mul(input_bytes, std::uint64_t{64});
  const std::uint64_t limit =
      derived ? std::min<std::uint64_t>(*derived + kPaddingAllowance, psd::MAX_DECODED_BYTES)
              : psd::MAX_DECODED_BYTES;
  return PatternBudget{limit, limit < psd::MAX_DECODED_BYTES};
}

PsdResult<PsdPattern> read_pattern_within(PsdCursor& c, PatternBudget& budget) {
  PsdPattern p;
  std::uint32_t version = 0;
  AV_TRY_ASSIGN(version, c.read_u32());
  if (version != 1) return Err{PsdError::invalid(fmt::format("pattern version {}", version))};
  AV_TRY_ASSIGN(p.mode, c.read_u32());
  AV_TRY(c.read_u16());
  AV_TRY(c.read_u16());
  std::uint32_t units = 0;
  AV_TRY_ASSIGN(units, c.read_u32());
  if (units > kMaxNameUnits) return Err{PsdError::limit("pattern name length")};
  ByteView name;
  AV_TRY_ASSIGN(name, c.read_bytes(2ull * units));
  std::vector<std::uint16_t> u(units);
  for (std::uint32_t i = 0; i < units; ++i) u[i] = static_cast<std::uint16_t>(name[2 * i] << 8 | name[2 * i + 1]);
  p.name = psd::psd_unicode_to_string(u);
  Bytes id;
  AV_TRY_ASSIGN(id, c.read_pascal_string(1));
  p.id = core::utf8_lossy(id);
  if (p.mode == 2) {
    ByteView table;
    AV_TRY_ASSIGN(table, c.read_bytes(768));
    p.color_table = Bytes(table.begin(), table.end());
    if (c.remaining() >= 4) {
      PsdCursor peek = c;
      if (*peek.read_u32() != 3) (void)c.read_bytes(4);
    }
  }
  std::uint32_t list_version = 0;
  AV_TRY_ASSIGN(list_version, c.read_u32());
  if (list_version != 3)
    return Err{PsdError::invalid(fmt::format("virtual memory array list version {}", list_version))};
  std::uint32_t list_length = 0;
  AV_TRY_ASSIGN(list_length, c.read_u32());
  PsdCursor list(ByteView{});
  AV_TRY_ASSIGN(list, c.range_cursor(list_length));
  return read_list(list, std::move(p), budget);
}

PsdResult<PsdPattern> read_pattern(PsdCursor& cursor) {
  PatternBudget budget = pattern_budget_for(cursor.size());
  return read_pattern_within(cursor, budget);
}

PsdResult<std::vector<PsdPattern>> read_pattern_list_within(ByteView bytes, PatternBudget& budget) {
  PsdCursor c(bytes);
  std::vector<PsdPattern> out;
  while (c.remaining() >= 4) {
    const std::uint32_t length = *c.read_u32();
    if (length == 0) break;
    PsdCursor entry(ByteView{});
    AV_TRY_ASSIGN(entry, c.range_cursor(length));
    PsdPattern p;
    AV_TRY_ASSIGN(p, read_pattern_within(entry, budget));
    out.push_back(std::move(p));
    (void)c.read_bytes(std::min<std::uint64_t>((4 - length % 4) % 4, c.remaining()));
  }
  return out;
}

PsdResult<std::vector<PsdPattern>> read_pattern_list(ByteView bytes) {
  PatternBudget budget = pattern_budget_for(bytes.size());
  return read_pattern_list_within(bytes, budget);
}

PsdResult<std::vector<PsdPattern>> read_pat_file(ByteView bytes) {
  PsdCursor c(bytes);
  if (bytes.size() < 4) return Err{PsdError::unexpected_end(0, 4 - bytes.size())};
  const psd::FourCC sig = *c.read_signature();
  if (sig != psd::fourcc("8BPT"))
    return Err{PsdError(PsdError::InvalidSignature{sig, "8BPT"})};
  AV_TRY(c.read_u16());
  std::uint32_t count = 0;
  AV_TRY_ASSIGN(count, c.read_u32());
  PatternBudget budget = pattern_budget_for(bytes.size());
  std::vector<PsdPattern> out;
  for (std::uint32_t i = 0; i < std::min(count, kMaxPatFilePatterns); ++i) {
    PsdPattern p;
    AV_TRY_ASSIGN(p, read_pattern_within(c, budget));
    out.push_back(std::move(p));
  }
  return out;
}

// ---- writing

namespace {
PsdResult<Done> write_channel(psd::PsdWriter& w, const Bytes& plane, const PsdPattern& p) {
  psd::PlaneLayout l;
  l.width = p.width;
  l.height = p.height;
  l.depth = p.depth;
  const bool rle = p.depth == 8;
  Bytes data;
  if (rle) {
    AV_TRY_ASSIGN(data, psd::psd_compress_channel(psd::PsdCompression::Rle, 1, plane, l));
  } else {
    data = plane;
  }
  if (data.size() > 0xFFFFFFFFull - 23)
    return Err{PsdError::limit("section too large for 32-bit length (use PSB)")};
  w.u32(1);
  w.u32(static_cast<std::uint32_t>(data.size() + 23));
  w.u32(p.depth);
  w.i32(0);
  w.i32(0);
  w.i32(static_cast<std::int32_t>(p.height));
  w.i32(static_cast<std::int32_t>(p.width));
  w.u16(p.depth);
  w.u8(rle ? 1 : 0);
  w.bytes(data);
  return Done{};
}
}  // namespace

PsdResult<Done> write_pattern(const PsdPattern& p, Bytes& out) {
  if (p.width > kMaxPatternSide || p.height > kMaxPatternSide)
    return Err{PsdError::limit("pattern size")};
  psd::PsdWriter w(out);
  w.u32(1);
  w.u32(p.mode);
  w.u16(static_cast<std::uint16_t>(p.height));
  w.u16(static_cast<std::uint16_t>(p.width));
  const std::vector<std::uint16_t> name = psd::psd_unicode_from_str(p.name);
  w.u32(static_cast<std::uint32_t>(name.size()));
  for (std::uint16_t u : name) w.u16(u);
  psd::write_pascal_string(out, ByteView(reinterpret_cast<const std::uint8_t*>(p.id.data()), p.id.size()), 1);
  if (p.mode == 2) {
    Bytes table = p.color_table.value_or(Bytes{});
    table.resize(768, 0);
    w.bytes(table);
  }
  w.u32(3);
  const std::size_t length_at = w.placeholder(4);
  w.i32(0);
  w.i32(0);
  w.i32(static_cast<std::int32_t>(p.height));
  w.i32(static_cast<std::int32_t>(p.width));
  w.u32(24);
  for (std::size_t i = 0; i < 24; ++i) {
    if (i < p.planes.size())
      AV_TRY(write_channel(w, p.planes[i], p));
    else
      w.u32(0);
  }
  if (p.alpha)
    AV_TRY(write_channel(w, *p.alpha, p));
  else
    w.u32(0);
  w.u32(0);
  return w.patch_length(length_at, 4);
}

PsdResult<Bytes> write_pattern_list(const std::vector<PsdPattern>& patterns) {
  Bytes out;
  psd::PsdWriter w(out);
  for (const PsdPattern& p : patterns) {
    const std::size_t at = w.placeholder(4);
    AV_TRY(write_pattern(p, out));
    AV_TRY(w.patch_length(at, 4));
    w.zeros((4 - (out.size() - at - 4) % 4) % 4);
  }
  return out;
}

PsdResult<Bytes> write_pat_file(const std::vector<PsdPattern>& patterns) {
  Bytes out;
  psd::PsdWriter w(out);
  w.bytes(psd::fourcc("8BPT"));
  w.u16(1);
  w.u32(static_cast<std::uint32_t>(patterns.size()));
  for (const PsdPattern& p : patterns) AV_TRY(write_pattern(p, out));
  return out;
}

}  // namespace av::io
