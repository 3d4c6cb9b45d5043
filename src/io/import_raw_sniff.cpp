#include "io/import_raw_sniff.h"

#include <cstring>
#include <string_view>

namespace av::io {

namespace {

using Bytes = std::span<const std::uint8_t>;

bool has_at(Bytes b, std::size_t offset, std::string_view sig) {
  return b.size() >= offset + sig.size() &&
         std::memcmp(b.data() + offset, sig.data(), sig.size()) == 0;
}

std::uint32_t read_u16(Bytes b, std::size_t at, bool little) {
  return little ? (b[at] | (b[at + 1] << 8)) : ((b[at] << 8) | b[at + 1]);
}
std::uint32_t read_u32(Bytes b, std::size_t at, bool little) {
  return little ? (read_u16(b, at, true) | (read_u16(b, at + 2, true) << 16))
                : ((read_u16(b, at, false) << 16) | read_u16(b, at + 2, false));
}

// The first IFD of a TIFF holds the DNG version tag.
bool tiff_is_dng(Bytes b) {
  const bool little = has_at(b, 0, std::string_view("II*\0", 4));
  if (!little && !has_at(b, 0, std::string_view("MM\0*", 4))) return false;
  if (b.size() < 8) return false;
  const std::uint64_t ifd = read_u32(b, 4, little);
  if (ifd + 2 > b.size()) return false;
  const std::uint32_t count = read_u16(b, static_cast<std::size_t>(ifd), little);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t entry = ifd + 2 + std::uint64_t{i} * 12;
    if (entry + 2 > b.size()) return false;
    if (read_u16(b, static_cast<std::size_t>(entry), little) == 50706) return true;
  }
  return false;
}

}  // namespace

bool looks_like_camera_raw(Bytes b) {
  if (tiff_is_dng(b)) return true;
  if (has_at(b, 0, std::string_view("II*\0", 4)) && has_at(b, 8, "CR")) return true;      // CR2
  if (has_at(b, 4, "ftypcrx ")) return true;                                              // CR3
  if (has_at(b, 0, "FUJIFILMCCD-RAW")) return true;                                       // RAF
  if (has_at(b, 0, "IIRO") || has_at(b, 0, "IIRS") || has_at(b, 0, "MMOR")) return true;  // ORF
  if (has_at(b, 0, std::string_view("IIU\0", 4))) return true;                            // RW2
  if (has_at(b, 0, std::string_view("\0MRM", 4))) return true;                            // MRW
  if (has_at(b, 0, "FOVb")) return true;                                                  // X3F
  return false;
}

}  // namespace av::io
