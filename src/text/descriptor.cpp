#include "text/descriptor.h"

#include <bit>
#include <cstring>

#include "core/utf8.h"

namespace av::text {

namespace {

constexpr unsigned kMaxDepth = 64;

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}
  bool ok() const { return ok_; }
  std::size_t pos() const { return pos_; }
  bool need(std::size_t n) {
    if (!ok_ || b_.size() - pos_ < n) ok_ = false;
    return ok_;
  }
  std::uint32_t u32() {
    if (!need(4)) return 0;
    const std::uint32_t v = (std::uint32_t{b_[pos_]} << 24) | (std::uint32_t{b_[pos_ + 1]} << 16) |
                            (std::uint32_t{b_[pos_ + 2]} << 8) | b_[pos_ + 3];
    pos_ += 4;
    return v;
  }
  std::uint64_t u64() {
    const std::uint64_t hi = u32();
    return (hi << 32) | u32();
  }
  std::uint8_t u8() {
    if (!need(1)) return 0;
    return b_[pos_++];
  }
  std::string bytes(std::size_t n) {
    if (!need(n)) return {};
    std::string s(reinterpret_cast<const char*>(b_.data() + pos_), n);
    pos_ += n;
    return s;
  }
  std::vector<std::uint16_t> utf16() {
    const std::uint32_t n = u32();
    if (!ok_ || n > (b_.size() - pos_) / 2) {
      ok_ = false;
      return {};
    }
    std::vector<std::uint16_t> out(n);
    for (auto& u : out) {
      u = static_cast<std::uint16_t>((b_[pos_] << 8) | b_[pos_ + 1]);
      pos_ += 2;
    }
    return out;
  }
  DescKey key() {
    const std::uint32_t n = u32();
    if (!ok_) return {};
    if (n == 0) return {bytes(4), true};
    if (n > b_.size() - pos_) {
      ok_ = false;
      return {};
    }
    return DescKey::from(bytes(n));
  }
  void fail() { ok_ = false; }

 private:
  std::span<const std::uint8_t> b_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

bool read_descriptor(Reader& r, Descriptor& d, unsigned depth);

bool read_value(Reader& r, const std::string& type, DescValue& out, unsigned depth) {
  if (type == "Objc" || type == "GlbO") {
    Descriptor d;
    if (!read_descriptor(r, d, depth + 1)) return false;
    out.v = DescValue::Object(std::move(d));
  } else if (type == "doub") {
    out.v = std::bit_cast<double>(r.u64());
  } else if (type == "UntF") {
    DescUnitFloat u;
    const std::string unit = r.bytes(4);
    if (r.ok()) std::memcpy(u.unit.data(), unit.data(), 4);
    u.value = std::bit_cast<double>(r.u64());
    out.v = u;
  } else if (type == "TEXT") {
    out.v = DescText{r.utf16()};
  } else if (type == "enum") {
    DescEnum e;
    e.type = r.key();
    e.value = r.key();
    out.v = std::move(e);
  } else if (type == "long") {
    out.v = static_cast<std::int32_t>(r.u32());
  } else if (type == "comp") {
    out.v = static_cast<std::int64_t>(r.u64());
  } else if (type == "bool") {
    out.v = r.u8() != 0;
  } else if (type == "tdta" || type == "alis") {
    const std::uint32_t n = r.u32();
    if (!r.need(n)) return false;
    const std::string b = r.bytes(n);
    out.v = DescRaw{std::vector<std::uint8_t>(b.begin(), b.end())};
  } else if (type == "VlLs") {
    if (depth >= kMaxDepth) return false;
    const std::uint32_t n = r.u32();
    DescList list;
    for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
      const std::string t = r.bytes(4);
      DescValue item;
      if (!r.ok() || !read_value(r, t, item, depth + 1)) return false;
      list.items.push_back(std::move(item));
    }
    out.v = std::move(list);
  } else if (type == "type" || type == "GlbC") {
    DescClass c;
    c.name = r.utf16();
    c.class_id = r.key();
    out.v = std::move(c);
  } else {
    return false;  // a kind the type layer never holds
  }
  return r.ok();
}

bool read_descriptor(Reader& r, Descriptor& d, unsigned depth) {
  if (depth > kMaxDepth) return false;
  d.name = r.utf16();
  d.class_id = r.key();
  const std::uint32_t n = r.u32();
  for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
    DescKey k = r.key();
    const std::string t = r.bytes(4);
    DescValue v;
    if (!r.ok() || !read_value(r, t, v, depth)) return false;
    d.items.emplace_back(std::move(k), std::move(v));
  }
  return r.ok();
}

