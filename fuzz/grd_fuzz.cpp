// Gradient files: stops come out within their ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "io/resource_grd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace av::io;
  auto g = read_grd(av::psd::ByteView(data, size));
  if (!g.ok()) return 0;
  if (g->empty() || g->size() > 10000) std::abort();
  for (const GrdGradient& gradient : *g) {
    if (gradient.color_stops.size() > 1000 || gradient.opacity_stops.size() > 1000) std::abort();
    for (const GrdColorStop& s : gradient.color_stops)
      if (!(s.location >= 0 && s.location <= 1 && s.midpoint >= 0 && s.midpoint <= 1)) std::abort();
    for (const GrdOpacityStop& s : gradient.opacity_stops)
      if (!(s.opacity >= 0 && s.opacity <= 1)) std::abort();
  }
  return 0;
}
