#include "core/base64.h"

#include <array>

namespace av::core {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int kPad = 64;
constexpr int kSpace = 65;
constexpr int kBad = 66;

constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> t{};
  for (auto& e : t) e = kBad;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  t['='] = kPad;
  for (unsigned char c : {' ', '\t', '\n', '\r', '\f', '\v'}) t[c] = kSpace;
  return t;
}
constexpr std::array<std::uint8_t, 256> kTable = make_table();

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8) |
                            std::uint32_t(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t n = std::uint32_t(bytes[i]) << 16;
    if (rest == 2) n |= std::uint32_t(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  std::array<std::uint8_t, 4> group{};
  std::size_t filled = 0;
  std::size_t pads = 0;
  bool ended = false;  // a padded group closed the text
  for (const char ch : text) {
    const std::uint8_t v = kTable[static_cast<unsigned char>(ch)];
    if (v == kSpace) continue;
    if (v == kBad || ended) return std::nullopt;
    if (v == kPad) {
      // Padding only in the last two places of a group.
      if (filled < 2) return std::nullopt;
      ++pads;
      group[filled++] = 0;
    } else {
      if (pads > 0) return std::nullopt;
      group[filled++] = v;
    }
    if (filled == 4) {
      const std::uint32_t n = (std::uint32_t(group[0]) << 18) | (std::uint32_t(group[1]) << 12) |
                              (std::uint32_t(group[2]) << 6) | std::uint32_t(group[3]);
      out.push_back(static_cast<std::uint8_t>(n >> 16));
      if (pads < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
      if (pads < 1) out.push_back(static_cast<std::uint8_t>(n));
      filled = 0;
      ended = pads > 0;
    }
  }
  if (filled != 0) return std::nullopt;
  return out;
}

}  // namespace av::core
