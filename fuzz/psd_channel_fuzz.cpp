// Channel decompression: the first bytes choose the method and a small
// layout; the rest is the stored block. What decodes must encode and decode
// to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "psd/compression.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace av::psd;
  if (size < 4) return 0;
  static constexpr std::uint16_t kDepths[] = {1, 8, 16, 32};
  const std::uint16_t code = data[0] % 5;
  const PlaneLayout l{1u + data[1] % 3, data[2] % 64u, data[3] % 64u, kDepths[data[0] / 5 % 4],
                      (data[0] & 0x80) != 0};
  const ByteView stored(data + 4, size - 4);
  auto plane = decode_channel(compression_from_code(code), code, stored, l);
  if (!plane.ok() || code > 3) return 0;
  auto again = psd_compress_channel(compression_from_code(code), code, *plane, l);
  if (!again.ok()) return 0;  // a PSD row may exceed 65535 encoded bytes
  auto back = decode_channel(compression_from_code(code), code, *again, l);
  if (!back.ok() || *back != *plane) std::abort();
  return 0;
}
