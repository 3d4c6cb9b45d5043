#include "psd/descriptor.h"

#include <cstring>

#include "core/utf8.h"

namespace av::psd {

static_assert(sizeof(DescValue) <= 40, "a descriptor value stays small; box large kinds");

namespace {

// The type codes in the order of DescValue's kinds, 4 bytes each.
constexpr std::string_view kTypeCodes =
    "obj ObjcGlbOVlLsdoubUntFUnFlTEXTenumlongcompbooltypeGlbCalisPth tdtaObAr";
static_assert(kTypeCodes.size() == 4 * std::variant_size_v<DescValue::Kind>);

constexpr std::string_view kRefCodes = "propClssEnmrreleIdntindxname";
static_assert(kRefCodes.size() == 4 * std::variant_size_v<DescRefItem::Kind>);

bool code_is(const FourCC& c, std::string_view table, std::size_t index) {
  return std::memcmp(c.data(), table.data() + 4 * index, 4) == 0;
}

std::string code_text(const FourCC& c) { return core::utf8_lossy(ByteView(c.data(), 4)); }

PsdError too_deep() { return PsdError::limit("descriptor nesting too deep"); }

// Fails unless count × unit bytes could still follow; nothing is reserved
// before this holds.
PsdResult<core::Done> check_count(const PsdCursor& cur, std::uint64_t count, std::uint64_t unit) {
  const std::uint64_t need = count * unit;  // count < 2^32, unit <= 10
  if (need > cur.remaining())
    return core::Err{PsdError::unexpected_end(cur.position(), need - cur.remaining())};
  return core::Done{};
}

PsdResult<std::vector<double>> read_f64s(PsdCursor& cur) {
  std::uint32_t n{};
  AV_TRY_ASSIGN(n, cur.read_u32());
  AV_TRY(check_count(cur, n, 8));
  std::vector<double> out;
  out.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    double v{};
    AV_TRY_ASSIGN(v, cur.read_f64());
    out.push_back(v);
  }
  return out;
}

PsdResult<Bytes> read_raw_block(PsdCursor& cur) {
  std::uint32_t n{};
  AV_TRY_ASSIGN(n, cur.read_u32());
  ByteView b{};
  AV_TRY_ASSIGN(b, cur.read_bytes(n));
  return Bytes(b.begin(), b.end());
}

PsdResult<DescRefItem> read_ref_item(PsdCursor& cur) {
  FourCC code{};
  AV_TRY_ASSIGN(code, cur.read_signature());
  using R = DescRefItem;
  if (code_is(code, kRefCodes, 0)) {
    DescClass cls{};
    AV_TRY_ASSIGN(cls, read_desc_class(cur));
    DescKey v{};
    AV_TRY_ASSIGN(v, read_desc_key(cur));
    return R{R::Property{std::move(cls), std::move(v)}};
  }
  if (code_is(code, kRefCodes, 1)) {
    DescClass v{};
    AV_TRY_ASSIGN(v, read_desc_class(cur));
    return R{R::Class{std::move(v)}};
  }
  if (code_is(code, kRefCodes, 2)) {
    DescClass cls{};
    AV_TRY_ASSIGN(cls, read_desc_class(cur));
    DescKey type{};
    AV_TRY_ASSIGN(type, read_desc_key(cur));
    DescKey v{};
    AV_TRY_ASSIGN(v, read_desc_key(cur));
    return R{R::Enumerated{std::move(cls), std::move(type), std::move(v)}};
  }
  if (code_is(code, kRefCodes, 3)) {
    DescClass cls{};
    AV_TRY_ASSIGN(cls, read_desc_class(cur));
    std::uint32_t v{};
    AV_TRY_ASSIGN(v, cur.read_u32());
    return R{R::Offset{std::move(cls), v}};
  }
  if (code_is(code, kRefCodes, 4)) {
    std::uint32_t v{};
    AV_TRY_ASSIGN(v, cur.read_u32());
    return R{R::Identifier{v}};
  }
  if (code_is(code, kRefCodes, 5)) {
    std::uint32_t v{};
    AV_TRY_ASSIGN(v, cur.read_u32());
    return R{R::Index{v}};
  }
  if (code_is(code, kRefCodes, 6)) {
    DescClass cls{};
    AV_TRY_ASSIGN(cls, read_desc_class(cur));
    Units v{};
    AV_TRY_ASSIGN(v, read_psd_unicode(cur));
    return R{R::Name{std::move(cls), std::move(v)}};
  }
  return core::Err{PsdError::unsupported("reference item type " + code_text(code))};
}

void put_u32(Bytes& out, std::uint64_t v) { PsdWriter(out).u32(static_cast<std::uint32_t>(v)); }

void put_code(Bytes& out, std::string_view table, std::size_t index) {
  out.insert(out.end(), table.begin() + 4 * index, table.begin() + 4 * index + 4);
}

}  // namespace

