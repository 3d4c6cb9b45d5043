#pragma once
// Typed command parameters. A command declares once which keys it reads: a
// record of fields, each naming its key, the member it fills, its type, range
// and default, and what it does with a value it cannot take. From that one
// declaration come the reader (the typed struct from the JSON parameters,
// with the command's exact error texts), the writer (the struct back as
// parameters), the schema a command row carries (row.params) and, through
// command_row, the row's handler, which receives the typed struct.
//
//   struct PosterizeParams { float levels = 4; bool dither = false; };
//   const auto kPosterize = param_record<PosterizeParams>(
//       param::number("levels", &PosterizeParams::levels, 2, 255, 4).rounded(),
//       param::flag("dither", &PosterizeParams::dither, false));
//   CommandResult<json::Value> cmd_posterize(Session&, const PosterizeParams&);
//   rows.push_back(command_row(kPosterizeSpec, kPosterize, cmd_posterize));
//
// Rules every field keeps:
//   - a key that is absent, or whose value is null, is not given; a field of
//     a key not given keeps the value the struct holds (the base's, or the
//     declared default), numbers clamped into their range;
//   - a value of the wrong kind (or a name not among a choice's names) is an
//     InvalidParams error with the field's message and ends the read, unless
//     the field is lenient(), which passes over it as if it were not given;
//   - numbers are clamped into their range, never refused for their size
//     (indices and coordinates, which must fit their integer type, are);
//   - fields are read in declaration order; the first error ends the read;
//   - keys the record does not declare are not looked at.
// A record's struct may differ from the value it builds (stored_as): the
// reader then starts from the value converted to the struct and ends with
// the struct converted back, so that units and cross-field rules stay in two
// small functions beside the declaration.
//
// Field kinds (namespace param): number, numbers (a fixed list), flag, text,
// rgb (a colour), choice (names to values), index (an unsigned integer),
// coord (an int32 coordinate), object (a nested record), inline_fields (a
// nested record over the same keys) and custom (a key with code of its own).
// Options on every field: lenient(), required(), refused_with(text),
// read_if(pred), written_if(pred), unwritten(); numbers also take scaled(),
// rounded(), range_when(), absent_from() and written_as(). A family may
// define a kind of its own: a struct deriving from param::FieldOptions with
// describe(), apply_default(), read() and write() as the kinds here have.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/saturate.h"
#include "core/type_traits.h"
#include "engine/command_error.h"
#include "engine/param_schema.h"
#include "engine/registry.h"
#include "json/value.h"

