#pragma once
// Records: structs read from and written to JSON by a short declaration.
//
//   struct Rect { std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0; };
//   inline constexpr auto kRectRecord = json::record<Rect>(
//       "Rect", json::required("x0", &Rect::x0), json::required("y0", &Rect::y0),
//       json::required("x1", &Rect::x1), json::required("y1", &Rect::y1));
//   template <> struct av::json::Codec<Rect> : av::json::RecordCodec<kRectRecord> {};
//
// after which json::from_value<Rect>(v), json::from_text<Rect>(text),
// json::to_value(rect) and json::write_json_pretty(rect, out) work, and Rect
// can be a field, list element or optional of other records.
//
// Fields, in declaration order (the order of the array form, of the checks
// for absent keys and of direct text output):
//   required(key, &T::m)   absent is "missing field `key`"
//   defaulted(key, &T::m)  absent keeps the value of T{} (the record default)
//   optional(key, &T::m)   std::optional member: null or an absent key give none
// .or_key("second") accepts a second key for the field (both given:
// "duplicate field `key`"); .omitted_when_absent() makes writers leave an
// absent optional out instead of writing null, .omitted_when(pred) leaves
// the field out whenever pred(value) holds (a value equal to what an absent
// key reads as, so the text reads back the same). A field's codec is Codec<M>
// unless one is named: required<UsizeCodec>("count", &T::count).
//
// Reading (both from a value and from text):
//   - object form: exact, case-sensitive keys; unknown keys skipped with
//     their value (from text they must still be well-formed); a field met
//     twice is "duplicate field `key`" (from a value only through a second
//     key); after the last entry the first absent required field is
//     "missing field `key`".
//   - array form: element i is field i. Elements left over are "invalid
//     length T, expected fewer elements in array" (value tree), "... expected
//     N elements in sequence" (buffered content), "trailing characters" /
//     "trailing comma" (text). A short array: defaulted fields keep their
//     default; a required field fails with "invalid length K, expected struct
//     X with N elements" (see RecordRules for K and for optional fields).
//   - any other kind: "invalid type: <found>, expected struct X".
//   - the first error ends the read.

#include "core/type_traits.h"
#include "json/codec.h"

namespace av::json {

enum class Presence : std::uint8_t { Required, Defaulted, Optional };

template <typename T, typename M, typename C>
struct FieldDef {
  using record_type = T;
  using member_type = M;
  using codec = C;

  std::string_view key;
  M T::*member;
  Presence presence;
  std::string_view alias{};
  bool omit_when_absent = false;
  bool (*omit_if)(const M&) = nullptr;