// ---- keys and values

DescKey DescKey::from_bytes(std::string_view key) {
  return {Bytes(key.begin(), key.end()), key.size() == 4};
}

bool DescKey::matches(std::string_view key) const noexcept {
  if (is_code && key.size() != 4) return false;
  return key.size() == bytes.size() && std::memcmp(key.data(), bytes.data(), key.size()) == 0;
}

std::string DescKey::text() const { return core::utf8_lossy(bytes); }

FourCC DescValue::type_code() const noexcept {
  FourCC c{};
  std::memcpy(c.data(), kTypeCodes.data() + 4 * kind_.index(), 4);
  return c;
}

Descriptor Descriptor::with_item(std::string_view key, DescValue value) && {
  items.push_back({DescKey::from_bytes(key), std::move(value)});
  return std::move(*this);
}

const DescValue* Descriptor::get(std::string_view key) const noexcept {
  for (const DescItem& item : items)
    if (item.key.matches(key)) return &item.value;
  return nullptr;
}

// ---- reading

PsdResult<Units> read_psd_unicode(PsdCursor& cur) {
  std::uint32_t n{};
  AV_TRY_ASSIGN(n, cur.read_u32());
  AV_TRY(check_count(cur, n, 2));
  Units units;
  units.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint16_t v{};
    AV_TRY_ASSIGN(v, cur.read_u16());
    units.push_back(v);
  }
  return units;
}

PsdResult<DescKey> read_desc_key(PsdCursor& cur) {
  std::uint32_t len{};
  AV_TRY_ASSIGN(len, cur.read_u32());
  if (len == 0) {
    FourCC v{};
    AV_TRY_ASSIGN(v, cur.read_signature());
    return DescKey::code(v);
  }
  ByteView b{};
  AV_TRY_ASSIGN(b, cur.read_bytes(len));
  return DescKey{Bytes(b.begin(), b.end()), false};
}

PsdResult<DescClass> read_desc_class(PsdCursor& cur) {
  Units name{};
  AV_TRY_ASSIGN(name, read_psd_unicode(cur));
  DescKey v{};
  AV_TRY_ASSIGN(v, read_desc_key(cur));
  return DescClass{std::move(name), std::move(v)};
}

PsdResult<Descriptor> read_descriptor(PsdCursor& cur, std::uint64_t depth) {
  if (depth > MAX_DESCRIPTOR_DEPTH) return core::Err{too_deep()};
  Descriptor d;
  AV_TRY_ASSIGN(d.name, read_psd_unicode(cur));
  AV_TRY_ASSIGN(d.class_id, read_desc_key(cur));
  std::uint32_t count{};
  AV_TRY_ASSIGN(count, cur.read_u32());
  AV_TRY(check_count(cur, count, 10));
  d.items.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    DescKey key{};
    AV_TRY_ASSIGN(key, read_desc_key(cur));
    // At the deepest level a descriptor may only be empty.
    if (depth == MAX_DESCRIPTOR_DEPTH) return core::Err{too_deep()};
    FourCC type{};
    AV_TRY_ASSIGN(type, cur.read_signature());
    DescValue value{};
    AV_TRY_ASSIGN(value, read_desc_value(cur, type, depth + 1));
    d.items.push_back({std::move(key), std::move(value)});
  }
  return d;
}