void put32(std::vector<std::uint8_t>& o, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) o.push_back(static_cast<std::uint8_t>(v >> s));
}
void put64(std::vector<std::uint8_t>& o, std::uint64_t v) {
  put32(o, static_cast<std::uint32_t>(v >> 32));
  put32(o, static_cast<std::uint32_t>(v));
}
void put_bytes(std::vector<std::uint8_t>& o, std::string_view b) { o.insert(o.end(), b.begin(), b.end()); }
void put_utf16(std::vector<std::uint8_t>& o, const std::vector<std::uint16_t>& u) {
  put32(o, static_cast<std::uint32_t>(u.size()));
  for (std::uint16_t x : u) o.push_back(static_cast<std::uint8_t>(x >> 8)), o.push_back(static_cast<std::uint8_t>(x));
}
void put_key(std::vector<std::uint8_t>& o, const DescKey& k) {
  if (k.code && k.bytes.size() == 4) {
    put32(o, 0);
  } else if (k.bytes.empty()) {
    // A length of 0 announces a code: an empty key is written as the code
    // of four zero bytes, so that the stream stays readable.
    put32(o, 0);
    put32(o, 0);
    return;
  } else {
    put32(o, static_cast<std::uint32_t>(k.bytes.size()));
  }
  put_bytes(o, k.bytes);
}

void write_descriptor(const Descriptor& d, std::vector<std::uint8_t>& o);

void write_value(const DescValue& v, std::vector<std::uint8_t>& o, bool with_type) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        auto tag = [&](const char* t) {
          if (with_type) put_bytes(o, t);
        };
        if constexpr (std::is_same_v<T, DescValue::Object>) {
          tag("Objc");
          if (x.d) write_descriptor(*x.d, o);
          else write_descriptor(Descriptor{}, o);
        } else if constexpr (std::is_same_v<T, double>) {
          tag("doub");
          put64(o, std::bit_cast<std::uint64_t>(x));
        } else if constexpr (std::is_same_v<T, DescUnitFloat>) {
          tag("UntF");
          put_bytes(o, std::string_view(x.unit.data(), 4));
          put64(o, std::bit_cast<std::uint64_t>(x.value));
        } else if constexpr (std::is_same_v<T, DescText>) {
          tag("TEXT");
          put_utf16(o, x.units);
        } else if constexpr (std::is_same_v<T, DescEnum>) {
          tag("enum");
          put_key(o, x.type);
          put_key(o, x.value);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          tag("long");
          put32(o, static_cast<std::uint32_t>(x));
        } else if constexpr (std::is_same_v<T, DescRaw>) {
          tag("tdta");
          put32(o, static_cast<std::uint32_t>(x.bytes.size()));
          o.insert(o.end(), x.bytes.begin(), x.bytes.end());
        } else if constexpr (std::is_same_v<T, bool>) {
          tag("bool");
          o.push_back(x ? 1 : 0);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          tag("comp");
          put64(o, static_cast<std::uint64_t>(x));
        } else if constexpr (std::is_same_v<T, DescList>) {
          tag("VlLs");
          put32(o, static_cast<std::uint32_t>(x.items.size()));
          for (const auto& item : x.items) write_value(item, o, true);
        } else {
          tag("type");
          put_utf16(o, x.name);
          put_key(o, x.class_id);
        }
      },
      v.v);
}

void write_descriptor(const Descriptor& d, std::vector<std::uint8_t>& o) {
  put_utf16(o, d.name);
  put_key(o, d.class_id);
  put32(o, static_cast<std::uint32_t>(d.items.size()));
  for (const auto& [k, v] : d.items) {
    put_key(o, k);
    write_value(v, o, true);
  }
}

bool key_matches(const DescKey& k, std::string_view name) { return k.bytes == name; }

Descriptor default_warp() {
  Descriptor w;
  w.class_id = DescKey::from("warp");
  w.with_item("warpStyle", DescValue{DescEnum{DescKey::from("warpStyle"), DescKey::from("warpNone")}});
  w.with_item("warpValue", DescValue{0.0});
  w.with_item("warpPerspective", DescValue{0.0});
  w.with_item("warpPerspectiveOther", DescValue{0.0});
  w.with_item("warpRotate", DescValue{DescEnum{DescKey::from("Ornt"), DescKey::from("Hrzn")}});
  return w;
}

