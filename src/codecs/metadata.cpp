#include "codecs/metadata.h"

#include <cstring>

namespace av::codecs {

namespace {

constexpr std::uint8_t kExifId[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::size_t kApp1Max = 65533;
constexpr std::string_view kXmpNamespace = "http://ns.adobe.com/xap/1.0/";
constexpr std::size_t kXmpPacketMax = kApp1Max - kXmpNamespace.size() - 1;  // 65504

bool has_exif_id(std::span<const std::uint8_t> b) {
  return b.size() >= 6 && std::memcmp(b.data(), kExifId, 6) == 0;
}

std::span<const std::uint8_t> tiff_part(std::span<const std::uint8_t> b) {
  return has_exif_id(b) ? b.subspan(6) : b;
}

std::uint64_t read_uint(std::span<const std::uint8_t> b, std::uint64_t at, int n, bool be) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) {
    const std::uint64_t byte = b[at + i];
    v |= be ? byte << (8 * (n - 1 - i)) : byte << (8 * i);
  }
  return v;
}

bool fits(std::uint64_t at, std::uint64_t n, std::uint64_t size) {
  return at <= size && n <= size - at;
}

struct OrientationEntry {
  std::uint64_t value_at;  // in the TIFF part
  bool is_long;
};

// Every first-directory entry of tag 274 with count 1 and type SHORT/LONG.
template <typename Fn>
void for_each_orientation(std::span<const std::uint8_t> t, const Ifd0Table& table, Fn&& fn,
                          bool first_only) {
  const int count_size = table.big_tiff ? 8 : 4;
  for (std::uint64_t i = 0; i < table.entry_count; ++i) {
    const std::uint64_t e = table.entries_start + i * table.entry_size;
    if (read_uint(t, e, 2, table.big_endian) != 274) continue;
    const std::uint64_t type = read_uint(t, e + 2, 2, table.big_endian);
    const std::uint64_t count = read_uint(t, e + 4, count_size, table.big_endian);
    const bool usable = count == 1 && (type == 3 || type == 4);
    if (usable) fn(OrientationEntry{e + 4 + count_size, type == 4});
    if (first_only) return;
  }
}

}  // namespace

std::optional<Ifd0Table> exif_ifd0_walk(std::span<const std::uint8_t> block) {
  const auto t = tiff_part(block);
  const std::uint64_t n = t.size();
  if (n < 4) return std::nullopt;
  Ifd0Table table;
  if (t[0] == 'I' && t[1] == 'I') {
    table.big_endian = false;
  } else if (t[0] == 'M' && t[1] == 'M') {
    table.big_endian = true;
  } else {
    return std::nullopt;
  }
  const bool be = table.big_endian;
  const std::uint64_t version = read_uint(t, 2, 2, be);
  std::uint64_t pointer_size;
  if (version == 42) {
    if (n <= 7) return std::nullopt;
    const std::uint64_t ifd = read_uint(t, 4, 4, be);
    if (ifd <= 7 || !fits(ifd, 2, n)) return std::nullopt;
    table.entry_count = read_uint(t, ifd, 2, be);
    table.entries_start = ifd + 2;
    table.entry_size = 12;
    pointer_size = 4;
  } else if (version == 43) {
    if (n < 16) return std::nullopt;
    if (read_uint(t, 4, 2, be) != 8 || read_uint(t, 6, 2, be) != 0) return std::nullopt;
    const std::uint64_t ifd = read_uint(t, 8, 8, be);
    if (ifd < 16 || !fits(ifd, 8, n)) return std::nullopt;
    table.entry_count = read_uint(t, ifd, 8, be);
    table.entries_start = ifd + 8;
    table.entry_size = 20;
    table.big_tiff = true;
    pointer_size = 8;
  } else {
    return std::nullopt;
  }
  std::uint64_t bytes;
  if (__builtin_mul_overflow(table.entry_count, std::uint64_t{table.entry_size}, &bytes) ||
      __builtin_add_overflow(bytes, pointer_size, &bytes) ||
      !fits(table.entries_start, bytes, n)) {
    return std::nullopt;
  }
  return table;
}

std::uint16_t exif_orientation(std::span<const std::uint8_t> block) {
  const auto table = exif_ifd0_walk(block);
  if (!table) return 1;
  const auto t = tiff_part(block);
  std::uint16_t result = 1;
  for_each_orientation(
      t, *table,
      [&](const OrientationEntry& o) {
        const int size = o.is_long ? 4 : 2;
        if (!fits(o.value_at, size, t.size())) return;
        const std::uint64_t v = read_uint(t, o.value_at, size, table->big_endian);
        if (v >= 1 && v <= 8) result = static_cast<std::uint16_t>(v);
      },
      /*first_only=*/true);
  return result;
}