namespace av::engine {

// ---- the shared reading rules -----------------------------------------------------

// Where a record reads: the id text its errors carry ("layer.setProps",
// "adjustment `levels`"), the object its keys are looked up in, and whether
// the struct holds a base's values (a number not given then keeps its value)
// or the declared defaults (it takes its declared default).
struct ParamContext {
  std::string_view id;
  const json::Value& params;
  bool from_base = false;
};

// The member when present and not null.
const json::Value* param_given(const json::Value& params, std::string_view key);

// A finite JSON number as f32, clamped into [min, max]; else "`key` must be a
// number".
CommandResult<float> param_f32_clamped(std::string_view id_text, std::string_view key,
                                       const json::Value& value, float min, float max);
// Missing or null member (or params not an object): the default clamped.
CommandResult<float> param_f32_or(std::string_view id_text, const json::Value& params,
                                  std::string_view key, float fallback, float min, float max);
CommandResult<bool> param_bool_or(std::string_view id_text, const json::Value& params,
                                  std::string_view key, bool fallback);
// true or false; none when missing or null; else "`key` must be true or false".
CommandResult<std::optional<bool>> param_bool_opt(std::string_view id_text,
                                                  const json::Value& params, std::string_view key);
// The member when it is an object; none when missing or null.
CommandResult<const json::Value*> param_object_opt(std::string_view id_text,
                                                   const json::Value& params, std::string_view key);
// Exactly n numbers, each within -1e6..1e6; none when missing or null. A
// value that is not a list of n elements is "`key` must be an array of <n>
// numbers", or `shape_text` (fmt with {key} and {value}, the count).
CommandResult<std::optional<std::vector<float>>> param_f32_array_opt(
    std::string_view id_text, const json::Value& params, std::string_view key, std::size_t n,
    std::string_view shape_text = {});
// The member when it is a string; none when missing or null; else "`key` must
// be a string".
CommandResult<std::optional<std::string>> param_str_opt(std::string_view id_text,
                                                        const json::Value& params,
                                                        std::string_view key);
// "rrggbb" / "rrggbbaa" after any leading '#', or [r, g, b, ...] of finite
// numbers clamped into 0..1.
CommandResult<std::array<float, 3>> param_rgb_color(std::string_view id_text, std::string_view key,
                                                    const json::Value& value);
// "#rrggbb" in lower case, each channel clamped into 0..1 and rounded.
std::string rgb_hex_text(const std::array<float, 3>& rgb);

// One name of a choice and the value it stands for.
template <typename M>
struct ParamChoice {
  std::string_view name;
  M value;
};

namespace param {

namespace detail {

std::string format_number(double v);
// fmt with the named arguments {key} and {value}.
std::string format_message(std::string_view pattern, std::string_view key, std::string_view value);
std::string choice_unknown_message(std::span<const std::string_view> names);
// param_i32_coord (params.h) of the key.
CommandResult<std::optional<std::int32_t>> read_coord(const ParamContext& cx, std::string_view key);

using core::IsOptional;
using core::Unwrapped;

}  // namespace detail

// ---- accessors: where a field's value lives in the struct --------------------------

template <typename P, typename M>
struct MemberOf {
  using record_type = P;
  using type = M;
  M P::*member;
  M& operator()(P& p) const { return p.*member; }
  const M& operator()(const P& p) const { return p.*member; }
};

// Element i of an array member (weights[2], matrix[0]).
template <typename P, typename A>
struct ElementOf {
  using record_type = P;
  using type = typename A::value_type;
  A P::*member;
  std::size_t index;
  type& operator()(P& p) const { return (p.*member)[index]; }
  const type& operator()(const P& p) const { return (p.*member)[index]; }
};

// A member chosen by the struct's other values (the composite channel of
// Levels, which is the master or the lightness channel by the space).
template <typename P, typename M>
struct ChosenBy {
  using record_type = P;
  using type = M;
  M& (*pick)(P&);
  M& operator()(P& p) const { return pick(p); }
  // Only reads through the reference.
  const M& operator()(const P& p) const { return pick(const_cast<P&>(p)); }
};

template <typename P, typename A>
constexpr ElementOf<P, A> element(A P::*member, std::size_t index) {
  return {member, index};
}
template <typename P, typename M>
constexpr ChosenBy<P, M> chosen_by(M& (*pick)(P&)) {
  return {pick};
}

template <typename P, typename M>
constexpr MemberOf<P, M> access(M P::*member) {
  return {member};
}
template <typename P, typename A>
constexpr ElementOf<P, A> access(ElementOf<P, A> a) {
  return a;
}
template <typename P, typename M>
constexpr ChosenBy<P, M> access(ChosenBy<P, M> a) {
  return a;
}

// A field of kind Field over the member that `acc` names, for `key`.
template <template <typename> class Field, typename Acc>
auto make_field(std::string_view key, Acc acc) {
  auto a = access(acc);
  Field<decltype(a)> f;
  f.key = key;
  f.access = a;
  return f;
}

// ---- what every field kind shares -------------------------------------------------

enum class Lax : std::uint8_t { Refuse, Ignore };

template <typename P, typename Self>
struct FieldOptions {
  using record_type = P;
  std::string_view key;
  Lax lax = Lax::Refuse;
  // Read only when this holds for the struct read so far and the params.
  bool (*read_when)(const P&, const json::Value& params) = nullptr;
  // Written only when this holds.
  bool (*written_when)(const P&) = nullptr;
  bool written = true;
  // Non-empty: a key not given is this error (fmt with {key}).
  std::string_view missing_text;
  // Non-empty: the error of a value the field cannot take, instead of the
  // kind's own (fmt with {key}).
  std::string_view refusal_text;

  // A value of the wrong kind is passed over as if the key were not given.
  Self lenient() const {
    Self s = self();
    s.lax = Lax::Ignore;
    return s;
  }
  Self read_if(bool (*when)(const P&, const json::Value&)) const {
    Self s = self();
    s.read_when = when;
    return s;
  }
  Self written_if(bool (*when)(const P&)) const {
    Self s = self();
    s.written_when = when;
    return s;
  }
  // Read but never written back (aliases, selectors, inputs of other fields).
  Self unwritten() const {
    Self s = self();
    s.written = false;
    return s;
  }
  // A key not given (or null) is an error.
  Self required(std::string_view text = "missing `{key}`") const {
    Self s = self();
    s.missing_text = text;
    return s;
  }
  Self refused_with(std::string_view text) const {
    Self s = self();
    s.refusal_text = text;
    return s;
  }

  ParamFieldInfo info(ParamType type) const {
    ParamFieldInfo i;
    i.key = key;
    i.type = type;
    i.required = !missing_text.empty();
    return i;
  }
  // The error of a required key that is not given.
  CommandResult<Done> require_given(const ParamContext& cx) const {
    if (missing_text.empty() || param_given(cx.params, key)) return Done{};
    return core::Err{
        CommandError::invalid_params(cx.id, detail::format_message(missing_text, key, {}))};
  }
  // What a value the field cannot take ends in: nothing for a lenient field,
  // else the kind's error or the field's own text.
  CommandResult<Done> refuse(const ParamContext& cx, CommandError kind_error) const {
    if (lax == Lax::Ignore) return Done{};
    if (!refusal_text.empty())
      return core::Err{
          CommandError::invalid_params(cx.id, detail::format_message(refusal_text, key, {}))};
    return core::Err{std::move(kind_error)};
  }

  // The member under the key as it is; an optional only when it holds one.
  template <typename M>
  void write_value(const M& m, json::Object& o) const {
    if constexpr (detail::IsOptional<M>::value) {
      if (m) o.insert_or_assign(std::string(key), json::Value(*m));
    } else {
      o.insert_or_assign(std::string(key), json::Value(m));
    }
  }

  bool skipped(const P& out, const json::Value& params) const {
    return read_when && !read_when(out, params);
  }
  bool writes(const P& in) const { return written && (!written_when || written_when(in)); }