  constexpr FieldDef or_key(std::string_view second) const {
    FieldDef f = *this;
    f.alias = second;
    return f;
  }
  constexpr FieldDef omitted_when_absent() const {
    FieldDef f = *this;
    f.omit_when_absent = true;
    return f;
  }
  constexpr FieldDef omitted_when(bool (*pred)(const M&)) const {
    FieldDef f = *this;
    f.omit_if = pred;
    return f;
  }
};

namespace detail {
template <typename C, typename M>
using CodecOr = std::conditional_t<std::is_void_v<C>, Codec<M>, C>;
using core::IsOptional;
}  // namespace detail

template <typename C = void, typename T, typename M>
constexpr auto required(std::string_view key, M T::*member) {
  return FieldDef<T, M, detail::CodecOr<C, M>>{key, member, Presence::Required};
}

template <typename C = void, typename T, typename M>
constexpr auto defaulted(std::string_view key, M T::*member) {
  return FieldDef<T, M, detail::CodecOr<C, M>>{key, member, Presence::Defaulted};
}

// C, when named, is the codec of the inner value.
template <typename C = void, typename T, typename U>
constexpr auto optional(std::string_view key, std::optional<U> T::*member) {
  using Cd = std::conditional_t<std::is_void_v<C>, Codec<std::optional<U>>, OptionalOf<C>>;
  return FieldDef<T, std::optional<U>, Cd>{key, member, Presence::Optional};
}

// The two readings of a short array form found among the record families.
struct RecordRules {
  // "invalid length K": K is the number of elements given (true) or the
  // index of the field that has no element (false). They differ only when a
  // defaulted field precedes the missing required one.
  bool count_elements_given = false;
  // An optional field without element has no value (true), or fails like a
  // required one (false).
  bool optional_may_end_array = false;
};
// Engine parameter records and manifest records.
inline constexpr RecordRules kValueRules{};
// Parameter schema records read by position where a short array is treated
// like an object lacking the trailing keys.
inline constexpr RecordRules kSchemaRules{true, true};

template <typename T, typename... F>
struct RecordDef {
  using record_type = T;
  static constexpr std::size_t size = sizeof...(F);
  std::string_view name;
  RecordRules rules;
  std::tuple<F...> fields;
};

template <typename T, typename... F>
constexpr RecordDef<T, F...> record(std::string_view name, F... fields) {
  return RecordDef<T, F...>{name, kValueRules, std::tuple<F...>(fields...)};
}
template <typename T, typename... F>
constexpr RecordDef<T, F...> record(std::string_view name, RecordRules rules, F... fields) {
  return RecordDef<T, F...>{name, rules, std::tuple<F...>(fields...)};
}

// Text: opens a record's object or array ('{' or '['), or fails with the EOF
// or "invalid type: ..., expected struct <name>" error; 0 on failure.
int open_record(TextReader& r, std::string_view name);

namespace detail {

template <typename R>
int field_index(const R& def, std::string_view key) noexcept {
  int found = -1;
  int i = 0;
  std::apply(
      [&](const auto&... f) {
        ((found < 0 && (f.key == key || (!f.alias.empty() && f.alias == key)) ? (found = i) : 0,
          ++i),
         ...);
      },
      def.fields);
  return found;
}

template <typename R, typename Fn, std::size_t... Is>
bool with_field_impl(const R& def, std::size_t idx, Fn&& fn, std::index_sequence<Is...>) {
  bool ok = false;
  (void)((idx == Is ? (ok = fn(std::get<Is>(def.fields)), true) : false) || ...);
  return ok;
}

template <typename T, typename... F, typename Fn>
bool with_field(const RecordDef<T, F...>& def, std::size_t idx, Fn&& fn) {
  return with_field_impl(def, idx, fn, std::index_sequence_for<F...>{});
}

template <typename M>
void reset_if_optional(M& m) {
  if constexpr (IsOptional<M>::value) m.reset();
}

// Settles field idx that has no value in the object form: false after
// reporting the missing required field.
template <typename T, typename... F, typename Fail>
bool settle_absent_key(const RecordDef<T, F...>& def, std::size_t idx, T& out, Fail&& fail) {
  return with_field(def, idx, [&](const auto& f) {
    switch (f.presence) {
      case Presence::Required:
        return fail(missing_field(f.key));
      case Presence::Optional:
        reset_if_optional(out.*(f.member));
        return true;
      case Presence::Defaulted:
        break;
    }
    return true;
  });
}

// Settles field idx after the array form ended with `given` elements.
template <typename T, typename... F, typename Fail>
bool settle_absent_element(const RecordDef<T, F...>& def, std::size_t idx, std::size_t given,
                           T& out, Fail&& fail) {
  return with_field(def, idx, [&](const auto& f) {
    const bool optional_ok = f.presence == Presence::Optional && def.rules.optional_may_end_array;
    if (f.presence == Presence::Defaulted) return true;
    if (optional_ok) {
      reset_if_optional(out.*(f.member));
      return true;
    }
    return fail(invalid_length(def.rules.count_elements_given ? given : idx,
                               struct_len_expectation(def.name, sizeof...(F))));
  });
}

}  // namespace detail

// ---- reading ----

template <typename T, typename... F>
bool read_record(const RecordDef<T, F...>& def, Value&& v, T& out, ValueCtx& cx) {
  constexpr std::size_t N = sizeof...(F);
  auto fail = [&](Error e) { return cx.fail(std::move(e)); };
  if (Object* o = v.object_if()) {
    std::array<bool, N> seen{};
    for (Member& m : *o) {
      const int idx = detail::field_index(def, m.key);
      if (idx < 0) continue;
      const auto i = static_cast<std::size_t>(idx);
      if (seen[i]) {
        return detail::with_field(def, i,
                                  [&](const auto& f) { return fail(duplicate_field(f.key)); });
      }
      seen[i] = true;
      if (!detail::with_field(def, i, [&](const auto& f) {
            using Cd = typename std::remove_cvref_t<decltype(f)>::codec;
            return Cd::read(std::move(m.value), out.*(f.member), cx);
          }))
        return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (!seen[i] && !detail::settle_absent_key(def, i, out, fail)) return false;
    }
    return true;
  }
  if (Array* a = v.array_if()) {
    const std::size_t n = a->size();
    for (std::size_t i = 0; i < N; ++i) {
      if (i < n) {
        if (!detail::with_field(def, i, [&](const auto& f) {
              using Cd = typename std::remove_cvref_t<decltype(f)>::codec;
              return Cd::read(std::move((*a)[i]), out.*(f.member), cx);
            }))
          return false;
      } else if (!detail::settle_absent_element(def, i, n, out, fail)) {
        return false;
      }
    }
    if (n > N) return fail_too_long(n, N, cx);
    return true;
  }
  return cx.fail(invalid_type(describe(v), struct_expectation(def.name)));
}

template <typename T, typename... F>
bool read_record(const RecordDef<T, F...>& def, TextReader& r, T& out) {
  constexpr std::size_t N = sizeof...(F);
  auto fail = [&](Error e) { return r.fail(std::move(e)); };
  const int open = open_record(r, def.name);
  if (open == 0) return false;
  if (open == '{') {
    std::array<bool, N> seen{};
    bool first = true;
    std::string key;
    for (;;) {
      const int k = r.next_key(first, key);
      if (k < 0) return false;
      if (k == 0) break;
      const int idx = detail::field_index(def, key);
      if (idx < 0) {
        if (!r.object_colon() || !r.skip_value()) return false;
        continue;
      }
      const auto i = static_cast<std::size_t>(idx);
      if (seen[i]) {
        return detail::with_field(def, i,
                                  [&](const auto& f) { return fail(duplicate_field(f.key)); });
      }
      seen[i] = true;
      if (!r.object_colon()) return false;
      if (!detail::with_field(def, i, [&](const auto& f) {
            using Cd = typename std::remove_cvref_t<decltype(f)>::codec;
            return Cd::read(r, out.*(f.member));
          }))
        return false;
    }
    if (!r.end_object()) return false;
    r.leave_nested();
    for (std::size_t i = 0; i < N; ++i) {
      if (!seen[i] && !detail::settle_absent_key(def, i, out, fail)) return false;
    }
    return true;
  }
  bool first = true;
  bool ended = false;
  std::size_t given = 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (!ended) {
      const int e = r.next_element(first);
      if (e < 0) return false;
      ended = (e == 0);
    }
    if (!ended) {
      if (!detail::with_field(def, i, [&](const auto& f) {
            using Cd = typename std::remove_cvref_t<decltype(f)>::codec;
            return Cd::read(r, out.*(f.member));
          }))
        return false;
      ++given;
      continue;
    }
    // The error, if any, is reported after the closing bracket.
    Error pending;
    bool has_pending = false;
    auto hold = [&](Error e) {
      pending = std::move(e);
      has_pending = true;
      return false;
    };
    if (!detail::settle_absent_element(def, i, given, out, hold)) {
      if (!has_pending || !r.end_array()) return false;
      r.leave_nested();
      return r.fail(std::move(pending));
    }
  }
  // Elements left over end the read as text that should not be there.
  if (!r.end_array()) return false;
  r.leave_nested();
  return true;
}

