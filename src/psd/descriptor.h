#pragma once
// Action descriptors: the self-describing key/value trees inside image
// resources, tagged blocks and the resource files. Items stay in file order
// (nothing sorted, merged or deduplicated) and every unit, key and code is
// kept as stored, so a descriptor read and written again gives its bytes
// back (numbers come out big-endian, a "bool" byte other than 0 or 1 as 1).
//
// A value is kept small: nested descriptors, lists, enumerations and
// classes live behind a `Box`, so a `DescValue` is at most 40 bytes and a
// list of thousands of numbers does not carry the size of the largest kind.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "psd/io.h"

namespace av::psd {

using Units = std::vector<std::uint16_t>;

// A heap-held value with value semantics (deep copy, compared by content).
template <typename T>
class Box {
 public:
  Box() : p_(std::make_unique<T>()) {}
  Box(T value) : p_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& o) : p_(std::make_unique<T>(*o.p_)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& o) {
    if (this != &o) p_ = std::make_unique<T>(*o.p_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  T& operator*() noexcept { return *p_; }
  const T& operator*() const noexcept { return *p_; }
  T* operator->() noexcept { return p_.get(); }
  const T* operator->() const noexcept { return p_.get(); }
  bool operator==(const Box& o) const { return *p_ == *o.p_; }

 private:
  std::unique_ptr<T> p_;
};

// A four-byte code (stored with length 0) or a string key of any other
// stored length, raw bytes. A string key of length 4 stays a string key.
struct DescKey {
  Bytes bytes;
  bool is_code = false;

  // Exactly 4 bytes: a code; anything else: a string key.
  static DescKey from_bytes(std::string_view key);
  static DescKey code(const FourCC& c) { return {Bytes(c.begin(), c.end()), true}; }
  // A lookup key matches a code when it is 4 bytes equal to it, a string
  // key when it has the same bytes.
  bool matches(std::string_view key) const noexcept;
  // The bytes as text, invalid UTF-8 replaced.
  std::string text() const;
  bool operator==(const DescKey&) const = default;
};

struct DescClass {
  Units name;
  DescKey class_id;
  bool operator==(const DescClass&) const = default;
};

// One element of an "obj " reference.
struct DescRefItem {
  struct Property {
    DescClass cls;
    DescKey key;
    bool operator==(const Property&) const = default;
  };
  struct Class {
    DescClass cls;
    bool operator==(const Class&) const = default;
  };
  struct Enumerated {
    DescClass cls;
    DescKey type;
    DescKey value;
    bool operator==(const Enumerated&) const = default;
  };
  struct Offset {
    DescClass cls;
    std::uint32_t value = 0;
    bool operator==(const Offset&) const = default;
  };
  struct Identifier {
    std::uint32_t value = 0;
    bool operator==(const Identifier&) const = default;
  };
  struct Index {
    std::uint32_t value = 0;
    bool operator==(const Index&) const = default;
  };
  struct Name {
    DescClass cls;
    Units name;
    bool operator==(const Name&) const = default;
  };
  // The order is the order of the item codes "prop", "Clss", "Enmr",
  // "rele", "Idnt", "indx", "name".
  using Kind = std::variant<Property, Class, Enumerated, Offset, Identifier, Index, Name>;
  Kind kind;
  bool operator==(const DescRefItem&) const = default;
};

struct Descriptor;
class DescValue;

// The value kinds, in the order of their type codes (the writer takes a
// value's code from its index).
struct DescReference {
  std::vector<DescRefItem> items;
  bool operator==(const DescReference&) const = default;
};
struct DescObject {
  Box<Descriptor> value;
  bool operator==(const DescObject&) const = default;
};
struct DescGlobalObject {
  Box<Descriptor> value;
  bool operator==(const DescGlobalObject&) const = default;
};
struct DescList {
  Box<std::vector<DescValue>> items;
  bool operator==(const DescList&) const = default;
};
struct DescDouble {
  double value = 0;
  bool operator==(const DescDouble&) const = default;
};
struct DescUnitFloat {
  FourCC unit{};
  double value = 0;
  bool operator==(const DescUnitFloat&) const = default;
};
struct DescUnitFloats {
  FourCC unit{};
  std::vector<double> values;
  bool operator==(const DescUnitFloats&) const = default;
};
struct DescText {
  Units units;  // as stored, a trailing NUL unit kept
  bool operator==(const DescText&) const = default;
};
struct DescEnum {
  DescKey type;
  DescKey value;
  bool operator==(const DescEnum&) const = default;
};
struct DescEnumerated {
  Box<DescEnum> value;
  bool operator==(const DescEnumerated&) const = default;
};
struct DescInteger {
  std::int32_t value = 0;
  bool operator==(const DescInteger&) const = default;
};
struct DescLargeInteger {
  std::int64_t value = 0;
  bool operator==(const DescLargeInteger&) const = default;
};
struct DescBoolean {
  bool value = false;
  bool operator==(const DescBoolean&) const = default;
};
struct DescClassValue {
  Box<DescClass> value;
  bool operator==(const DescClassValue&) const = default;
};
struct DescGlobalClass {
  Box<DescClass> value;
  bool operator==(const DescGlobalClass&) const = default;
};
struct DescAlias {
  Bytes data;
  bool operator==(const DescAlias&) const = default;
};
struct DescPath {
  Bytes data;
  bool operator==(const DescPath&) const = default;
};
struct DescRawData {
  Bytes data;
  bool operator==(const DescRawData&) const = default;
};
struct DescObjectArray {
  std::uint32_t count = 0;  // kept and written back, not interpreted
  Box<Descriptor> value;
  bool operator==(const DescObjectArray&) const = default;
};

class DescValue {
 public:
  using Kind = std::variant<DescReference, DescObject, DescGlobalObject, DescList, DescDouble,
                            DescUnitFloat, DescUnitFloats, DescText, DescEnumerated, DescInteger,
                            DescLargeInteger, DescBoolean, DescClassValue, DescGlobalClass,
                            DescAlias, DescPath, DescRawData, DescObjectArray>;

  DescValue() = default;
  template <typename K>
    requires(!std::is_same_v<std::remove_cvref_t<K>, DescValue> &&
             std::is_constructible_v<Kind, K &&>)
  DescValue(K&& kind) : kind_(std::forward<K>(kind)) {}

  const Kind& kind() const noexcept { return kind_; }
  Kind& kind() noexcept { return kind_; }
  template <typename K>
  const K* as() const noexcept {
    return std::get_if<K>(&kind_);
  }
  // The stored 4-byte type code ("obj ", "Objc", ..., "ObAr").
  FourCC type_code() const noexcept;
  bool operator==(const DescValue&) const = default;

 private:
  Kind kind_;
};

struct DescItem {
  DescKey key;
  DescValue value;
  bool operator==(const DescItem&) const = default;
};

struct Descriptor {
  Units name;
  DescKey class_id;
  std::vector<DescItem> items;

  // Appends one item (a 4-byte key becomes a code, any other a string key).
  Descriptor with_item(std::string_view key, DescValue value) &&;
  // The value of the first item whose key matches, or null.
  const DescValue* get(std::string_view key) const noexcept;
  Bytes to_body_bytes() const;
  // The u32 version 16, then the body.
  Bytes to_versioned_bytes() const;
  bool operator==(const Descriptor&) const = default;
};

struct VersionedDescriptor {
  std::uint32_t version = 16;
  Descriptor descriptor;
  // The stored version, then the body.
  Bytes to_versioned_bytes() const;
  bool operator==(const VersionedDescriptor&) const = default;
};

struct DescriptorRead {
  VersionedDescriptor descriptor;
  std::uint64_t consumed = 0;
};

inline constexpr std::uint64_t MAX_DESCRIPTOR_DEPTH = 64;

// ---- reading (cursor left after the last byte read)

PsdResult<Units> read_psd_unicode(PsdCursor& cursor);
PsdResult<DescKey> read_desc_key(PsdCursor& cursor);
PsdResult<DescClass> read_desc_class(PsdCursor& cursor);
// A body at the given level (0 for a top-level descriptor).
PsdResult<Descriptor> read_descriptor(PsdCursor& cursor, std::uint64_t depth);
PsdResult<DescValue> read_desc_value(PsdCursor& cursor, const FourCC& type, std::uint64_t depth);
// A u32 version, which must be 16, then a body.
PsdResult<VersionedDescriptor> read_versioned_descriptor(PsdCursor& cursor);
// A versioned descriptor from the start of the bytes; bytes after it stay
// for the caller.
PsdResult<DescriptorRead> descriptor_from_bytes(ByteView bytes);
// An unversioned body that must use all the bytes.
PsdResult<Descriptor> descriptor_from_body_bytes(ByteView bytes);

// ---- writing (big-endian, cannot fail)

void write_psd_unicode(std::span<const std::uint16_t> units, Bytes& out);
void write_desc_key(const DescKey& key, Bytes& out);
void write_desc_class(const DescClass& cls, Bytes& out);
void write_descriptor(const Descriptor& descriptor, Bytes& out);
// The value's type code, then its payload.
void write_desc_value(const DescValue& value, Bytes& out);

// ---- building and small queries

// Empty name, no items, the class id by the key rule.
Descriptor descriptor_new(std::string_view class_id);
// A "TEXT" value: the text's UTF-16 units and one NUL unit.
DescValue desc_text(std::string_view text);
// The enumerated value of the first item with the key, as text; absent
// when there is no such item or the first one is not an enumeration.
std::optional<std::string> descriptor_enum_value(std::span<const DescItem> items,
                                                 std::string_view key);

}  // namespace av::psd