 private:
  const Self& self() const { return static_cast<const Self&>(*this); }
};

// ---- numbers ------------------------------------------------------------------------

// A number member (float, an integer, or an optional of one): read by
// param_f32_or, so a finite number clamped into [min, max], "`key` must be a
// number" otherwise. A key not given takes the declared default when the
// struct holds defaults, keeps the member's value (in parameter units,
// clamped) when it holds a base's, and leaves an optional member as it is.
template <typename A>
struct NumberField : FieldOptions<typename A::record_type, NumberField<A>> {
  using P = typename A::record_type;
  using M = typename A::type;
  using V = typename detail::Unwrapped<M>::type;
  static constexpr bool kOptional = detail::IsOptional<M>::value;
  static_assert(std::is_same_v<V, float> || std::is_integral_v<V>,
                "number fields read f32 or whole numbers");

  struct Alternate {
    bool (*when)(const P&) = nullptr;
    double min = 0.0;
    double max = 0.0;
  };

  A access;
  double min = 0.0;
  double max = 0.0;
  std::optional<double> def;
  // The member holds value / scale (a percentage stored as a fraction).
  float scale = 1.0f;
  // Rounded half away from zero to a whole number before it is stored.
  bool whole = false;
  std::optional<Alternate> alternate;
  // The value a key not given starts from, instead of the rule above.
  float (*absent_value)(const P&) = nullptr;
  json::Value (*writer)(V stored) = nullptr;

  NumberField scaled(float s) const {
    NumberField f = *this;
    f.scale = s;
    return f;
  }
  NumberField rounded() const {
    NumberField f = *this;
    f.whole = true;
    return f;
  }
  // The range [lo, hi] replaces [min, max] while `when` holds.
  NumberField range_when(bool (*when)(const P&), double lo, double hi) const {
    NumberField f = *this;
    f.alternate = Alternate{when, lo, hi};
    return f;
  }
  NumberField absent_from(float (*fn)(const P&)) const {
    NumberField f = *this;
    f.absent_value = fn;
    return f;
  }
  // How the stored value is written (default: in the units of the
  // parameters, as a number).
  NumberField written_as(json::Value (*fn)(V stored)) const {
    NumberField f = *this;
    f.writer = fn;
    return f;
  }

  void describe(std::vector<ParamFieldInfo>& out) const {
    ParamFieldInfo info = this->info(ParamType::Number);
    info.range = ParamRange{min, max};
    if (alternate) info.alternate_range = ParamRange{alternate->min, alternate->max};
    if (def) info.default_text = detail::format_number(*def);
    out.push_back(std::move(info));
  }

  void apply_default(P& out) const {
    if (def) store(out, clamped(out, static_cast<float>(*def)));
  }

  CommandResult<Done> read(const ParamContext& cx, P& out) const {
    if (this->skipped(out, cx.params)) return Done{};
    if (auto given = this->require_given(cx); !given.ok()) return given;
    float fallback = 0.0f;
    if (absent_value) {
      fallback = absent_value(out);
    } else if (!cx.from_base && def) {
      fallback = static_cast<float>(*def);
    } else if constexpr (kOptional) {
      // Nothing to fall back on: a key not given leaves the member alone.
      if (!param_given(cx.params, this->key)) return Done{};
    } else {
      fallback = static_cast<float>(access(out)) * scale;
    }
    const auto [lo, hi] = range(out);
    auto r = param_f32_or(cx.id, cx.params, this->key, fallback, lo, hi);
    if (r.ok()) {
      store(out, r.value());
      return Done{};
    }
    if (this->lax == Lax::Refuse) return this->refuse(cx, std::move(r).error());
    if constexpr (kOptional) {
      if (!absent_value && !(!cx.from_base && def)) return Done{};
    }
    store(out, clamped(out, fallback));
    return Done{};
  }

  void write(const P& in, json::Object& o) const {
    if (!this->writes(in)) return;
    const M& m = access(in);
    if constexpr (kOptional) {
      if (m) o.insert_or_assign(std::string(this->key), written_value(*m));
    } else {
      o.insert_or_assign(std::string(this->key), written_value(m));
    }
  }

 private:
  json::Value written_value(V stored) const {
    if (writer) return writer(stored);
    if constexpr (std::is_integral_v<V>) {
      return json::Value(stored);
    } else {
      return json::Value(scale == 1.0f ? stored : stored * scale);
    }
  }
  std::pair<float, float> range(const P& out) const {
    if (alternate && alternate->when(out))
      return {static_cast<float>(alternate->min), static_cast<float>(alternate->max)};
    return {static_cast<float>(min), static_cast<float>(max)};
  }
  float clamped(const P& out, float v) const {
    const auto [lo, hi] = range(out);
    return std::min(std::max(v, lo), hi);
  }
  void store(P& out, float v) const {
    if (whole) v = static_cast<float>(core::saturating_cast<std::int64_t>(std::round(v)));
    if constexpr (std::is_integral_v<V>) {
      access(out) = static_cast<V>(core::saturating_cast<std::int64_t>(std::round(v)));
    } else {
      access(out) = v / scale;
    }
  }
};

template <typename Acc>
auto number(std::string_view key, Acc acc, double min, double max,
            std::optional<double> def = std::nullopt) {
  auto f = make_field<NumberField>(key, acc);
  f.min = min;
  f.max = max;
  f.def = def;
  return f;
}

// ---- fixed lists of numbers ------------------------------------------------------------

// A std::array<float, N> member: exactly N numbers (else "`key` must be an
// array of N numbers", or the field's own text), each a finite number
// ("`key` must be a number") clamped into [min, max], then divided by the
// scale; a key not given leaves the member as it is.
template <typename A>
struct NumbersField : FieldOptions<typename A::record_type, NumbersField<A>> {
  using P = typename A::record_type;
  using M = typename A::type;
  static constexpr std::size_t N = std::tuple_size_v<M>;

