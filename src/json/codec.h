#pragma once
// Typed reading and writing: how one C++ type maps onto JSON, from a value
// and from text, with the fixed error texts of record reading.
//
// A codec is a struct with four static functions:
//   bool  read(Value&& v, T& out, ValueCtx& cx);   // from a value (consumed)
//   bool  read(TextReader& r, T& out);             // from text at r's position
//   Value to_value(const T& x);                    // into a value
//   void  write(Writer& w, const T& x);            // straight into text
// Codec<T> is provided for bool, the integer widths, f32, f64, std::string,
// Value (untyped, kept whole), std::optional, std::vector, std::array,
// std::pair / std::tuple, std::map<std::string, V>, unit enumerations with an
// EnumTraits specialisation (enum_traits.h); records and tuple records are
// declared with record.h, variants with variant.h. A read that fails stores
// its one error (in cx, or in the text reader with its position) and returns
// false; nothing of a failed read is meant to be used.
//
// Rules (the same for every record family):
//   - f32/f64 take every number kind, converted to the nearest float (a value
//     beyond the f32 range becomes an infinity); nothing else.
//   - integers take integer numbers within the type's range: out of range is
//     "invalid value: integer `N`, expected u32", a float (even 2.0) is
//     "invalid type: floating point `2.0`, expected u32".
//   - null is never taken for an absent value except by std::optional and
//     untyped values.
//   - unit enumerations: a string naming the variant, or a one-entry object
//     {"name": null}; see read_unit_variant.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/result.h"
#include "json/error.h"
#include "json/fwd.h"
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"

