// TIFF reader: decode any bytes under small limits (default page, every
// listed page index up to a few, the orientation lookup). A decoded image
// must hold exactly its declared pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "codecs/codecs/tiff/tiff.h"

namespace {

using namespace av::codecs;

constexpr DecodeLimits kLimits{1u << 20, 16u << 20, 4096, 4096, false};

void check(const CodecResult<DecodedImage>& r) {
  if (!r.ok()) return;
  const DecodedImage& img = r.value();
  const std::uint64_t expect = std::uint64_t{img.width} * img.height * channel_count(img.layout) *
                               bytes_per_sample(img.sample);
  if (img.pixels.size() != expect) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  check(read_tiff_pages(bytes, std::nullopt, kLimits));
  for (std::size_t page = 1; page < 3; ++page) check(read_tiff_pages(bytes, page, kLimits));
  (void)tiff_orientation(bytes, false, 0);
  return 0;
}