  A access;
  double min = -1e6;
  double max = 1e6;
  float scale = 1.0f;
  // The error of a value that is not a list of N elements (fmt with {key}
  // and {value}, the count); empty for the usual text.
  std::string_view shape_text;
  M (*then)(const M&) = nullptr;
  json::Value (*element_writer)(float stored) = nullptr;

  NumbersField scaled(float s) const {
    NumbersField f = *this;
    f.scale = s;
    return f;
  }
  NumbersField shape_message(std::string_view text) const {
    NumbersField f = *this;
    f.shape_text = text;
    return f;
  }
  // Applied to the list read (the hue-range normalisation).
  NumbersField mapped_by(M (*fn)(const M&)) const {
    NumbersField f = *this;
    f.then = fn;
    return f;
  }
  NumbersField elements_written_as(json::Value (*fn)(float stored)) const {
    NumbersField f = *this;
    f.element_writer = fn;
    return f;
  }

  void describe(std::vector<ParamFieldInfo>& out) const {
    ParamFieldInfo info = this->info(ParamType::Numbers);
    info.range = ParamRange{min, max};
    out.push_back(std::move(info));
  }
  void apply_default(P&) const {}

  CommandResult<Done> read(const ParamContext& cx, P& out) const {
    if (this->skipped(out, cx.params)) return Done{};
    if (auto given = this->require_given(cx); !given.ok()) return given;
    auto list = param_f32_array_opt(cx.id, cx.params, this->key, N, shape_text);
    if (!list.ok()) {
      return this->refuse(cx, std::move(list).error());
    }
    if (!list.value()) return Done{};
    M values{};
    for (std::size_t i = 0; i < N; ++i) {
      const float v = (*list.value())[i];
      values[i] = std::min(std::max(v, static_cast<float>(min)), static_cast<float>(max)) / scale;
    }
    access(out) = then ? then(values) : values;
    return Done{};
  }

  void write(const P& in, json::Object& o) const {
    if (!this->writes(in)) return;
    json::Array items;
    items.reserve(N);
    for (float v : access(in)) {
      items.push_back(element_writer ? element_writer(v)
                                     : json::Value(scale == 1.0f ? v : v * scale));
    }
    o.insert_or_assign(std::string(this->key), json::Value(std::move(items)));
  }
};

template <typename Acc>
auto numbers(std::string_view key, Acc acc, double min = -1e6, double max = 1e6) {
  auto f = make_field<NumbersField>(key, acc);
  f.min = min;
  f.max = max;
  return f;
}

// ---- booleans, texts, colours --------------------------------------------------------------

// A bool member (or optional<bool>): true or false, else "`key` must be true
// or false".
template <typename A>
struct FlagField : FieldOptions<typename A::record_type, FlagField<A>> {
  using P = typename A::record_type;
  A access;
  std::optional<bool> def;

  void describe(std::vector<ParamFieldInfo>& out) const {
    ParamFieldInfo info = this->info(ParamType::Bool);
    if (def) info.default_text = *def ? "true" : "false";
    out.push_back(std::move(info));
  }
  void apply_default(P& out) const {
    if (def) access(out) = *def;
  }
  CommandResult<Done> read(const ParamContext& cx, P& out) const {
    if (this->skipped(out, cx.params)) return Done{};
    if (auto given = this->require_given(cx); !given.ok()) return given;
    auto b = param_bool_opt(cx.id, cx.params, this->key);
    if (!b.ok()) {
      return this->refuse(cx, std::move(b).error());
    }
    if (b.value()) access(out) = *b.value();
    return Done{};
  }
  void write(const P& in, json::Object& o) const {
    if (this->writes(in)) this->write_value(access(in), o);
  }
};

template <typename Acc>
auto flag(std::string_view key, Acc acc, std::optional<bool> def = std::nullopt) {
  auto f = make_field<FlagField>(key, acc);
  f.def = def;
  return f;
}

// A std::string or optional<std::string> member: a string, else "`key` must
// be a string".
template <typename A>
struct TextField : FieldOptions<typename A::record_type, TextField<A>> {
  using P = typename A::record_type;
  A access;

  void describe(std::vector<ParamFieldInfo>& out) const {
    ParamFieldInfo info = this->info(ParamType::Text);
    out.push_back(std::move(info));
  }
  void apply_default(P&) const {}
  CommandResult<Done> read(const ParamContext& cx, P& out) const {
    if (this->skipped(out, cx.params)) return Done{};
    if (auto given = this->require_given(cx); !given.ok()) return given;
    auto t = param_str_opt(cx.id, cx.params, this->key);
    if (!t.ok()) {
      return this->refuse(cx, std::move(t).error());
    }
    if (t.value()) access(out) = std::move(*t.value());
    return Done{};
  }
  void write(const P& in, json::Object& o) const {
    if (this->writes(in)) this->write_value(access(in), o);
  }
};

template <typename Acc>
auto text(std::string_view key, Acc acc) {
  return make_field<TextField>(key, acc);
}

// A std::array<float, 3> member read by param_rgb_color and written as
// "#rrggbb".
template <typename A>
struct ColorField : FieldOptions<typename A::record_type, ColorField<A>> {
  using P = typename A::record_type;
  A access;

