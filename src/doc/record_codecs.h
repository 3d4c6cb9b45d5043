#pragma once
// How the document records without pixels map onto JSON: record
// declarations for the JSON layer (json/record.h), so that
// json::from_value<T>, json::from_text<T>, json::to_value and the writers
// work for every T below, nested in one another or in other records.
//
// Forms: an object keyed by the field names exactly as declared, or an
// array of the fields in declaration order; absent keys take the stated
// defaults, keys without one are required; variants without data are their
// bare name, variants with data a single-key object ({"custom": colour});
// the live shape and the variable kind are tagged inside their own object
// ("kind", "type"). Byte blocks are arrays of integers 0..255.
//
// Records that hold pixels (patterns, channels, masks, smart objects, video
// frames, fill caches) have no form here: their pixels are stored as tiles by
// the document bundle, which writes their other fields itself.
//
// Heavy: include only in .cpp files. The light entry points are in
// doc/record_json.h.

#include <array>
#include <cstdint>
#include <string_view>

#include "doc/document.h"
#include "doc/json_forms.h"
#include "json/record.h"

namespace av::doc::codec {

using json::Source;
using json::TextReader;
using json::Value;
using json::ValueCtx;
using json::Writer;

// Text read through a value: the text is parsed (with the reader's depth
// limit), then read as a value. An error of the value read gets the position
// after the value.
template <typename T, typename ReadValue>
bool read_text_via_value(TextReader& r, T& out, ReadValue&& read_value) {
  Value v;
  if (!r.parse_value(v)) return false;
  ValueCtx cx{Source::Tree, {}};
  if (!read_value(std::move(v), out, cx)) return r.fail(std::move(cx.error));
  return true;
}

// Writes the fields of a record as members of an object already open.
template <typename T, typename... F>
void write_fields(const json::RecordDef<T, F...>& def, Writer& w, const T& x) {
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              using Fd = std::remove_cvref_t<decltype(f)>;
              w.key(f.key);
              Fd::codec::write(w, x.*(f.member));
            }(),
            ...);
      },
      def.fields);
}

// A codec over a reader and writer of whole values that report errors as
// text (the document model's hand-written forms of fills, paths and effects).
template <typename T, JsonResult<T> (*FromValue)(const json::Value&),
          json::Value (*ToValue)(const T&)>
struct ValueFormCodec {
  static bool read(Value&& v, T& out, ValueCtx& cx) {
    auto r = FromValue(v);
    if (!r.ok()) return cx.fail(json::Error(std::move(r).error()));
    out = std::move(r).value();
    return true;
  }
  static bool read(TextReader& r, T& out) {
    return read_text_via_value(
        r, out, [](Value&& v, T& o, ValueCtx& cx) { return read(std::move(v), o, cx); });
  }
  static Value to_value(const T& x) { return ToValue(x); }
  static void write(Writer& w, const T& x) { w.value(ToValue(x)); }
};

// A block of bytes as an array of integers 0..255 ("u8"); reading [] gives an
// empty block that is present.
struct BytesCodec {
  static bool read(Value&& v, SharedBytes& out, ValueCtx& cx);
  static bool read(TextReader& r, SharedBytes& out);
  static Value to_value(const SharedBytes& x);
  static void write(Writer& w, const SharedBytes& x);
};

// An optional block of bytes: null (or an absent key) gives no block.
struct OptionalBytesCodec {
  static bool read(Value&& v, SharedBytes& out, ValueCtx& cx);
  static bool read(TextReader& r, SharedBytes& out);
  static Value to_value(const SharedBytes& x);
  static void write(Writer& w, const SharedBytes& x);
};

// A pair written as an array of two ("an array of length 2").
template <typename A>
struct PairAsArrayCodec {
  using P = std::pair<A, A>;
  static bool read(Value&& v, P& out, ValueCtx& cx) {
    return json::detail::read_fixed_value<2>(
        std::move(v), json::detail::array_len_expectation(2), cx, [&](std::size_t i, Value&& e) {
          return json::Codec<A>::read(std::move(e), i == 0 ? out.first : out.second, cx);
        });
  }
  static bool read(TextReader& r, P& out) {
    return json::detail::read_fixed_text<2>(
        r, json::detail::array_len_expectation(2),
        [&](std::size_t i) { return json::Codec<A>::read(r, i == 0 ? out.first : out.second); });
  }
  static Value to_value(const P& x) {
    return Value(
        json::Array{json::Codec<A>::to_value(x.first), json::Codec<A>::to_value(x.second)});
  }
  static void write(Writer& w, const P& x) {
    w.begin_array();
    json::Codec<A>::write(w, x.first);
    json::Codec<A>::write(w, x.second);
    w.end_array();
  }
};

}  // namespace av::doc::codec

