#pragma once
// TIFF and BigTIFF reading: one page of a (multi-page) file as a decoded
// image, and the Orientation tag of a page.

#include <cstdint>
#include <optional>
#include <span>

#include "codecs/image.h"

namespace av::codecs {

// Decodes one page: the given index (counted from 0 over every directory,
// SubIFDs included) or, without one, the first full-resolution main-chain
// page. Orientation is not applied here.
CodecResult<DecodedImage> read_tiff_pages(std::span<const std::uint8_t> bytes,
                                          std::optional<std::size_t> page,
                                          const DecodeLimits& limits);

// The Orientation tag (1..8) of the given page, or of the page that
// read_tiff_pages decodes by default; 1 when it cannot be read.
std::uint16_t tiff_orientation(std::span<const std::uint8_t> bytes, bool explicit_page,
                               std::size_t page_index);
inline std::uint16_t tiff_page_orientation(std::span<const std::uint8_t> bytes,
                                           bool explicit_page, std::size_t page_index) {
  return tiff_orientation(bytes, explicit_page, page_index);
}

}  // namespace av::codecs