  void describe(std::vector<ParamFieldInfo>& out) const {
    ParamFieldInfo info = this->info(ParamType::Color);
    out.push_back(std::move(info));
  }
  void apply_default(P&) const {}
  CommandResult<Done> read(const ParamContext& cx, P& out) const {
    if (this->skipped(out, cx.params)) return Done{};
    if (auto given = this->require_given(cx); !given.ok()) return given;
    const json::Value* v = param_given(cx.params, this->key);
    if (!v) return Done{};
    auto c = param_rgb_color(cx.id, this->key, *v);
    if (!c.ok()) {
      return this->refuse(cx, std::move(c).error());
    }
    access(out) = c.value();
    return Done{};
  }
  void write(const P& in, json::Object& o) const {
    if (!this->writes(in)) return;
    o.insert_or_assign(std::string(this->key), json::Value(rgb_hex_text(access(in))));
  }
};

template <typename Acc>
auto rgb(std::string_view key, Acc acc) {
  return make_field<ColorField>(key, acc);
}

// ---- whole numbers: indices, ids, coordinates ----------------------------------------------

// An unsigned integer member (or optional): a JSON integer 0..max, else
// "`key` must be a non-negative integer" (or the field's own text). A float,
// even 2.0, is not taken. With null_refused() a null is a value it cannot
// take instead of a key not given.
template <typename A>
struct IndexField : FieldOptions<typename A::record_type, IndexField<A>> {
  using P = typename A::record_type;
  using V = typename detail::Unwrapped<typename A::type>::type;
  static_assert(std::is_unsigned_v<V>, "index fields fill unsigned members");
  A access;
  std::uint64_t max = std::numeric_limits<V>::max();
  bool null_is_value = false;

  IndexField null_refused() const {
    IndexField f = *this;
    f.null_is_value = true;
    return f;
  }
  IndexField at_most(std::uint64_t m) const {
    IndexField f = *this;
    f.max = m;
    return f;
  }

  void describe(std::vector<ParamFieldInfo>& out) const {
    ParamFieldInfo info = this->info(ParamType::Number);
    info.range = ParamRange{0.0, static_cast<double>(max)};
    out.push_back(std::move(info));
  }
  void apply_default(P&) const {}
  CommandResult<Done> read(const ParamContext& cx, P& out) const {
    if (this->skipped(out, cx.params)) return Done{};
    const json::Value* v = cx.params.find(this->key);
    if (v && v->is_null() && !null_is_value) v = nullptr;
    if (!v) return this->require_given(cx);
    if (!v->is_u64() || v->as_u64() > max) {
      return this->refuse(
          cx, CommandError::invalid_params(
                  cx.id,
                  detail::format_message("`{key}` must be a non-negative integer", this->key, {})));
    }
    access(out) = static_cast<V>(v->as_u64());
    return Done{};
  }
  void write(const P& in, json::Object& o) const {
    if (this->writes(in)) this->write_value(access(in), o);
  }
};

template <typename Acc>
auto index(std::string_view key, Acc acc) {
  return make_field<IndexField>(key, acc);
}

// An int32 member (or optional) read by param_i32_coord: a number rounded
// half away from zero, refused outside the 32-bit range; a value that is not
// a number counts as not given (so required() reports it missing).
template <typename A>
struct CoordField : FieldOptions<typename A::record_type, CoordField<A>> {
  using P = typename A::record_type;
  A access;

  void describe(std::vector<ParamFieldInfo>& out) const {
    out.push_back(this->info(ParamType::Number));
  }
  void apply_default(P&) const {}
  CommandResult<Done> read(const ParamContext& cx, P& out) const {
    if (this->skipped(out, cx.params)) return Done{};
    auto c = detail::read_coord(cx, this->key);
    if (!c.ok()) return this->refuse(cx, std::move(c).error());
    if (!c.value()) {
      if (this->missing_text.empty()) return Done{};
      return core::Err{CommandError::invalid_params(
          cx.id, detail::format_message(this->missing_text, this->key, {}))};
    }
    access(out) = *c.value();
    return Done{};
  }
  void write(const P& in, json::Object& o) const {
    if (this->writes(in)) this->write_value(access(in), o);
  }
};

template <typename Acc>
auto coord(std::string_view key, Acc acc) {
  return make_field<CoordField>(key, acc);
}

// ---- choices ---------------------------------------------------------------------------------

// A member (or optional) that one of a list of names sets: a string naming
// one (exact, case-sensitive), else "`key` must be a string" and "`key` must
// be "a" or "b", not `x`" (or the field's own texts, fmt with {key} and
// {value}). Written as the name of the first choice whose value the member
// holds.
template <typename A, typename M>
struct ChoiceField : FieldOptions<typename A::record_type, ChoiceField<A, M>> {
  using P = typename A::record_type;
  A access;
  std::span<const ParamChoice<M>> choices;
  std::optional<std::size_t> def;
  std::string_view type_text = "`{key}` must be a string";
  std::string_view unknown_text;  // empty: the generated list of names

