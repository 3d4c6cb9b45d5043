#pragma once
// How the parameter records of text, effects, colours, shapes and gray tiles
// map onto JSON: one declaration per record for the JSON layer. Records the
// document model already declares (colours, gradients, paths, effect parts,
// styles) keep its declarations (doc/record_codecs.h); where a record here is
// read by other rules than the document's, a codec of its own is named below
// (schema_codec::EffectCodec, ...) instead of json::Codec<T>.
//
// Heavy: include only in .cpp files, tests and fuzz targets. The entry
// points are in color_records.h, effect_records.h, text_records.h,
// shape_records.h and gray_tile.h.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "doc/record_codecs.h"
#include "engine/schema/color_records.h"
#include "engine/schema/effect_records.h"
#include "engine/schema/gray_tile.h"
#include "engine/schema/shape_records.h"
#include "engine/schema/text_records.h"
#include "json/record.h"
#include "json/variant.h"

namespace av::engine::schema_codec {

// ---- colours ----------------------------------------------------------------

// "foreground", "background" or {"rgb": [r, g, b]}.
inline constexpr auto kStopColorVariant =
    json::tagged<StopColor>(&StopColor::value, json::unit<StopColor::Foreground>("foreground"),
                            json::unit<StopColor::Background>("background"),
                            json::newtype_field<StopColor::Rgb>("rgb", &StopColor::Rgb::c, "c"));

// [location, colour] ("a tuple of size 2").
inline constexpr auto kGradientPresetStopTuple = json::tuple_record<GradientPresetStop>(
    &GradientPresetStop::location, &GradientPresetStop::color);

inline constexpr auto kGradientPresetRecord =
    json::record<GradientPreset>("GradientPreset", json::required("name", &GradientPreset::name),
                                 json::required("stops", &GradientPreset::stops),
                                 json::defaulted("opacity", &GradientPreset::opacity));

// The colour-book content: an object only ("struct variant SwatchColor::Book"
// otherwise).
inline constexpr auto kSwatchBookRecord =
    json::record<SwatchColor::Book>("Book", json::required("space", &SwatchColor::Book::space),
                                    json::required("values", &SwatchColor::Book::values));
// {"model": name, "values": content} or [name, content]; the alternatives'
// names are the model names.
inline constexpr auto kSwatchColorVariant =
    json::adjacently_tagged<SwatchColor>(
        "SwatchColor", "model", "values", &SwatchColor::value,
        json::newtype_field<SwatchColor::Rgb>(json::enum_name(SwatchModel::Rgb),
                                              &SwatchColor::Rgb::values, "values"),
        json::newtype_field<SwatchColor::Hsb>(json::enum_name(SwatchModel::Hsb),
                                              &SwatchColor::Hsb::values, "values"),
        json::newtype_field<SwatchColor::Cmyk>(json::enum_name(SwatchModel::Cmyk),
                                               &SwatchColor::Cmyk::values, "values"),
        json::newtype_field<SwatchColor::Lab>(json::enum_name(SwatchModel::Lab),
                                              &SwatchColor::Lab::values, "values"),
        json::newtype_field<SwatchColor::Gray>(json::enum_name(SwatchModel::Gray),
                                               &SwatchColor::Gray::value, "value"),
        json::struct_variant<SwatchColor::Book>(json::enum_name(SwatchModel::Book),
                                                kSwatchBookRecord))
        .read_as_enum();

// The stand-in of a swatch: a process swatch has no "kind" in its form.
struct SwatchForm {
  std::string name;
  SwatchColor color;
  std::optional<SwatchKind> kind;
};
SwatchForm swatch_form(const Swatch& s);
Swatch swatch_from_form(const SwatchForm& f);

// A kind that, once its key is there, must name a kind (null is refused).
struct GivenKindCodec {
  using Kind = json::Codec<SwatchKind>;
  static bool read(json::Value&& v, std::optional<SwatchKind>& out, json::ValueCtx& cx) {
    SwatchKind k{};
    if (!Kind::read(std::move(v), k, cx)) return false;
    out = k;
    return true;
  }
  static bool read(json::TextReader& r, std::optional<SwatchKind>& out) {
    SwatchKind k{};
    if (!Kind::read(r, k)) return false;
    out = k;
    return true;
  }
  static json::Value to_value(const std::optional<SwatchKind>& x) {
    return x ? Kind::to_value(*x) : json::Value();
  }
  static void write(json::Writer& w, const std::optional<SwatchKind>& x) {
    if (x) {
      Kind::write(w, *x);
    } else {
      w.null();
    }
  }
};

inline constexpr auto kSwatchFormRecord = json::record<SwatchForm>(
    "Swatch", json::required("name", &SwatchForm::name),
    json::required("color", &SwatchForm::color),
    json::defaulted<GivenKindCodec>("kind", &SwatchForm::kind).omitted_when_absent());

// ---- layer effects ----------------------------------------------------------

// The pattern overlay's placement may be left out.
inline constexpr auto kPatternOverlayRecord = json::record<doc::Effect::PatternOverlay>(
    "PatternOverlay", json::required("common", &doc::Effect::PatternOverlay::common),
    json::required("name", &doc::Effect::PatternOverlay::name),
    json::required("id", &doc::Effect::PatternOverlay::id),
    json::required("scale", &doc::Effect::PatternOverlay::scale),
    json::defaulted("angle", &doc::Effect::PatternOverlay::angle),
    json::defaulted("link", &doc::Effect::PatternOverlay::link),
    json::defaulted<json::F32Pair>("phase", &doc::Effect::PatternOverlay::phase));

// The bevel's contour and texture parts may be absent or null, and its list
// form may end before them.
inline constexpr auto kBevelRecord = json::record<doc::Bevel>(
    "Bevel", json::kSchemaRules, json::required("enabled", &doc::Bevel::enabled),
    json::required("style", &doc::Bevel::style),
    json::required("technique", &doc::Bevel::technique),
    json::required("depth", &doc::Bevel::depth), json::required("up", &doc::Bevel::up),
    json::required("size", &doc::Bevel::size), json::required("soften", &doc::Bevel::soften),
    json::required("angle", &doc::Bevel::angle), json::required("altitude", &doc::Bevel::altitude),
    json::required("use_global_light", &doc::Bevel::use_global_light),
    json::required("gloss_contour", &doc::Bevel::gloss_contour),
    json::required("highlight", &doc::Bevel::highlight),
    json::required("highlight_color", &doc::Bevel::highlight_color),
    json::required("shadow", &doc::Bevel::shadow),
    json::required("shadow_color", &doc::Bevel::shadow_color),
    json::optional("contour", &doc::Bevel::contour),
    json::optional("texture", &doc::Bevel::texture));
using BevelCodec = json::RecordCodec<kBevelRecord>;

using ShadowCodec = json::RecordCodec<json::kShadowRecord>;
using GlowCodec = json::RecordCodec<json::kGlowRecord>;
using StrokeFxCodec = json::RecordCodec<json::kStrokeFxRecord>;
using SatinCodec = json::RecordCodec<json::kSatinRecord>;

// The ten kinds in the order of doc::Effect::Kind.
inline constexpr auto kEffectVariant = json::tagged<doc::Effect>(
    &doc::Effect::fx, json::newtype<doc::Effect::DropShadow, ShadowCodec>("DropShadow"),
    json::newtype<doc::Effect::InnerShadow, ShadowCodec>("InnerShadow"),
    json::newtype<doc::Effect::OuterGlow, GlowCodec>("OuterGlow"),
    json::newtype<doc::Effect::InnerGlow, GlowCodec>("InnerGlow"),
    json::newtype<doc::Effect::Stroke, StrokeFxCodec>("Stroke"),
    json::struct_variant<doc::Effect::ColorOverlay>(json::kColorOverlayRecord),
    json::struct_variant<doc::Effect::GradientOverlay>(json::kGradientOverlayRecord),
    json::struct_variant<doc::Effect::PatternOverlay>(kPatternOverlayRecord),
    json::newtype<doc::Effect::Satin, SatinCodec>("Satin"),
    json::newtype<doc::Effect::BevelEmboss, BevelCodec>("BevelEmboss"));
using EffectCodec = json::VariantCodec<kEffectVariant>;
using EffectListCodec = json::ListOf<doc::Effect, EffectCodec>;

inline constexpr auto kStylePresetRecord = json::record<StylePreset>(
    "StylePreset", json::kSchemaRules, json::required("name", &StylePreset::name),
    json::required<EffectListCodec>("effects", &StylePreset::effects),
    json::optional("blend", &StylePreset::blend),
    json::optional("fill_opacity", &StylePreset::fill_opacity));

// ---- text -------------------------------------------------------------------

using CharStyleCodec = json::RecordCodec<json::kCharStyleRecordFor<json::UnitText::Unit>>;
using ParagraphStyleCodec = json::RecordCodec<json::kParagraphStyleRecordFor<json::UnitText::Unit>>;

// ---- shapes -----------------------------------------------------------------

inline constexpr auto kShapePresetRecord =
    json::record<ShapePreset>("ShapePreset", json::required("name", &ShapePreset::name),
                              json::required("path", &ShapePreset::path));
inline constexpr auto kCustomShapeRecord =
    json::record<CustomShape>("CustomShape", json::required("name", &CustomShape::name),
                              json::required("path", &CustomShape::path));

// ---- gray tiles -------------------------------------------------------------

// The samples as read: Base64 text, or one number 0..1 per sample. Tried in
// that order; "data did not match any variant of untagged enum DataIn".
struct DataIn {
  std::variant<std::string, std::vector<float>> value;
};
struct DataInCodec {
  static bool read(json::Value&& v, DataIn& out, json::ValueCtx& cx);
  static bool read(json::TextReader& r, DataIn& out);
  static json::Value to_value(const DataIn& x);
  static void write(json::Writer& w, const DataIn& x);
};

struct GrayTileIn {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  DataIn data;
};
inline constexpr auto kGrayTileInRecord =
    json::record<GrayTileIn>("GrayTileIn", json::required("width", &GrayTileIn::width),
                             json::required("height", &GrayTileIn::height),
                             json::required<DataInCodec>("data", &GrayTileIn::data));

// The tile of a record read whole: the samples decoded and counted.
core::Result<GrayTile, json::Error> gray_tile_from_form(GrayTileIn&& in);
GrayTileIn gray_tile_form(const GrayTile& tile);

struct GrayTileCodec {
  using Form = json::RecordCodec<kGrayTileInRecord>;
  static bool read(json::Value&& v, GrayTile& out, json::ValueCtx& cx);
  static bool read(json::TextReader& r, GrayTile& out);
  static json::Value to_value(const GrayTile& x) { return Form::to_value(gray_tile_form(x)); }
  static void write(json::Writer& w, const GrayTile& x) { Form::write(w, gray_tile_form(x)); }
};

}  // namespace av::engine::schema_codec

