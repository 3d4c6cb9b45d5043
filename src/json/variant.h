#pragma once
// Variants: a struct holding a std::variant, read from and written to JSON
// by a short declaration of its alternatives, in the variant's order.
//
// Tagged by name (the variant's name outside its content):
//
//   struct Paint {
//     struct Solid { Color color; };
//     struct Pattern { std::string name; float scale = 1; };
//     std::variant<None, Solid, Pattern> value;
//   };
//   inline constexpr auto kPatternRecord = json::record<Paint::Pattern>(
//       "Pattern", json::required("name", &Paint::Pattern::name),
//       json::required("scale", &Paint::Pattern::scale));
//   inline constexpr auto kPaintVariant = json::tagged<Paint>(
//       &Paint::value, json::unit<None>("None"),
//       json::newtype_field<Paint::Solid>("Solid", &Paint::Solid::color, "color"),
//       json::struct_variant<Paint::Pattern>(kPatternRecord));
//   template <> struct av::json::Codec<Paint> : av::json::VariantCodec<kPaintVariant> {};
//
// Forms: a unit alternative is its bare name ("None", or {"None": null});
// one with data is a single-key object {"Name": content}. Alternatives:
//   unit<A>(name)                 no data; unit(record) the same, for an
//                                 empty struct that shows as a record
//   newtype<A, C>(name)           content read by codec C into A (or into the
//                                 base of A that C reads)
//   newtype_field<A>(name, &A::m, key)  content read into the one member m
//   struct_variant<A>(record)     content an object of the record's fields
//                                 (from buffered content an array too); the
//                                 alternative is named as the record
// Errors, in this order: the tag's own ("invalid type: ..., expected string
// or map", "invalid value: map, expected map with a single key"), "unknown
// variant ...", a payload where none is taken ("invalid type: ..., expected
// unit"), none where one is needed ("invalid type: unit variant, expected
// newtype variant" / "struct variant"), then the content's own errors.
// Text is read through the value and written as the value.
//
// Tagged inside (the tag is a key of the alternative's own object, or the
// first element of its array form), see split_internal_tag in record.h:
//
//   inline constexpr auto kShapeVariant = json::internally_tagged<Shape>(
//       "Shape", "kind", &Shape::value,
//       json::tag_record<Shape::Rect>("rect", "Rect", kRectRecord),
//       json::tag_unit<Shape::None>("none", "None"));
//
// The tag names the alternative in JSON; the second name is the
// alternative's own ("Shape::None" in errors, "Rect" in text forms). Written
// with the tag first, then the fields in declaration order.

#include <array>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "json/record.h"