  ChoiceField messages(std::string_view not_text, std::string_view unknown) const {
    ChoiceField f = *this;
    f.type_text = not_text;
    f.unknown_text = unknown;
    return f;
  }

  void describe(std::vector<ParamFieldInfo>& out) const {
    ParamFieldInfo info = this->info(ParamType::Choice);
    for (const auto& c : choices) info.choices.push_back(c.name);
    if (def && *def < choices.size()) info.default_text = std::string(choices[*def].name);
    out.push_back(std::move(info));
  }
  void apply_default(P& out) const {
    if (def && *def < choices.size()) access(out) = choices[*def].value;
  }
  CommandResult<Done> read(const ParamContext& cx, P& out) const {
    if (this->skipped(out, cx.params)) return Done{};
    if (auto given = this->require_given(cx); !given.ok()) return given;
    const json::Value* v = param_given(cx.params, this->key);
    if (!v) return Done{};
    if (!v->is_string())
      return this->refuse(cx, CommandError::invalid_params(
                                  cx.id, detail::format_message(type_text, this->key, {})));
    const std::string& name = v->as_string();
    for (const auto& c : choices) {
      if (c.name == name) {
        access(out) = c.value;
        return Done{};
      }
    }
    std::string pattern(unknown_text);
    if (pattern.empty()) {
      std::vector<std::string_view> names;
      for (const auto& c : choices) names.push_back(c.name);
      pattern = detail::choice_unknown_message(names);
    }
    return this->refuse(
        cx, CommandError::invalid_params(cx.id, detail::format_message(pattern, this->key, name)));
  }
  void write(const P& in, json::Object& o) const {
    if (!this->writes(in)) return;
    const auto& m = access(in);
    for (const auto& c : choices) {
      bool match = false;
      if constexpr (detail::IsOptional<std::remove_cvref_t<decltype(m)>>::value) {
        match = m && *m == c.value;
      } else {
        match = m == c.value;
      }
      if (match) {
        o.insert_or_assign(std::string(this->key), json::Value(c.name));
        return;
      }
    }
  }
};

template <typename Acc, typename M>
auto choice(std::string_view key, Acc acc, std::span<const ParamChoice<M>> choices,
            std::optional<std::size_t> def = std::nullopt) {
  auto a = access(acc);
  ChoiceField<decltype(a), M> f;
  f.key = key;
  f.access = a;
  f.choices = choices;
  f.def = def;
  return f;
}
template <typename Acc, typename M, std::size_t N>
auto choice(std::string_view key, Acc acc, const std::array<ParamChoice<M>, N>& choices,
            std::optional<std::size_t> def = std::nullopt) {
  return choice(key, acc, std::span<const ParamChoice<M>>(choices), def);
}

// ---- nested records ---------------------------------------------------------------------------

// A member read as a nested record from an object (else "`key` must be an
// object"), over its current value; a key not given leaves it as it is.
template <typename A, typename R>
struct ObjectField : FieldOptions<typename A::record_type, ObjectField<A, R>> {
  using P = typename A::record_type;
  A access;
  R record;

  void describe(std::vector<ParamFieldInfo>& out) const {
    ParamFieldInfo info = this->info(ParamType::Object);
    out.push_back(std::move(info));
  }
  void apply_default(P&) const {}
  CommandResult<Done> read(const ParamContext& cx, P& out) const {
    if (this->skipped(out, cx.params)) return Done{};
    if (auto given = this->require_given(cx); !given.ok()) return given;
    auto object = param_object_opt(cx.id, cx.params, this->key);
    if (!object.ok()) {
      return this->refuse(cx, std::move(object).error());
    }
    if (!object.value()) return Done{};
    return record.read_over(ParamContext{cx.id, *object.value(), true}, access(out));
  }
  void write(const P& in, json::Object& o) const {
    if (!this->writes(in)) return;
    o.insert_or_assign(std::string(this->key), record.write(access(in)));
  }
};

template <typename Acc, typename R>
auto object(std::string_view key, Acc acc, const R& record) {
  auto a = access(acc);
  ObjectField<decltype(a), R> f;
  f.key = key;
  f.access = a;
  f.record = record;
  return f;
}

// A member read as a nested record from the keys of the object being read
// (the composite channel of Levels at the top level); its fields appear in
// the schema as the record's own.
template <typename A, typename R>
struct InlineField : FieldOptions<typename A::record_type, InlineField<A, R>> {
  using P = typename A::record_type;
  A access;
  R record;