// ---- enumerations read by name ----------------------------------------------

namespace av::json {

#define AV_DOC_ENUM_NAMES(Type, TypeName, ...)                                    \
  template <>                                                                     \
  struct EnumTraits<Type> {                                                       \
    static constexpr std::string_view name = TypeName;                            \
    static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__}); \
  };

AV_DOC_ENUM_NAMES(color::BlendMode, "BlendMode", "PassThrough", "Normal", "Dissolve", "Darken",
                  "Multiply", "ColorBurn", "LinearBurn", "DarkerColor", "Lighten", "Screen",
                  "ColorDodge", "LinearDodge", "LighterColor", "Overlay", "SoftLight", "HardLight",
                  "VividLight", "LinearLight", "PinLight", "HardMix", "Difference", "Exclusion",
                  "Subtract", "Divide", "Hue", "Saturation", "Color", "Luminosity")
AV_DOC_ENUM_NAMES(doc::StrokeAlign, "StrokeAlign", "Inside", "Center", "Outside")
AV_DOC_ENUM_NAMES(doc::LineCap, "LineCap", "Butt", "Round", "Square")
AV_DOC_ENUM_NAMES(doc::LineJoin, "LineJoin", "Miter", "Round", "Bevel")
AV_DOC_ENUM_NAMES(doc::LabelColor, "LabelColor", "None", "Red", "Orange", "Yellow", "Green", "Blue",
                  "Violet", "Gray", "Seafoam", "Indigo", "Magenta", "Fuchsia")
AV_DOC_ENUM_NAMES(doc::Knockout, "Knockout", "none", "shallow", "deep")
AV_DOC_ENUM_NAMES(doc::SliceOrigin, "SliceOrigin", "auto", "user")
AV_DOC_ENUM_NAMES(doc::SliceKind, "SliceKind", "image", "noImage", "table")
AV_DOC_ENUM_NAMES(doc::PixelReplacementMethod, "PixelReplacementMethod", "fit", "fill", "asIs",
                  "conform")
AV_DOC_ENUM_NAMES(doc::PixelReplacementAlign, "PixelReplacementAlign", "topLeft", "topCenter",
                  "topRight", "centerLeft", "center", "centerRight", "bottomLeft", "bottomCenter",
                  "bottomRight")

#undef AV_DOC_ENUM_NAMES

// ---- records read through the model's hand-written forms ---------------------

template <>
struct Codec<doc::Fill>
    : doc::codec::ValueFormCodec<doc::Fill, doc::fill_from_json_value, doc::fill_to_json_value> {};
template <>
struct Codec<doc::Path>
    : doc::codec::ValueFormCodec<doc::Path, doc::path_from_json_value, doc::path_to_json_value> {};
template <>
struct Codec<doc::Effects> : doc::codec::ValueFormCodec<doc::Effects, doc::effects_from_json_value,
                                                        doc::effects_to_json_value> {};

// {"mode", "c", "alpha"} or [mode, c, alpha]; a mode named by a one-key
// object must carry null ("expected unit").
template <>
struct Codec<color::Color> {
  static bool read(Value&& v, color::Color& out, ValueCtx& cx);
  static bool read(TextReader& r, color::Color& out);
  static Value to_value(const color::Color& x);
  static void write(Writer& w, const color::Color& x);
};

// ---- records declared field by field ------------------------------------------

#define AV_DOC_RECORD_CODEC(Type, Def) \
  template <>                          \
  struct Codec<Type> : RecordCodec<Def> {};

inline constexpr auto kRectRecord =
    record<color::Rect>("Rect", required("x0", &color::Rect::x0), required("y0", &color::Rect::y0),
                        required("x1", &color::Rect::x1), required("y1", &color::Rect::y1));
AV_DOC_RECORD_CODEC(color::Rect, kRectRecord)

inline constexpr auto kCurvePointRecord =
    record<doc::CurvePoint>("CurvePoint", required("input", &doc::CurvePoint::input),
                            required("output", &doc::CurvePoint::output));
AV_DOC_RECORD_CODEC(doc::CurvePoint, kCurvePointRecord)

