// Brush files: whatever reads keeps its samples' sizes consistent with their
// bounds, within the file's sample budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "io/resource_abr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace av::io;
  auto f = read_abr(av::psd::ByteView(data, size));
  if (!f.ok()) return 0;
  std::uint64_t total = 0;
  const auto check = [&](const AbrSample& s) {
    const std::uint64_t expected = std::uint64_t{s.width} * s.height * (s.depth / 8);
    if (s.data.size() != expected || s.width > ABR_MAX_EDGE || s.height > ABR_MAX_EDGE) std::abort();
    total += expected;
  };
  for (const AbrSample& s : f->sampled_tips) check(s);
  for (const AbrBrush& b : f->brushes)
    if (const auto* s = std::get_if<AbrSample>(&b.tip)) check(*s);
  if (total > ABR_MAX_TOTAL_BYTES) std::abort();
  if (f->brushes.empty() && f->sampled_tips.empty() && f->brush_settings.empty()) std::abort();
  return 0;
}