// ---- writing ----

namespace detail {
// Calls fn(field) for every field a writer writes: all, but an absent
// optional declared omitted_when_absent and a field whose omit_if holds.
template <typename T, typename... F, typename Fn>
void for_written_fields(const RecordDef<T, F...>& def, const T& x, Fn&& fn) {
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              using Fd = std::remove_cvref_t<decltype(f)>;
              if constexpr (IsOptional<typename Fd::member_type>::value) {
                if (f.omit_when_absent && !(x.*(f.member)).has_value()) return;
              }
              if (f.omit_if != nullptr && f.omit_if(x.*(f.member))) return;
              fn(f);
            }(),
            ...);
      },
      def.fields);
}
}  // namespace detail

template <typename T, typename... F>
Value record_to_value(const RecordDef<T, F...>& def, const T& x) {
  Object o;
  o.reserve(sizeof...(F));
  detail::for_written_fields(def, x, [&](const auto& f) {
    using Fd = std::remove_cvref_t<decltype(f)>;
    o.insert_or_assign(std::string(f.key), Fd::codec::to_value(x.*(f.member)));
  });
  return Value(std::move(o));
}

template <typename T, typename... F>
void write_fields(const RecordDef<T, F...>& def, Writer& w, const T& x);

template <typename T, typename... F>
void write_record(const RecordDef<T, F...>& def, Writer& w, const T& x) {
  w.begin_object();
  write_fields(def, w, x);
  w.end_object();
}

// Writes the fields of a record as members of an object already open, in
// declaration order.
template <typename T, typename... F>
void write_fields(const RecordDef<T, F...>& def, Writer& w, const T& x) {
  detail::for_written_fields(def, x, [&](const auto& f) {
    using Fd = std::remove_cvref_t<decltype(f)>;
    w.key(f.key);
    Fd::codec::write(w, x.*(f.member));
  });
}

