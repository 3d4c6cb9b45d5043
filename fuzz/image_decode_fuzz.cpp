// The decode dispatcher over the library routes (WebP, GIF, BMP, TGA, ICO,
// QOI, Radiance HDR): the first byte picks the format and whether the stored
// orientation is kept; the limits are small so that the limit paths run.
#include <cstddef>
#include <cstdint>
#include <span>

#include "codecs/decode.h"
#include "fuzz_decode_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using av::codecs::ImageFormat;
  if (size < 1) return 0;
  constexpr ImageFormat kFormats[] = {ImageFormat::WebP, ImageFormat::Gif, ImageFormat::Bmp,
                                      ImageFormat::Tga,  ImageFormat::Ico, ImageFormat::Qoi,
                                      ImageFormat::Hdr};
  const ImageFormat format = kFormats[(data[0] & 0x7F) % 7];
  fuzz_decode_check(format, std::span<const std::uint8_t>(data + 1, size - 1),
                    (data[0] & 0x80) != 0);
  return 0;
}
