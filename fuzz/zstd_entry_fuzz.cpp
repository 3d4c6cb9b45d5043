// Hostile compressed entries through the exact-size decoder: the first two
// bytes choose the announced size, the rest is the frame. A success has
// exactly that size; nothing may read or allocate past the cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "format/content.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace av::format;
  if (size < 2) return 0;
  const std::uint64_t expected = (std::uint64_t(data[0]) | std::uint64_t(data[1]) << 8) * 16;
  const std::span<const std::uint8_t> frame(data + 2, size - 2);
  auto r = decode_zstd_entry(frame, expected, "tiles/x.zst");
  if (r.ok() && r->size() != expected) std::abort();
  // A frame that decodes round-trips through the writer's settings.
  if (r.ok()) {
    auto again = decode_zstd_entry(encode_zstd_entry(*r), expected, "tiles/x.zst");
    if (!again.ok() || *again != *r) std::abort();
  }
  return 0;
}
