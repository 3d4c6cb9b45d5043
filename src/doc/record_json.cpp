#include "doc/record_json.h"

#include <utility>

#include "doc/json_forms_internal.h"
#include "doc/record_codecs.h"

namespace av::doc {

namespace codec {

namespace {

bool read_bytes(Value&& v, SharedBytes& out, ValueCtx& cx) {
  Bytes bytes;
  if (!json::Codec<Bytes>::read(std::move(v), bytes, cx)) return false;
  out = SharedBytes(std::move(bytes));
  return true;
}

Value bytes_value(const SharedBytes& x) {
  if (!x) return Value(json::Array{});
  return json::Codec<Bytes>::to_value(*x);
}

}  // namespace

bool BytesCodec::read(Value&& v, SharedBytes& out, ValueCtx& cx) {
  return read_bytes(std::move(v), out, cx);
}
bool BytesCodec::read(TextReader& r, SharedBytes& out) {
  Bytes bytes;
  if (!json::Codec<Bytes>::read(r, bytes)) return false;
  out = SharedBytes(std::move(bytes));
  return true;
}
Value BytesCodec::to_value(const SharedBytes& x) {
  return bytes_value(x);
}
void BytesCodec::write(Writer& w, const SharedBytes& x) {
  w.begin_array();
  if (x) {
    for (std::uint8_t b : *x) w.u64(b);
  }
  w.end_array();
}

bool OptionalBytesCodec::read(Value&& v, SharedBytes& out, ValueCtx& cx) {
  if (v.is_null()) {
    out = SharedBytes();
    return true;
  }
  return read_bytes(std::move(v), out, cx);
}
bool OptionalBytesCodec::read(TextReader& r, SharedBytes& out) {
  bool was_null = false;
  if (!r.read_null_if_next(was_null)) return false;
  if (was_null) {
    out = SharedBytes();
    return true;
  }
  return BytesCodec::read(r, out);
}
Value OptionalBytesCodec::to_value(const SharedBytes& x) {
  return x ? bytes_value(x) : Value();
}
void OptionalBytesCodec::write(Writer& w, const SharedBytes& x) {
  if (x) {
    BytesCodec::write(w, x);
  } else {
    w.null();
  }
}

}  // namespace codec

namespace {

using json::Value;
using json::ValueCtx;
using json::Writer;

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

constexpr std::array<std::string_view, 4> kLiveShapeTags = {"rect", "ellipse", "polygon", "line"};
constexpr std::array<std::string_view, 4> kArtboardBackgroundNames = {"white", "black",
                                                                      "transparent", "custom"};
constexpr std::array<std::string_view, 3> kVarKindTags = {"visibility", "textReplacement",
                                                          "pixelReplacement"};
constexpr std::array<std::string_view, 3> kVarValueKinds = {"visibility", "text", "pixels"};

template <typename S, typename Def>
bool read_live_variant(const Def& def, Value&& rest, LiveShape& out, ValueCtx& cx) {
  S s;
  if (!json::read_record(def, std::move(rest), s, cx)) return false;
  out.shape = std::move(s);
  return true;
}

template <typename Def, typename S>
Value tagged_value(const Def& def, std::string_view tag_key, std::string_view tag, const S& s) {
  Value v = json::record_to_value(def, s);
  v.as_object().insert_or_assign(std::string(tag_key), Value(tag));
  return v;
}

template <typename Def, typename S>
void write_tagged(const Def& def, Writer& w, std::string_view tag_key, std::string_view tag,
                  const S& s) {
  w.begin_object();
  w.key(tag_key);
  w.string(tag);
  codec::write_fields(def, w, s);
  w.end_object();
}

}  // namespace

}  // namespace av::doc

