// Descriptors, versioned and plain: whatever reads must write back to the
// bytes it was read from (up to the bool normalisation), and what is
// written must read back and write the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "psd/descriptor.h"

namespace {
using namespace av::psd;

void check_round_trip(const Descriptor& d) {
  const Bytes out = d.to_body_bytes();
  auto again = descriptor_from_body_bytes(out);
  // Bytes, not trees: a NaN double never equals itself.
  if (!again.ok() || again->to_body_bytes() != out) std::abort();
  (void)d.get("Nm  ");
  (void)descriptor_enum_value(d.items, "Type");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView bytes(data, size);
  if (auto v = descriptor_from_bytes(bytes); v.ok()) {
    check_round_trip(v->descriptor.descriptor);
    if (v->consumed > size) std::abort();
  }
  if (auto d = descriptor_from_body_bytes(bytes); d.ok()) check_round_trip(*d);
  // The little-endian layout of TIFF layer data reads through the same code.
  PsdCursor le(bytes, true);
  if (auto d = read_descriptor(le, 0); d.ok()) check_round_trip(*d);
  return 0;
}