  void describe(std::vector<ParamFieldInfo>& out) const {
    for (const ParamFieldInfo& f : record.schema().fields) out.push_back(f);
  }
  void apply_default(P&) const {}
  CommandResult<Done> read(const ParamContext& cx, P& out) const {
    if (this->skipped(out, cx.params)) return Done{};
    if (auto given = this->require_given(cx); !given.ok()) return given;
    return record.read_over(ParamContext{cx.id, cx.params, true}, access(out));
  }
  void write(const P& in, json::Object& o) const {
    if (!this->writes(in)) return;
    json::Value nested = record.write(access(in));
    for (const json::Member& m : nested.as_object()) o.insert_or_assign(m.key, m.value);
  }
};

template <typename Acc, typename R>
auto inline_fields(Acc acc, const R& record) {
  auto a = access(acc);
  InlineField<decltype(a), R> f;
  f.access = a;
  f.record = record;
  return f;
}

// ---- values kept as given ---------------------------------------------------------------------

// A json::Value member that keeps the value of the key as given (null when
// not given), for a later step that needs what the command finds (a path
// named in the document). Never refused.
template <typename A>
struct ValueField : FieldOptions<typename A::record_type, ValueField<A>> {
  using P = typename A::record_type;
  A access;

  void describe(std::vector<ParamFieldInfo>& out) const {
    out.push_back(this->info(ParamType::Json));
  }
  void apply_default(P&) const {}
  CommandResult<Done> read(const ParamContext& cx, P& out) const {
    if (this->skipped(out, cx.params)) return Done{};
    if (auto given = this->require_given(cx); !given.ok()) return given;
    if (const json::Value* v = param_given(cx.params, this->key)) access(out) = *v;
    return Done{};
  }
  void write(const P& in, json::Object& o) const {
    if (!this->writes(in)) return;
    if (const json::Value& m = access(in); !m.is_null())
      o.insert_or_assign(std::string(this->key), m);
  }
};

template <typename Acc>
auto value(std::string_view key, Acc acc) {
  return make_field<ValueField>(key, acc);
}

// "path" of the new fill and adjustment layer rows: the work path, a saved
// path by name or a path object, kept as given; the new-layer step resolves it
// in the document (insert_new_content_layer, layer_helpers.h).
template <typename P>
auto new_layer_path(json::Value P::*member) {
  return value("path", member);
}

// ---- fields with code of their own -------------------------------------------------------------

// A key whose reading has a rule of its own (a list of curve points, a look
// loaded from a file): the declaration still names the key, its type and
// default; the functions do the rest. A null reader declares a key that the
// command reads elsewhere.
template <typename P>
struct CustomField : FieldOptions<P, CustomField<P>> {
  ParamType type = ParamType::Json;
  std::string_view default_text;
  std::span<const std::string_view> choice_names;
  CommandResult<Done> (*reader)(const ParamContext& cx, std::string_view key, P& out) = nullptr;
  void (*writer)(std::string_view key, const P& in, json::Object& out) = nullptr;

  CustomField with_default(std::string_view text) const {
    CustomField f = *this;
    f.default_text = text;
    return f;
  }
  CustomField with_choices(std::span<const std::string_view> names) const {
    CustomField f = *this;
    f.choice_names = names;
    return f;
  }

  void describe(std::vector<ParamFieldInfo>& out) const {
    ParamFieldInfo info = this->info(type);
    info.default_text = std::string(default_text);
    info.choices.assign(choice_names.begin(), choice_names.end());
    out.push_back(std::move(info));
  }
  void apply_default(P&) const {}
  CommandResult<Done> read(const ParamContext& cx, P& out) const {
    if (!reader || this->skipped(out, cx.params)) return Done{};
    if (auto given = this->require_given(cx); !given.ok()) return given;
    return reader(cx, this->key, out);
  }
  void write(const P& in, json::Object& o) const {
    if (writer && this->writes(in)) writer(this->key, in, o);
  }
};

template <typename P>
CustomField<P> custom(std::string_view key, ParamType type,
                      CommandResult<Done> (*reader)(const ParamContext&, std::string_view, P&),
                      void (*writer)(std::string_view, const P&, json::Object&) = nullptr) {
  CustomField<P> f;
  f.key = key;
  f.type = type;
  f.reader = reader;
  f.writer = writer;
  return f;
}

namespace detail {
// param_color_opt (params.h) of the key under the command's id.
CommandResult<std::optional<std::array<float, 4>>> read_color(const ParamContext& cx,
                                                              std::string_view key);
template <typename P, std::optional<std::array<float, 4>> P::*M>
CommandResult<Done> read_color_into(const ParamContext& cx, std::string_view key, P& out) {
  AV_TRY_ASSIGN(out.*M, read_color(cx, key));
  return Done{};
}
}  // namespace detail

// A colour as param_color_opt reads it: a value that is no colour is passed
// over (none), a number that overflows f32 is refused.
template <typename P, std::optional<std::array<float, 4>> P::*M>
CustomField<P> color_opt(std::string_view key) {
  return custom<P>(key, ParamType::Color, detail::read_color_into<P, M>);
}

}  // namespace param

// ---- records
// ---------------------------------------------------------------------------------------

// The fields of a struct P, in declaration order, building a value T (P
// itself unless stored_as names another type). Records hand out the address
// of their schema to command rows, so they live in static storage.
template <typename P, typename T, typename... F>
class ParamRecord {
 public:
  using params_type = P;
  using value_type = T;

  ParamRecord() = default;
  explicit ParamRecord(std::tuple<F...> fields) : fields_(std::move(fields)) { describe(); }