// Start, when given (a function giving a T), is the value read over: absent
// defaulted fields keep its values rather than those of T{}.
template <const auto& Def, auto Start = nullptr>
struct RecordCodec {
  using T = typename std::remove_cvref_t<decltype(Def)>::record_type;
  using value_type = T;
  static constexpr const auto& def = Def;
  static void start(T& out) {
    if constexpr (!std::is_null_pointer_v<decltype(Start)>) out = Start();
  }
  static bool read(Value&& v, T& out, ValueCtx& cx) {
    start(out);
    return read_record(Def, std::move(v), out, cx);
  }
  static bool read(TextReader& r, T& out) {
    start(out);
    return read_record(Def, r, out);
  }
  static Value to_value(const T& x) { return record_to_value(Def, x); }
  static void write(Writer& w, const T& x) { write_record(Def, w, x); }
};

// ---- variants that carry a record ----

// The payload of a variant with named fields. From the value tree it must be
// an object; buffered content also takes the array form; other kinds fail
// with "invalid type: ..., expected struct variant".
template <typename T, typename... F>
bool read_struct_variant(const RecordDef<T, F...>& def, Value&& payload, T& out, ValueCtx& cx) {
  const bool accepted =
      payload.is_object() || (payload.is_array() && cx.source == Source::Buffered);
  if (!accepted) return cx.fail(invalid_type(describe(payload), kExpectStructVariant));
  return read_record(def, std::move(payload), out, cx);
}

// Reads with the rules of buffered content (the copy an internally tagged or
// untagged reader makes), restoring the caller's source afterwards.
template <typename Fn>
bool with_buffered(ValueCtx& cx, Fn&& fn) {
  const Source saved = cx.source;
  cx.source = Source::Buffered;
  const bool ok = fn();
  cx.source = saved;
  return ok;
}

// Reads with the given source's rules, restoring the caller's afterwards.
template <typename Fn>
bool with_source(ValueCtx& cx, Source source, Fn&& fn) {
  const Source saved = cx.source;
  cx.source = source;
  const bool ok = fn();
  cx.source = saved;
  return ok;
}

// Text read through a value: the text is parsed (with the reader's depth
// limit), then read as a value of the tree. An error of the value read gets
// the position after the value.
template <typename T, typename ReadValue>
bool read_via_value(TextReader& r, T& out, ReadValue&& read_value) {
  Value v;
  if (!r.parse_value(v)) return false;
  ValueCtx cx{Source::Tree, {}};
  if (!read_value(std::move(v), out, cx)) return r.fail(std::move(cx.error));
  return true;
}

// A form that exists only as a value tree: read from a value by the tree's
// rules even inside buffered content, read from text through a value, and
// written as its value (keys in byte order, not declaration order).
template <typename C>
struct TreeForm : C {
  using T = typename C::value_type;
  static bool read(Value&& v, T& out, ValueCtx& cx) {
    return with_source(cx, Source::Tree, [&] { return C::read(std::move(v), out, cx); });
  }
  static bool read(TextReader& r, T& out) {
    return read_via_value(
        r, out, [](Value&& v, T& o, ValueCtx& cx) { return C::read(std::move(v), o, cx); });
  }
  static void write(Writer& w, const T& x) { w.value(C::to_value(x)); }
};

// ---- tuple records ----
//
// A struct whose form is the fixed array of its members in order ("a tuple
// of size N"), as a colour stop [location, colour]:
//   inline constexpr auto kStopTuple = json::tuple_record<Stop>(&Stop::at, &Stop::color);
//   template <> struct av::json::Codec<Stop> : av::json::TupleRecordCodec<kStopTuple> {};

template <typename T, typename... M>
struct TupleRecordDef {
  using record_type = T;
  static constexpr std::size_t size = sizeof...(M);
  std::tuple<M T::*...> members;
};

template <typename T, typename... M>
constexpr TupleRecordDef<T, M...> tuple_record(M T::*... members) {
  return TupleRecordDef<T, M...>{std::tuple<M T::*...>(members...)};
}

template <const auto& Def>
struct TupleRecordCodec {
  using D = std::remove_cvref_t<decltype(Def)>;
  using T = typename D::record_type;
  using value_type = T;
  static constexpr const auto& def = Def;
  static constexpr std::size_t N = D::size;

