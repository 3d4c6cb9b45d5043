// Swatch files: .aco and .ase read, written and read back to the same swatches.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "io/resource_swatch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace av::io;
  const av::psd::ByteView bytes(data, size);
  if (auto aco = read_aco(bytes); aco.ok()) {
    auto written = write_aco(aco->swatches);
    if (!written.ok()) std::abort();
    auto back = read_aco(*written);
    if (!back.ok() || !back->has_names || !(back->swatches == aco->swatches)) std::abort();
  }
  if (auto ase = read_ase(bytes); ase.ok()) {
    auto written = write_ase(*ase);
    if (!written.ok()) std::abort();
    auto back = read_ase(*written);
    if (!back.ok() || !(*back == *ase)) std::abort();
  }
  return 0;
}