  // Values of P that the fields do not declare (lists, tables), before the
  // declared defaults are applied.
  ParamRecord starting_from(P (*start)()) const {
    ParamRecord r = *this;
    r.start_ = start;
    return r;
  }
  // A rule across fields, run after the last field.
  ParamRecord finished_by(void (*finish)(P&)) const {
    ParamRecord r = *this;
    r.finish_ = finish;
    return r;
  }
  // The record reads P but builds and writes T: `to_params` gives the struct
  // a base value (or a value to write) reads as, `from_params` the value the
  // struct read stands for.
  template <typename U>
  ParamRecord<P, U, F...> stored_as(P (*to_params)(const U&), U (*from_params)(P&&)) const {
    ParamRecord<P, U, F...> r(fields_);
    r.start_ = start_;
    r.finish_ = finish_;
    r.to_params_ = to_params;
    r.from_params_ = from_params;
    return r;
  }

  const ParamSchema& schema() const { return schema_; }

  // The struct with the declared defaults.
  P defaults() const {
    P p = start_ ? start_() : P{};
    std::apply([&](const auto&... f) { (f.apply_default(p), ...); }, fields_);
    return p;
  }

  // The fields read over `out` in order; the first error ends the read.
  CommandResult<Done> read_fields(const ParamContext& cx, P& out) const {
    CommandResult<Done> result = Done{};
    std::apply([&](const auto&... f) { (void)((result = f.read(cx, out), result.ok()) && ...); },
               fields_);
    if (result.ok() && finish_) finish_(out);
    return result;
  }

  // T read from the keys of cx.params over `value` (a nested record).
  CommandResult<Done> read_over(const ParamContext& cx, T& value) const {
    P p = to_params(value);
    auto r = read_fields(cx, p);
    if (!r.ok()) return r;
    value = from_params(std::move(p));
    return Done{};
  }

  // T from parameters: over the base when given (keys not given keep the
  // base's values), else over the declared defaults.
  CommandResult<T> read(std::string_view id_text, const json::Value& params,
                        const T* base = nullptr) const {
    P p = base ? to_params(*base) : defaults();
    AV_TRY(read_fields(ParamContext{id_text, params, base != nullptr}, p));
    return from_params(std::move(p));
  }

  // The parameters that read back (over no base) to the value, up to the
  // writers' rounding.
  json::Value write(const T& value) const {
    const P p = to_params(value);
    json::Object o;
    std::apply([&](const auto&... f) { (f.write(p, o), ...); }, fields_);
    return json::Value(std::move(o));
  }

  P to_params(const T& value) const {
    if constexpr (std::is_same_v<P, T>) {
      return to_params_ ? to_params_(value) : value;
    } else {
      return to_params_(value);
    }
  }
  T from_params(P&& p) const {
    if constexpr (std::is_same_v<P, T>) {
      return from_params_ ? from_params_(std::move(p)) : std::move(p);
    } else {
      return from_params_(std::move(p));
    }
  }

 private:
  template <typename, typename, typename...>
  friend class ParamRecord;

  void describe() {
    schema_.fields.clear();
    std::apply([&](const auto&... f) { (f.describe(schema_.fields), ...); }, fields_);
  }

  std::tuple<F...> fields_;
  ParamSchema schema_;
  P (*start_)() = nullptr;
  void (*finish_)(P&) = nullptr;
  P (*to_params_)(const T&) = nullptr;
  T (*from_params_)(P&&) = nullptr;
};

template <typename P, typename... F>
ParamRecord<P, P, F...> param_record(F... fields) {
  return ParamRecord<P, P, F...>(std::tuple<F...>(std::move(fields)...));
}

// The record of a command that reads no parameters ("{}").
struct NoParams {};
inline const auto kNoParams = param_record<NoParams>();

// A member whose key is read with the others but whose refusal the command
// reports at its own point, after the checks of the session that come first:
// the value read (none when the key is not given) or the error.
template <typename T>
using Deferred = CommandResult<std::optional<T>>;

// ---- typed rows ---------------------------------------------------------------------------------

// The schema a row carries: the declared fields, then the keys the runner
// reads for the row's flags (marked `runner`), so that no record declares
// them. The declared schema itself when the row has none; else a schema
// kept for the life of the process, one per declaration and set of keys.
const ParamSchema* row_params_schema(const ParamSchema& declared, const CommandSpec& spec);

// The row of a declaration whose handler receives the typed value: the
// record reads the parameters (errors under the command's id) and `fn`
// (Session&, const T&) -> CommandResult<json::Value> runs with the value. A
// callable, so that generated rows can bind what they share (a kind). A
// handler that also takes the parameters, (Session&, const T&, const
// json::Value&), reads from them only what no record can declare: the keys
// the runner reads (row flags) and keys whose meaning depends on what the
// command finds (the settings of an adjustment layer's own kind).
template <typename R, typename Fn>
CommandRow command_row(const CommandSpec& spec, const R& record, Fn fn) {
  using T = typename R::value_type;
  CommandRow row = command_row(
      spec,
      CommandHandler([&record, fn = std::move(fn), id = std::string(spec.id)](
                         Session& s, const json::Value& params) -> CommandResult<json::Value> {
        std::optional<T> value;
        AV_TRY_ASSIGN(value, record.read(id, params));
        if constexpr (std::is_invocable_v<const Fn&, Session&, const T&, const json::Value&>) {
          return fn(s, *value, params);
        } else {
          return fn(s, *value);
        }
      }));
  row.params = row_params_schema(record.schema(), spec);
  return row;
}

}  // namespace av::engine
