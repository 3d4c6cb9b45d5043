#pragma once
// A description of PSD fields that writes itself in either byte order: the
// big-endian layout of a PSD file or the little-endian layout layered TIFF
// files use (numbers reversed, four-character codes reversed). Lengths in
// front of nested parts are computed from the part in the chosen order.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "psd/io.h"

namespace av::psd::test {

class Fields {
 public:
  Fields& u8(std::uint8_t v) { return num(v, 1); }
  Fields& u16(std::uint16_t v) { return num(v, 2); }
  Fields& u32(std::uint32_t v) { return num(v, 4); }
  Fields& u64(std::uint64_t v) { return num(v, 8); }
  Fields& f64(double v) {
    std::uint64_t bits;
    static_assert(sizeof bits == sizeof v);
    __builtin_memcpy(&bits, &v, 8);
    return u64(bits);
  }
  Fields& code(std::string_view c) {
    ops_.push_back([s = std::string(c)](Bytes& out, bool le) {
      if (le)
        out.insert(out.end(), s.rbegin(), s.rend());
      else
        out.insert(out.end(), s.begin(), s.end());
    });
    return *this;
  }
  Fields& raw(std::string_view s) { return raw(Bytes(s.begin(), s.end())); }
  // A literal with all its bytes, embedded zeros included.
  template <std::size_t N>
  Fields& raw(const char (&s)[N]) {
    return raw(Bytes(s, s + N - 1));
  }
  Fields& raw(Bytes b) {
    ops_.push_back([b = std::move(b)](Bytes& out, bool) { out.insert(out.end(), b.begin(), b.end()); });
    return *this;
  }
  Fields& zeros(std::size_t n) { return raw(Bytes(n, 0)); }
  // A length field of `width` bytes (its value: the part's size plus extra), then the part.
  Fields& len(unsigned width, const Fields& part, std::uint64_t extra = 0) {
    ops_.push_back([part, width, extra](Bytes& out, bool le) {
      const Bytes inner = part.bytes(le);
      put(out, inner.size() + extra, width, le);
      out.insert(out.end(), inner.begin(), inner.end());
    });
    return *this;
  }
  Fields& len32(const Fields& part) { return len(4, part); }
  Fields& len64(const Fields& part) { return len(8, part); }
  Fields& then(const Fields& part) {
    ops_.push_back([part](Bytes& out, bool le) {
      const Bytes inner = part.bytes(le);
      out.insert(out.end(), inner.begin(), inner.end());
    });
    return *this;
  }
  // u32 unit count, then the units.
  Fields& ustr(std::u16string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    for (char16_t c : s) u16(c);
    return *this;
  }
  // A descriptor key: a code (length 0) or a string key.
  Fields& key(std::string_view k) {
    if (k.size() == 4) return u32(0).code(k);
    return u32(static_cast<std::uint32_t>(k.size())).raw(k);
  }
  Fields& pascal(std::string_view s, unsigned align) {
    u8(static_cast<std::uint8_t>(s.size())).raw(s);
    return zeros((align - (1 + s.size()) % align) % align);
  }
  Bytes bytes(bool le) const {
    Bytes out;
    for (const auto& op : ops_) op(out, le);
    return out;
  }
  Bytes be() const { return bytes(false); }
  Bytes le() const { return bytes(true); }

 private:
  static void put(Bytes& out, std::uint64_t v, unsigned size, bool le) {
    for (unsigned i = 0; i < size; ++i) {
      const unsigned shift = le ? 8 * i : 8 * (size - 1 - i);
      out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  }
  Fields& num(std::uint64_t v, unsigned size) {
    ops_.push_back([v, size](Bytes& out, bool le) { put(out, v, size, le); });
    return *this;
  }
  std::vector<std::function<void(Bytes&, bool)>> ops_;
};

// A tagged block: signature, key, length (8 bytes wide when `wide`), payload
// and zero bytes up to an even length.
inline Fields block(std::string_view key, const Fields& payload, bool wide = false,
                    std::string_view signature = "8BIM") {
  Fields f;
  f.code(signature).code(key).len(wide ? 8 : 4, payload);
  f.then(Fields().raw(Bytes()));
  // The pad depends on the payload's size, which is the same in both orders.
  if (payload.be().size() % 2) f.zeros(1);
  return f;
}

// A versioned descriptor (version 16) of class "null" with the given items.
inline Fields descriptor_body(const Fields& items, std::uint32_t count) {
  Fields f;
  f.ustr(u"").key("null").u32(count).then(items);
  return f;
}
inline Fields versioned_descriptor(const Fields& items, std::uint32_t count) {
  Fields f;
  f.u32(16).then(descriptor_body(items, count));
  return f;
}

}  // namespace av::psd::test
