// TIFF structure read straight from the file bytes: header, directories,
// tag values and the page list. Every position is checked against the file
// length; what does not fit is reported as absent, never trusted.

#include <cstring>
#include <unordered_set>

#include "codecs/codecs/tiff/tiff_internal.h"
#include "core/utf8.h"

namespace av::codecs::tiff {

namespace {

// Type sizes by field type 0..18; -1 marks unknown types.
constexpr int kTypeSize[19] = {-1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, -1, 8, 8, 8};

// Hard bounds of the directory walk: pages listed, directory entries read
// in total (so that thousands of overlapping huge directories cannot take
// seconds), SubIFD depth and SubIFD offsets followed per directory.
constexpr std::size_t kMaxDirectories = 10000;
constexpr std::uint64_t kMaxEntriesRead = 10'000'000;
constexpr int kMaxSubIfdDepth = 4;
constexpr std::uint64_t kMaxSubIfds = 256;

bool fits(const TiffView& v, std::uint64_t pos, std::uint64_t len) {
  return pos <= v.bytes.size() && len <= v.bytes.size() - pos;
}

}  // namespace

bool tiff_type_known(std::uint16_t type) { return type < 19 && kTypeSize[type] >= 0; }

std::uint64_t tiff_type_size(std::uint16_t type) {
  return tiff_type_known(type) ? static_cast<std::uint64_t>(kTypeSize[type]) : 0;
}

std::uint16_t tiff_u16(const TiffView& v, std::uint64_t pos) {
  const std::uint8_t* p = v.bytes.data() + pos;
  return v.little_endian ? static_cast<std::uint16_t>(p[0] | (p[1] << 8))
                         : static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t tiff_u32(const TiffView& v, std::uint64_t pos) {
  const std::uint8_t* p = v.bytes.data() + pos;
  std::uint32_t r = 0;
  for (int i = 0; i < 4; ++i) {
    r |= static_cast<std::uint32_t>(p[v.little_endian ? i : 3 - i]) << (8 * i);
  }
  return r;
}

std::uint64_t tiff_u64(const TiffView& v, std::uint64_t pos) {
  const std::uint8_t* p = v.bytes.data() + pos;
  std::uint64_t r = 0;
  for (int i = 0; i < 8; ++i) {
    r |= static_cast<std::uint64_t>(p[v.little_endian ? i : 7 - i]) << (8 * i);
  }
  return r;
}

std::optional<TiffView> tiff_view(std::span<const std::uint8_t> bytes) {
  TiffView v;
  v.bytes = bytes;
  if (bytes.size() < 2) return std::nullopt;
  if (bytes[0] == 'I' && bytes[1] == 'I') {
    v.little_endian = true;
  } else if (bytes[0] == 'M' && bytes[1] == 'M') {
    v.little_endian = false;
  } else {
    return std::nullopt;
  }
  if (bytes.size() < 4) return std::nullopt;
  const std::uint16_t version = tiff_u16(v, 2);
  if (version == 42) {
    if (bytes.size() < 8) return std::nullopt;
    v.first_offset = tiff_u32(v, 4);
  } else if (version == 43) {
    if (bytes.size() < 16 || tiff_u16(v, 4) != 8 || tiff_u16(v, 6) != 0) return std::nullopt;
    v.big_tiff = true;
    v.first_offset = tiff_u64(v, 8);
  } else {
    return std::nullopt;
  }
  return v;
}

std::optional<TiffDirectory> read_tiff_directory(const TiffView& view, std::uint64_t offset) {
  const bool big = view.big_tiff;
  if (offset < (big ? 16u : 8u)) return std::nullopt;
  const std::uint64_t count_size = big ? 8 : 2;
  const std::uint64_t entry_size = big ? 20 : 12;
  const std::uint64_t pointer_size = big ? 8 : 4;
  if (!fits(view, offset, count_size)) return std::nullopt;
  const std::uint64_t count = big ? tiff_u64(view, offset) : tiff_u16(view, offset);
  if (count > 65535) return std::nullopt;
  const std::uint64_t table = offset + count_size;
  if (!fits(view, table, count * entry_size + pointer_size)) return std::nullopt;

  TiffDirectory dir;
  dir.offset = offset;
  dir.entry_count = count;
  dir.entries.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t e = table + i * entry_size;
    TiffEntry entry;
    entry.tag = tiff_u16(view, e);
    entry.type = tiff_u16(view, e + 2);
    if (!tiff_type_known(entry.type)) continue;
    entry.count = big ? tiff_u64(view, e + 4) : tiff_u32(view, e + 4);
    const std::uint64_t field = e + (big ? 12 : 8);
    std::uint64_t total = 0;
    const bool inline_value =
        !__builtin_mul_overflow(entry.count, tiff_type_size(entry.type), &total) &&
        total <= pointer_size;
    entry.value_pos = inline_value ? field : (big ? tiff_u64(view, field) : tiff_u32(view, field));
    dir.entries.push_back(entry);
  }
  dir.next_pointer_pos = table + count * entry_size;
  dir.next_offset = big ? tiff_u64(view, dir.next_pointer_pos) : tiff_u32(view, dir.next_pointer_pos);
  return dir;
}

const TiffEntry* tiff_find_entry(std::span<const TiffEntry> entries, std::uint16_t tag) {
  for (const TiffEntry& e : entries) {
    if (e.tag == tag) return &e;
  }
  return nullptr;
}

std::optional<std::uint64_t> tiff_entry_value(const TiffView& view, const TiffEntry& entry,
                                              std::uint64_t index) {
  switch (entry.type) {
    case 1: case 3: case 4: case 13: case 16: case 18: break;
    default: return std::nullopt;
  }
  if (index >= entry.count) return std::nullopt;
  const std::uint64_t size = tiff_type_size(entry.type);
  std::uint64_t pos = 0;
  if (__builtin_mul_overflow(index, size, &pos) || __builtin_add_overflow(pos, entry.value_pos, &pos) ||
      !fits(view, pos, size)) {
    return std::nullopt;
  }
  switch (size) {
    case 1: return view.bytes[pos];
    case 2: return tiff_u16(view, pos);
    case 4: return tiff_u32(view, pos);
    default: return tiff_u64(view, pos);
  }
}

std::optional<std::vector<std::uint64_t>> tiff_entry_values(const TiffView& view,
                                                            std::span<const TiffEntry> entries,
                                                            std::uint16_t tag,
                                                            std::uint64_t max_count) {
  const TiffEntry* e = tiff_find_entry(entries, tag);
  if (e == nullptr) return std::nullopt;
  const std::uint64_t n = std::min(e->count, max_count);
  std::vector<std::uint64_t> out;
  // Every value is read before it is kept, so n only grows the list as far
  // as the file really holds values.
  for (std::uint64_t i = 0; i < n; ++i) {
    auto v = tiff_entry_value(view, *e, i);
    if (!v) return std::nullopt;
    out.push_back(*v);
  }
  return out;
}

std::optional<double> tiff_entry_number(const TiffView& view, std::span<const TiffEntry> entries,
                                        std::uint16_t tag) {
  const TiffEntry* e = tiff_find_entry(entries, tag);
  if (e == nullptr || e->count == 0) return std::nullopt;
  switch (e->type) {
    case 5: {
      if (!fits(view, e->value_pos, 8)) return std::nullopt;
      const std::uint32_t num = tiff_u32(view, e->value_pos);
      const std::uint32_t den = tiff_u32(view, e->value_pos + 4);
      if (den == 0) return std::nullopt;
      return static_cast<double>(num) / static_cast<double>(den);
    }
    case 11: {
      if (!fits(view, e->value_pos, 4)) return std::nullopt;
      const std::uint32_t bits = tiff_u32(view, e->value_pos);
      float f;
      std::memcpy(&f, &bits, 4);
      return static_cast<double>(f);
    }
    case 12: {
      if (!fits(view, e->value_pos, 8)) return std::nullopt;
      const std::uint64_t bits = tiff_u64(view, e->value_pos);
      double d;
      std::memcpy(&d, &bits, 8);
      return d;
    }
    default: {
      auto v = tiff_entry_value(view, *e, 0);
      if (!v) return std::nullopt;
      return static_cast<double>(*v);
    }
  }
}

core::Result<std::uint64_t, CodecError> tiff_required_value(const TiffView& view,
                                                            std::span<const TiffEntry> entries,
                                                            std::uint16_t tag,
                                                            std::string_view name) {
  const TiffEntry* e = tiff_find_entry(entries, tag);
  std::optional<std::uint64_t> v;
  if (e != nullptr) v = tiff_entry_value(view, *e, 0);
  if (!v) return core::Err{malformed("missing or unreadable " + std::string(name))};
  return *v;
}

std::optional<std::string> tiff_text_value(const TiffView& view,
                                           std::span<const TiffEntry> entries, std::uint16_t tag) {
  const TiffEntry* e = tiff_find_entry(entries, tag);
  if (e == nullptr) return std::nullopt;
  if (e->type != 1 && e->type != 2 && e->type != 6 && e->type != 7) return std::nullopt;
  if (!fits(view, e->value_pos, e->count)) return std::nullopt;
  const std::uint8_t* p = view.bytes.data() + e->value_pos;
  const std::uint8_t* end = p + e->count;
  for (const std::uint8_t* q = p; q < end;) {
    const core::Utf8Step step = core::utf8_step(q, end);
    if (!step.valid) return std::nullopt;
    q += step.length;
  }
  while (end > p && end[-1] == 0) --end;
  if (end == p) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
}

namespace {

TiffPageInfo summarise(const TiffView& view, const TiffDirectory& dir,
                       std::optional<std::size_t> parent) {
  TiffPageInfo page;
  page.parent = parent;
  page.directory_offset = dir.offset;
  auto first = [&](std::uint16_t tag) -> std::optional<std::uint64_t> {
    const TiffEntry* e = tiff_find_entry(dir.entries, tag);
    return e ? tiff_entry_value(view, *e, 0) : std::nullopt;
  };
  auto u16_or = [&](std::uint16_t tag, std::uint16_t fallback) {
    auto v = first(tag);
    return v && *v < 65536 ? static_cast<std::uint16_t>(*v) : fallback;
  };
  auto u32_or_zero = [&](std::uint16_t tag) {
    auto v = first(tag);
    return v && *v < (std::uint64_t{1} << 32) ? static_cast<std::uint32_t>(*v) : 0u;
  };
  if (auto v = first(262); v && *v < 65536) page.photometric = static_cast<std::uint16_t>(*v);
  page.width = u32_or_zero(256);
  page.height = u32_or_zero(257);
  page.samples_per_pixel = u16_or(277, 1);
  page.bits_per_sample = u16_or(258, 1);
  page.sample_format = u16_or(339, 1);
  page.compression = u16_or(259, 1);
  page.tiled = tiff_find_entry(dir.entries, 324) != nullptr;
  page.planar = first(284) == std::optional<std::uint64_t>(2);
  const std::uint64_t flags = first(254).value_or(0);
  if (flags & 4) {
    page.subfile_kind = 2;
  } else if ((flags & 1) || first(255) == std::optional<std::uint64_t>(2)) {
    page.subfile_kind = 1;
  }
  return page;
}

struct PageWalk {
  const TiffView& view;
  TiffPageList list;
  std::unordered_set<std::uint64_t> visited;
  std::uint64_t entries_read = 0;
  bool stopped = false;

