#pragma once
// Action descriptors, the typed key/value records PSD files keep their
// type-layer data in: the value kinds the type-tool block uses, read from
// hostile bytes (sizes checked, nesting bounded) and written back.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace av::text {

// A four-byte code, or a string key of any other length.
struct DescKey {
  std::string bytes;
  bool code = false;
  static DescKey from(std::string_view b) { return {std::string(b), b.size() == 4}; }
  friend bool operator==(const DescKey&, const DescKey&) = default;
};

struct Descriptor;
struct DescValue;

struct DescUnitFloat {
  std::array<char, 4> unit{};
  double value = 0.0;
  friend bool operator==(const DescUnitFloat&, const DescUnitFloat&) = default;
};
struct DescEnum {
  DescKey type;
  DescKey value;
  friend bool operator==(const DescEnum&, const DescEnum&) = default;
};
struct DescText {
  std::vector<std::uint16_t> units;  // the terminating zero included
  friend bool operator==(const DescText&, const DescText&) = default;
};
struct DescRaw {
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const DescRaw&, const DescRaw&) = default;
};
struct DescList {
  std::vector<DescValue> items;
  friend bool operator==(const DescList&, const DescList&) = default;
};
struct DescClass {
  std::vector<std::uint16_t> name;
  DescKey class_id;
  friend bool operator==(const DescClass&, const DescClass&) = default;
};

struct Descriptor {
  std::vector<std::uint16_t> name;
  DescKey class_id;
  std::vector<std::pair<DescKey, DescValue>> items;

  Descriptor& with_item(std::string_view key, DescValue value);
  // The complete versioned form: u32 16, then the descriptor.
  std::vector<std::uint8_t> to_versioned_bytes() const;
  friend bool operator==(const Descriptor&, const Descriptor&);
};

// The kinds are told apart by their four-character type codes when written.
struct DescValue {
  struct Object {
    std::unique_ptr<Descriptor> d;
    Object() = default;
    explicit Object(Descriptor x) : d(std::make_unique<Descriptor>(std::move(x))) {}
    Object(const Object& o) : d(o.d ? std::make_unique<Descriptor>(*o.d) : nullptr) {}
    Object& operator=(const Object& o) {
      d = o.d ? std::make_unique<Descriptor>(*o.d) : nullptr;
      return *this;
    }
    Object(Object&&) noexcept = default;
    Object& operator=(Object&&) noexcept = default;
    friend bool operator==(const Object& a, const Object& b) {
      return (a.d && b.d) ? *a.d == *b.d : a.d == b.d;
    }
  };
  // Objc, doub, UntF, TEXT, enum, long, tdta, bool, comp, VlLs, type.
  std::variant<Object, double, DescUnitFloat, DescText, DescEnum, std::int32_t, DescRaw, bool,
               std::int64_t, DescList, DescClass>
      v;
  friend bool operator==(const DescValue&, const DescValue&) = default;
};

inline bool operator==(const Descriptor& a, const Descriptor& b) {
  return a.name == b.name && a.class_id == b.class_id && a.items == b.items;
}

// A versioned descriptor (u32 16 first) and the bytes it took; none when the
// version differs or the bytes are malformed.
std::optional<std::pair<Descriptor, std::size_t>> descriptor_from_bytes(std::span<const std::uint8_t> bytes);

// The enumerated value of the first item with the key, as text.
std::optional<std::string> descriptor_enum_value(const Descriptor& d, std::string_view key);
// The first item whose key matches gets the value in its place, else it is
// appended (a four-byte name matches a code or a string of those bytes).
void descriptor_set_item(Descriptor& d, std::string_view key, DescValue value);
const DescValue* descriptor_find(const Descriptor& d, std::string_view key);

std::vector<std::uint16_t> string_to_utf16(std::string_view text);
std::string string_from_utf16_lossy(std::span<const std::uint16_t> units);

// The type-tool block of a PSD text layer.
struct TypeToolBlock {
  std::array<double, 6> transform{1, 0, 0, 1, 0, 0};
  Descriptor text;
  std::optional<Descriptor> warp;
  std::array<std::int32_t, 4> bounds{0, 0, 0, 0};  // left, top, right, bottom
};

std::optional<TypeToolBlock> type_tool_block_read(std::span<const std::uint8_t> bytes);
// Without a warp descriptor the default one (warpNone) is written.
std::vector<std::uint8_t> type_tool_block_write(const TypeToolBlock& block);

}  // namespace av::text
