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
#include <iterator>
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

// Any table of texts indexed by an enumeration (the names, or labels kept
// beside them): the entry of e, or fallback for a value outside the table
// (only a bad cast makes one).
template <typename Table, typename E>
constexpr std::string_view entry_of(const Table& table, E e,
                                    std::string_view fallback = {}) noexcept {
  const auto i = static_cast<std::size_t>(e);
  return i < std::size(table) ? std::string_view(table[i]) : fallback;
}
// The enumerator whose entry is exactly text (case matters), if any.
template <typename E, typename Table>
constexpr std::optional<E> find_entry(const Table& table, std::string_view text) noexcept {
  for (std::size_t i = 0; i < std::size(table); ++i) {
    if (table[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

// The name of e, or "" outside the enumeration.
template <typename E>
constexpr std::string_view enum_name(E e) noexcept {
  return entry_of(EnumTraits<E>::names, e);
}

// The enumerator named exactly name, if any.
template <typename E>
constexpr std::optional<E> enum_from_name(std::string_view name) noexcept {
  return find_entry<E>(EnumTraits<E>::names, name);
}

}  // namespace av::json