namespace av::json {

using doc::codec::read_text_via_value;

// ---- colour ----

bool Codec<color::Color>::read(Value&& v, color::Color& out, ValueCtx& cx) {
  if (auto e = doc::jr::read_color(v, "unit", out)) return cx.fail(std::move(*e));
  return true;
}
bool Codec<color::Color>::read(TextReader& r, color::Color& out) {
  return read_text_via_value(r, out, [](Value&& v, color::Color& o, ValueCtx& cx) {
    return Codec<color::Color>::read(std::move(v), o, cx);
  });
}
Value Codec<color::Color>::to_value(const color::Color& x) {
  return doc::jr::write_color(x);
}
void Codec<color::Color>::write(Writer& w, const color::Color& x) {
  w.value(to_value(x));
}

// ---- shape stroke ----

bool Codec<doc::ShapeStroke>::read(Value&& v, doc::ShapeStroke& out, ValueCtx& cx) {
  out = doc::shape_stroke_json_default();
  return read_record(kShapeStrokeRecord, std::move(v), out, cx);
}
bool Codec<doc::ShapeStroke>::read(TextReader& r, doc::ShapeStroke& out) {
  out = doc::shape_stroke_json_default();
  return read_record(kShapeStrokeRecord, r, out);
}

// ---- live shape ----

bool Codec<doc::LiveShape>::read(Value&& v, doc::LiveShape& out, ValueCtx& cx) {
  return with_buffered(cx, [&] {
    std::size_t index = 0;
    Value rest;
    if (!split_internal_tag(std::move(v), "LiveShape", "kind", doc::kLiveShapeTags, index, rest,
                            cx))
      return false;
    switch (index) {
      case 0:
        return doc::read_live_variant<doc::LiveShape::Rect>(kLiveRectRecord, std::move(rest), out,
                                                            cx);
      case 1:
        return doc::read_live_variant<doc::LiveShape::Ellipse>(kLiveEllipseRecord, std::move(rest),
                                                               out, cx);
      case 2:
        return doc::read_live_variant<doc::LiveShape::Polygon>(kLivePolygonRecord, std::move(rest),
                                                               out, cx);
      default:
        return doc::read_live_variant<doc::LiveShape::Line>(kLiveLineRecord, std::move(rest), out,
                                                            cx);
    }
  });
}
bool Codec<doc::LiveShape>::read(TextReader& r, doc::LiveShape& out) {
  return read_text_via_value(r, out, [](Value&& v, doc::LiveShape& o, ValueCtx& cx) {
    return Codec<doc::LiveShape>::read(std::move(v), o, cx);
  });
}
Value Codec<doc::LiveShape>::to_value(const doc::LiveShape& x) {
  const std::string_view tag = doc::kLiveShapeTags[x.shape.index()];
  return std::visit(
      [&](const auto& s) -> Value {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, doc::LiveShape::Rect>) {
          return doc::tagged_value(kLiveRectRecord, "kind", tag, s);
        } else if constexpr (std::is_same_v<S, doc::LiveShape::Ellipse>) {
          return doc::tagged_value(kLiveEllipseRecord, "kind", tag, s);
        } else if constexpr (std::is_same_v<S, doc::LiveShape::Polygon>) {
          return doc::tagged_value(kLivePolygonRecord, "kind", tag, s);
        } else {
          return doc::tagged_value(kLiveLineRecord, "kind", tag, s);
        }
      },
      x.shape);
}
void Codec<doc::LiveShape>::write(Writer& w, const doc::LiveShape& x) {
  const std::string_view tag = doc::kLiveShapeTags[x.shape.index()];
  std::visit(
      [&](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, doc::LiveShape::Rect>) {
          doc::write_tagged(kLiveRectRecord, w, "kind", tag, s);
        } else if constexpr (std::is_same_v<S, doc::LiveShape::Ellipse>) {
          doc::write_tagged(kLiveEllipseRecord, w, "kind", tag, s);
        } else if constexpr (std::is_same_v<S, doc::LiveShape::Polygon>) {
          doc::write_tagged(kLivePolygonRecord, w, "kind", tag, s);
        } else {
          doc::write_tagged(kLiveLineRecord, w, "kind", tag, s);
        }
      },
      x.shape);
}

// ---- artboard background ----

