#include "codecs/format.h"

#include <algorithm>
#include <cstring>

#include "codecs/catalog.h"

namespace av::codecs {

std::string_view format_name(ImageFormat format) { return format_entry(format).name; }

std::string_view format_display_name(ImageFormat format) {
  return format_entry(format).display_name;
}

const FormatSupport& format_support(ImageFormat format) { return format_entry(format).support; }

std::optional<ImageFormat> detect_image_format(std::span<const std::uint8_t> data) {
  // The first match in catalog order wins. One cross-format rule of the
  // walk needs no code: an ICO header with a zero image count skips the
  // Netpbm test, but such a header starts with a zero byte, which the
  // Netpbm test ("P" first) never accepts anyway.
  for (const FormatEntry* entry : format_catalog()) {
    if (entry->sniff(data)) return entry->format;
  }
  return std::nullopt;
}

std::optional<ImageFormat> image_format_from_extension(std::string_view name) {
  const std::size_t cut = name.find_last_of("./\\");
  std::string ext(cut == std::string_view::npos ? name : name.substr(cut + 1));
  if (ext.empty()) return std::nullopt;
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // Extensions never repeat between formats, so the catalog's order (not the
  // enumeration's) gives the same answer.
  for (const FormatEntry* entry : format_catalog()) {
    if (std::find(entry->extensions.begin(), entry->extensions.end(), ext) !=
        entry->extensions.end()) {
      return entry->format;
    }
  }
  return std::nullopt;
}

namespace {

// Whether the ftyp box's major brand or a compatible brand is in the list.
bool ftyp_has_brand(std::span<const std::uint8_t> data,
                    std::initializer_list<const char*> brands) {
  if (data.size() < 12) return false;
  const std::uint64_t box = (std::uint64_t{data[0]} << 24) | (std::uint64_t{data[1]} << 16) |
                            (std::uint64_t{data[2]} << 8) | data[3];
  std::uint64_t end = 12;
  if (box >= 12) end = std::min<std::uint64_t>({box, data.size(), 64}) / 4 * 4;
  auto is_brand = [&](std::size_t at) {
    for (const char* b : brands) {
      if (std::memcmp(data.data() + at, b, 4) == 0) return true;
    }
    return false;
  };
  if (is_brand(8)) return true;
  for (std::size_t at = 16; at + 4 <= end; at += 4) {
    if (is_brand(at)) return true;
  }
  return false;
}

}  // namespace

bool ftyp_has_avif_brand(std::span<const std::uint8_t> data) {
  return ftyp_has_brand(data, {"avif", "avis"});
}

bool ftyp_has_heif_brand(std::span<const std::uint8_t> data) {
  return ftyp_has_brand(data, {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1",
                               "miaf"});
}

}  // namespace av::codecs
