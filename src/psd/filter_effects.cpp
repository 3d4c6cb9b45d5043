#include "psd/filter_effects.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "core/checked.h"
#include "core/utf8.h"
#include "psd/byte_order_internal.h"
#include "psd/compression.h"

namespace av::psd {

namespace {
using core::Done;
using core::Err;

constexpr std::uint32_t kMaxChannels = 64;

PsdError too_many_channels() { return PsdError::limit("filter effects: too many channels"); }

PsdResult<FilterEffectsEntry> read_entry(PsdCursor& group) {
  FilterEffectsEntry e;
  Bytes id;
  AV_TRY_ASSIGN(id, group.read_pascal_string(1));
  e.identifier = core::utf8_lossy(id);
  AV_TRY_ASSIGN(e.version, group.read_u32());
  std::uint64_t body_length = 0;
  AV_TRY_ASSIGN(body_length, group.read_u64());
  PsdCursor body(ByteView{});
  AV_TRY_ASSIGN(body, group.range_cursor(body_length));
  AV_TRY_ASSIGN(e.rect, body.read_rect());
  AV_TRY_ASSIGN(e.depth, body.read_u32());
  AV_TRY_ASSIGN(e.max_channels, body.read_u32());
  if (e.max_channels > kMaxChannels) return Err{too_many_channels()};
  e.channels.reserve(e.max_channels + 2);
  for (std::uint32_t i = 0; i < e.max_channels + 2; ++i) {
    std::uint32_t written = 0;
    AV_TRY_ASSIGN(written, body.read_u32());
    if (written == 0) {
      e.channels.emplace_back();
      continue;
    }
    FilterEffectsPlane plane;
    AV_TRY_ASSIGN(plane, read_filter_effects_plane(body));
    e.channels.emplace_back(std::move(plane));
  }
  if (body.remaining() != 0)
    return Err{PsdError::invalid(fmt::format("filter effects item {}: {} unexpected bytes",
                                             e.identifier, body.remaining()))};
  if (group.remaining() > 0) {
    std::uint8_t present = 0;
    AV_TRY_ASSIGN(present, group.read_u8());
    if (present != 0) {
      FilterEffectsExtra extra;
      AV_TRY_ASSIGN(extra.rect, group.read_rect());
      AV_TRY_ASSIGN(extra.plane, read_filter_effects_plane(group));
      e.extra = std::move(extra);
    }
  }
  return e;
}

void write_plane(PsdWriter& w, const FilterEffectsPlane& p) {
  w.u64(p.data.size() + 2);
  w.u16(p.compression == PsdCompression::Unknown ? p.code
                                                 : static_cast<std::uint16_t>(p.compression));
  w.bytes(p.data);
}

void write_rect(PsdWriter& w, const Rect4& r) {
  w.i32(r.top);
  w.i32(r.left);
  w.i32(r.bottom);
  w.i32(r.right);
}
}  // namespace

PsdResult<FilterEffectsPlane> read_filter_effects_plane(PsdCursor& cursor) {
  std::uint64_t length = 0;
  AV_TRY_ASSIGN(length, cursor.read_u64());
  if (length < 2)
    return Err{PsdError::invalid("filter effects: plane shorter than its compression field")};
  if (length > cursor.remaining())
    return Err{PsdError::unexpected_end(cursor.position(), length - cursor.remaining())};
  FilterEffectsPlane plane;
  plane.code = *cursor.read_u16();
  plane.compression = compression_from_code(plane.code);
  const ByteView data = *cursor.read_bytes(length - 2);
  plane.data.assign(data.begin(), data.end());
  return plane;
}

PsdResult<FilterEffectsData> psd_filter_effects_data(ByteView payload) {
  PsdCursor c(payload);
  FilterEffectsData result;
  AV_TRY_ASSIGN(result.version, c.read_u32());
  if (result.version == 0 || result.version > 3)
    return Err{PsdError::invalid(fmt::format("filter effects version {}", result.version))};
  for (;;) {
    std::uint64_t group_length = 0;
    AV_TRY_ASSIGN(group_length, c.read_u64());
    PsdCursor group(ByteView{});
    AV_TRY_ASSIGN(group, c.range_cursor(group_length));
    while (group.remaining() > 0) {
      FilterEffectsEntry e;
      AV_TRY_ASSIGN(e, read_entry(group));
      result.entries.push_back(std::move(e));
    }
    const std::uint64_t pad = (4 - group_length % 4) % 4;
    (void)c.read_bytes(std::min(pad, c.remaining()));
    const ByteView rest = c.rest();
    if (rest.size() <= 3 && std::all_of(rest.begin(), rest.end(), [](auto b) { return b == 0; }))
      return result;
    if (rest.size() <= 7)
      return Err{PsdError::invalid(
          fmt::format("filter effects: {} unexpected bytes after the data", rest.size()))};
  }
}

Bytes write_filter_effects(const FilterEffectsData& data) {
  Bytes out;
  PsdWriter w(out);
  w.u32(data.version);
  if (data.entries.empty()) w.u64(0);
  for (const FilterEffectsEntry& e : data.entries) {
    const std::size_t group_at = w.placeholder(8);
    const std::size_t n = std::min<std::size_t>(e.identifier.size(), 255);
    w.u8(static_cast<std::uint8_t>(n));
    w.bytes(ByteView(reinterpret_cast<const std::uint8_t*>(e.identifier.data()), n));
    w.u32(e.version);
    const std::size_t body_at = w.placeholder(8);
    write_rect(w, e.rect);
    w.u32(e.depth);
    w.u32(e.max_channels);
    for (std::uint64_t i = 0; i < std::uint64_t{e.max_channels} + 2; ++i) {
      if (i >= e.channels.size() || !e.channels[i]) {
        w.u32(0);
        continue;
      }
      w.u32(1);
      write_plane(w, *e.channels[i]);
    }
    (void)w.patch_length(body_at, 8);
    w.u8(e.extra ? 1 : 0);
    if (e.extra) {
      write_rect(w, e.extra->rect);
      write_plane(w, e.extra->plane);
    }
    (void)w.patch_length(group_at, 8);
    w.zeros((4 - out.size() % 4) % 4);
  }
  return out;
}

PsdResult<Bytes> decode_filter_effects_plane(const FilterEffectsPlane& plane, std::uint64_t width,
                                             std::uint64_t height, std::uint16_t depth) {
  const std::uint64_t stored = plane.data.size();
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const auto sat = [&](std::uint64_t k, std::uint64_t add) {
    if (stored != 0 && k > (kMax - add) / stored) return kMax;
    return k * stored + add;
  };
  const std::uint64_t bound = plane.compression == PsdCompression::Raw ? stored
                              : plane.compression == PsdCompression::Rle ? sat(64, 0)
                                                                         : sat(1032, 64);
  const auto expected = core::checked_mul(plane_row_bytes(width, depth), height);
  if (!expected) return Err{PsdError::limit("decoded size overflow")};
  if (bound < *expected)
    return Err{PsdError::invalid("filter effects: plane larger than its data can hold")};
  PlaneLayout layout;
  layout.width = width;
  layout.height = height;
  layout.depth = depth;
  layout.is_psb = true;  // 32-bit PackBits row counts
  return decode_channel(plane.compression, plane.code, plane.data, layout);
}

std::optional<std::pair<Rect4, Bytes>> filter_effects_mask(const FilterEffectsEntry& entry) {
  if (!entry.extra) return std::nullopt;
  const Rect4& r = entry.extra->rect;
  const std::int64_t width = std::int64_t{r.right} - r.left;
  const std::int64_t height = std::int64_t{r.bottom} - r.top;
  constexpr std::int64_t kMaxSide = 300000;
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;
  if (entry.depth > 65535) return std::nullopt;
  auto decoded = decode_filter_effects_plane(entry.extra->plane, static_cast<std::uint64_t>(width),
                                             static_cast<std::uint64_t>(height),
                                             static_cast<std::uint16_t>(entry.depth));
  if (!decoded.ok()) return std::nullopt;
  return std::pair{r, std::move(*decoded)};
}

// ---- byte-order conversion

PsdResult<Done> copy_filter_effect_plane(BlockConverter& c, std::uint64_t rows) {
  return c.length_section(8, [rows](BlockConverter& n) -> PsdResult<Done> {
    std::uint16_t compression = 0;
    AV_TRY_ASSIGN(compression, n.copy_u16());
    if (compression == 1) n.copy_row_counts(rows, 4);
    return Done{};
  });
}

PsdResult<Done> copy_filter_effects(BlockConverter& c) {
  AV_TRY(c.copy_u32());
  for (;;) {
    std::uint64_t group_length = 0;
    AV_TRY_ASSIGN(group_length, c.read_uint(8));
    const std::size_t at = c.placeholder(8);
    AV_TRY(c.section(group_length, at, 8, 0, [](BlockConverter& g) -> PsdResult<Done> {
      while (g.remaining() > 0) {
        AV_TRY(g.copy_pascal_string(1));
        AV_TRY(g.copy_u32());
        AV_TRY(g.length_section(8, [](BlockConverter& b) -> PsdResult<Done> {
          std::uint32_t top = 0, bottom = 0;
          AV_TRY_ASSIGN(top, b.copy_u32());
          AV_TRY(b.copy_u32());
          AV_TRY_ASSIGN(bottom, b.copy_u32());
          AV_TRY(b.copy_u32());
          AV_TRY(b.copy_u32());
          std::uint32_t channels = 0;
          AV_TRY_ASSIGN(channels, b.copy_u32());
          if (channels > kMaxChannels) return Err{too_many_channels()};
          const std::uint64_t rows =
              rect_rows(static_cast<std::int32_t>(top), static_cast<std::int32_t>(bottom));
          for (std::uint32_t i = 0; i < channels + 2; ++i) {
            std::uint32_t written = 0;
            AV_TRY_ASSIGN(written, b.copy_u32());
            if (written != 0) AV_TRY(copy_filter_effect_plane(b, rows));
          }
          return Done{};
        }));
        if (g.remaining() == 0) break;
        std::uint8_t present = 0;
        AV_TRY_ASSIGN(present, g.copy_u8());
        if (present != 0) {
          std::uint32_t top = 0, bottom = 0;
          AV_TRY_ASSIGN(top, g.copy_u32());
          AV_TRY(g.copy_u32());
          AV_TRY_ASSIGN(bottom, g.copy_u32());
          AV_TRY(g.copy_u32());
          AV_TRY(copy_filter_effect_plane(
              g, rect_rows(static_cast<std::int32_t>(top), static_cast<std::int32_t>(bottom))));
        }
      }
      return Done{};
    }));
    AV_TRY(c.copy_raw(std::min<std::uint64_t>((4 - group_length % 4) % 4, c.remaining())));
    if (c.remaining() <= 7) return Done{};
  }
}

}  // namespace av::psd
