#pragma once
// Builds the canonical text form of document values: the type or variant
// name, then every field name and value in declaration order. Cache keys are
// hashes of these texts, so the form must be deterministic and tell apart any
// two values that differ: strings are quoted with escapes, optional values are
// marked, floats use the shortest text that reads back to the same value.
// Internal to the module's .cpp files.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace av::color {
struct Color;
}
namespace av::doc {
struct ColorStop;
struct OpacityStop;
struct Fill;
struct Gradient;
struct ShapeStroke;
struct LevelsChannel;
struct CurvePoint;
struct HueRange;
struct Adjustment;
struct FxCommon;
struct Contour;
struct FxPaint;
struct Effect;
struct Effects;
struct CharStyle;
struct ParagraphStyle;
struct TextShape;
struct TextWarp;
struct Point;
struct Knot;
struct Subpath;
struct Path;
struct LiveShape;
struct VectorMask;
struct Affine;
struct BezierMesh;
struct Warp;
}  // namespace av::doc

namespace av::doc::detail {

class TextForm {
 public:
  std::string out;

  // "Name{" ... "}" around the fields of a record.
  void open(std::string_view type_name);
  void close() { out += '}'; }
  // Starts the next field: "name=" (with a separator after the first).
  void key(std::string_view field_name);

  void f32(float v);
  void f64(double v);
  void u64(std::uint64_t v);
  void i64(std::int64_t v);
  void boolean(bool v);
  void str(std::string_view v);
  void raw(std::string_view v) { out += v; }
  void bytes(const std::uint8_t* data, std::size_t size);
  // An enumeration by its variant name; a value outside the enumeration
  // (only possible through a bad cast) by its number.
  // An enumerator: its name and its value.
  template <typename E>
  void enumerator(std::string_view name, E v) {
    enum_name(name, static_cast<std::uint8_t>(v));
  }
  void enum_name(std::string_view name, std::uint64_t value) {
    if (name == "?") {
      u64(value);
    } else {
      out += name;
    }
  }

  // Lists: "[a,b,c]"; call list_sep before each element.
  void list_open() { out += '['; }
  void list_sep() {
    if (out.back() != '[') out += ',';
  }
  void list_close() { out += ']'; }

  void none() { out += "None"; }
  void some_open() { out += "Some("; }
  void some_close() { out += ')'; }

  template <std::size_t N>
  void f32s(const std::array<float, N>& v) {
    out += '(';
    for (std::size_t i = 0; i < N; ++i) {
      if (i) out += ',';
      f32(v[i]);
    }
    out += ')';
  }
  template <std::size_t N>
  void f64s(const std::array<double, N>& v) {
    out += '(';
    for (std::size_t i = 0; i < N; ++i) {
      if (i) out += ',';
      f64(v[i]);
    }
    out += ')';
  }
  void f32_list(const std::vector<float>& v) {
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) out += ',';
      f32(v[i]);
    }
    out += ']';
  }
};

// The writers of every record, so that records nest in one another's form.
void write(TextForm& t, const Point& v);
void write(TextForm& t, const Knot& v);
void write(TextForm& t, const Subpath& v);
void write(TextForm& t, const Path& v);
void write(TextForm& t, const LiveShape& v);
void write(TextForm& t, const VectorMask& v);
void write(TextForm& t, const Affine& v);
void write(TextForm& t, const BezierMesh& v);
void write(TextForm& t, const Warp& v);
void write(TextForm& t, const color::Color& v);
void write(TextForm& t, const ColorStop& v);
void write(TextForm& t, const OpacityStop& v);
void write(TextForm& t, const Fill& v);
void write(TextForm& t, const Gradient& v);
void write(TextForm& t, const ShapeStroke& v);
void write(TextForm& t, const LevelsChannel& v);
void write(TextForm& t, const CurvePoint& v);
void write(TextForm& t, const HueRange& v);
void write(TextForm& t, const Adjustment& v);
void write(TextForm& t, const FxCommon& v);
void write(TextForm& t, const Contour& v);
void write(TextForm& t, const FxPaint& v);
void write(TextForm& t, const Effect& v);
void write(TextForm& t, const Effects& v);
void write(TextForm& t, const CharStyle& v);
void write(TextForm& t, const ParagraphStyle& v);
void write(TextForm& t, const TextShape& v);
void write(TextForm& t, const TextWarp& v);

template <typename T>
std::string text_of(const T& v) {
  TextForm t;
  write(t, v);
  return std::move(t.out);
}

}  // namespace av::doc::detail
