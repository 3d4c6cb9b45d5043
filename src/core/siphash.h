#pragma once
// SipHash with a chosen number of compression (c) and finalisation (d)
// rounds: SipHash-2-4 is the published default, SipHash-1-3 the faster
// variant used for content hashes and cache fingerprints. Words are read
// little-endian, so results do not depend on the host.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace av::core {

// Streaming form: feed bytes in any split, then finish(). Feeding the same
// bytes in different pieces gives the same hash.
class SipHasher {
 public:
  SipHasher(int c_rounds, int d_rounds, std::uint64_t k0 = 0, std::uint64_t k1 = 0) noexcept;

  void write(const void* data, std::size_t size) noexcept;
  void write(std::span<const std::uint8_t> bytes) noexcept { write(bytes.data(), bytes.size()); }
  // Fixed-width values, little-endian.
  void u8(std::uint8_t v) noexcept { write(&v, 1); }
  void u32(std::uint32_t v) noexcept;
  void u64(std::uint64_t v) noexcept;
  void i32(std::int32_t v) noexcept { u32(static_cast<std::uint32_t>(v)); }
  // The float's bit pattern.
  void f32(float v) noexcept;
  // The text's bytes, then 0xFF (a byte no UTF-8 text holds), so that
  // consecutive texts cannot run into one another.
  void text(std::string_view s) noexcept;

  // The hash of everything written so far; the hasher stays usable.
  std::uint64_t finish() const noexcept;

 private:
  void compress(std::uint64_t m) noexcept;

  int c_rounds_;
  int d_rounds_;
  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;
  std::size_t ntail_ = 0;
  std::uint64_t length_ = 0;
};

// One-shot form over a byte string.
std::uint64_t siphash(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1,
                      std::span<const std::uint8_t> bytes) noexcept;

}  // namespace av::core