PsdResult<DescValue> read_desc_value(PsdCursor& cur, const FourCC& type, std::uint64_t depth) {
  std::size_t index = 0;
  while (index < kTypeCodes.size() / 4 && !code_is(type, kTypeCodes, index)) ++index;
  switch (index) {
    case 0: {  // "obj "
      std::uint32_t n{};
      AV_TRY_ASSIGN(n, cur.read_u32());
      AV_TRY(check_count(cur, n, 8));
      DescReference ref;
      ref.items.reserve(n);
      for (std::uint32_t i = 0; i < n; ++i) {
        DescRefItem v{};
        AV_TRY_ASSIGN(v, read_ref_item(cur));
        ref.items.push_back(std::move(v));
      }
      return DescValue(std::move(ref));
    }
    case 1: {
      Descriptor v{};
      AV_TRY_ASSIGN(v, read_descriptor(cur, depth + 1));
      return DescValue(DescObject{std::move(v)});
    }
    case 2: {
      Descriptor v{};
      AV_TRY_ASSIGN(v, read_descriptor(cur, depth + 1));
      return DescValue(DescGlobalObject{std::move(v)});
    }
    case 3: {  // "VlLs"
      std::uint32_t n{};
      AV_TRY_ASSIGN(n, cur.read_u32());
      AV_TRY(check_count(cur, n, 4));
      std::vector<DescValue> items;
      items.reserve(n);
      for (std::uint32_t i = 0; i < n; ++i) {
        if (depth > MAX_DESCRIPTOR_DEPTH - 1) return core::Err{too_deep()};
        FourCC t{};
        AV_TRY_ASSIGN(t, cur.read_signature());
        DescValue v{};
        AV_TRY_ASSIGN(v, read_desc_value(cur, t, depth + 1));
        items.push_back(std::move(v));
      }
      return DescValue(DescList{std::move(items)});
    }
    case 4: {
      double v{};
      AV_TRY_ASSIGN(v, cur.read_f64());
      return DescValue(DescDouble{v});
    }
    case 5: {
      FourCC unit{};
      AV_TRY_ASSIGN(unit, cur.read_signature());
      double v{};
      AV_TRY_ASSIGN(v, cur.read_f64());
      return DescValue(DescUnitFloat{unit, v});
    }
    case 6: {
      FourCC unit{};
      AV_TRY_ASSIGN(unit, cur.read_signature());
      std::vector<double> v{};
      AV_TRY_ASSIGN(v, read_f64s(cur));
      return DescValue(DescUnitFloats{unit, std::move(v)});
    }
    case 7: {
      Units v{};
      AV_TRY_ASSIGN(v, read_psd_unicode(cur));
      return DescValue(DescText{std::move(v)});
    }
    case 8: {
      DescKey t{};
      AV_TRY_ASSIGN(t, read_desc_key(cur));
      DescKey v{};
      AV_TRY_ASSIGN(v, read_desc_key(cur));
      return DescValue(DescEnumerated{DescEnum{std::move(t), std::move(v)}});
    }
    case 9: {
      std::int32_t v{};
      AV_TRY_ASSIGN(v, cur.read_i32());
      return DescValue(DescInteger{v});
    }
    case 10: {
      std::int64_t v{};
      AV_TRY_ASSIGN(v, cur.read_i64());
      return DescValue(DescLargeInteger{v});
    }
    case 11: {
      std::uint8_t v{};
      AV_TRY_ASSIGN(v, cur.read_u8());
      return DescValue(DescBoolean{v != 0});
    }
    case 12: {
      DescClass v{};
      AV_TRY_ASSIGN(v, read_desc_class(cur));
      return DescValue(DescClassValue{std::move(v)});
    }
    case 13: {
      DescClass v{};
      AV_TRY_ASSIGN(v, read_desc_class(cur));
      return DescValue(DescGlobalClass{std::move(v)});
    }
    case 14: {
      Bytes v{};
      AV_TRY_ASSIGN(v, read_raw_block(cur));
      return DescValue(DescAlias{std::move(v)});
    }
    case 15: {
      Bytes v{};
      AV_TRY_ASSIGN(v, read_raw_block(cur));
      return DescValue(DescPath{std::move(v)});
    }
    case 16: {
      Bytes v{};
      AV_TRY_ASSIGN(v, read_raw_block(cur));
      return DescValue(DescRawData{std::move(v)});
    }
    case 17: {
      std::uint32_t n{};
      AV_TRY_ASSIGN(n, cur.read_u32());
      Descriptor v{};
      AV_TRY_ASSIGN(v, read_descriptor(cur, depth + 1));
      return DescValue(DescObjectArray{n, std::move(v)});
    }
    default:
      return core::Err{PsdError::unsupported("descriptor OSType " + code_text(type))};
  }
}