namespace av::json {

// ---- alternatives ----

template <typename A>
struct UnitAlt {
  using alt_type = A;
  std::string_view name;
  // Shown as an empty record ("Name{}") in text forms rather than a name.
  bool as_record = false;
};

template <typename A, typename C>
struct NewtypeAlt {
  using alt_type = A;
  using codec = C;
  std::string_view name;
};

template <typename A, typename M, typename C>
struct NewtypeFieldAlt {
  using alt_type = A;
  using member_type = M;
  using codec = C;
  std::string_view name;
  M A::*member;
  std::string_view key;  // the member's name in text forms
};

template <typename A, typename Def>
struct StructAlt {
  using alt_type = A;
  std::string_view name;
  Def def;
};

template <typename A>
constexpr UnitAlt<A> unit(std::string_view name) {
  return UnitAlt<A>{name, false};
}
template <typename A>
constexpr UnitAlt<A> unit(const RecordDef<A>& empty_record) {
  return UnitAlt<A>{empty_record.name, true};
}

template <typename A, typename C = Codec<A>>
constexpr NewtypeAlt<A, C> newtype(std::string_view name) {
  return NewtypeAlt<A, C>{name};
}

template <typename A, typename C = void, typename M>
constexpr auto newtype_field(std::string_view name, M A::*member, std::string_view key) {
  return NewtypeFieldAlt<A, M, detail::CodecOr<C, M>>{name, member, key};
}

template <typename A, typename T, typename... F>
constexpr auto struct_variant(const RecordDef<T, F...>& def) {
  static_assert(std::is_base_of_v<T, A>, "the record reads the alternative or one of its bases");
  return StructAlt<A, RecordDef<T, F...>>{def.name, def};
}

// Alternatives tagged inside their own object.
template <typename A>
struct TagUnitAlt {
  using alt_type = A;
  std::string_view tag;
  std::string_view name;
};
template <typename A, typename Def>
struct TagRecordAlt {
  using alt_type = A;
  std::string_view tag;
  std::string_view name;
  Def def;
};

template <typename A>
constexpr TagUnitAlt<A> tag_unit(std::string_view tag, std::string_view name) {
  return TagUnitAlt<A>{tag, name};
}
template <typename A, typename T, typename... F>
constexpr auto tag_record(std::string_view tag, std::string_view name,
                          const RecordDef<T, F...>& def) {
  static_assert(std::is_base_of_v<T, A>, "the record reads the alternative or one of its bases");
  return TagRecordAlt<A, RecordDef<T, F...>>{tag, name, def};
}

// ---- declarations ----

template <typename W, typename V, typename... Alts>
struct TaggedDef {
  using holder_type = W;
  static constexpr std::size_t size = sizeof...(Alts);
  V W::*member;
  std::tuple<Alts...> alts;
  std::array<std::string_view, sizeof...(Alts)> names;
};

template <typename W, typename V, typename... Alts>
constexpr TaggedDef<W, V, Alts...> tagged(V W::*member, Alts... alts) {
  static_assert(std::variant_size_v<V> == sizeof...(Alts), "one declaration per alternative");
  return TaggedDef<W, V, Alts...>{member, std::tuple<Alts...>(alts...), {alts.name...}};
}

template <typename W, typename V, typename... Alts>
struct InternallyTaggedDef {
  using holder_type = W;
  static constexpr std::size_t size = sizeof...(Alts);
  std::string_view type_name;
  std::string_view tag_key;
  V W::*member;
  std::tuple<Alts...> alts;
  std::array<std::string_view, sizeof...(Alts)> tags;
  // Read by the rules of buffered content from the tag on (a record that
  // only ever stands inside buffered content).
  bool always_buffered = false;