namespace av::json {

struct ValueCtx {
  Source source = Source::Tree;
  Error error;
  bool fail(Error e) {
    error = std::move(e);
    return false;
  }
};

// ---- entry points ----

// Reads over start (the value of a type without a default, or the defaults
// its absent fields keep).
template <typename T, typename C = Codec<T>>
core::Result<T, Error> from_value_over(T start, Value v, Source source = Source::Tree) {
  ValueCtx cx{source, {}};
  if (!C::read(std::move(v), start, cx)) return core::Err{std::move(cx.error)};
  return start;
}

template <typename T, typename C = Codec<T>>
core::Result<T, Error> from_value(Value v, Source source = Source::Tree) {
  return from_value_over<T, C>(T{}, std::move(v), source);
}

// Reads one T from the whole text; only whitespace may follow.
template <typename T, typename C = Codec<T>>
core::Result<T, Error> from_text(std::string_view text, const ReadOptions& options = {}) {
  TextReader r(text, options);
  T out{};
  if (!C::read(r, out) || !r.end()) return core::Err{r.error()};
  return out;
}

template <typename T, typename C = Codec<T>>
Value to_value(const T& x) {
  return C::to_value(x);
}

// Text written straight from the typed value: records keep their declared
// member order, f32 fields their shortest 32-bit text.
template <typename T, typename C = Codec<T>>
void write_json_compact(const T& x, std::string& out) {
  Writer w(out, Style::Compact);
  C::write(w, x);
}
template <typename T, typename C = Codec<T>>
void write_json_pretty(const T& x, std::string& out) {
  Writer w(out, Style::Pretty);
  C::write(w, x);
}

// ---- scalar helpers (out of line) ----

bool read_unsigned(Value&& v, std::uint64_t max, std::string_view expected, std::uint64_t& out,
                   ValueCtx& cx);
bool read_signed(Value&& v, std::int64_t min, std::int64_t max, std::string_view expected,
                 std::int64_t& out, ValueCtx& cx);
bool read_float(const Value& v, std::string_view expected, double& out, ValueCtx& cx);
bool read_bool(Value&& v, bool& out, ValueCtx& cx);
bool read_string(Value&& v, std::string& out, ValueCtx& cx);
bool read_unsigned(TextReader& r, std::uint64_t max, std::string_view expected, std::uint64_t& out);
bool read_signed(TextReader& r, std::int64_t min, std::int64_t max, std::string_view expected,
                 std::int64_t& out);
bool read_float(TextReader& r, std::string_view expected, double& out);
float narrow_f32(const Number& n) noexcept;
float narrow_f32(const Value& v) noexcept;

// ---- containers: shared steps ----

// A value that should be an array: the array, or false with the invalid type.
Array* expect_array(Value& v, std::string_view expected, ValueCtx& cx);
// Elements left over after the n that a fixed form reads.
bool fail_too_long(std::size_t total, std::size_t read, ValueCtx& cx);
// Text: after a short fixed form, closes the array and reports
// "invalid length K, expected ...".
bool fail_short_array(TextReader& r, std::size_t given, std::string_view expected);

// How many elements a list may reserve before reading them: never more than
// 1 MiB up front, whatever count a hostile input claims.
constexpr std::size_t reserve_count(std::size_t count, std::size_t element_size) noexcept {
  const std::size_t cap = (std::size_t(1) << 20) / (element_size ? element_size : 1);
  return count < cap ? count : cap;
}

// ---- scalar codecs ----

template <>
struct Codec<bool> {
  static bool read(Value&& v, bool& out, ValueCtx& cx) {
    return json::read_bool(std::move(v), out, cx);
  }
  static bool read(TextReader& r, bool& out) { return r.read_bool(out, kExpectBool); }
  static Value to_value(bool b) { return Value(b); }
  static void write(Writer& w, bool b) { w.boolean(b); }
};

template <typename I>
struct IntCodec {
  static constexpr std::string_view expected() {
    if constexpr (std::is_same_v<I, std::uint8_t>) return "u8";
    if constexpr (std::is_same_v<I, std::uint16_t>) return "u16";
    if constexpr (std::is_same_v<I, std::uint32_t>) return "u32";
    if constexpr (std::is_same_v<I, std::uint64_t>) return "u64";
    if constexpr (std::is_same_v<I, std::int8_t>) return "i8";
    if constexpr (std::is_same_v<I, std::int16_t>) return "i16";
    if constexpr (std::is_same_v<I, std::int32_t>) return "i32";
    if constexpr (std::is_same_v<I, std::int64_t>) return "i64";
  }
  static bool read(Value&& v, I& out, ValueCtx& cx) {
    if constexpr (std::is_unsigned_v<I>) {
      std::uint64_t u;
      if (!read_unsigned(std::move(v), std::numeric_limits<I>::max(), expected(), u, cx))
        return false;
      out = static_cast<I>(u);
    } else {
      std::int64_t s;
      if (!read_signed(std::move(v), std::numeric_limits<I>::min(), std::numeric_limits<I>::max(),
                       expected(), s, cx))
        return false;
      out = static_cast<I>(s);
    }
    return true;
  }
  static bool read(TextReader& r, I& out) {
    if constexpr (std::is_unsigned_v<I>) {
      std::uint64_t u;
      if (!read_unsigned(r, std::numeric_limits<I>::max(), expected(), u)) return false;
      out = static_cast<I>(u);
    } else {
      std::int64_t s;
      if (!read_signed(r, std::numeric_limits<I>::min(), std::numeric_limits<I>::max(), expected(),
                       s))
        return false;
      out = static_cast<I>(s);
    }
    return true;
  }
  static Value to_value(I x) { return Value(x); }
  static void write(Writer& w, I x) {
    if constexpr (std::is_unsigned_v<I>) {
      w.u64(x);
    } else {
      w.i64(x);
    }
  }
};

template <>
struct Codec<std::uint8_t> : IntCodec<std::uint8_t> {};
template <>
struct Codec<std::uint16_t> : IntCodec<std::uint16_t> {};
template <>
struct Codec<std::uint32_t> : IntCodec<std::uint32_t> {};
template <>
struct Codec<std::uint64_t> : IntCodec<std::uint64_t> {};
template <>
struct Codec<std::int8_t> : IntCodec<std::int8_t> {};
template <>
struct Codec<std::int16_t> : IntCodec<std::int16_t> {};
template <>
struct Codec<std::int32_t> : IntCodec<std::int32_t> {};
template <>
struct Codec<std::int64_t> : IntCodec<std::int64_t> {};

// A size or count: 64-bit unsigned, expected "usize". Named explicitly on a
// field, since std::size_t and std::uint64_t are one type here.
struct UsizeCodec {
  static bool read(Value&& v, std::uint64_t& out, ValueCtx& cx) {
    return read_unsigned(std::move(v), UINT64_MAX, "usize", out, cx);
  }
  static bool read(TextReader& r, std::uint64_t& out) {
    return read_unsigned(r, UINT64_MAX, "usize", out);
  }
  static Value to_value(std::uint64_t x) { return Value(x); }
  static void write(Writer& w, std::uint64_t x) { w.u64(x); }
};

template <>
struct Codec<float> {
  static bool read(Value&& v, float& out, ValueCtx& cx) {
    if (!v.is_number()) return cx.fail(invalid_type(describe(v), "f32"));
    out = narrow_f32(v);
    return true;
  }
  static bool read(TextReader& r, float& out) {
    Number n;
    if (!r.read_number(n, "f32")) return false;
    out = narrow_f32(n);
    return true;
  }
  // Widened exactly; NaN and infinities become null.
  static Value to_value(float x) { return Value(x); }
  static void write(Writer& w, float x) { w.f32(x); }
};

template <>
struct Codec<double> {
  static bool read(Value&& v, double& out, ValueCtx& cx) { return read_float(v, "f64", out, cx); }
  static bool read(TextReader& r, double& out) { return read_float(r, "f64", out); }
  static Value to_value(double x) { return Value(x); }
  static void write(Writer& w, double x) { w.f64(x); }
};

template <>
struct Codec<std::string> {
  static bool read(Value&& v, std::string& out, ValueCtx& cx) {
    return json::read_string(std::move(v), out, cx);
  }
  static bool read(TextReader& r, std::string& out) { return r.read_string(out, kExpectString); }
  static Value to_value(const std::string& s) { return Value(s); }
  static void write(Writer& w, const std::string& s) { w.string(s); }
};

// An untyped value, kept whole and not examined.
template <>
struct Codec<Value> {
  static bool read(Value&& v, Value& out, ValueCtx&) {
    out = std::move(v);
    return true;
  }
  static bool read(TextReader& r, Value& out) { return r.parse_value(out); }
  static Value to_value(const Value& v) { return v; }
  static void write(Writer& w, const Value& v) { w.value(v); }
};

// ---- optional ----

// null (or, in a record, an absent key) gives no value.
template <typename Inner>
struct OptionalOf {
  template <typename U>
  static bool read(Value&& v, std::optional<U>& out, ValueCtx& cx) {
    if (v.is_null()) {
      out.reset();
      return true;
    }
    out.emplace();
    return Inner::read(std::move(v), *out, cx);
  }
  template <typename U>
  static bool read(TextReader& r, std::optional<U>& out) {
    bool was_null;
    if (!r.read_null_if_next(was_null)) return false;
    if (was_null) {
      out.reset();
      return true;
    }
    out.emplace();
    return Inner::read(r, *out);
  }
  template <typename U>
  static Value to_value(const std::optional<U>& x) {
    return x ? Inner::to_value(*x) : Value();
  }
  template <typename U>
  static void write(Writer& w, const std::optional<U>& x) {
    if (x) {
      Inner::write(w, *x);
    } else {
      w.null();
    }
  }
};

template <typename U>
struct Codec<std::optional<U>> : OptionalOf<Codec<U>> {};

// ---- lists ----

template <typename Elem, typename ElemCodec = Codec<Elem>>
struct ListOf {
  static bool read(Value&& v, std::vector<Elem>& out, ValueCtx& cx) {
    Array* a = expect_array(v, kExpectSequence, cx);
    if (!a) return false;
    out.clear();
    out.reserve(reserve_count(a->size(), sizeof(Elem)));
    for (Value& e : *a) {
      out.emplace_back();
      if (!ElemCodec::read(std::move(e), out.back(), cx)) return false;
    }
    return true;
  }
  static bool read(TextReader& r, std::vector<Elem>& out) {
    if (!r.open_container(true, false, kExpectSequence)) return false;
    out.clear();
    bool first = true;
    for (;;) {
      const int e = r.next_element(first);
      if (e < 0) return false;
      if (e == 0) break;
      out.emplace_back();
      if (!ElemCodec::read(r, out.back())) return false;
    }
    if (!r.end_array()) return false;
    r.leave_nested();
    return true;
  }
  static Value to_value(const std::vector<Elem>& x) {
    Array a;
    a.reserve(x.size());
    for (const Elem& e : x) a.push_back(ElemCodec::to_value(e));
    return Value(std::move(a));
  }
  static void write(Writer& w, const std::vector<Elem>& x) {
    w.begin_array();
    for (const Elem& e : x) ElemCodec::write(w, e);
    w.end_array();
  }
};

template <typename Elem>
struct Codec<std::vector<Elem>> : ListOf<Elem> {};

// ---- fixed forms: arrays of N and tuples, read element by element ----

// What a fixed form of N elements is called in its errors: "an array of
// length N" (std::array) or "a tuple of size N" (pairs, tuples, tuple
// records). Either container may be declared with the other's name.
enum class Fixed : std::uint8_t { Array, Tuple };

namespace detail {

std::string array_len_expectation(std::size_t n);  // "an array of length N"
std::string tuple_expectation(std::size_t n);      // "a tuple of size N"
inline std::string fixed_expectation(Fixed form, std::size_t n) {
  return form == Fixed::Array ? array_len_expectation(n) : tuple_expectation(n);
}

// Reads the elements of a fixed form of N parts from a value: element errors
// in order, then a short array, then left-over elements.
template <std::size_t N, typename ReadAt>
bool read_fixed_value(Value&& v, const std::string& expected, ValueCtx& cx, ReadAt&& read_at) {
  Array* a = expect_array(v, expected, cx);
  if (!a) return false;
  for (std::size_t i = 0; i < N; ++i) {
    if (i >= a->size()) return cx.fail(invalid_length(a->size(), expected));
    if (!read_at(i, std::move((*a)[i]))) return false;
  }
  if (a->size() > N) return fail_too_long(a->size(), N, cx);
  return true;
}

template <std::size_t N, typename ReadAt>
bool read_fixed_text(TextReader& r, const std::string& expected, ReadAt&& read_at) {
  if (!r.open_container(true, false, expected)) return false;
  bool first = true;
  for (std::size_t i = 0; i < N; ++i) {
    const int e = r.next_element(first);
    if (e < 0) return false;
    if (e == 0) return fail_short_array(r, i, expected);
    if (!read_at(i)) return false;
  }
  if (!r.end_array()) return false;
  r.leave_nested();
  return true;
}

}  // namespace detail

template <typename Elem, std::size_t N, typename ElemCodec = Codec<Elem>, Fixed Form = Fixed::Array>
struct ArrayOf {
  using value_type = std::array<Elem, N>;
  static bool read(Value&& v, std::array<Elem, N>& out, ValueCtx& cx) {
    return detail::read_fixed_value<N>(
        std::move(v), detail::fixed_expectation(Form, N), cx,
        [&](std::size_t i, Value&& e) { return ElemCodec::read(std::move(e), out[i], cx); });
  }
  static bool read(TextReader& r, std::array<Elem, N>& out) {
    return detail::read_fixed_text<N>(r, detail::fixed_expectation(Form, N),
                                      [&](std::size_t i) { return ElemCodec::read(r, out[i]); });
  }
  static Value to_value(const std::array<Elem, N>& x) {
    Array a;
    a.reserve(N);
    for (const Elem& e : x) a.push_back(ElemCodec::to_value(e));
    return Value(std::move(a));
  }
  static void write(Writer& w, const std::array<Elem, N>& x) {
    w.begin_array();
    for (const Elem& e : x) ElemCodec::write(w, e);
    w.end_array();
  }
};

template <typename Elem, std::size_t N>
struct Codec<std::array<Elem, N>> : ArrayOf<Elem, N> {};

// An array read and refused as a tuple ("a tuple of size N").
template <typename Elem, std::size_t N>
using ArrayAsTuple = ArrayOf<Elem, N, Codec<Elem>, Fixed::Tuple>;

// std::pair and std::tuple: "a tuple of size N" (TupleOf), or another name.
template <typename Tup, Fixed Form, typename... E>
struct FixedTupleOf {
  using value_type = Tup;
  static constexpr std::size_t N = sizeof...(E);
  using Seq = std::index_sequence_for<E...>;