// The stroke is defaulted as a whole: every key may be absent, and the
// defaults are those of a stroke read from a file (see kShapeStrokeDefault),
// not those of a stroke made in memory.
inline constexpr auto kShapeStrokeRecord = record<doc::ShapeStroke>(
    "ShapeStroke", defaulted("width", &doc::ShapeStroke::width),
    defaulted("paint", &doc::ShapeStroke::paint), defaulted("opacity", &doc::ShapeStroke::opacity),
    defaulted("align", &doc::ShapeStroke::align), defaulted("cap", &doc::ShapeStroke::cap),
    defaulted("join", &doc::ShapeStroke::join),
    defaulted("miter_limit", &doc::ShapeStroke::miter_limit),
    defaulted("dashes", &doc::ShapeStroke::dashes),
    defaulted("dash_offset", &doc::ShapeStroke::dash_offset));
template <>
struct Codec<doc::ShapeStroke> {
  static bool read(Value&& v, doc::ShapeStroke& out, ValueCtx& cx);
  static bool read(TextReader& r, doc::ShapeStroke& out);
  static Value to_value(const doc::ShapeStroke& x) {
    return record_to_value(kShapeStrokeRecord, x);
  }
  static void write(Writer& w, const doc::ShapeStroke& x) {
    write_record(kShapeStrokeRecord, w, x);
  }
};

// Live shapes: tagged by "kind" ("rect", "ellipse", "polygon", "line"),
// always read by the rules of buffered content (they only ever stand inside
// a layer's content), so an unsigned tag selects the variant by position.
inline constexpr auto kLiveRectRecord = record<doc::LiveShape::Rect>(
    "variant LiveShape::Rect", required("rect", &doc::LiveShape::Rect::rect),
    required("radii", &doc::LiveShape::Rect::radii));
inline constexpr auto kLiveEllipseRecord = record<doc::LiveShape::Ellipse>(
    "variant LiveShape::Ellipse", required("rect", &doc::LiveShape::Ellipse::rect));
inline constexpr auto kLivePolygonRecord = record<doc::LiveShape::Polygon>(
    "variant LiveShape::Polygon", required("rect", &doc::LiveShape::Polygon::rect),
    required("sides", &doc::LiveShape::Polygon::sides),
    required("star_ratio", &doc::LiveShape::Polygon::star_ratio));
inline constexpr auto kLiveLineRecord = record<doc::LiveShape::Line>(
    "variant LiveShape::Line", required("from", &doc::LiveShape::Line::from),
    required("to", &doc::LiveShape::Line::to), required("weight", &doc::LiveShape::Line::weight));
template <>
struct Codec<doc::LiveShape> {
  static bool read(Value&& v, doc::LiveShape& out, ValueCtx& cx);
  static bool read(TextReader& r, doc::LiveShape& out);
  static Value to_value(const doc::LiveShape& x);
  static void write(Writer& w, const doc::LiveShape& x);
};

// ---- layer options ----

inline constexpr auto kLocksRecord = record<doc::Locks>(
    "Locks", required("transparency", &doc::Locks::transparency),
    required("pixels", &doc::Locks::pixels), required("position", &doc::Locks::position),
    required("artboard", &doc::Locks::artboard), required("all", &doc::Locks::all));
AV_DOC_RECORD_CODEC(doc::Locks, kLocksRecord)

inline constexpr auto kAdvancedBlendingRecord = record<doc::AdvancedBlending>(
    "AdvancedBlending", defaulted("knockout", &doc::AdvancedBlending::knockout),
    defaulted("blendInterior", &doc::AdvancedBlending::blendInterior),
    defaulted("blendClipped", &doc::AdvancedBlending::blendClipped),
    defaulted("transparencyShapes", &doc::AdvancedBlending::transparencyShapes),
    defaulted("layerMaskHidesEffects", &doc::AdvancedBlending::layerMaskHidesEffects),
    defaulted("vectorMaskHidesEffects", &doc::AdvancedBlending::vectorMaskHidesEffects));
AV_DOC_RECORD_CODEC(doc::AdvancedBlending, kAdvancedBlendingRecord)

inline constexpr auto kBlendRangeRecord =
    record<doc::BlendRange>("BlendRange", required("black", &doc::BlendRange::black),
                            required("white", &doc::BlendRange::white));
AV_DOC_RECORD_CODEC(doc::BlendRange, kBlendRangeRecord)

inline constexpr auto kBlendIfRecord = record<doc::BlendIf>(
    "BlendIf", required<ListOf<doc::BlendRangePair, doc::codec::PairAsArrayCodec<doc::BlendRange>>>(
                   "ranges", &doc::BlendIf::ranges));
