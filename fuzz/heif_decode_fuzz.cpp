// HEIF route: the libheif adapter, its failure mapping and metadata. Small limits, so that the limit paths run; the top bit of the
// last byte keeps the stored orientation.
#include <cstddef>
#include <cstdint>
#include <span>

#include "codecs/decode.h"
#include "fuzz_decode_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool keep = size > 0 && (data[size - 1] & 0x80) != 0;
  fuzz_decode_check(av::codecs::ImageFormat::Heif, std::span<const std::uint8_t>(data, size), keep);
  return 0;
}