  template <std::size_t... Is>
  static bool read_at(std::size_t i, Value&& e, Tup& out, ValueCtx& cx,
                      std::index_sequence<Is...>) {
    bool ok = false;
    (void)((i == Is ? (ok = Codec<E>::read(std::move(e), std::get<Is>(out), cx), true) : false) ||
           ...);
    return ok;
  }
  template <std::size_t... Is>
  static bool read_at(std::size_t i, TextReader& r, Tup& out, std::index_sequence<Is...>) {
    bool ok = false;
    (void)((i == Is ? (ok = Codec<E>::read(r, std::get<Is>(out)), true) : false) || ...);
    return ok;
  }
  static bool read(Value&& v, Tup& out, ValueCtx& cx) {
    return detail::read_fixed_value<N>(
        std::move(v), detail::fixed_expectation(Form, N), cx,
        [&](std::size_t i, Value&& e) { return read_at(i, std::move(e), out, cx, Seq{}); });
  }
  static bool read(TextReader& r, Tup& out) {
    return detail::read_fixed_text<N>(r, detail::fixed_expectation(Form, N),
                                      [&](std::size_t i) { return read_at(i, r, out, Seq{}); });
  }
  template <std::size_t... Is>
  static Value to_value_impl(const Tup& x, std::index_sequence<Is...>) {
    Array a;
    a.reserve(N);
    (a.push_back(Codec<E>::to_value(std::get<Is>(x))), ...);
    return Value(std::move(a));
  }
  static Value to_value(const Tup& x) { return to_value_impl(x, Seq{}); }
  template <std::size_t... Is>
  static void write_impl(Writer& w, const Tup& x, std::index_sequence<Is...>) {
    (Codec<E>::write(w, std::get<Is>(x)), ...);
  }
  static void write(Writer& w, const Tup& x) {
    w.begin_array();
    write_impl(w, x, Seq{});
    w.end_array();
  }
};

template <typename Tup, typename... E>
using TupleOf = FixedTupleOf<Tup, Fixed::Tuple, E...>;

template <typename A, typename B>
struct Codec<std::pair<A, B>> : TupleOf<std::pair<A, B>, A, B> {};
template <typename... E>
struct Codec<std::tuple<E...>> : TupleOf<std::tuple<E...>, E...> {};

// ---- maps from text to a value (keys in byte order; a repeated key in text
// keeps its last value) ----

template <typename V, typename VCodec = Codec<V>>
struct MapOf {
  template <typename M>
  static bool read(Value&& v, M& out, ValueCtx& cx) {
    Object* o = v.object_if();
    if (!o) return cx.fail(invalid_type(describe(v), kExpectMap));
    out.clear();
    for (Member& m : *o) {
      V x{};
      if (!VCodec::read(std::move(m.value), x, cx)) return false;
      out.insert_or_assign(std::move(m.key), std::move(x));
    }
    return true;
  }
  template <typename M>
  static bool read(TextReader& r, M& out) {
    if (!r.open_container(false, true, kExpectMap)) return false;
    out.clear();
    bool first = true;
    std::string key;
    for (;;) {
      const int k = r.next_key(first, key);
      if (k < 0) return false;
      if (k == 0) break;
      if (!r.object_colon()) return false;
      V x{};
      if (!VCodec::read(r, x)) return false;
      out.insert_or_assign(std::move(key), std::move(x));
    }
    if (!r.end_object()) return false;
    r.leave_nested();
    return true;
  }
  template <typename M>
  static Value to_value(const M& x) {
    Object o;
    o.reserve(x.size());
    for (const auto& [k, v] : x) o.push_back_sorted(k, VCodec::to_value(v));
    return Value(std::move(o));
  }
  template <typename M>
  static void write(Writer& w, const M& x) {
    w.begin_object();
    for (const auto& [k, v] : x) {
      w.key(k);
      VCodec::write(w, v);
    }
    w.end_object();
  }
};

template <typename V, typename Cmp>
struct Codec<std::map<std::string, V, Cmp>> : MapOf<V> {};

// ---- unit enumerations (name tables: EnumTraits, json/enum_traits.h) ----

// What a unit variant named by a one-key object must carry, in the error for
// any other payload: "unit" (records and parameters) or "unit variant" (the
// attributes of text styles).
enum class UnitText : std::uint8_t { Unit, UnitVariant };
constexpr std::string_view unit_expectation(UnitText u) noexcept {
  return u == UnitText::Unit ? kExpectUnit : kExpectUnitVariant;
}

// Reads a variant without data from a value: a string naming it, or an object
// with exactly one entry whose key names it and whose value is null (on
// buffered content an empty object too). Gives the index in names.
bool read_unit_variant(Value&& v, std::span<const std::string_view> names, std::size_t& index,
                       ValueCtx& cx, UnitText unit = UnitText::Unit);
bool read_unit_variant(TextReader& r, std::span<const std::string_view> names, std::size_t& index,
                       UnitText unit = UnitText::Unit);
// Text, token by token: a string names a variant without content
// (has_content false); "{" "name" ":" leaves the reader at the content
// (has_content true), which close_variant_text ends ("}", else "expected
// value" or "EOF while parsing an object"). Errors: "unknown variant ...",
// "expected value" (another token, or "{}"), "key must be a string", "EOF
// while parsing a value".
bool open_variant_text(TextReader& r, std::span<const std::string_view> names, std::size_t& index,
                       bool& has_content);
bool close_variant_text(TextReader& r);
// The content of a variant without data in text: the literal null, else
// "invalid type: ..., expected unit".
bool read_unit_content_text(TextReader& r, UnitText unit = UnitText::Unit);
// The step after a reader has split name and content off a value: matches the
// name (unknown variant) and checks that the content, if any, is unit.
bool unit_variant_from(std::string_view name, const Value* content,
                       std::span<const std::string_view> names, std::size_t& index, ValueCtx& cx,
                       UnitText unit = UnitText::Unit);
// The content check alone: none, null, or (buffered) an empty object.
bool check_unit_content(const Value* content, ValueCtx& cx, UnitText unit = UnitText::Unit);
// Index of name in names, or -1.
int variant_index(std::string_view name, std::span<const std::string_view> names) noexcept;

// A unit enumeration by a given table of names, variant i being
// static_cast<E>(i). Its EnumTraits table is the usual one (EnumCodec); a
// record family that spells the same enumeration otherwise (the engine's
// "arcLower" for the document's "ArcLower") names its own table.
template <typename E, const auto& Names, UnitText Unit = UnitText::Unit>
struct EnumNamesCodec {
  using value_type = E;
  static constexpr std::span<const std::string_view> names() { return Names; }
  static bool read(Value&& v, E& out, ValueCtx& cx) {
    std::size_t i;
    if (!read_unit_variant(std::move(v), names(), i, cx, Unit)) return false;
    out = static_cast<E>(i);
    return true;
  }
  static bool read(TextReader& r, E& out) {
    std::size_t i;
    if (!read_unit_variant(r, names(), i, Unit)) return false;
    out = static_cast<E>(i);
    return true;
  }
  static Value to_value(E e) { return Value(std::string(entry_of(Names, e))); }
  static void write(Writer& w, E e) { w.string(entry_of(Names, e)); }
};

template <typename E, UnitText Unit = UnitText::Unit>
struct EnumCodec : EnumNamesCodec<E, EnumTraits<E>::names, Unit> {};

template <typename E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E> && HasEnumTraits<E>::value>> : EnumCodec<E> {};

// Any unit enumeration with EnumTraits, from a value.
template <typename E>
core::Result<E, Error> enum_from_json_value(Value v) {
  return from_value<E>(std::move(v));
}

// Any unit enumeration with EnumTraits from a name and content already split
// off a value (see unit_variant_from).
template <typename E>
core::Result<E, Error> enum_from_variant(std::string_view name, const std::optional<Value>& content,
                                         Source source = Source::Tree) {
  ValueCtx cx{source, {}};
  std::size_t i = 0;
  if (!unit_variant_from(name, content ? &*content : nullptr, EnumTraits<E>::names, i, cx))
    return core::Err{std::move(cx.error)};
  return static_cast<E>(i);
}

// ---- externally tagged variants with data ----

// Splits a tagged value into the variant's name and content: a string is a
// name without content, an object with exactly one entry gives its key and
// value ("invalid value: map, expected map with a single key" otherwise), any
// other kind fails with "invalid type: ..., expected string or map".
bool split_variant(Value&& v, std::string& name, std::optional<Value>& content, ValueCtx& cx);
// A variant that carries data named without it: "invalid type: unit variant,
// expected newtype variant" (or "struct variant").
bool fail_missing_payload(bool struct_variant, ValueCtx& cx);

}  // namespace av::json
