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
//                                 alternative is named as the record, or
//                                 struct_variant<A>(name, record)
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
//
// Tagged beside the content ({"kind": "text", "value": "x"}, the content key
// absent for a unit): json::adjacently_tagged, with the alternatives of
// tagged(); json::with_rest hands a record's keys other than its fields to
// such a member, so that the tag and content sit beside the record's fields.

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
  // The value read over, when the form's defaults differ from A{} (absent
  // defaulted fields keep its values); none: A{}.
  A (*start)() = nullptr;

  constexpr StructAlt starting_from(A (*first)()) const {
    StructAlt s = *this;
    s.start = first;
    return s;
  }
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
// The same, named in JSON otherwise than its record ("book" for Book).
template <typename A, typename T, typename... F>
constexpr auto struct_variant(std::string_view name, const RecordDef<T, F...>& def) {
  static_assert(std::is_base_of_v<T, A>, "the record reads the alternative or one of its bases");
  return StructAlt<A, RecordDef<T, F...>>{name, def};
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

// Tagged beside the content: {"kind": name, "value": content}, the content
// key absent for a unit alternative. Alternatives as for tagged().
template <typename W, typename V, typename... Alts>
struct AdjacentlyTaggedDef {
  using holder_type = W;
  static constexpr std::size_t size = sizeof...(Alts);
  std::string_view type_name;
  std::string_view tag_key;
  std::string_view content_key;
  V W::*member;
  std::tuple<Alts...> alts;
  std::array<std::string_view, sizeof...(Alts)> names;
  // Read as a tagged enumeration rather than a record: also the array form
  // [tag, content] ("invalid length K, expected adjacently tagged enum X"
  // when short), "adjacently tagged enum X" for other kinds, and a struct
  // alternative's content that is not an object fails expecting "struct
  // variant X::R", R the name of the alternative's record.
  bool enum_form = false;

  constexpr AdjacentlyTaggedDef read_as_enum() const {
    AdjacentlyTaggedDef d = *this;
    d.enum_form = true;
    return d;
  }
};

template <typename W, typename V, typename... Alts>
constexpr AdjacentlyTaggedDef<W, V, Alts...> adjacently_tagged(std::string_view type_name,
                                                               std::string_view tag_key,
                                                               std::string_view content_key,
                                                               V W::*member, Alts... alts) {
  static_assert(std::variant_size_v<V> == sizeof...(Alts), "one declaration per alternative");
  return AdjacentlyTaggedDef<W, V, Alts...>{
      type_name, tag_key, content_key, member, std::tuple<Alts...>(alts...), {alts.name...}, false};
}

// A record whose keys other than its fields are the form of one more member,
// read after the fields as buffered content (a variable's value beside its
// name: {"variable": "v", "kind": "text", "value": "x"}). Object form only;
// the member's own errors follow those of the fields (missing ones too).
template <typename Def, typename M, typename C>
struct WithRestDef {
  using record_type = typename Def::record_type;
  using member_type = M;
  using codec = C;
  Def def;
  M record_type::*member;
};

template <typename C = void, typename T, typename... F, typename M>
constexpr auto with_rest(const RecordDef<T, F...>& def, M T::*member) {
  return WithRestDef<RecordDef<T, F...>, M, detail::CodecOr<C, M>>{def, member};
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

// The alternative of a struct variant, set to its start value.
template <std::size_t I, typename V, typename Alt>
auto& emplace_struct_alt(V& var, const Alt& alt) {
  auto& a = emplace_alt<I>(var);
  if (alt.start) a = alt.start();
  return a;
}

// Reads the content (none for a bare name) of alternative idx.
template <typename Alts, typename V>
bool read_alt(const Alts& alts, std::size_t idx, std::optional<Value>&& content, V& var,
              ValueCtx& cx) {
  return with_alt(alts, idx, [&](const auto& alt, auto index) {
    using Alt = std::remove_cvref_t<decltype(alt)>;
    if constexpr (std::is_same_v<Alt, UnitAlt<typename Alt::alt_type>>) {
      if (!check_unit_content(content ? &*content : nullptr, cx)) return false;
      emplace_alt<decltype(index)::value>(var);
      return true;
    } else if constexpr (requires { typename Alt::member_type; }) {
      if (!content) return fail_missing_payload(false, cx);
      auto& a = emplace_alt<decltype(index)::value>(var);
      return Alt::codec::read(std::move(*content), a.*(alt.member), cx);
    } else if constexpr (requires { typename Alt::codec; }) {
      if (!content) return fail_missing_payload(false, cx);
      return Alt::codec::read(std::move(*content), emplace_alt<decltype(index)::value>(var), cx);
    } else {
      if (!content) return fail_missing_payload(true, cx);
      using R = typename decltype(alt.def)::record_type;
      return read_struct_variant(
          alt.def, std::move(*content),
          static_cast<R&>(emplace_struct_alt<decltype(index)::value>(var, alt)), cx);
    }
  });
}

// The content of the alternative x holds, or none for a unit alternative.
template <typename Alts, typename V>
std::optional<Value> alt_content(const Alts& alts, const V& var) {
  std::optional<Value> content;
  with_alt(alts, var.index(), [&](const auto& alt, auto index) {
    using Alt = std::remove_cvref_t<decltype(alt)>;
    const auto& a = std::get<decltype(index)::value>(var);
    if constexpr (std::is_same_v<Alt, UnitAlt<typename Alt::alt_type>>) {
      (void)a;
    } else if constexpr (requires { typename Alt::member_type; }) {
      content = Alt::codec::to_value(a.*(alt.member));
    } else if constexpr (requires { typename Alt::codec; }) {
      content = Alt::codec::to_value(a);
    } else {
      using R = typename decltype(alt.def)::record_type;
      content = record_to_value(alt.def, static_cast<const R&>(a));
    }
    return true;
  });
  return content;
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
  return detail::read_alt(def.alts, static_cast<std::size_t>(i), std::move(content),
                          out.*(def.member), cx);
}

template <typename W, typename V, typename... Alts>
Value tagged_to_value(const TaggedDef<W, V, Alts...>& def, const W& x) {
  const V& var = x.*(def.member);
  const std::string_view name = def.names[var.index()];
  std::optional<Value> content = detail::alt_content(def.alts, var);
  if (!content) return Value(name);
  Object o;
  o.insert_or_assign(std::string(name), std::move(*content));
  return Value(std::move(o));
}

// From text, token by token (not through a value): the content's positions,
// repeated keys and left-over elements are those of the text, and a struct
// variant's content may take the array form ("invalid type: ..., expected
// struct <record name>" for another kind).
template <typename W, typename V, typename... Alts>
bool read_tagged(const TaggedDef<W, V, Alts...>& def, TextReader& r, W& out) {
  std::size_t index = 0;
  bool has_content = false;
  if (!open_variant_text(r, def.names, index, has_content)) return false;
  V& var = out.*(def.member);
  const bool ok = detail::with_alt(def.alts, index, [&](const auto& alt, auto idx) {
    using Alt = std::remove_cvref_t<decltype(alt)>;
    if constexpr (std::is_same_v<Alt, UnitAlt<typename Alt::alt_type>>) {
      if (has_content && !read_unit_content_text(r)) return false;
      detail::emplace_alt<decltype(idx)::value>(var);
      return true;
    } else if constexpr (requires { typename Alt::member_type; }) {
      if (!has_content) return r.fail(invalid_type(kFoundUnitVariant, kExpectNewtypeVariant));
      auto& a = detail::emplace_alt<decltype(idx)::value>(var);
      return Alt::codec::read(r, a.*(alt.member));
    } else if constexpr (requires { typename Alt::codec; }) {
      if (!has_content) return r.fail(invalid_type(kFoundUnitVariant, kExpectNewtypeVariant));
      return Alt::codec::read(r, detail::emplace_alt<decltype(idx)::value>(var));
    } else {
      if (!has_content) return r.fail(invalid_type(kFoundUnitVariant, kExpectStructVariant));
      using R = typename decltype(alt.def)::record_type;
      return read_record(alt.def, r,
                         static_cast<R&>(detail::emplace_struct_alt<decltype(idx)::value>(var, alt)));
    }
  });
  return ok && (!has_content || close_variant_text(r));
}

// Text of a variant tagged by name is written as its value.
template <typename W, typename V, typename... Alts>
void write_tagged(const TaggedDef<W, V, Alts...>& def, Writer& w, const W& x) {
  w.value(tagged_to_value(def, x));
}

// Text of a variant tagged by name with its content written straight from
// the typed value, so that records inside keep their declared field order
// (files written member by member); the value form is unchanged.
template <typename W, typename V, typename... Alts>
void write_tagged_in_order(const TaggedDef<W, V, Alts...>& def, Writer& w, const W& x) {
  const V& var = x.*(def.member);
  detail::with_alt(def.alts, var.index(), [&](const auto& alt, auto index) {
    using Alt = std::remove_cvref_t<decltype(alt)>;
    const auto& a = std::get<decltype(index)::value>(var);
    if constexpr (std::is_same_v<Alt, UnitAlt<typename Alt::alt_type>>) {
      (void)a;
      w.string(alt.name);
      return true;
    } else {
      w.begin_object();
      w.key(alt.name);
      if constexpr (requires { typename Alt::member_type; }) {
        Alt::codec::write(w, a.*(alt.member));
      } else if constexpr (requires { typename Alt::codec; }) {
        Alt::codec::write(w, a);
      } else {
        using R = typename decltype(alt.def)::record_type;
        write_record(alt.def, w, static_cast<const R&>(a));
      }
      w.end_object();
      return true;
    }
  });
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

// ---- tagged beside the content ----

namespace detail {
std::string adjacent_enum_expectation(std::string_view type_name);  // "adjacently tagged enum X"
std::string struct_variant_expectation(std::string_view type_name,
                                       std::string_view alt);  // "struct variant X::Alt"
}  // namespace detail

template <typename W, typename V, typename... Alts>
bool read_adjacently_tagged(const AdjacentlyTaggedDef<W, V, Alts...>& def, Value&& v, W& out,
                            ValueCtx& cx) {
  Value tag;
  std::optional<Value> content;
  if (Object* o = v.object_if()) {
    if (!o->take(def.tag_key, tag)) return cx.fail(missing_field(def.tag_key));
    Value c;
    if (o->take(def.content_key, c)) content.emplace(std::move(c));
  } else if (Array* a = def.enum_form ? v.array_if() : nullptr) {
    const std::string expected = detail::adjacent_enum_expectation(def.type_name);
    if (a->empty()) return cx.fail(invalid_length(0, expected));
    tag = std::move((*a)[0]);
    if (a->size() < 2) {
      // The tag is still checked before the content is missed.
      std::size_t index = 0;
      if (!read_unit_variant(std::move(tag), def.names, index, cx)) return false;
      return cx.fail(invalid_length(1, expected));
    }
    if (a->size() > 2) return fail_too_long(a->size(), 2, cx);
    content.emplace(std::move((*a)[1]));
  } else {
    return cx.fail(invalid_type(describe(v), def.enum_form
                                                 ? detail::adjacent_enum_expectation(def.type_name)
                                                 : struct_expectation(def.type_name)));
  }
  std::size_t index = 0;
  if (!read_unit_variant(std::move(tag), def.names, index, cx)) return false;
  const bool ok = detail::with_alt(def.alts, index, [&](const auto& alt, auto) {
    using Alt = std::remove_cvref_t<decltype(alt)>;
    if (!content && !std::is_same_v<Alt, UnitAlt<typename Alt::alt_type>>)
      return cx.fail(missing_field(def.content_key));
    if constexpr (requires { alt.def; }) {
      if (def.enum_form && !content->is_object()) {
        return cx.fail(invalid_type(
            describe(*content), detail::struct_variant_expectation(def.type_name, alt.def.name)));
      }
    }
    return true;
  });
  if (!ok) return false;
  return detail::read_alt(def.alts, index, std::move(content), out.*(def.member), cx);
}

template <typename W, typename V, typename... Alts>
Value adjacently_tagged_to_value(const AdjacentlyTaggedDef<W, V, Alts...>& def, const W& x) {
  const V& var = x.*(def.member);
  Object o;
  o.insert_or_assign(std::string(def.tag_key), Value(def.names[var.index()]));
  if (std::optional<Value> content = detail::alt_content(def.alts, var))
    o.insert_or_assign(std::string(def.content_key), std::move(*content));
  return Value(std::move(o));
}

// ---- the codec of every variant ----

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
template <typename W, typename V, typename... Alts>
bool read_variant(const AdjacentlyTaggedDef<W, V, Alts...>& def, Value&& v, W& out, ValueCtx& cx) {
  return read_adjacently_tagged(def, std::move(v), out, cx);
}
template <typename W, typename V, typename... Alts>
Value variant_to_value(const AdjacentlyTaggedDef<W, V, Alts...>& def, const W& x) {
  return adjacently_tagged_to_value(def, x);
}
template <typename W, typename V, typename... Alts>
void write_variant(const AdjacentlyTaggedDef<W, V, Alts...>& def, Writer& w, const W& x) {
  w.value(adjacently_tagged_to_value(def, x));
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

// A variant tagged by name whose text is read token by token (read_tagged
// from a TextReader) and written straight from the typed value
// (write_tagged_in_order), for files read and written member by member; its
// value form is that of VariantCodec.
template <const auto& Def>
struct StreamVariantCodec : VariantCodec<Def> {
  using W = typename VariantCodec<Def>::W;
  using VariantCodec<Def>::read;
  static bool read(TextReader& r, W& out) { return read_tagged(Def, r, out); }
  static void write(Writer& w, const W& x) { write_tagged_in_order(Def, w, x); }
};

// ---- records with the rest of their keys ----

template <typename Def, typename M, typename C>
bool read_with_rest(const WithRestDef<Def, M, C>& d, Value&& v, typename Def::record_type& out,
                    ValueCtx& cx) {
  constexpr std::size_t N = Def::size;
  Object* o = v.object_if();
  if (!o) return cx.fail(invalid_type(describe(v), struct_expectation(d.def.name)));
  std::array<bool, N> seen{};
  Object rest;
  for (Member& m : *o) {
    const int idx = detail::field_index(d.def, m.key);
    if (idx < 0) {
      rest.push_back_sorted(std::move(m.key), std::move(m.value));
      continue;
    }
    const auto i = static_cast<std::size_t>(idx);
    seen[i] = true;
    if (!detail::with_field(d.def, i, [&](const auto& f) {
          using Cd = typename std::remove_cvref_t<decltype(f)>::codec;
          return Cd::read(std::move(m.value), out.*(f.member), cx);
        }))
      return false;
  }
  auto fail = [&](Error e) { return cx.fail(std::move(e)); };
  for (std::size_t i = 0; i < N; ++i) {
    if (!seen[i] && !detail::settle_absent_key(d.def, i, out, fail)) return false;
  }
  return with_buffered(cx, [&] { return C::read(Value(std::move(rest)), out.*(d.member), cx); });
}

template <typename Def, typename M, typename C>
Value with_rest_to_value(const WithRestDef<Def, M, C>& d, const typename Def::record_type& x) {
  Value v = record_to_value(d.def, x);
  Value rest = C::to_value(x.*(d.member));
  for (Member& m : rest.as_object()) v.as_object().insert_or_assign(m.key, std::move(m.value));
  return v;
}

// Text is read through the value and written as the value.
template <const auto& Def>
struct WithRestCodec {
  using T = typename std::remove_cvref_t<decltype(Def)>::record_type;
  using value_type = T;
  static constexpr const auto& def = Def;
  static bool read(Value&& v, T& out, ValueCtx& cx) {
    return read_with_rest(Def, std::move(v), out, cx);
  }
  static bool read(TextReader& r, T& out) {
    return read_via_value(r, out, [](Value&& v, T& o, ValueCtx& cx) {
      return read_with_rest(Def, std::move(v), o, cx);
    });
  }
  static Value to_value(const T& x) { return with_rest_to_value(Def, x); }
  static void write(Writer& w, const T& x) { w.value(to_value(x)); }
};

}  // namespace av::json
