#pragma once
// Byte builders for ICC test fixtures: big-endian numbers, tags and whole
// profiles assembled from (signature, body) pairs.

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace av::cms::testing {

using Bytes = std::vector<std::uint8_t>;

inline void put_u8(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
}
inline void put_u16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
inline void put_u32(Bytes& b, std::uint32_t v) {
  put_u16(b, v >> 16);
  put_u16(b, v & 0xFFFF);
}
inline void put_sig(Bytes& b, const std::string& s) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(s[i]));
}
inline void put_s15(Bytes& b, double v) {
  put_u32(b, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 65536.0))));
}
inline void set_u32(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 24);
  b[at + 1] = static_cast<std::uint8_t>(v >> 16);
  b[at + 2] = static_cast<std::uint8_t>(v >> 8);
  b[at + 3] = static_cast<std::uint8_t>(v);
}
inline void pad4(Bytes& b) {
  while (b.size() % 4) b.push_back(0);
}

inline Bytes xyz_tag(double x, double y, double z) {
  Bytes b;
  put_sig(b, "XYZ ");
  put_u32(b, 0);
  put_s15(b, x);
  put_s15(b, y);
  put_s15(b, z);
  return b;
}

inline Bytes curv_tag(const std::vector<std::uint16_t>& samples) {
  Bytes b;
  put_sig(b, "curv");
  put_u32(b, 0);
  put_u32(b, static_cast<std::uint32_t>(samples.size()));
  for (auto s : samples) put_u16(b, s);
  return b;
}

inline Bytes para_tag(unsigned type, const std::vector<double>& params) {
  Bytes b;
  put_sig(b, "para");
  put_u32(b, 0);
  put_u16(b, type);
  put_u16(b, 0);
  for (double p : params) put_s15(b, p);
  return b;
}

inline Bytes text_tag(const std::string& type, const std::string& text) {
  Bytes b;
  put_sig(b, type);
  put_u32(b, 0);
  if (type == "desc") put_u32(b, static_cast<std::uint32_t>(text.size() + 1));
  for (char c : text) b.push_back(static_cast<std::uint8_t>(c));
  b.push_back(0);
  return b;
}

struct Tag {
  std::string signature;
  Bytes body;
};

struct Header {
  std::string profile_class = "mntr";
  std::string color_space = "RGB ";
  std::string pcs = "XYZ ";
  std::uint32_t intent = 0;
  std::uint8_t major = 4;
  std::uint8_t minor = 0x30;
};

// A profile with the tags' bodies laid out after the table, each on a
// 4-byte boundary; the size field holds the total length.
inline Bytes build_profile(const std::vector<Tag>& tags, const Header& h = {}) {
  Bytes b(128, 0);
  b[8] = h.major;
  b[9] = h.minor;
  for (int i = 0; i < 4; ++i) {
    b[12 + i] = static_cast<std::uint8_t>(h.profile_class[i]);
    b[16 + i] = static_cast<std::uint8_t>(h.color_space[i]);
    b[20 + i] = static_cast<std::uint8_t>(h.pcs[i]);
    b[36 + i] = static_cast<std::uint8_t>("acsp"[i]);
  }
  set_u32(b, 64, h.intent);
  put_u32(b, static_cast<std::uint32_t>(tags.size()));
  const std::size_t table = b.size();
  b.resize(table + 12 * tags.size(), 0);
  for (std::size_t i = 0; i < tags.size(); ++i) {
    pad4(b);
    const std::size_t at = b.size();
    b.insert(b.end(), tags[i].body.begin(), tags[i].body.end());
    for (int k = 0; k < 4; ++k)
      b[table + 12 * i + k] = static_cast<std::uint8_t>(tags[i].signature[k]);
    set_u32(b, table + 12 * i + 4, static_cast<std::uint32_t>(at));
    set_u32(b, table + 12 * i + 8, static_cast<std::uint32_t>(tags[i].body.size()));
  }
  pad4(b);
  set_u32(b, 0, static_cast<std::uint32_t>(b.size()));
  return b;
}

}  // namespace av::cms::testing