AV_DOC_RECORD_CODEC(doc::BlendIf, kBlendIfRecord)

inline constexpr auto kVectorMaskRecord = record<doc::VectorMask>(
    "VectorMask", required("path", &doc::VectorMask::path),
    required("enabled", &doc::VectorMask::enabled), required("linked", &doc::VectorMask::linked),
    required("density", &doc::VectorMask::density), required("feather", &doc::VectorMask::feather));
AV_DOC_RECORD_CODEC(doc::VectorMask, kVectorMaskRecord)

// ---- artboards ----

// "white", "black", "transparent", or {"custom": colour}.
template <>
struct Codec<doc::ArtboardBackground> {
  static bool read(Value&& v, doc::ArtboardBackground& out, ValueCtx& cx);
  static bool read(TextReader& r, doc::ArtboardBackground& out);
  static Value to_value(const doc::ArtboardBackground& x);
  static void write(Writer& w, const doc::ArtboardBackground& x) { w.value(to_value(x)); }
};

inline constexpr auto kArtboardRecord =
    record<doc::Artboard>("Artboard", required("rect", &doc::Artboard::rect),
                          required("background", &doc::Artboard::background),
                          defaulted("preset", &doc::Artboard::preset));
AV_DOC_RECORD_CODEC(doc::Artboard, kArtboardRecord)

// ---- layer comps ----

inline constexpr auto kCompAppearanceRecord =
    record<doc::CompAppearance>("CompAppearance", required("blend", &doc::CompAppearance::blend),
                                required("opacity", &doc::CompAppearance::opacity),
                                required("fill_opacity", &doc::CompAppearance::fill_opacity),
                                required("effects", &doc::CompAppearance::effects));
AV_DOC_RECORD_CODEC(doc::CompAppearance, kCompAppearanceRecord)

inline constexpr auto kCompStateRecord = record<doc::CompState>(
    "CompState", required("layer", &doc::CompState::layer),
    required("visible", &doc::CompState::visible), optional("position", &doc::CompState::position),
    optional("appearance", &doc::CompState::appearance));
AV_DOC_RECORD_CODEC(doc::CompState, kCompStateRecord)

inline constexpr auto kLayerCompRecord = record<doc::LayerComp>(
    "LayerComp", required("name", &doc::LayerComp::name),
    required("comment", &doc::LayerComp::comment), required("states", &doc::LayerComp::states),
    required("id", &doc::LayerComp::id),
    required("apply_visibility", &doc::LayerComp::apply_visibility),
    required("apply_position", &doc::LayerComp::apply_position),
    required("apply_appearance", &doc::LayerComp::apply_appearance));
AV_DOC_RECORD_CODEC(doc::LayerComp, kLayerCompRecord)

// ---- slices ----

inline constexpr auto kSliceRecord = record<doc::Slice>(
    "Slice", defaulted("id", &doc::Slice::id), defaulted("groupId", &doc::Slice::groupId),
    defaulted("origin", &doc::Slice::origin), defaulted("name", &doc::Slice::name),
    defaulted("kind", &doc::Slice::kind), defaulted("url", &doc::Slice::url),
    defaulted("target", &doc::Slice::target), defaulted("message", &doc::Slice::message),
    defaulted("alt", &doc::Slice::alt), defaulted("cellTextIsHtml", &doc::Slice::cellTextIsHtml),
    defaulted("cellText", &doc::Slice::cellText),
    defaulted("horizontalAlign", &doc::Slice::horizontalAlign),
    defaulted("verticalAlign", &doc::Slice::verticalAlign),
    optional("background", &doc::Slice::background), defaulted("outsets", &doc::Slice::outsets),
    defaulted("rect", &doc::Slice::rect));
AV_DOC_RECORD_CODEC(doc::Slice, kSliceRecord)

inline constexpr auto kSlicesRecord =
    record<doc::Slices>("Slices", defaulted("groupName", &doc::Slices::groupName),
                        defaulted("list", &doc::Slices::list));
AV_DOC_RECORD_CODEC(doc::Slices, kSlicesRecord)

// ---- measurement, notes ----

inline constexpr auto kRulerRecord = record<doc::Ruler>(
    "Ruler", required("start", &doc::Ruler::start), required("end", &doc::Ruler::end),
    optional("protractor", &doc::Ruler::protractor));
AV_DOC_RECORD_CODEC(doc::Ruler, kRulerRecord)

