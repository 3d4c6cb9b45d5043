// Arbitrary bytes through the SVG reader and its mapping to layers: the
// parse (entities refused, nesting and element count bounded), the path
// data, transforms, paints and the layers made from them. A drawing that
// opens has a canvas within the size bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "io/svg_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Large inputs only slow the search down; the parser's own bounds are
  // tested elsewhere.
  if (size > 65536) return 0;
  auto r = av::io::import_svg("f.svg", std::span<const std::uint8_t>(data, size));
  if (r.ok()) {
    const auto& d = r->document;
    if (d.size.width < 1 || d.size.height < 1 || d.size.width > 16384 || d.size.height > 16384) std::abort();
  }
  (void)av::io::sniff_svg(std::span<const std::uint8_t>(data, size));
  return 0;
}