  constexpr InternallyTaggedDef read_as_buffered() const {
    InternallyTaggedDef d = *this;
    d.always_buffered = true;
    return d;
  }
};

template <typename W, typename V, typename... Alts>
constexpr InternallyTaggedDef<W, V, Alts...> internally_tagged(std::string_view type_name,
                                                               std::string_view tag_key,
                                                               V W::*member, Alts... alts) {
  static_assert(std::variant_size_v<V> == sizeof...(Alts), "one declaration per alternative");
  return InternallyTaggedDef<W, V, Alts...>{
      type_name, tag_key, member, std::tuple<Alts...>(alts...), {alts.tag...}, false};
}

namespace detail {

// Calls fn(alt, std::integral_constant<size_t, I>) for the alternative idx.
template <typename Alts, typename Fn, std::size_t... Is>
bool with_alt_impl(const Alts& alts, std::size_t idx, Fn&& fn, std::index_sequence<Is...>) {
  bool ok = false;
  (void)((idx == Is ? (ok = fn(std::get<Is>(alts), std::integral_constant<std::size_t, Is>{}), true)
                    : false) ||
         ...);
  return ok;
}
template <typename... Alts, typename Fn>
bool with_alt(const std::tuple<Alts...>& alts, std::size_t idx, Fn&& fn) {
  return with_alt_impl(alts, idx, fn, std::index_sequence_for<Alts...>{});
}

// Alternatives nested in their holder may not count as default-constructible
// (the holder was incomplete when the variant asked): a value-initialised one
// is moved in.
template <std::size_t I, typename V>
auto& emplace_alt(V& var) {
  return var.template emplace<I>(std::variant_alternative_t<I, V>{});
}

// A newtype alternative whose type is the content's own type (shown as
// Name(content) in text forms) rather than a struct built on it.
template <typename A, typename C>
constexpr bool kNewtypeIsPayload = std::is_same_v<A, typename C::value_type>;

}  // namespace detail

// ---- tagged by name ----

template <typename W, typename V, typename... Alts>
bool read_tagged(const TaggedDef<W, V, Alts...>& def, Value&& v, W& out, ValueCtx& cx) {
  std::string name;
  std::optional<Value> content;
  if (!split_variant(std::move(v), name, content, cx)) return false;
  const int i = variant_index(name, def.names);
  if (i < 0) return cx.fail(unknown_variant(name, def.names));
  V& var = out.*(def.member);
  return detail::with_alt(def.alts, static_cast<std::size_t>(i), [&](const auto& alt, auto index) {
    using Alt = std::remove_cvref_t<decltype(alt)>;
    if constexpr (std::is_same_v<Alt, UnitAlt<typename Alt::alt_type>>) {
      if (!check_unit_content(content ? &*content : nullptr, cx)) return false;
      detail::emplace_alt<decltype(index)::value>(var);
      return true;
    } else if constexpr (requires { typename Alt::member_type; }) {
      if (!content) return fail_missing_payload(false, cx);
      auto& a = detail::emplace_alt<decltype(index)::value>(var);
      return Alt::codec::read(std::move(*content), a.*(alt.member), cx);
    } else if constexpr (requires { typename Alt::codec; }) {
      if (!content) return fail_missing_payload(false, cx);
      return Alt::codec::read(std::move(*content), detail::emplace_alt<decltype(index)::value>(var),
                              cx);
    } else {
      if (!content) return fail_missing_payload(true, cx);
      using R = typename decltype(alt.def)::record_type;
      return read_struct_variant(alt.def, std::move(*content),
                                 static_cast<R&>(detail::emplace_alt<decltype(index)::value>(var)),
                                 cx);
    }
  });
}

template <typename W, typename V, typename... Alts>
Value tagged_to_value(const TaggedDef<W, V, Alts...>& def, const W& x) {
  const V& var = x.*(def.member);
  Value out;
  detail::with_alt(def.alts, var.index(), [&](const auto& alt, auto index) {
    using Alt = std::remove_cvref_t<decltype(alt)>;
    const auto& a = std::get<decltype(index)::value>(var);
    Value content;
    if constexpr (std::is_same_v<Alt, UnitAlt<typename Alt::alt_type>>) {
      out = Value(alt.name);
      return true;
    } else if constexpr (requires { typename Alt::member_type; }) {
      content = Alt::codec::to_value(a.*(alt.member));
    } else if constexpr (requires { typename Alt::codec; }) {
      content = Alt::codec::to_value(a);
    } else {
      using R = typename decltype(alt.def)::record_type;
      content = record_to_value(alt.def, static_cast<const R&>(a));
    }
    Object o;
    o.insert_or_assign(std::string(alt.name), std::move(content));
    out = Value(std::move(o));
    return true;
  });
  return out;
}

// Text of a variant tagged by name is written as its value.
template <typename W, typename V, typename... Alts>
void write_tagged(const TaggedDef<W, V, Alts...>& def, Writer& w, const W& x) {
  w.value(tagged_to_value(def, x));
}

// ---- tagged inside ----

template <typename W, typename V, typename... Alts>
bool read_internally_tagged(const InternallyTaggedDef<W, V, Alts...>& def, Value&& v, W& out,
                            ValueCtx& cx) {
  auto read = [&] {
    std::size_t index = 0;
    Value rest;
    if (!split_internal_tag(std::move(v), def.type_name, def.tag_key, def.tags, index, rest, cx))
      return false;
    V& var = out.*(def.member);
    return with_buffered(cx, [&] {
      return detail::with_alt(def.alts, index, [&](const auto& alt, auto idx) {
        using Alt = std::remove_cvref_t<decltype(alt)>;
        if constexpr (std::is_same_v<Alt, TagUnitAlt<typename Alt::alt_type>>) {
          const std::string qualified = std::string(def.type_name) + "::" + std::string(alt.name);
          if (!read_internal_unit_variant(std::move(rest), qualified, cx)) return false;
          detail::emplace_alt<decltype(idx)::value>(var);
          return true;
        } else {
          using R = typename decltype(alt.def)::record_type;
          return read_record(alt.def, std::move(rest),
                             static_cast<R&>(detail::emplace_alt<decltype(idx)::value>(var)), cx);
        }
      });
    });
  };
  if (def.always_buffered) return with_buffered(cx, read);
  return read();
}

template <typename W, typename V, typename... Alts>
Value internally_tagged_to_value(const InternallyTaggedDef<W, V, Alts...>& def, const W& x) {
  const V& var = x.*(def.member);
  Value out;
  detail::with_alt(def.alts, var.index(), [&](const auto& alt, auto idx) {
    using Alt = std::remove_cvref_t<decltype(alt)>;
    if constexpr (std::is_same_v<Alt, TagUnitAlt<typename Alt::alt_type>>) {
      out = Value(Object{});
    } else {
      using R = typename decltype(alt.def)::record_type;
      out = record_to_value(alt.def, static_cast<const R&>(std::get<decltype(idx)::value>(var)));
    }
    out.as_object().insert_or_assign(std::string(def.tag_key), Value(alt.tag));
    return true;
  });
  return out;
}

template <typename W, typename V, typename... Alts>
void write_internally_tagged(const InternallyTaggedDef<W, V, Alts...>& def, Writer& w, const W& x) {
  const V& var = x.*(def.member);
  detail::with_alt(def.alts, var.index(), [&](const auto& alt, auto idx) {
    using Alt = std::remove_cvref_t<decltype(alt)>;
    w.begin_object();
    w.key(def.tag_key);
    w.string(alt.tag);
    if constexpr (!std::is_same_v<Alt, TagUnitAlt<typename Alt::alt_type>>) {
      using R = typename decltype(alt.def)::record_type;
      write_fields(alt.def, w, static_cast<const R&>(std::get<decltype(idx)::value>(var)));
    }
    w.end_object();
    return true;
  });
}

// ---- the codec of both ----

template <typename W, typename V, typename... Alts>
bool read_variant(const TaggedDef<W, V, Alts...>& def, Value&& v, W& out, ValueCtx& cx) {
  return read_tagged(def, std::move(v), out, cx);
}
template <typename W, typename V, typename... Alts>
bool read_variant(const InternallyTaggedDef<W, V, Alts...>& def, Value&& v, W& out, ValueCtx& cx) {
  return read_internally_tagged(def, std::move(v), out, cx);
}
template <typename W, typename V, typename... Alts>
Value variant_to_value(const TaggedDef<W, V, Alts...>& def, const W& x) {
  return tagged_to_value(def, x);
}
template <typename W, typename V, typename... Alts>
Value variant_to_value(const InternallyTaggedDef<W, V, Alts...>& def, const W& x) {
  return internally_tagged_to_value(def, x);
}
template <typename W, typename V, typename... Alts>
void write_variant(const TaggedDef<W, V, Alts...>& def, Writer& w, const W& x) {
  write_tagged(def, w, x);
}
template <typename W, typename V, typename... Alts>
void write_variant(const InternallyTaggedDef<W, V, Alts...>& def, Writer& w, const W& x) {
  write_internally_tagged(def, w, x);
}

// Either declaration; text is read through the value.
template <const auto& Def>
struct VariantCodec {
  using W = typename std::remove_cvref_t<decltype(Def)>::holder_type;
  using value_type = W;
  static constexpr const auto& def = Def;
  static bool read(Value&& v, W& out, ValueCtx& cx) {
    return read_variant(Def, std::move(v), out, cx);
  }
  static bool read(TextReader& r, W& out) {
    return read_via_value(r, out, [](Value&& v, W& o, ValueCtx& cx) {
      return read_variant(Def, std::move(v), o, cx);
    });
  }
  static Value to_value(const W& x) { return variant_to_value(Def, x); }
  static void write(Writer& w, const W& x) { write_variant(Def, w, x); }
};

}  // namespace av::json