std::vector<std::uint8_t> exif_reset_orientation(std::span<const std::uint8_t> block) {
  std::vector<std::uint8_t> out(block.begin(), block.end());
  const auto table = exif_ifd0_walk(block);
  if (!table) return out;
  const auto t = tiff_part(block);
  const std::size_t shift = has_exif_id(block) ? 6 : 0;
  for_each_orientation(
      t, *table,
      [&](const OrientationEntry& o) {
        const int size = o.is_long ? 4 : 2;
        if (!fits(o.value_at, size, t.size())) return;
        std::uint8_t* p = out.data() + shift + o.value_at;
        std::memset(p, 0, size);
        p[table->big_endian ? size - 1 : 0] = 1;
      },
      /*first_only=*/false);
  return out;
}

std::string xmp_reset_orientation(std::string_view packet) {
  constexpr std::string_view kName = "tiff:Orientation";
  if (packet.find(kName) == std::string_view::npos) return std::string(packet);
  std::string out;
  out.reserve(packet.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t m = packet.find(kName, pos);
    if (m == std::string_view::npos) break;
    std::size_t after = m + kName.size();
    out.append(packet.substr(pos, after - pos));
    std::size_t k = after;
    while (k < packet.size() && std::strchr("\t\n\f\r \"'=>", packet[k]) && packet[k] != 0) ++k;
    std::size_t digits_end = k;
    while (digits_end < packet.size() && packet[digits_end] >= '0' && packet[digits_end] <= '9') {
      ++digits_end;
    }
    const bool quoted = k > after && (packet[k - 1] == '"' || packet[k - 1] == '\'' ||
                                      packet[k - 1] == '>');
    if (quoted && digits_end > k && packet.substr(k, digits_end - k) != "1") {
      out.append(packet.substr(after, k - after));
      out.push_back('1');
      pos = digits_end;
    } else {
      pos = after;
    }
  }
  out.append(packet.substr(pos));
  return out;
}

std::optional<std::vector<std::uint8_t>> exif_app1_payload(std::span<const std::uint8_t> block) {
  const auto reset = exif_reset_orientation(block);
  const std::span<const std::uint8_t> body =
      has_exif_id(reset) ? std::span<const std::uint8_t>(reset).subspan(6)
                         : std::span<const std::uint8_t>(reset);
  if (body.size() + 6 > kApp1Max) return std::nullopt;
  std::vector<std::uint8_t> out(kExifId, kExifId + 6);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

namespace {

bool is_prefix_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '.' || c == '_';
}

// Cuts every element with this local name (any prefix) out of the text.
std::string cut_elements(std::string_view text, std::string_view name) {
  const std::string needle = ":" + std::string(name);
  std::string out;
  std::size_t pos = 0;  // copied up to here
  std::size_t search = 0;
  while (true) {
    const std::size_t m = text.find(needle, search);
    if (m == std::string_view::npos) break;
    const std::size_t after = m + needle.size();
    std::size_t p = m;
    while (p > 0 && is_prefix_char(text[p - 1])) --p;
    const bool opens = p < m && p > 0 && text[p - 1] == '<' && after < text.size() &&
                       std::strchr("\t\n\r />", text[after]) && text[after] != 0;
    if (!opens) {
      search = after;
      continue;
    }
    const std::size_t gt = text.find('>', after);
    if (gt == std::string_view::npos) break;
    std::size_t end;
    if (text[gt - 1] == '/') {
      end = gt + 1;
    } else {
      const std::string closing =
          "</" + std::string(text.substr(p, m - p)) + needle + ">";
      const std::size_t c = text.find(closing, after);
      if (c == std::string_view::npos) break;
      end = c + closing.size();
    }
    out.append(text.substr(pos, p - 1 - pos));
    pos = end;
    search = end;
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> xmp_app1_payload(std::string_view packet) {
  std::string reset = xmp_reset_orientation(packet);
  if (reset.size() > kXmpPacketMax) {
    reset = cut_elements(cut_elements(reset, "DocumentAncestors"), "TextLayers");
    if (reset.size() > kXmpPacketMax) return std::nullopt;
  }
  std::vector<std::uint8_t> out(kXmpNamespace.begin(), kXmpNamespace.end());
  out.push_back(0);
  out.insert(out.end(), reset.begin(), reset.end());
  return out;
}

}  // namespace av::codecs
