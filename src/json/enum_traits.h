#pragma once
// The names of a unit enumeration, declared once beside the enumeration:
//
//   enum class LineCap : std::uint8_t { Butt, Round, Square };
//   template <> struct av::json::EnumTraits<LineCap> {
//     static constexpr std::array<std::string_view, 3> names = {"Butt", "Round", "Square"};
//   };
//
// names lists the variants in declaration order: variant i is the value
// static_cast<E>(i), and unknown-variant errors list the names in this order.
// The JSON form (json/codec.h), the document's text forms and every label
// lookup by name read this one table. Light: no JSON machinery.

#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace av::json {

template <typename E>
struct EnumTraits;

template <typename E, typename = void>
struct HasEnumTraits : std::false_type {};
template <typename E>
struct HasEnumTraits<E, std::void_t<decltype(EnumTraits<E>::names)>> : std::true_type {};

// The name of e, or "" for a value outside the enumeration (only a bad cast
// makes one).
template <typename E>
constexpr std::string_view enum_name(E e) noexcept {
  const auto i = static_cast<std::size_t>(e);
  return i < EnumTraits<E>::names.size() ? EnumTraits<E>::names[i] : std::string_view();
}

// The enumerator named exactly name (case matters), if any.
template <typename E>
constexpr std::optional<E> enum_from_name(std::string_view name) noexcept {
  for (std::size_t i = 0; i < EnumTraits<E>::names.size(); ++i) {
    if (EnumTraits<E>::names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace av::json