PsdResult<VersionedDescriptor> read_versioned_descriptor(PsdCursor& cur) {
  std::uint32_t version{};
  AV_TRY_ASSIGN(version, cur.read_u32());
  if (version != 16)
    return core::Err{
        PsdError::invalid("descriptor version " + std::to_string(version) + ", expected 16")};
  Descriptor v{};
  AV_TRY_ASSIGN(v, read_descriptor(cur, 0));
  return VersionedDescriptor{version, std::move(v)};
}

PsdResult<DescriptorRead> descriptor_from_bytes(ByteView bytes) {
  PsdCursor cur(bytes);
  VersionedDescriptor d{};
  AV_TRY_ASSIGN(d, read_versioned_descriptor(cur));
  return DescriptorRead{std::move(d), cur.position()};
}

PsdResult<Descriptor> descriptor_from_body_bytes(ByteView bytes) {
  PsdCursor cur(bytes);
  Descriptor d{};
  AV_TRY_ASSIGN(d, read_descriptor(cur, 0));
  if (cur.remaining() != 0)
    return core::Err{PsdError::invalid("trailing bytes after descriptor")};
  return d;
}

// ---- writing

void write_psd_unicode(std::span<const std::uint16_t> units, Bytes& out) {
  PsdWriter w(out);
  w.u32(static_cast<std::uint32_t>(units.size()));
  for (std::uint16_t u : units) w.u16(u);
}

void write_desc_key(const DescKey& key, Bytes& out) {
  // A length of 0 announces a four-byte code, so an empty string key cannot
  // be written as itself: it goes out as the code of four zero bytes, which
  // a reader takes back, rather than as bytes no reader could follow.
  if (!key.is_code && key.bytes.empty()) {
    put_u32(out, 0);
    out.insert(out.end(), 4, std::uint8_t{0});
    return;
  }
  put_u32(out, key.is_code ? 0 : key.bytes.size());
  out.insert(out.end(), key.bytes.begin(), key.bytes.end());
}

void write_desc_class(const DescClass& cls, Bytes& out) {
  write_psd_unicode(cls.name, out);
  write_desc_key(cls.class_id, out);
}

void write_descriptor(const Descriptor& d, Bytes& out) {
  write_psd_unicode(d.name, out);
  write_desc_key(d.class_id, out);
  put_u32(out, d.items.size());
  for (const DescItem& item : d.items) {
    write_desc_key(item.key, out);
    write_desc_value(item.value, out);
  }
}

