#include "doc/record_json.h"

#include <utility>

#include "doc/record_codecs.h"

namespace av::doc {

namespace {

// A stroke read from JSON starts from these values, the ones a file that
// leaves a key out means: 3 px, solid opaque black, centred, butt caps,
// miter joins with a limit of 100, no dashes.
ShapeStroke shape_stroke_json_default() {
  ShapeStroke s;
  s.width = 3.0f;
  s.paint = Fill{Fill::Solid{Color{ColorMode::Rgb, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}}};
  s.opacity = 1.0f;
  s.align = StrokeAlign::Center;
  s.cap = LineCap::Butt;
  s.join = LineJoin::Miter;
  s.miter_limit = 100.0f;
  s.dashes.clear();
  s.dash_offset = 0.0f;
  return s;
}

// The kinds of a variable's value, named by "kind" beside it.
constexpr std::array<std::string_view, 3> kVarValueKinds = {"visibility", "text", "pixels"};

}  // namespace

}  // namespace av::doc

namespace av::json {

// ---- shape stroke ----

bool Codec<doc::ShapeStroke>::read(Value&& v, doc::ShapeStroke& out, ValueCtx& cx) {
  out = doc::shape_stroke_json_default();
  return read_record(kShapeStrokeRecord, std::move(v), out, cx);
}
bool Codec<doc::ShapeStroke>::read(TextReader& r, doc::ShapeStroke& out) {
  out = doc::shape_stroke_json_default();
  return read_record(kShapeStrokeRecord, r, out);
}

// ---- data set values ----

bool Codec<doc::DataValue>::read(Value&& v, doc::DataValue& out, ValueCtx& cx) {
  Object* o = v.object_if();
  if (!o) return cx.fail(invalid_type(describe(v), struct_expectation("DataValue")));
  // "variable" is read in the walk; the pair is read from the rest after it.
  bool have_variable = false;
  Value kind;
  Value payload;
  bool have_kind = false;
  bool have_value = false;
  for (Member& m : *o) {
    if (m.key == "variable") {
      if (!json::read_string(std::move(m.value), out.variable, cx)) return false;
      have_variable = true;
    } else if (m.key == "kind") {
      kind = std::move(m.value);
      have_kind = true;
    } else if (m.key == "value") {
      payload = std::move(m.value);
      have_value = true;
    }
  }
  if (!have_variable) return cx.fail(missing_field("variable"));
  return with_buffered(cx, [&] {
    if (!have_kind) return cx.fail(missing_field("kind"));
    std::size_t index = 0;
    if (!read_unit_variant(std::move(kind), doc::kVarValueKinds, index, cx)) return false;
    if (!have_value) return cx.fail(missing_field("value"));
    switch (index) {
      case 0: {
        doc::VarValue::Visibility vis;
        if (!json::read_bool(std::move(payload), vis.visible, cx)) return false;
        out.value.value = vis;
        return true;
      }
      case 1: {
        doc::VarValue::Text t;
        if (!json::read_string(std::move(payload), t.text, cx)) return false;
        out.value.value = std::move(t);
        return true;
      }
      default: {
        doc::VarValue::Pixels p;
        if (!json::read_string(std::move(payload), p.path, cx)) return false;
        out.value.value = std::move(p);
        return true;
      }
    }
  });
}
bool Codec<doc::DataValue>::read(TextReader& r, doc::DataValue& out) {
  return read_via_value(r, out, [](Value&& v, doc::DataValue& o, ValueCtx& cx) {
    return Codec<doc::DataValue>::read(std::move(v), o, cx);
  });
}
Value Codec<doc::DataValue>::to_value(const doc::DataValue& x) {
  Object o;
  o.insert_or_assign("variable", Value(x.variable));
  o.insert_or_assign("kind", Value(doc::kVarValueKinds[x.value.value.index()]));
  std::visit(
      [&](const auto& val) {
        using V = std::decay_t<decltype(val)>;
        if constexpr (std::is_same_v<V, doc::VarValue::Visibility>) {
          o.insert_or_assign("value", Value(val.visible));
        } else if constexpr (std::is_same_v<V, doc::VarValue::Text>) {
          o.insert_or_assign("value", Value(val.text));
        } else {
          o.insert_or_assign("value", Value(val.path));
        }
      },
      x.value.value);
  return Value(std::move(o));
}

}  // namespace av::json

namespace av::doc {

template <typename T>
json::Value record_to_json_value(const T& record) {
  return json::to_value(record);
}

template <typename T>
JsonResult<T> record_from_json_value(json::Value value) {
  return json::from_value<T>(std::move(value));
}

template <typename T>
std::string record_to_json_text(const T& record) {
  std::string out;
  json::write_json_compact(record, out);
  return out;
}

template <typename T>
JsonResult<T> record_from_json_text(std::string_view text) {
  return json::from_text<T>(text);
}

#define AV_DOC_RECORD_JSON(T)                                    \
  template json::Value record_to_json_value<T>(const T&);        \
  template JsonResult<T> record_from_json_value<T>(json::Value); \
  template std::string record_to_json_text<T>(const T&);         \
  template JsonResult<T> record_from_json_text<T>(std::string_view);

AV_DOC_RECORD_JSON(ShapeStroke)
AV_DOC_RECORD_JSON(LiveShape)
AV_DOC_RECORD_JSON(Locks)
AV_DOC_RECORD_JSON(LabelColor)
AV_DOC_RECORD_JSON(Knockout)
AV_DOC_RECORD_JSON(AdvancedBlending)
AV_DOC_RECORD_JSON(BlendRange)
AV_DOC_RECORD_JSON(BlendIf)
AV_DOC_RECORD_JSON(VectorMask)
AV_DOC_RECORD_JSON(ArtboardBackground)
AV_DOC_RECORD_JSON(Artboard)
AV_DOC_RECORD_JSON(CompAppearance)
AV_DOC_RECORD_JSON(CompState)
AV_DOC_RECORD_JSON(LayerComp)
AV_DOC_RECORD_JSON(Slice)
AV_DOC_RECORD_JSON(Slices)
AV_DOC_RECORD_JSON(Ruler)
AV_DOC_RECORD_JSON(MeasurementScale)
AV_DOC_RECORD_JSON(CountGroup)
AV_DOC_RECORD_JSON(Measurement)
AV_DOC_RECORD_JSON(Note)
AV_DOC_RECORD_JSON(Timeline)
AV_DOC_RECORD_JSON(GlobalLight)
AV_DOC_RECORD_JSON(ClippingPath)
AV_DOC_RECORD_JSON(Guides)
AV_DOC_RECORD_JSON(ColorTable)
AV_DOC_RECORD_JSON(DuotoneInk)
AV_DOC_RECORD_JSON(Duotone)
AV_DOC_RECORD_JSON(NamedPath)
AV_DOC_RECORD_JSON(SmartFilter)
AV_DOC_RECORD_JSON(PsdResource)
AV_DOC_RECORD_JSON(PsdGlobalBlock)
AV_DOC_RECORD_JSON(Metadata)
AV_DOC_RECORD_JSON(VarKind)
AV_DOC_RECORD_JSON(VariableDef)
AV_DOC_RECORD_JSON(DataValue)
AV_DOC_RECORD_JSON(DataSet)
AV_DOC_RECORD_JSON(Variables)

#undef AV_DOC_RECORD_JSON

}  // namespace av::doc
