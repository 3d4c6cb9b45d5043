#pragma once
// Declarations that headers of record types need without the whole reading
// machinery (codec.h).

#include <cstdint>

namespace av::json {

class Value;
class Object;
class Error;

// Where a value being read comes from: the value tree, or the buffered copy
// of a subtree that an internally tagged (or untagged) reader makes. The two
// differ only in a few texts and accepted forms (see record.h).
enum class Source : std::uint8_t { Tree, Buffered };

// The name table of a unit enumeration, specialised beside the enumeration:
//
//   template <> struct av::json::EnumTraits<LightKind> {
//     static constexpr std::string_view name = "LightKind";
//     static constexpr std::array<std::string_view, 3> names = {"spot", "point", "infinite"};
//   };
//
// names lists the variants in declaration order: variant i is the value
// static_cast<E>(i), and unknown-variant errors list the names in this order.
template <typename E>
struct EnumTraits;

// How a type maps onto JSON (codec.h).
template <typename T, typename = void>
struct Codec;

}  // namespace av::json