namespace av::json {

template <>
struct Codec<engine::StopColor> : VariantCodec<engine::schema_codec::kStopColorVariant> {};
template <>
struct Codec<engine::GradientPresetStop>
    : TupleRecordCodec<engine::schema_codec::kGradientPresetStopTuple> {};
template <>
struct Codec<engine::GradientPreset> : RecordCodec<engine::schema_codec::kGradientPresetRecord> {};
template <>
struct Codec<engine::SwatchColor> : VariantCodec<engine::schema_codec::kSwatchColorVariant> {};
template <>
struct Codec<engine::Swatch>
    : ViaFormCodec<engine::Swatch, RecordCodec<engine::schema_codec::kSwatchFormRecord>,
                   &engine::schema_codec::swatch_form, &engine::schema_codec::swatch_from_form> {};
template <>
struct Codec<engine::StylePreset> : RecordCodec<engine::schema_codec::kStylePresetRecord> {};
template <>
struct Codec<engine::ShapePreset> : RecordCodec<engine::schema_codec::kShapePresetRecord> {};
template <>
struct Codec<engine::CustomShape> : RecordCodec<engine::schema_codec::kCustomShapeRecord> {};
template <>
struct Codec<engine::GrayTile> : engine::schema_codec::GrayTileCodec {};

}  // namespace av::json
