// OpenEXR reader, flat and deep: decode any bytes under small limits. A
// decoded image must hold exactly its declared pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "codecs/codecs/exr/exr.h"

namespace {

using namespace av::codecs;

constexpr DecodeLimits kLimits{1u << 20, 16u << 20, 4096, 4096, false};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto r = read_exr(std::span<const std::uint8_t>(data, size), kLimits);
  if (r.ok()) {
    const DecodedImage& img = r.value();
    const std::uint64_t expect = std::uint64_t{img.width} * img.height *
                                 channel_count(img.layout) * bytes_per_sample(img.sample);
    if (img.pixels.size() != expect) std::abort();
  }
  return 0;
}
