#pragma once
// EXIF and XMP blocks as they travel with decoded pixels: reading the EXIF
// orientation, resetting the orientation to 1 once the pixels are upright,
// and the JPEG APP1 payloads (at most 65533 bytes each).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace av::codecs {

// Where the entries of an EXIF block's first directory lie, relative to the
// block after any "Exif\0\0" identifier.
struct Ifd0Table {
  std::uint64_t entries_start = 0;
  std::uint64_t entry_count = 0;
  std::uint8_t entry_size = 12;
  bool big_endian = false;
  bool big_tiff = false;
};

std::optional<Ifd0Table> exif_ifd0_walk(std::span<const std::uint8_t> block);
// The Orientation (tag 274) of the first directory, 1..8; 1 when unreadable.
std::uint16_t exif_orientation(std::span<const std::uint8_t> block);
// A copy of the block whose first-directory Orientation values read 1; any
// other byte is unchanged (an unreadable block is copied as it is).
std::vector<std::uint8_t> exif_reset_orientation(std::span<const std::uint8_t> block);
// The packet with every tiff:Orientation value written as 1.
std::string xmp_reset_orientation(std::string_view packet);
// "Exif\0\0" + the TIFF structure with the orientation reset, or none when
// larger than 65533 bytes.
std::optional<std::vector<std::uint8_t>> exif_app1_payload(std::span<const std::uint8_t> block);
// The XMP namespace identifier, a NUL and the reset packet (cut down when
// large), or none when it still does not fit.
std::optional<std::vector<std::uint8_t>> xmp_app1_payload(std::string_view packet);

}  // namespace av::codecs