bool Codec<doc::ArtboardBackground>::read(Value&& v, doc::ArtboardBackground& out, ValueCtx& cx) {
  std::string name;
  std::optional<Value> content;
  if (!split_variant(std::move(v), name, content, cx)) return false;
  const int i = variant_index(name, doc::kArtboardBackgroundNames);
  if (i == 3) {
    if (!content) return fail_missing_payload(false, cx);
    doc::ArtboardBackground::Custom custom;
    if (!Codec<color::Color>::read(std::move(*content), custom.color, cx)) return false;
    out.value = custom;
    return true;
  }
  std::size_t index = 0;
  if (!unit_variant_from(name, content ? &*content : nullptr, doc::kArtboardBackgroundNames, index,
                         cx))
    return false;
  switch (index) {
    case 0:
      out.value = doc::ArtboardBackground::White{};
      break;
    case 1:
      out.value = doc::ArtboardBackground::Black{};
      break;
    default:
      out.value = doc::ArtboardBackground::Transparent{};
      break;
  }
  return true;
}
bool Codec<doc::ArtboardBackground>::read(TextReader& r, doc::ArtboardBackground& out) {
  return read_text_via_value(r, out, [](Value&& v, doc::ArtboardBackground& o, ValueCtx& cx) {
    return Codec<doc::ArtboardBackground>::read(std::move(v), o, cx);
  });
}
Value Codec<doc::ArtboardBackground>::to_value(const doc::ArtboardBackground& x) {
  const std::string_view name = doc::kArtboardBackgroundNames[x.value.index()];
  if (const auto* c = std::get_if<doc::ArtboardBackground::Custom>(&x.value)) {
    Object o;
    o.insert_or_assign(std::string(name), Codec<color::Color>::to_value(c->color));
    return Value(std::move(o));
  }
  return Value(name);
}

// ---- variables ----

bool Codec<doc::VarKind>::read(Value&& v, doc::VarKind& out, ValueCtx& cx) {
  std::size_t index = 0;
  Value rest;
  if (!split_internal_tag(std::move(v), "VarKind", "type", doc::kVarKindTags, index, rest, cx))
    return false;
  return with_buffered(cx, [&] {
    switch (index) {
      case 0:
        if (!read_internal_unit_variant(std::move(rest), "VarKind::Visibility", cx)) return false;
        out.kind = doc::VarKind::Visibility{};
        return true;
      case 1:
        if (!read_internal_unit_variant(std::move(rest), "VarKind::TextReplacement", cx))
          return false;
        out.kind = doc::VarKind::TextReplacement{};
        return true;
      default: {
        doc::VarKind::PixelReplacement p;
        if (!read_record(kPixelReplacementRecord, std::move(rest), p, cx)) return false;
        out.kind = p;
        return true;
      }
    }
  });
}
bool Codec<doc::VarKind>::read(TextReader& r, doc::VarKind& out) {
  return read_text_via_value(r, out, [](Value&& v, doc::VarKind& o, ValueCtx& cx) {
    return Codec<doc::VarKind>::read(std::move(v), o, cx);
  });
}
Value Codec<doc::VarKind>::to_value(const doc::VarKind& x) {
  const std::string_view tag = doc::kVarKindTags[x.kind.index()];
  if (const auto* p = std::get_if<doc::VarKind::PixelReplacement>(&x.kind)) {
    return doc::tagged_value(kPixelReplacementRecord, "type", tag, *p);
  }
  Object o;
  o.insert_or_assign("type", Value(tag));
  return Value(std::move(o));
}
void Codec<doc::VarKind>::write(Writer& w, const doc::VarKind& x) {
  const std::string_view tag = doc::kVarKindTags[x.kind.index()];
  if (const auto* p = std::get_if<doc::VarKind::PixelReplacement>(&x.kind)) {
    doc::write_tagged(kPixelReplacementRecord, w, "type", tag, *p);
    return;
  }
  w.begin_object();
  w.key("type");
  w.string(tag);
  w.end_object();
}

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
  return read_text_via_value(r, out, [](Value&& v, doc::DataValue& o, ValueCtx& cx) {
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
  auto r = json::from_value<T>(std::move(value));
  if (!r.ok()) return core::Err{r.error().message()};
  return std::move(r).value();
}

template <typename T>
std::string record_to_json_text(const T& record) {
  std::string out;
  json::write_json_compact(record, out);
  return out;
}

template <typename T>
JsonResult<T> record_from_json_text(std::string_view text) {
  auto r = json::from_text<T>(text);
  if (!r.ok()) return core::Err{r.error().text()};
  return std::move(r).value();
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