  template <typename Fn>
  static bool at(std::size_t i, Fn&& fn) {
    bool ok = false;
    std::size_t k = 0;
    std::apply([&](auto... m) { ((k++ == i ? (ok = fn(m)) : false), ...); }, Def.members);
    return ok;
  }
  static bool read(Value&& v, T& out, ValueCtx& cx) {
    return detail::read_fixed_value<N>(
        std::move(v), detail::tuple_expectation(N), cx, [&](std::size_t i, Value&& e) {
          return at(i, [&](auto m) {
            return Codec<std::remove_cvref_t<decltype(out.*m)>>::read(std::move(e), out.*m, cx);
          });
        });
  }
  static bool read(TextReader& r, T& out) {
    return detail::read_fixed_text<N>(r, detail::tuple_expectation(N), [&](std::size_t i) {
      return at(
          i, [&](auto m) { return Codec<std::remove_cvref_t<decltype(out.*m)>>::read(r, out.*m); });
    });
  }
  static Value to_value(const T& x) {
    Array a;
    a.reserve(N);
    std::apply(
        [&](auto... m) {
          (a.push_back(Codec<std::remove_cvref_t<decltype(x.*m)>>::to_value(x.*m)), ...);
        },
        Def.members);
    return Value(std::move(a));
  }
  static void write(Writer& w, const T& x) {
    w.begin_array();
    std::apply(
        [&](auto... m) { (Codec<std::remove_cvref_t<decltype(x.*m)>>::write(w, x.*m), ...); },
        Def.members);
    w.end_array();
  }
};

// ---- records read through a stand-in ----
//
// A type whose form is that of another record (its stand-in), converted both
// ways: a colour whose four components are separate members has the form of
// a record with a four-element array.
template <typename T, typename FormCodec, auto ToForm, auto FromForm>
struct ViaFormCodec {
  using value_type = T;
  using form_codec = FormCodec;
  using Form = typename FormCodec::value_type;
  static Form to_form(const T& x) { return ToForm(x); }
  static bool read(Value&& v, T& out, ValueCtx& cx) {
    Form f{};
    if (!FormCodec::read(std::move(v), f, cx)) return false;
    out = FromForm(f);
    return true;
  }
  static bool read(TextReader& r, T& out) {
    Form f{};
    if (!FormCodec::read(r, f)) return false;
    out = FromForm(f);
    return true;
  }
  static Value to_value(const T& x) { return FormCodec::to_value(ToForm(x)); }
  static void write(Writer& w, const T& x) { FormCodec::write(w, ToForm(x)); }
};

// ---- internally tagged records ----
//
// An object holding the tag key (its other members are the variant's
// fields), or an array whose first element is the tag (the rest are the
// variant's fields in order). Gives the variant's index and the rest, which
// the caller reads as buffered content (with_buffered). Errors: no tag
// "missing field `tag`" (also for an empty array); on the tree a tag that is
// not a string "invalid type: ..., expected variant identifier"; on buffered
// content an unsigned integer selects the variant by position ("invalid
// value: integer `9`, expected variant index 0 <= i < 7" beyond the last);
// an unknown name "unknown variant ..."; any other kind "invalid type: ...,
// expected internally tagged enum <type_name>".
bool split_internal_tag(Value&& v, std::string_view type_name, std::string_view tag_key,
                        std::span<const std::string_view> variants, std::size_t& index, Value& rest,
                        ValueCtx& cx);
// A variant without data of an internally tagged record: the object form
// with any further keys (ignored), or the array form holding the tag alone
// ("invalid length N, expected 0 elements in sequence" for N more elements);
// any other kind "invalid type: ..., expected unit variant <qualified_name>".
bool read_internal_unit_variant(Value&& rest, std::string_view qualified_name, ValueCtx& cx);

// ---- untagged choices ----

// Tries each reader (bool(Value&&, T&, ValueCtx&)) on a copy of the value, in
// order, as buffered content; the first that reads wins. When none does:
// "data did not match any variant of untagged enum <type_name>".
template <typename T, typename... Readers>
bool read_untagged(Value&& v, T& out, std::string_view type_name, ValueCtx& cx,
                   Readers&&... readers) {
  bool done = false;
  auto attempt = [&](auto& reader) {
    if (done) return;
    Value copy = v;
    ValueCtx sub{Source::Buffered, {}};
    T tmp{};
    if (reader(std::move(copy), tmp, sub)) {
      out = std::move(tmp);
      done = true;
    }
  };
  (attempt(readers), ...);
  if (!done) return cx.fail(untagged_mismatch(type_name));
  return true;
}

}  // namespace av::json