namespace {

void write_ref_item(const DescRefItem& item, Bytes& out) {
  put_code(out, kRefCodes, item.kind.index());
  using R = DescRefItem;
  std::visit(
      [&out](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, R::Property>) {
          write_desc_class(k.cls, out);
          write_desc_key(k.key, out);
        } else if constexpr (std::is_same_v<K, R::Class>) {
          write_desc_class(k.cls, out);
        } else if constexpr (std::is_same_v<K, R::Enumerated>) {
          write_desc_class(k.cls, out);
          write_desc_key(k.type, out);
          write_desc_key(k.value, out);
        } else if constexpr (std::is_same_v<K, R::Offset>) {
          write_desc_class(k.cls, out);
          put_u32(out, k.value);
        } else if constexpr (std::is_same_v<K, R::Name>) {
          write_desc_class(k.cls, out);
          write_psd_unicode(k.name, out);
        } else {  // Identifier, Index
          put_u32(out, k.value);
        }
      },
      item.kind);
}

void write_raw_block(const Bytes& data, Bytes& out) {
  put_u32(out, data.size());
  out.insert(out.end(), data.begin(), data.end());
}

}  // namespace

void write_desc_value(const DescValue& value, Bytes& out) {
  put_code(out, kTypeCodes, value.kind().index());
  PsdWriter w(out);
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, DescReference>) {
          put_u32(out, k.items.size());
          for (const DescRefItem& item : k.items) write_ref_item(item, out);
        } else if constexpr (std::is_same_v<K, DescObject> || std::is_same_v<K, DescGlobalObject>) {
          write_descriptor(*k.value, out);
        } else if constexpr (std::is_same_v<K, DescList>) {
          put_u32(out, k.items->size());
          for (const DescValue& v : *k.items) write_desc_value(v, out);
        } else if constexpr (std::is_same_v<K, DescDouble>) {
          w.f64(k.value);
        } else if constexpr (std::is_same_v<K, DescUnitFloat>) {
          w.bytes(k.unit);
          w.f64(k.value);
        } else if constexpr (std::is_same_v<K, DescUnitFloats>) {
          w.bytes(k.unit);
          put_u32(out, k.values.size());
          for (double v : k.values) w.f64(v);
        } else if constexpr (std::is_same_v<K, DescText>) {
          write_psd_unicode(k.units, out);
        } else if constexpr (std::is_same_v<K, DescEnumerated>) {
          write_desc_key(k.value->type, out);
          write_desc_key(k.value->value, out);
        } else if constexpr (std::is_same_v<K, DescInteger>) {
          w.i32(k.value);
        } else if constexpr (std::is_same_v<K, DescLargeInteger>) {
          w.u64(static_cast<std::uint64_t>(k.value));
        } else if constexpr (std::is_same_v<K, DescBoolean>) {
          w.u8(k.value ? 1 : 0);
        } else if constexpr (std::is_same_v<K, DescClassValue> ||
                             std::is_same_v<K, DescGlobalClass>) {
          write_desc_class(*k.value, out);
        } else if constexpr (std::is_same_v<K, DescObjectArray>) {
          w.u32(k.count);
          write_descriptor(*k.value, out);
        } else {  // alias, path, raw data
          write_raw_block(k.data, out);
        }
      },
      value.kind());
}

Bytes Descriptor::to_body_bytes() const {
  Bytes out;
  write_descriptor(*this, out);
  return out;
}

Bytes Descriptor::to_versioned_bytes() const {
  Bytes out;
  put_u32(out, 16);
  write_descriptor(*this, out);
  return out;
}

Bytes VersionedDescriptor::to_versioned_bytes() const {
  Bytes out;
  put_u32(out, version);
  write_descriptor(descriptor, out);
  return out;
}

// ---- building and queries

Descriptor descriptor_new(std::string_view class_id) {
  Descriptor d;
  d.class_id = DescKey::from_bytes(class_id);
  return d;
}

DescValue desc_text(std::string_view text) { return DescText{psd_unicode_from_str(text)}; }

std::optional<std::string> descriptor_enum_value(std::span<const DescItem> items,
                                                 std::string_view key) {
  for (const DescItem& item : items) {
    if (!item.key.matches(key)) continue;
    if (const auto* e = item.value.as<DescEnumerated>()) return e->value->value.text();
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace av::psd
