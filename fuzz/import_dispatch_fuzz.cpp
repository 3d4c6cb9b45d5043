// Arbitrary bytes through the import dispatcher, every road reachable: the
// first byte picks the file name's extension (which decides some roads), the
// rest is the file. Small bounds keep a short input from asking for much
// memory; whatever opens must be a document of the size it claims.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "io/import_dispatch.h"
#include "io/import_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace av::io;
  if (size == 0) return 0;
  static constexpr std::array<std::string_view, 10> kNames = {
      "f.png", "f.qlmr", "f.pdf", "f.svg", "f.psd", "f.afphoto", "f.bin", "f.zip", "f.tif", "f"};
  const std::string_view name = kNames[data[0] % kNames.size()];
  ImportLimits limits;
  limits.decode = {1u << 20, 64u << 20, 2048, 2048, false};
  limits.bundle = {1u << 20, 4u << 20, 16u << 20, false};
  limits.pdf_pages = 2;
  limits.pdf_max_side = 512.0f;
  limits.pdf_max_pixels = 262144.0f;
  auto r = import_document_within(name, std::span<const std::uint8_t>(data + 1, size - 1),
                                  ImportProgress::none(), limits);
  if (r.ok()) {
    const auto& d = r->document;
    if (d.size.width < 0 || d.size.height < 0) std::abort();
  }
  return 0;
}
