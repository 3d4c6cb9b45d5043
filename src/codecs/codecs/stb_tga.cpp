// stb_image's TGA decoder alone, so that a file routed as TGA is never
// decoded as another format.
#define STBI_ONLY_TGA
#include "codecs/codecs/stb_format.inc"

namespace av::codecs {

bool stb_probe_tga(std::span<const std::uint8_t> bytes, int* w, int* h, int* channels) {
  return stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), w, h, channels) != 0;
}

StbPixels stb_decode_tga(std::span<const std::uint8_t> bytes) {
  StbPixels out;
  out.data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &out.width,
                                   &out.height, &out.channels, 0);
  if (!out.data) out.failure = stbi_failure_reason();
  return out;
}

}  // namespace av::codecs
