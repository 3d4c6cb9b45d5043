// Feeds arbitrary bytes to every LUT file reader. A .cube table that parses
// is written back as .cube text and must read again with the same size and
// (to the six written decimals) the same values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "cms/lut_file.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void round_trip(const av::cms::Lut3d& lut) {
  const std::string text = av::cms::lut3d_to_cube_text(lut);
  auto back = av::cms::parse_cube(text);
  check(back.ok());
  check(back->size == lut.size);
  check(back->data.size() == lut.data.size());
  for (std::size_t i = 0; i < lut.data.size(); ++i) {
    const double a = lut.data[i];
    const double b = back->data[i];
    check(std::fabs(a - b) <= 1e-6 * (1.0 + std::fabs(a)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  // Each reader through the file entry point (which decodes the bytes).
  auto cube = av::cms::parse_lut_file("f.cube", bytes);
  if (cube.ok()) {
    check(av::cms::lut3d_finish(cube.value()).ok());
    round_trip(cube.value());
  }
  for (const char* name : {"f.3dl", "f.LOOK"}) {
    auto r = av::cms::parse_lut_file(name, bytes);
    if (r.ok()) check(av::cms::lut3d_finish(r.value()).ok());
  }
  // Choosing by content: only differs from the above for "<" content.
  (void)av::cms::parse_lut_file("f", bytes);

  // The readers directly on bytes that are not valid UTF-8.
  bool high = false;
  for (std::uint8_t b : bytes) high = high || b >= 0x80;
  if (high) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    (void)av::cms::parse_cube(raw);
    (void)av::cms::parse_3dl(raw);
    (void)av::cms::parse_look(raw);
  }
  return 0;
}
