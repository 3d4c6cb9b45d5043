// stb_image's HDR decoder alone, so that a file routed as HDR is never
// decoded as another format.
#define STBI_ONLY_HDR
#include "codecs/codecs/stb_format.inc"

#include <cstdlib>
#include <cstring>
#include <string>

namespace av::codecs {

namespace {

// stb_image's run-length decoder never advances on a run count of 0 (the
// data source returns zeros after the end, too), so such a file would hang
// it. This walks the file exactly as that decoder does and reports whether
// every scanline ends.
bool rle_terminates(std::span<const std::uint8_t> d) {
  std::size_t pos = 0;
  auto get8 = [&]() -> unsigned { return pos < d.size() ? d[pos++] : 0u; };
  auto token = [&]() {
    std::string t;
    while (pos < d.size()) {
      const char c = static_cast<char>(d[pos++]);
      if (c == '\n') break;
      if (t.size() < 1023) t.push_back(c);
    }
    return t;
  };
  if (token().rfind("#?", 0) != 0) return true;
  while (!token().empty()) {
  }
  std::string res = token();
  if (res.rfind("-Y ", 0) != 0) return true;
  char* end = nullptr;
  const long height = std::strtol(res.c_str() + 3, &end, 10);
  while (*end == ' ') ++end;
  if (std::strncmp(end, "+X ", 3) != 0) return true;
  const long width = std::strtol(end + 3, nullptr, 10);
  if (width < 8 || width >= 32768) return true;
  for (long j = 0; j < height; ++j) {
    const unsigned c1 = get8(), c2 = get8(), hi = get8();
    if (c1 != 2 || c2 != 2 || (hi & 0x80)) return true;  // flat data from here
    if (static_cast<long>((hi << 8) | get8()) != width) return true;
    for (int k = 0; k < 4; ++k) {
      long i = 0;
      while (i < width) {
        unsigned count = get8();
        if (count > 128) {
          get8();
          count -= 128;
          if (count > static_cast<unsigned long>(width - i)) return true;
        } else {
          if (count == 0) return false;
          if (count > static_cast<unsigned long>(width - i)) return true;
          pos += count;
        }
        i += count;
      }
    }
  }
  return true;
}

}  // namespace

bool stb_probe_hdr(std::span<const std::uint8_t> bytes, int* w, int* h, int* channels) {
  return stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), w, h, channels) != 0;
}

StbPixels stb_decode_hdr(std::span<const std::uint8_t> bytes) {
  StbPixels out;
  out.is_float = true;
  if (!rle_terminates(bytes)) {
    out.failure = "corrupt";
    return out;
  }
  out.data = stbi_loadf_from_memory(bytes.data(), static_cast<int>(bytes.size()), &out.width,
                                    &out.height, &out.channels, 0);
  if (!out.data) out.failure = stbi_failure_reason();
  return out;
}

}  // namespace av::codecs
