// The canonical text forms of document values (the to_text functions): the
// type or variant name, then every field name and value in declaration
// order. Cache keys are hashes of these texts, so the form must be
// deterministic and tell apart any two values that differ: strings are
// quoted with escapes, optional values are marked, floats use the shortest
// text that reads back to the same value.
//
// Nothing here names a field: the forms are walked from the JSON record
// declarations (doc/record_codecs.h), so a record's field list is written
// once. How each part shows:
//   record              Name{key=value,...}   (the record's name)
//   tuple record, pair  (a,b)
//   array of numbers    (a,b,c)               other arrays and lists [a,b]
//   optional, shared    None or Some(value)
//   byte block          0x0102ff
//   enumerator          its name (its number outside the enumeration)
//   variant             unit: Name (an empty record: Name{}); data: the
//                       alternative's record under the variant's name,
//                       Name{...}, or Name(value) when the alternative is
//                       the content's own type

#include <fmt/format.h>

#include <cmath>
#include <iterator>
#include <type_traits>

#include "core/type_traits.h"
#include "doc/record_codecs.h"

namespace av::doc {

namespace {

class TextForm {
 public:
  std::string out;

  // "Name{" ... "}" around the fields of a record.
  void open(std::string_view type_name) {
    out += type_name;
    out += '{';
  }
  void close() { out += '}'; }
  // Starts the next field: "name=" (with a separator after the first).
  void key(std::string_view field_name) {
    // No value ends in '{' (strings are quoted), so this marks the first field.
    if (!out.empty() && out.back() != '{') out += ',';
    out += field_name;
    out += '=';
  }