inline constexpr auto kMeasurementScaleRecord = record<doc::MeasurementScale>(
    "MeasurementScale", defaulted("pixel_length", &doc::MeasurementScale::pixel_length),
    defaulted("logical_length", &doc::MeasurementScale::logical_length),
    defaulted("units", &doc::MeasurementScale::units));
AV_DOC_RECORD_CODEC(doc::MeasurementScale, kMeasurementScaleRecord)

inline constexpr auto kCountGroupRecord = record<doc::CountGroup>(
    "CountGroup", defaulted("name", &doc::CountGroup::name),
    defaulted("color", &doc::CountGroup::color),
    defaulted("marker_size", &doc::CountGroup::marker_size),
    defaulted("label_size", &doc::CountGroup::label_size),
    defaulted("visible", &doc::CountGroup::visible), defaulted("points", &doc::CountGroup::points));
AV_DOC_RECORD_CODEC(doc::CountGroup, kCountGroupRecord)

inline constexpr auto kMeasurementRecord = record<doc::Measurement>(
    "Measurement", defaulted("scale", &doc::Measurement::scale),
    defaulted("count_groups", &doc::Measurement::count_groups),
    defaulted<UsizeCodec>("active_count_group", &doc::Measurement::active_count_group),
    optional("ruler", &doc::Measurement::ruler));
AV_DOC_RECORD_CODEC(doc::Measurement, kMeasurementRecord)

inline constexpr auto kNoteRecord = record<doc::Note>(
    "Note", defaulted("author", &doc::Note::author), defaulted("color", &doc::Note::color),
    defaulted("text", &doc::Note::text), defaulted("position", &doc::Note::position),
    defaulted("popup", &doc::Note::popup), defaulted("open", &doc::Note::open),
    defaulted("modified", &doc::Note::modified));
AV_DOC_RECORD_CODEC(doc::Note, kNoteRecord)

// ---- small document records ----

inline constexpr auto kTimelineRecord =
    record<doc::Timeline>("Timeline", required("fps", &doc::Timeline::fps),
                          required<UsizeCodec>("duration", &doc::Timeline::duration),
                          required<UsizeCodec>("current", &doc::Timeline::current),
                          defaulted<UsizeCodec>("work_start", &doc::Timeline::work_start),
                          required<UsizeCodec>("work_end", &doc::Timeline::work_end));
AV_DOC_RECORD_CODEC(doc::Timeline, kTimelineRecord)

inline constexpr auto kGlobalLightRecord =
    record<doc::GlobalLight>("GlobalLight", required("angle", &doc::GlobalLight::angle),
                             required("altitude", &doc::GlobalLight::altitude));
AV_DOC_RECORD_CODEC(doc::GlobalLight, kGlobalLightRecord)

// The saved path is named by "name", as in the stored form.
inline constexpr auto kClippingPathRecord =
    record<doc::ClippingPath>("ClippingPath", required("name", &doc::ClippingPath::path),
                              required("flatness", &doc::ClippingPath::flatness));
AV_DOC_RECORD_CODEC(doc::ClippingPath, kClippingPathRecord)

inline constexpr auto kGuidesRecord =
    record<doc::Guides>("Guides", defaulted("horizontal", &doc::Guides::horizontal),
                        defaulted("vertical", &doc::Guides::vertical));
AV_DOC_RECORD_CODEC(doc::Guides, kGuidesRecord)

inline constexpr auto kColorTableRecord =
    record<doc::ColorTable>("ColorTable", required("colors", &doc::ColorTable::colors),
                            optional("transparent", &doc::ColorTable::transparent));
AV_DOC_RECORD_CODEC(doc::ColorTable, kColorTableRecord)

inline constexpr auto kDuotoneInkRecord = record<doc::DuotoneInk>(
    "DuotoneInk", required("name", &doc::DuotoneInk::name),
    required("color", &doc::DuotoneInk::color), required("curve", &doc::DuotoneInk::curve));
AV_DOC_RECORD_CODEC(doc::DuotoneInk, kDuotoneInkRecord)

inline constexpr auto kDuotoneRecord = record<doc::Duotone>(
    "Duotone", required("inks", &doc::Duotone::inks),
    defaulted<doc::codec::OptionalBytesCodec>("psd_raw", &doc::Duotone::psd_raw));
AV_DOC_RECORD_CODEC(doc::Duotone, kDuotoneRecord)

