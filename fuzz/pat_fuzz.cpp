// Pattern files and pattern lists: what reads writes again and reads back the
// same (identifiers that fit their length byte).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "io/resource_pattern.h"

namespace {
using namespace av::io;

void round_trip(const std::vector<PsdPattern>& patterns) {
  for (const PsdPattern& p : patterns)
    if (p.id.size() > 255) return;
  auto bytes = write_pat_file(patterns);
  if (!bytes.ok()) return;
  auto back = read_pat_file(*bytes);
  if (!back.ok()) {
    if (back.error().as<av::psd::PsdError::LimitExceeded>()) return;
    std::abort();
  }
  if (!(*back == patterns)) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const av::psd::ByteView bytes(data, size);
  if (auto file = read_pat_file(bytes); file.ok()) round_trip(*file);
  if (auto list = read_pattern_list(bytes); list.ok()) round_trip(*list);
  return 0;
}
