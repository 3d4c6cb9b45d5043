#pragma once
// Small builders of big-endian PSD bytes for the container tests.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "psd/io.h"

namespace av::psd::test {

struct Be {
  Bytes b;
  Be& u8(std::uint8_t v) { return b.push_back(v), *this; }
  Be& u16(std::uint16_t v) { return u8(std::uint8_t(v >> 8)).u8(std::uint8_t(v)); }
  Be& u32(std::uint32_t v) { return u16(std::uint16_t(v >> 16)).u16(std::uint16_t(v)); }
  Be& u64(std::uint64_t v) { return u32(std::uint32_t(v >> 32)).u32(std::uint32_t(v)); }
  Be& str(std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Be& raw(std::initializer_list<std::uint8_t> v) {
    b.insert(b.end(), v);
    return *this;
  }
  Be& raw(const Bytes& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  Be& zeros(std::size_t n) { return b.insert(b.end(), n, 0), *this; }
};

// The 26-byte header.
inline Be header(std::uint16_t version, std::uint16_t channels, std::uint32_t height,
                 std::uint32_t width, std::uint16_t depth, std::uint16_t mode) {
  Be h;
  h.str("8BPS").u16(version).zeros(6).u16(channels).u32(height).u32(width).u16(depth).u16(mode);
  return h;
}

template <typename T>
std::string err_text(const PsdResult<T>& r) {
  return r.ok() ? std::string("<ok>") : r.error().text();
}

}  // namespace av::psd::test