inline constexpr auto kNamedPathRecord = record<doc::NamedPath>(
    "NamedPath", required("name", &doc::NamedPath::name), required("path", &doc::NamedPath::path),
    defaulted<doc::codec::OptionalBytesCodec>("psd_raw", &doc::NamedPath::psd_raw));
AV_DOC_RECORD_CODEC(doc::NamedPath, kNamedPathRecord)

inline constexpr auto kSmartFilterRecord = record<doc::SmartFilter>(
    "SmartFilter", required("command", &doc::SmartFilter::command),
    required("params", &doc::SmartFilter::params), required("blend", &doc::SmartFilter::blend),
    required("opacity", &doc::SmartFilter::opacity),
    required("visible", &doc::SmartFilter::visible));
AV_DOC_RECORD_CODEC(doc::SmartFilter, kSmartFilterRecord)

// ---- metadata ----

inline constexpr auto kPsdResourceRecord = record<doc::PsdResource>(
    "PsdResource", required("id", &doc::PsdResource::id), required("name", &doc::PsdResource::name),
    required<doc::codec::BytesCodec>("data", &doc::PsdResource::data));
AV_DOC_RECORD_CODEC(doc::PsdResource, kPsdResourceRecord)

inline constexpr auto kPsdGlobalBlockRecord = record<doc::PsdGlobalBlock>(
    "PsdGlobalBlock", required("signature", &doc::PsdGlobalBlock::signature),
    required("key", &doc::PsdGlobalBlock::key),
    required<doc::codec::BytesCodec>("data", &doc::PsdGlobalBlock::data));
AV_DOC_RECORD_CODEC(doc::PsdGlobalBlock, kPsdGlobalBlockRecord)

inline constexpr auto kMetadataRecord = record<doc::Metadata>(
    "Metadata", defaulted("text", &doc::Metadata::text), optional("xmp", &doc::Metadata::xmp),
    defaulted<doc::codec::OptionalBytesCodec>("exif", &doc::Metadata::exif),
    required("psd_resources", &doc::Metadata::psd_resources),
    required("psd_global_blocks", &doc::Metadata::psd_global_blocks));
AV_DOC_RECORD_CODEC(doc::Metadata, kMetadataRecord)

// ---- variables ----

// Tagged by "type": "visibility", "textReplacement", or "pixelReplacement"
// with its three defaulted fields.
inline constexpr auto kPixelReplacementRecord = record<doc::VarKind::PixelReplacement>(
    "variant VarKind::PixelReplacement",
    defaulted("method", &doc::VarKind::PixelReplacement::method),
    defaulted("align", &doc::VarKind::PixelReplacement::align),
    defaulted("clip", &doc::VarKind::PixelReplacement::clip));
template <>
struct Codec<doc::VarKind> {
  static bool read(Value&& v, doc::VarKind& out, ValueCtx& cx);
  static bool read(TextReader& r, doc::VarKind& out);
  static Value to_value(const doc::VarKind& x);
  static void write(Writer& w, const doc::VarKind& x);
};

inline constexpr auto kVariableDefRecord = record<doc::VariableDef>(
    "VariableDef", required("name", &doc::VariableDef::name),
    required("layer", &doc::VariableDef::layer), required("kind", &doc::VariableDef::kind));
AV_DOC_RECORD_CODEC(doc::VariableDef, kVariableDefRecord)

// {"variable", "kind": "visibility" | "text" | "pixels", "value"}: an object
// only; the value is a boolean for visibility, else a string.
template <>
struct Codec<doc::DataValue> {
  static bool read(Value&& v, doc::DataValue& out, ValueCtx& cx);
  static bool read(TextReader& r, doc::DataValue& out);
  static Value to_value(const doc::DataValue& x);
  static void write(Writer& w, const doc::DataValue& x) { w.value(to_value(x)); }
};

inline constexpr auto kDataSetRecord = record<doc::DataSet>(
    "DataSet", required("name", &doc::DataSet::name), defaulted("values", &doc::DataSet::values));
AV_DOC_RECORD_CODEC(doc::DataSet, kDataSetRecord)

inline constexpr auto kVariablesRecord =
    record<doc::Variables>("Variables", defaulted("defs", &doc::Variables::defs),
                           defaulted("data_sets", &doc::Variables::data_sets),
                           optional<UsizeCodec>("active", &doc::Variables::active));
AV_DOC_RECORD_CODEC(doc::Variables, kVariablesRecord)

#undef AV_DOC_RECORD_CODEC

}  // namespace av::json