double be_f64(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) v = (v << 8) | b[at + i];
  return std::bit_cast<double>(v);
}

}  // namespace

Descriptor& Descriptor::with_item(std::string_view key, DescValue value) {
  items.emplace_back(DescKey::from(key), std::move(value));
  return *this;
}

std::vector<std::uint8_t> Descriptor::to_versioned_bytes() const {
  std::vector<std::uint8_t> o;
  put32(o, 16);
  write_descriptor(*this, o);
  return o;
}

std::optional<std::pair<Descriptor, std::size_t>> descriptor_from_bytes(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  if (r.u32() != 16 || !r.ok()) return std::nullopt;
  Descriptor d;
  if (!read_descriptor(r, d, 0)) return std::nullopt;
  return std::make_pair(std::move(d), r.pos());
}

const DescValue* descriptor_find(const Descriptor& d, std::string_view key) {
  for (const auto& [k, v] : d.items) {
    if (key_matches(k, key)) return &v;
  }
  return nullptr;
}

std::optional<std::string> descriptor_enum_value(const Descriptor& d, std::string_view key) {
  const DescValue* v = descriptor_find(d, key);
  if (!v) return std::nullopt;
  const auto* e = std::get_if<DescEnum>(&v->v);
  if (!e) return std::nullopt;
  return core::utf8_lossy({reinterpret_cast<const std::uint8_t*>(e->value.bytes.data()), e->value.bytes.size()});
}

void descriptor_set_item(Descriptor& d, std::string_view key, DescValue value) {
  for (auto& [k, v] : d.items) {
    if (key_matches(k, key)) {
      v = std::move(value);
      return;
    }
  }
  d.with_item(key, std::move(value));
}

std::vector<std::uint16_t> string_to_utf16(std::string_view text) {
  std::vector<std::uint16_t> out;
  for (char32_t c : core::decode_utf8_lossy({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})) {
    if (c >= 0x10000) {
      out.push_back(static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<std::uint16_t>(c));
    }
  }
  return out;
}

std::string string_from_utf16_lossy(std::span<const std::uint16_t> u) {
  std::string out;
  for (std::size_t i = 0; i < u.size(); ++i) {
    char32_t c = u[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00u);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    core::append_utf8(out, c);
  }
  return out;
}

std::optional<TypeToolBlock> type_tool_block_read(std::span<const std::uint8_t> b) {
  if (b.size() < 52) return std::nullopt;
  TypeToolBlock block;
  for (std::size_t i = 0; i < 6; ++i) block.transform[i] = be_f64(b, 2 + 8 * i);
  auto text = descriptor_from_bytes(b.subspan(52));
  if (!text) return std::nullopt;
  block.text = std::move(text->first);
  std::size_t at = 52 + text->second;
  if (b.size() - at >= 2) {
    if (auto warp = descriptor_from_bytes(b.subspan(at + 2))) {
      block.warp = std::move(warp->first);
      at += 2 + warp->second;
    }
  }
  for (std::size_t i = 0; i < 4; ++i) {
    if (b.size() - at < 4 * (i + 1)) break;
    const std::size_t p = at + 4 * i;
    block.bounds[i] = static_cast<std::int32_t>((std::uint32_t{b[p]} << 24) | (std::uint32_t{b[p + 1]} << 16) |
                                                (std::uint32_t{b[p + 2]} << 8) | b[p + 3]);
  }
  return block;
}

std::vector<std::uint8_t> type_tool_block_write(const TypeToolBlock& block) {
  std::vector<std::uint8_t> o;
  o.push_back(0), o.push_back(1);
  for (double v : block.transform) put64(o, std::bit_cast<std::uint64_t>(v));
  o.push_back(0), o.push_back(50);
  const auto text = block.text.to_versioned_bytes();
  o.insert(o.end(), text.begin(), text.end());
  o.push_back(0), o.push_back(1);
  const auto warp = (block.warp ? *block.warp : default_warp()).to_versioned_bytes();
  o.insert(o.end(), warp.begin(), warp.end());
  for (std::int32_t v : block.bounds) put32(o, static_cast<std::uint32_t>(v));
  return o;
}

}  // namespace av::text
