#include "io/resource_abr.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "core/utf8.h"
#include "io/resource_pattern_internal.h"
#include "psd/compression.h"

namespace av::io {

using core::Err;
using psd::Bytes;
using psd::ByteView;
using psd::PsdCursor;
using psd::PsdError;
using psd::PsdResult;

namespace {
constexpr std::size_t kMaxTips = 20000;
constexpr std::size_t kMaxSettings = 20000;
constexpr std::uint32_t kMaxNameUnits = 4096;

std::string key_text(ByteView key) { return core::utf8_lossy(key); }

bool is_budget_error(const PsdError& e) {
  const auto* l = e.as<PsdError::LimitExceeded>();
  return l && l->text.find("MAX_TOTAL_BYTES") != std::string::npos;
}

// A sample from the cursor's position to its end; the budget is charged
// before anything is decoded.
PsdResult<AbrSample> read_sample(PsdCursor& c, std::uint64_t& budget) {
  std::int32_t top = 0, left = 0, bottom = 0, right = 0;
  AV_TRY_ASSIGN(top, c.read_i32());
  AV_TRY_ASSIGN(left, c.read_i32());
  AV_TRY_ASSIGN(bottom, c.read_i32());
  AV_TRY_ASSIGN(right, c.read_i32());
  std::uint16_t depth = 0;
  AV_TRY_ASSIGN(depth, c.read_u16());
  std::uint8_t compression = 0;
  AV_TRY_ASSIGN(compression, c.read_u8());
  const std::int64_t width = std::int64_t{right} - left;
  const std::int64_t height = std::int64_t{bottom} - top;
  if (width <= 0 || height <= 0)
    return Err{PsdError::invalid(fmt::format("brush sample bounds {}\u00D7{}", width, height))};
  if (width > ABR_MAX_EDGE || height > ABR_MAX_EDGE)
    return Err{PsdError::limit("brush sample larger than MAX_EDGE")};
  if (depth != 8 && depth != 16) return Err{PsdError::invalid(fmt::format("brush sample depth {}", depth))};
  if (compression > 1)
    return Err{PsdError::unsupported(fmt::format("brush sample compression {}", compression))};
  psd::PlaneLayout l;
  l.width = static_cast<std::uint64_t>(width);
  l.height = static_cast<std::uint64_t>(height);
  l.depth = depth;
  std::uint64_t size = 0;
  AV_TRY_ASSIGN(size, psd::decoded_plane_size(l));
  if (size > budget) return Err{PsdError::limit("abr samples exceed MAX_TOTAL_BYTES")};
  budget -= size;
  AbrSample s;
  const ByteView rest = c.rest();
  c.skip_to_end();
  AV_TRY_ASSIGN(s.data, psd::decode_channel(compression == 0 ? psd::PsdCompression::Raw
                                                             : psd::PsdCompression::Rle,
                                            compression, rest, l));
  s.width = static_cast<std::uint32_t>(width);
  s.height = static_cast<std::uint32_t>(height);
  s.depth = depth;
  return s;
}

PsdResult<AbrBrush> read_old_brush(PsdCursor& b, std::uint16_t type, std::uint16_t version,
                                   std::uint64_t& budget) {
  AbrBrush brush;
  AV_TRY(b.read_u32());
  AV_TRY_ASSIGN(brush.spacing, b.read_u16());
  if (type == 1) {
    ComputedTip tip;
    AV_TRY_ASSIGN(tip.diameter, b.read_u16());
    AV_TRY_ASSIGN(tip.roundness, b.read_u16());
    AV_TRY_ASSIGN(tip.angle, b.read_i16());
    AV_TRY_ASSIGN(tip.hardness, b.read_u16());
    brush.tip = tip;
    brush.antialias = true;
    return brush;
  }
  if (version == 2) {
    std::uint32_t units = 0;
    AV_TRY_ASSIGN(units, b.read_u32());
    if (units > kMaxNameUnits) return Err{PsdError::limit("abr name length")};
    ByteView raw;
    AV_TRY_ASSIGN(raw, b.read_bytes(2ull * units));
    std::vector<std::uint16_t> u(units);
    for (std::uint32_t i = 0; i < units; ++i)
      u[i] = static_cast<std::uint16_t>(raw[2 * i] << 8 | raw[2 * i + 1]);
    brush.name = psd::psd_unicode_to_string(u);
  }
  std::uint8_t aa = 0;
  AV_TRY_ASSIGN(aa, b.read_u8());
  brush.antialias = aa != 0;
  AV_TRY(b.read_bytes(8));
  AbrSample s;
  AV_TRY_ASSIGN(s, read_sample(b, budget));
  brush.tip = std::move(s);
  return brush;
}

PsdResult<core::Done> read_old(PsdCursor& c, AbrFile& f, std::uint64_t& budget) {
  std::uint16_t count = 0;
  AV_TRY_ASSIGN(count, c.read_u16());
  for (std::uint32_t i = 1; i <= count; ++i) {
    if (c.remaining() == 0) {
      f.warnings.push_back(fmt::format("file ends after {} of {} brushes", i - 1, count));
      break;
    }
    std::uint16_t type = 0;
    std::uint32_t length = 0;
    if (c.remaining() < 6) return Err{PsdError::unexpected_end(c.position(), 6 - c.remaining())};
    type = *c.read_u16();
    length = *c.read_u32();
    if (length > c.remaining()) {
      f.warnings.push_back(fmt::format("brush {}: truncated", i));
      break;
    }
    PsdCursor block = *c.range_cursor(length);
    if (type != 1 && type != 2) {
      f.warnings.push_back(fmt::format("brush {}: unknown brush type {} skipped", i, type));
      continue;
    }
    auto brush = read_old_brush(block, type, f.version, budget);
    if (!brush.ok()) {
      if (is_budget_error(brush.error())) return Err{brush.error()};
      f.warnings.push_back(fmt::format("brush {}: {}; skipped", i, brush.error().text()));
      continue;
    }
    f.brushes.push_back(std::move(*brush));
  }
  return core::Done{};
}

PsdResult<core::Done> read_samples(ByteView data, AbrFile& f, std::uint64_t& budget) {
  PsdCursor c(data);
  for (;;) {
    if (c.remaining() < 4) return core::Done{};
    if (f.sampled_tips.size() >= kMaxTips) {
      f.warnings.push_back("too many sampled tips; the rest were skipped");
      return core::Done{};
    }
    const std::uint32_t length = *c.read_u32();
    if (length == 0) return core::Done{};
    const std::uint64_t padded = (std::uint64_t{length} + 3) / 4 * 4;
    const std::uint64_t taken = std::min<std::uint64_t>(padded, c.remaining());
    PsdCursor item = *c.range_cursor(taken);
    const std::size_t number = f.sampled_tips.size() + 1;
    if (taken < length) {
      f.warnings.push_back(fmt::format("sampled tip {}: truncated", number));
      return core::Done{};
    }
    auto tip = [&]() -> PsdResult<AbrSample> {
      Bytes id;
      AV_TRY_ASSIGN(id, item.read_pascal_string(1));
      AV_TRY(item.read_bytes(f.subversion == 1 ? 10 : 264));
      AbrSample s;
      AV_TRY_ASSIGN(s, read_sample(item, budget));
      s.id = core::utf8_lossy(id);
      return s;
    }();
    if (!tip.ok()) {
      if (is_budget_error(tip.error())) return Err{tip.error()};
      f.warnings.push_back(fmt::format("sampled tip {}: {}; skipped", number, tip.error().text()));
      continue;
    }
    f.sampled_tips.push_back(std::move(*tip));
  }
}

void read_settings(ByteView data, AbrFile& f) {
  PsdCursor c(data);
  auto d = psd::read_versioned_descriptor(c);
  if (!d.ok()) {
    f.warnings.push_back("brush settings (desc) unreadable: " + d.error().text());
    return;
  }
  const psd::DescValue* v = d->descriptor.get("Brsh");
  const auto* list = v ? v->as<psd::DescList>() : nullptr;
  if (!list) {
    f.warnings.push_back("brush settings (desc) hold no brush list");
    return;
  }
  const std::vector<psd::DescValue>& items = *list->items;
  for (std::size_t i = 0; i < std::min(items.size(), kMaxSettings); ++i)
    if (const auto* o = items[i].as<psd::DescObject>()) f.brush_settings.push_back(*o->value);
}

bool be_signature_at(ByteView bytes, std::uint64_t at) {
  return at <= bytes.size() && bytes.size() - at >= 4 && std::memcmp(bytes.data() + at, "8BIM", 4) == 0;
}

PsdResult<core::Done> read_sections(ByteView bytes, AbrFile& f, std::uint64_t& budget,
                                    PatternBudget& patterns) {
  std::uint64_t pos = 4;
  while (bytes.size() - pos >= 12) {
    if (!be_signature_at(bytes, pos)) {
      f.warnings.push_back(fmt::format("unexpected data at offset {} ignored", pos));
      break;
    }
    const ByteView key = bytes.subspan(pos + 4, 4);
    PsdCursor lc(bytes.subspan(pos + 8, 4));
    const std::uint32_t length = *lc.read_u32();
    const std::uint64_t start = pos + 12;
    const std::uint64_t available = bytes.size() - start;
    ByteView data = bytes.subspan(start, std::min<std::uint64_t>(length, available));
    if (length > available) f.warnings.push_back(fmt::format("section {} truncated", key_text(key)));
    std::uint64_t next = start + data.size();
    if (length % 4 != 0 && length <= available) {
      const std::uint64_t padded = start + (std::uint64_t{length} + 3) / 4 * 4;
      if (!be_signature_at(bytes, next) && be_signature_at(bytes, padded)) next = padded;
    }
    if (std::memcmp(key.data(), "samp", 4) == 0) {
      AV_TRY(read_samples(data, f, budget));
    } else if (std::memcmp(key.data(), "desc", 4) == 0) {
      read_settings(data, f);
    } else if (std::memcmp(key.data(), "patt", 4) == 0) {
      auto p = read_pattern_list_within(data, patterns);
      if (p.ok())
        f.patterns.insert(f.patterns.end(), std::make_move_iterator(p->begin()),
                          std::make_move_iterator(p->end()));
      else
        f.warnings.push_back("embedded patterns unreadable: " + p.error().text());
    } else if (std::memcmp(key.data(), "phry", 4) != 0 && std::memcmp(key.data(), "lPdc", 4) != 0) {
      f.warnings.push_back(fmt::format("section {} ignored", key_text(key)));
    }
    pos = next;
  }
  return core::Done{};
}
}  // namespace

PsdResult<AbrFile> read_abr(ByteView bytes) {
  if (bytes.size() < 2) return Err{PsdError::unexpected_end(0, 2 - bytes.size())};
  PsdCursor c(bytes);
  AbrFile f;
  f.version = *c.read_u16();
  const bool old = f.version == 1 || f.version == 2;
  if (!old && !(f.version >= 6 && f.version <= 10))
    return Err{PsdError::unsupported(fmt::format("brush file version {}", f.version))};
  if (bytes.size() < 4) return Err{PsdError::unexpected_end(2, 4 - bytes.size())};
  std::uint64_t budget = ABR_MAX_TOTAL_BYTES;
  if (old) {
    AV_TRY(read_old(c, f, budget));
  } else {
    f.subversion = *c.read_u16();
    if (f.subversion != 1 && f.subversion != 2)
      return Err{PsdError::unsupported(fmt::format("brush file subversion {}", f.subversion))};
    PatternBudget patterns = pattern_budget_for(bytes.size());
    AV_TRY(read_sections(bytes, f, budget, patterns));
  }
  if (f.brushes.empty() && f.sampled_tips.empty() && f.brush_settings.empty())
    return Err{PsdError::invalid(
        "the brush file holds no readable brushes" +
        (f.warnings.empty() ? std::string() : " (" + f.warnings.front() + ")"))};
  return f;
}

}  // namespace av::io