  void chain(std::uint64_t offset, int depth, std::optional<std::size_t> parent) {
    while (offset != 0 && !stopped) {
      if (list.pages.size() >= kMaxDirectories || entries_read >= kMaxEntriesRead) {
        list.complete = false;
        stopped = true;
        return;
      }
      if (!visited.insert(offset).second) {
        list.complete = false;
        return;
      }
      auto dir = read_tiff_directory(view, offset);
      if (!dir) {
        list.complete = false;
        return;
      }
      entries_read += dir->entry_count;
      const std::size_t index = list.pages.size();
      list.pages.push_back(summarise(view, *dir, parent));
      if (depth < kMaxSubIfdDepth) {
        const TiffEntry* sub = tiff_find_entry(dir->entries, 330);
        if (sub != nullptr &&
            (sub->type == 4 || sub->type == 13 || sub->type == 16 || sub->type == 18)) {
          const std::uint64_t n = std::min(sub->count, kMaxSubIfds);
          for (std::uint64_t i = 0; i < n && !stopped; ++i) {
            auto v = tiff_entry_value(view, *sub, i);
            if (!v) break;
            if (*v != 0) chain(*v, depth + 1, index);
          }
        }
      }
      offset = dir->next_offset;
    }
  }
};

}  // namespace

core::Result<TiffPageList, CodecError> list_tiff_pages(const TiffView& view) {
  PageWalk walk{view, {}, {}, 0, false};
  walk.chain(view.first_offset, 0, std::nullopt);
  if (walk.list.pages.empty()) {
    return core::Err{malformed("the first image directory is missing or cut off")};
  }
  return std::move(walk.list);
}

std::size_t tiff_default_page(const std::vector<TiffPageInfo>& pages) {
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const TiffPageInfo& p = pages[i];
    if (!p.parent && p.subfile_kind == 0 && p.width != 0 && p.height != 0) return i;
  }
  return 0;
}

}  // namespace av::codecs::tiff