  template <typename F>
  void number(F v) {
    if (std::isnan(v)) {
      out += "NaN";
    } else if (std::isinf(v)) {
      out += v > 0 ? "inf" : "-inf";
    } else if (v == F(0)) {
      out += '0';  // 0.0 and -0.0 are equal values and give one text
    } else {
      fmt::format_to(std::back_inserter(out), "{}", v);
    }
  }
  void integer(std::uint64_t v) { fmt::format_to(std::back_inserter(out), "{}", v); }
  void integer(std::int64_t v) { fmt::format_to(std::back_inserter(out), "{}", v); }
  void str(std::string_view v) {
    out += '"';
    for (char c : v) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  void bytes(const Bytes& data) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "0x";
    out.reserve(out.size() + data.size() * 2);
    for (std::uint8_t b : data) {
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
};

using core::IsOptional;
template <typename T>
struct IsShared : std::false_type {};
template <typename U>
struct IsShared<Shared<U>> : std::true_type {};
template <typename T>
struct IsVector : std::false_type {};
template <typename U>
struct IsVector<std::vector<U>> : std::true_type {};
template <typename T>
struct IsArray : std::false_type {};
template <typename U, std::size_t N>
struct IsArray<std::array<U, N>> : std::true_type {
  static constexpr bool of_numbers = std::is_arithmetic_v<U>;
};
template <typename T>
struct IsPair : std::false_type {};
template <typename A, typename B>
struct IsPair<std::pair<A, B>> : std::true_type {};

template <typename T>
void put(TextForm& t, const T& v);

template <typename Range>
void put_items(TextForm& t, const Range& items, char open, char close) {
  t.out += open;
  bool first = true;
  for (const auto& item : items) {
    if (!first) t.out += ',';
    first = false;
    put(t, item);
  }
  t.out += close;
}

template <typename T, typename... F>
void put_record(TextForm& t, std::string_view name, const json::RecordDef<T, F...>& def,
                const T& x) {
  t.open(name);
  std::apply([&](const auto&... f) { ((t.key(f.key), put(t, x.*(f.member))), ...); }, def.fields);
  t.close();
}

template <typename T, typename... F>
void put_def(TextForm& t, const json::RecordDef<T, F...>& def, const T& x) {
  put_record(t, def.name, def, x);
}

template <typename T, typename... M>
void put_def(TextForm& t, const json::TupleRecordDef<T, M...>& def, const T& x) {
  t.out += '(';
  bool first = true;
  std::apply(
      [&](auto... m) {
        (
            [&] {
              if (!first) t.out += ',';
              first = false;
              put(t, x.*m);
            }(),
            ...);
      },
      def.members);
  t.out += ')';
}

template <typename W, typename V, typename... Alts>
void put_def(TextForm& t, const json::TaggedDef<W, V, Alts...>& def, const W& x) {
  const V& var = x.*(def.member);
  json::detail::with_alt(def.alts, var.index(), [&](const auto& alt, auto index) {
    using Alt = std::remove_cvref_t<decltype(alt)>;
    using A = typename Alt::alt_type;
    const auto& a = std::get<decltype(index)::value>(var);
    if constexpr (std::is_same_v<Alt, json::UnitAlt<A>>) {
      t.out += alt.name;
      if (alt.as_record) t.out += "{}";
    } else if constexpr (requires { typename Alt::member_type; }) {
      t.open(alt.name);
      t.key(alt.key);
      put(t, a.*(alt.member));
      t.close();
    } else if constexpr (requires { typename Alt::codec; }) {
      using C = typename Alt::codec;
      if constexpr (json::detail::kNewtypeIsPayload<A, C>) {
        t.out += alt.name;
        t.out += '(';
        put(t, a);
        t.out += ')';
      } else {
        put_record(t, alt.name, C::def, static_cast<const typename C::value_type&>(a));
      }
    } else {
      using R = typename decltype(alt.def)::record_type;
      put_record(t, alt.name, alt.def, static_cast<const R&>(a));
    }
    return true;
  });
}

template <typename W, typename V, typename... Alts>
void put_def(TextForm& t, const json::InternallyTaggedDef<W, V, Alts...>& def, const W& x) {
  const V& var = x.*(def.member);
  json::detail::with_alt(def.alts, var.index(), [&](const auto& alt, auto index) {
    using Alt = std::remove_cvref_t<decltype(alt)>;
    if constexpr (std::is_same_v<Alt, json::TagUnitAlt<typename Alt::alt_type>>) {
      t.out += alt.name;
    } else {
      using R = typename decltype(alt.def)::record_type;
      put_record(t, alt.name, alt.def,
                 static_cast<const R&>(std::get<decltype(index)::value>(var)));
    }
    return true;
  });
}

template <typename T>
void put(TextForm& t, const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    t.out += v ? "true" : "false";
  } else if constexpr (std::is_floating_point_v<T>) {
    t.number(v);
  } else if constexpr (std::is_enum_v<T>) {
    const std::string_view name = json::enum_name(v);
    if (name.empty()) {
      t.integer(static_cast<std::uint64_t>(v));
    } else {
      t.out += name;
    }
  } else if constexpr (std::is_unsigned_v<T>) {
    t.integer(static_cast<std::uint64_t>(v));
  } else if constexpr (std::is_integral_v<T>) {
    t.integer(static_cast<std::int64_t>(v));
  } else if constexpr (std::is_same_v<T, std::string>) {
    t.str(v);
  } else if constexpr (IsOptional<T>::value || IsShared<T>::value) {
    if (v) {
      t.out += "Some(";
      put(t, *v);
      t.out += ')';
    } else {
      t.out += "None";
    }
  } else if constexpr (std::is_same_v<T, Bytes>) {
    t.bytes(v);
  } else if constexpr (IsVector<T>::value) {
    put_items(t, v, '[', ']');
  } else if constexpr (IsArray<T>::value) {
    if constexpr (IsArray<T>::of_numbers) {
      put_items(t, v, '(', ')');
    } else {
      put_items(t, v, '[', ']');
    }
  } else if constexpr (IsPair<T>::value) {
    t.out += '(';
    put(t, v.first);
    t.out += ',';
    put(t, v.second);
    t.out += ')';
  } else {
    // A declared record: by its stand-in's form, or by its own.
    using C = json::Codec<T>;
    if constexpr (requires { typename C::form_codec; }) {
      put_def(t, C::form_codec::def, C::to_form(v));
    } else {
      put_def(t, C::def, v);
    }
  }
}

template <typename T>
std::string text_of(const T& v) {
  TextForm t;
  put(t, v);
  return std::move(t.out);
}

}  // namespace

#define AV_DOC_TEXT_FORM(T)         \
  std::string to_text(const T& v) { \
    return text_of(v);              \
  }

AV_DOC_TEXT_FORM(Color)
AV_DOC_TEXT_FORM(ColorStop)
AV_DOC_TEXT_FORM(OpacityStop)
AV_DOC_TEXT_FORM(Fill)
AV_DOC_TEXT_FORM(Gradient)
AV_DOC_TEXT_FORM(ShapeStroke)
AV_DOC_TEXT_FORM(Point)
AV_DOC_TEXT_FORM(Knot)
AV_DOC_TEXT_FORM(Subpath)
AV_DOC_TEXT_FORM(Path)
AV_DOC_TEXT_FORM(LiveShape)
AV_DOC_TEXT_FORM(VectorMask)
AV_DOC_TEXT_FORM(Affine)
AV_DOC_TEXT_FORM(BezierMesh)
AV_DOC_TEXT_FORM(Warp)
AV_DOC_TEXT_FORM(LevelsChannel)
AV_DOC_TEXT_FORM(CurvePoint)
AV_DOC_TEXT_FORM(HueRange)
AV_DOC_TEXT_FORM(Adjustment)
AV_DOC_TEXT_FORM(FxCommon)
AV_DOC_TEXT_FORM(Contour)
AV_DOC_TEXT_FORM(FxPaint)
AV_DOC_TEXT_FORM(Effect)
AV_DOC_TEXT_FORM(Effects)
AV_DOC_TEXT_FORM(CharStyle)
AV_DOC_TEXT_FORM(ParagraphStyle)
AV_DOC_TEXT_FORM(TextShape)
AV_DOC_TEXT_FORM(TextWarp)

#undef AV_DOC_TEXT_FORM

}  // namespace av::doc
