#pragma once
// How the document records without pixels map onto JSON: one declaration
// per record for the JSON layer (json/record.h, json/variant.h), so that
// json::from_value<T>, json::from_text<T>, json::to_value and the writers
// work for every T below, nested in one another or in other records. The
// deterministic text forms of the records (the to_text functions behind
// cache keys) are derived from the same declarations (text_form.cpp).
//
// Forms: an object keyed by the field names exactly as declared, or an
// array of the fields in declaration order; absent keys take the stated
// defaults, keys without one are required; variants without data are their
// bare name, variants with data a single-key object ({"Solid": colour}); the
// live shape and the variable kind are tagged inside their own object
// ("kind", "type"). Byte blocks are arrays of integers 0..255. Readers never
// fail on hostile numbers (NaN and infinities cannot appear in JSON; huge
// counts are kept as data and checked by their users).
//
// The forms shared with commands and dialogs (colours, fills, paths,
// effects, adjustments, text styles) exist as value trees: inside another
// record they are read through the value, by the tree's rules, and written
// as values (json::TreeForm).
//
// Records that hold pixels (patterns, channels, masks, smart objects, video
// frames, fill caches) have no form here: their pixels are stored as tiles by
// the document bundle, which writes their other fields itself.
//
// Heavy: include only in .cpp files. The light entry points are in
// doc/json_forms.h, doc/text_style_json.h and doc/record_json.h.

#include <array>
#include <cstdint>
#include <string_view>

#include "doc/document.h"
#include "doc/text.h"
#include "json/record.h"
#include "json/variant.h"

namespace av::doc::codec {

using json::Source;
using json::TextReader;
using json::Value;
using json::ValueCtx;
using json::Writer;

// A shared block as a list of its elements; an absent block is written as
// [] and reading [] gives an empty block that is present.
template <typename T>
struct SharedOf {
  using value_type = Shared<T>;
  static bool read(Value&& v, Shared<T>& out, ValueCtx& cx) {
    T items;
    if (!json::Codec<T>::read(std::move(v), items, cx)) return false;
    out = Shared<T>(std::move(items));
    return true;
  }
  static bool read(TextReader& r, Shared<T>& out) {
    T items;
    if (!json::Codec<T>::read(r, items)) return false;
    out = Shared<T>(std::move(items));
    return true;
  }
  static Value to_value(const Shared<T>& x) {
    return x ? json::Codec<T>::to_value(*x) : Value(json::Array{});
  }
  static void write(Writer& w, const Shared<T>& x) { json::Codec<T>::write(w, x ? *x : T{}); }
};

// An optional shared block: null (or an absent key) gives no block.
template <typename T>
struct OptionalSharedOf {
  using value_type = Shared<T>;
  static bool read(Value&& v, Shared<T>& out, ValueCtx& cx) {
    if (v.is_null()) {
      out = Shared<T>();
      return true;
    }
    return SharedOf<T>::read(std::move(v), out, cx);
  }
  static bool read(TextReader& r, Shared<T>& out) {
    bool was_null = false;
    if (!r.read_null_if_next(was_null)) return false;
    if (was_null) {
      out = Shared<T>();
      return true;
    }
    return SharedOf<T>::read(r, out);
  }
  static Value to_value(const Shared<T>& x) { return x ? SharedOf<T>::to_value(x) : Value(); }
  static void write(Writer& w, const Shared<T>& x) {
    if (x) {
      SharedOf<T>::write(w, x);
    } else {
      w.null();
    }
  }
};

using BytesCodec = SharedOf<Bytes>;
using OptionalBytesCodec = OptionalSharedOf<Bytes>;

// The stand-in of a colour: its four components as one array.
struct ColorForm {
  ColorMode mode = ColorMode::Rgb;
  std::array<float, 4> c{};
  float alpha = 0.0f;
};
inline ColorForm color_form(const Color& x) {
  return ColorForm{x.mode, {x.c0, x.c1, x.c2, x.c3}, x.alpha};
}
inline Color color_from_form(const ColorForm& f) {
  return Color{f.mode, f.c[0], f.c[1], f.c[2], f.c[3], f.alpha};
}

// A stroke read from JSON starts from these values, the ones a file that
// leaves a key out means: 3 px, solid opaque black, centred, butt caps,
// miter joins with a limit of 100, no dashes.
ShapeStroke shape_stroke_json_default();

}  // namespace av::doc::codec

namespace av::json {

#define AV_DOC_RECORD_CODEC(Type, Def) \
  template <>                          \
  struct Codec<Type> : RecordCodec<Def> {};

// ---- colours ----------------------------------------------------------------

// {"mode", "c", "alpha"} or [mode, c, alpha], all required. A mode named by a
// one-key object must carry null: "expected unit" (ColorCodec<Unit>, the
// colour of records, effects and command parameters) or "expected unit
// variant" (ColorCodec<UnitVariant>, the colour of text styles).
template <UnitText U>
inline constexpr auto kColorRecord = record<doc::codec::ColorForm>(
    "Color", required<EnumCodec<color::ColorMode, U>>("mode", &doc::codec::ColorForm::mode),
    required("c", &doc::codec::ColorForm::c), required("alpha", &doc::codec::ColorForm::alpha));
template <UnitText U>
using ColorCodec = TreeForm<ViaFormCodec<color::Color, RecordCodec<kColorRecord<U>>,
                                         &doc::codec::color_form, &doc::codec::color_from_form>>;
template <>
struct Codec<color::Color> : ColorCodec<UnitText::Unit> {};

inline constexpr auto kRectRecord =
    record<color::Rect>("Rect", required("x0", &color::Rect::x0), required("y0", &color::Rect::y0),
                        required("x1", &color::Rect::x1), required("y1", &color::Rect::y1));
AV_DOC_RECORD_CODEC(color::Rect, kRectRecord)

// ---- gradients and fills ----------------------------------------------------

// [location, colour] and [location, opacity].
inline constexpr auto kColorStopTuple =
    tuple_record<doc::ColorStop>(&doc::ColorStop::location, &doc::ColorStop::color);
template <>
struct Codec<doc::ColorStop> : TupleRecordCodec<kColorStopTuple> {};
inline constexpr auto kOpacityStopTuple =
    tuple_record<doc::OpacityStop>(&doc::OpacityStop::location, &doc::OpacityStop::opacity);
template <>
struct Codec<doc::OpacityStop> : TupleRecordCodec<kOpacityStopTuple> {};

// The offset and phase pairs are read as tuples ("a tuple of size 2").
using F32Pair = ArrayAsTuple<float, 2>;

inline constexpr auto kGradientRecord = record<doc::Gradient>(
    "Gradient", required("stops", &doc::Gradient::stops),
    required("opacity_stops", &doc::Gradient::opacity_stops),
    required("style", &doc::Gradient::style), required("angle", &doc::Gradient::angle),
    required("scale", &doc::Gradient::scale), required("reverse", &doc::Gradient::reverse),
    required("align", &doc::Gradient::align), required<F32Pair>("offset", &doc::Gradient::offset));
template <>
struct Codec<doc::Gradient> : TreeForm<RecordCodec<kGradientRecord>> {};

inline constexpr auto kFillGradientRecord = record<doc::Fill::Gradient>(
    "Gradient", required("stops", &doc::Fill::Gradient::stops),
    required("angle", &doc::Fill::Gradient::angle), required("scale", &doc::Fill::Gradient::scale),
    required("style", &doc::Fill::Gradient::style),
    required("reverse", &doc::Fill::Gradient::reverse),
    required("opacity_stops", &doc::Fill::Gradient::opacity_stops),
    required("midpoints", &doc::Fill::Gradient::midpoints),
    required<F32Pair>("offset", &doc::Fill::Gradient::offset),
    required("dither", &doc::Fill::Gradient::dither),
    required("align", &doc::Fill::Gradient::align));
inline constexpr auto kFillPatternRecord = record<doc::Fill::Pattern>(
    "Pattern", required("name", &doc::Fill::Pattern::name),
    required("scale", &doc::Fill::Pattern::scale), required("id", &doc::Fill::Pattern::id),
    required("angle", &doc::Fill::Pattern::angle), required("link", &doc::Fill::Pattern::link),
    required<F32Pair>("phase", &doc::Fill::Pattern::phase));
// {"Solid": colour}, {"Gradient": {...}} or {"Pattern": {...}}.
inline constexpr auto kFillVariant = tagged<doc::Fill>(
    &doc::Fill::paint, newtype_field<doc::Fill::Solid>("Solid", &doc::Fill::Solid::color, "color"),
    struct_variant<doc::Fill::Gradient>(kFillGradientRecord),
    struct_variant<doc::Fill::Pattern>(kFillPatternRecord));
template <>
struct Codec<doc::Fill> : TreeForm<VariantCodec<kFillVariant>> {};

// ---- paths ------------------------------------------------------------------

inline constexpr auto kPointRecord =
    record<doc::Point>("Point", required("x", &doc::Point::x), required("y", &doc::Point::y));
AV_DOC_RECORD_CODEC(doc::Point, kPointRecord)
inline constexpr auto kKnotRecord = record<doc::Knot>(
    "Knot", required("anchor", &doc::Knot::anchor), required("in_ctrl", &doc::Knot::in_ctrl),
    required("out_ctrl", &doc::Knot::out_ctrl), defaulted("smooth", &doc::Knot::smooth));
AV_DOC_RECORD_CODEC(doc::Knot, kKnotRecord)
inline constexpr auto kSubpathRecord = record<doc::Subpath>(
    "Subpath", required("closed", &doc::Subpath::closed), required("knots", &doc::Subpath::knots),
    defaulted("op", &doc::Subpath::op));
AV_DOC_RECORD_CODEC(doc::Subpath, kSubpathRecord)
inline constexpr auto kPathRecord = record<doc::Path>(
    "Path", required("subpaths", &doc::Path::subpaths),
    defaulted("fill_rule", &doc::Path::fill_rule), defaulted("inverted", &doc::Path::inverted));
template <>
struct Codec<doc::Path> : TreeForm<RecordCodec<kPathRecord>> {};

inline constexpr auto kAffineRecord = record<doc::Affine>("Affine", required("m", &doc::Affine::m));
AV_DOC_RECORD_CODEC(doc::Affine, kAffineRecord)

// ---- adjustments ------------------------------------------------------------

inline constexpr auto kLevelsChannelRecord =
    record<doc::LevelsChannel>("LevelsChannel", required("in_black", &doc::LevelsChannel::in_black),
                               required("in_white", &doc::LevelsChannel::in_white),
                               required("gamma", &doc::LevelsChannel::gamma),
                               required("out_black", &doc::LevelsChannel::out_black),
                               required("out_white", &doc::LevelsChannel::out_white));
AV_DOC_RECORD_CODEC(doc::LevelsChannel, kLevelsChannelRecord)

inline constexpr auto kCurvePointRecord =
    record<doc::CurvePoint>("CurvePoint", required("input", &doc::CurvePoint::input),
                            required("output", &doc::CurvePoint::output));
AV_DOC_RECORD_CODEC(doc::CurvePoint, kCurvePointRecord)

inline constexpr auto kHueRangeRecord = record<doc::HueRange>(
    "HueRange", required("hue", &doc::HueRange::hue),
    required("saturation", &doc::HueRange::saturation),
    required("lightness", &doc::HueRange::lightness), required("bounds", &doc::HueRange::bounds));
AV_DOC_RECORD_CODEC(doc::HueRange, kHueRangeRecord)

namespace doc_adjust {
using A = doc::Adjustment;
inline constexpr auto kBrightnessContrast = record<A::BrightnessContrast>(
    "BrightnessContrast", required("brightness", &A::BrightnessContrast::brightness),
    required("contrast", &A::BrightnessContrast::contrast),
    required("legacy", &A::BrightnessContrast::legacy));
inline constexpr auto kLevels =
    record<A::Levels>("Levels", required("master", &A::Levels::master),
                      required("per_channel", &A::Levels::per_channel),
                      required("space", &A::Levels::space), required("black", &A::Levels::black));
inline constexpr auto kCurves =
    record<A::Curves>("Curves", required("master", &A::Curves::master),
                      required("per_channel", &A::Curves::per_channel),
                      required("space", &A::Curves::space), required("black", &A::Curves::black));
inline constexpr auto kExposure = record<A::Exposure>(
    "Exposure", required("exposure", &A::Exposure::exposure),
    required("offset", &A::Exposure::offset), required("gamma", &A::Exposure::gamma));
inline constexpr auto kVibrance =
    record<A::Vibrance>("Vibrance", required("vibrance", &A::Vibrance::vibrance),
                        required("saturation", &A::Vibrance::saturation));
inline constexpr auto kHueSaturation =
    record<A::HueSaturation>("HueSaturation", required("hue", &A::HueSaturation::hue),
                             required("saturation", &A::HueSaturation::saturation),
                             required("lightness", &A::HueSaturation::lightness),
                             required("colorize", &A::HueSaturation::colorize),
                             required("ranges", &A::HueSaturation::ranges));
inline constexpr auto kColorBalance =
    record<A::ColorBalance>("ColorBalance", required("shadows", &A::ColorBalance::shadows),
                            required("midtones", &A::ColorBalance::midtones),
                            required("highlights", &A::ColorBalance::highlights),
                            required("preserve_luminosity", &A::ColorBalance::preserve_luminosity));
inline constexpr auto kBlackWhite =
    record<A::BlackWhite>("BlackWhite", required("weights", &A::BlackWhite::weights),
                          required("tint", &A::BlackWhite::tint));
inline constexpr auto kPhotoFilter =
    record<A::PhotoFilter>("PhotoFilter", required("color", &A::PhotoFilter::color),
                           required("density", &A::PhotoFilter::density),
                           required("preserve_luminosity", &A::PhotoFilter::preserve_luminosity));
inline constexpr auto kChannelMixer =
    record<A::ChannelMixer>("ChannelMixer", required("matrix", &A::ChannelMixer::matrix),
                            required("monochrome", &A::ChannelMixer::monochrome));
inline constexpr auto kColorLookup = record<A::ColorLookup>(
    "ColorLookup", required("name", &A::ColorLookup::name),
    required<doc::codec::OptionalSharedOf<std::vector<float>>>("lut", &A::ColorLookup::lut),
    required("size", &A::ColorLookup::size), required("tetrahedral", &A::ColorLookup::tetrahedral),
    required("dither", &A::ColorLookup::dither));
// Invert carries nothing: its form is the bare name, its text an empty record.
inline constexpr auto kInvert = record<A::Invert>("Invert");
inline constexpr auto kPosterize =
    record<A::Posterize>("Posterize", required("levels", &A::Posterize::levels));
inline constexpr auto kThreshold =
    record<A::Threshold>("Threshold", required("level", &A::Threshold::level));
inline constexpr auto kGradientMap = record<A::GradientMap>(
    "GradientMap", required("stops", &A::GradientMap::stops),
    required("reverse", &A::GradientMap::reverse), required("dither", &A::GradientMap::dither));
inline constexpr auto kSelectiveColor =
    record<A::SelectiveColor>("SelectiveColor", required("relative", &A::SelectiveColor::relative),
                              required("adjustments", &A::SelectiveColor::adjustments));
inline constexpr auto kUnsupported =
    record<A::Unsupported>("Unsupported", required("psd_key", &A::Unsupported::psd_key),
                           required("raw", &A::Unsupported::raw));
}  // namespace doc_adjust

// The alternatives in the order of Adjustment::Kind; their names are the
// kind names (adjustment_kind_name).
inline constexpr auto kAdjustmentVariant = tagged<doc::Adjustment>(
    &doc::Adjustment::params,
    struct_variant<doc::Adjustment::BrightnessContrast>(doc_adjust::kBrightnessContrast),
    struct_variant<doc::Adjustment::Levels>(doc_adjust::kLevels),
    struct_variant<doc::Adjustment::Curves>(doc_adjust::kCurves),
    struct_variant<doc::Adjustment::Exposure>(doc_adjust::kExposure),
    struct_variant<doc::Adjustment::Vibrance>(doc_adjust::kVibrance),
    struct_variant<doc::Adjustment::HueSaturation>(doc_adjust::kHueSaturation),
    struct_variant<doc::Adjustment::ColorBalance>(doc_adjust::kColorBalance),
    struct_variant<doc::Adjustment::BlackWhite>(doc_adjust::kBlackWhite),
    struct_variant<doc::Adjustment::PhotoFilter>(doc_adjust::kPhotoFilter),
    struct_variant<doc::Adjustment::ChannelMixer>(doc_adjust::kChannelMixer),
    struct_variant<doc::Adjustment::ColorLookup>(doc_adjust::kColorLookup),
    unit(doc_adjust::kInvert), struct_variant<doc::Adjustment::Posterize>(doc_adjust::kPosterize),
    struct_variant<doc::Adjustment::Threshold>(doc_adjust::kThreshold),
    struct_variant<doc::Adjustment::GradientMap>(doc_adjust::kGradientMap),
    struct_variant<doc::Adjustment::SelectiveColor>(doc_adjust::kSelectiveColor),
    struct_variant<doc::Adjustment::Unsupported>(doc_adjust::kUnsupported));
template <>
struct Codec<doc::Adjustment> : TreeForm<VariantCodec<kAdjustmentVariant>> {};

// ---- layer effects ----------------------------------------------------------

inline constexpr auto kFxCommonRecord = record<doc::FxCommon>(
    "FxCommon", required("enabled", &doc::FxCommon::enabled),
    required("blend", &doc::FxCommon::blend), required("opacity", &doc::FxCommon::opacity));
AV_DOC_RECORD_CODEC(doc::FxCommon, kFxCommonRecord)

inline constexpr auto kContourCustomRecord =
    record<doc::Contour::Custom>("Custom", required("name", &doc::Contour::Custom::name),
                                 required("points", &doc::Contour::Custom::points));
// "Linear" or {"Custom": {"name", "points"}}.
inline constexpr auto kContourVariant =
    tagged<doc::Contour>(&doc::Contour::curve, unit<doc::Contour::Linear>("Linear"),
                         struct_variant<doc::Contour::Custom>(kContourCustomRecord));
template <>
struct Codec<doc::Contour> : TreeForm<VariantCodec<kContourVariant>> {};

inline constexpr auto kFxPatternRecord = record<doc::FxPaint::Pattern>(
    "Pattern", required("name", &doc::FxPaint::Pattern::name),
    required("id", &doc::FxPaint::Pattern::id), required("scale", &doc::FxPaint::Pattern::scale));
// {"Color": colour}, {"Gradient": gradient} or {"Pattern": {...}}.
inline constexpr auto kFxPaintVariant = tagged<doc::FxPaint>(
    &doc::FxPaint::paint, newtype<color::Color>("Color"), newtype<doc::Gradient>("Gradient"),
    struct_variant<doc::FxPaint::Pattern>(kFxPatternRecord));
template <>
struct Codec<doc::FxPaint> : TreeForm<VariantCodec<kFxPaintVariant>> {};

inline constexpr auto kShadowRecord = record<doc::Shadow>(
    "Shadow", required("common", &doc::Shadow::common), required("color", &doc::Shadow::color),
    required("angle", &doc::Shadow::angle),
    required("use_global_light", &doc::Shadow::use_global_light),
    required("distance", &doc::Shadow::distance), required("spread", &doc::Shadow::spread),
    required("size", &doc::Shadow::size), required("contour", &doc::Shadow::contour),
    required("anti_alias", &doc::Shadow::anti_alias), required("noise", &doc::Shadow::noise),
    required("knocks_out", &doc::Shadow::knocks_out));
inline constexpr auto kGlowRecord = record<doc::Glow>(
    "Glow", required("common", &doc::Glow::common), required("paint", &doc::Glow::paint),
    required("technique", &doc::Glow::technique), required("spread", &doc::Glow::spread),
    required("size", &doc::Glow::size), required("contour", &doc::Glow::contour),
    required("anti_alias", &doc::Glow::anti_alias), required("range", &doc::Glow::range),
    required("jitter", &doc::Glow::jitter), required("noise", &doc::Glow::noise),
    required("source", &doc::Glow::source));
inline constexpr auto kStrokeFxRecord = record<doc::StrokeFx>(
    "StrokeFx", required("common", &doc::StrokeFx::common), required("size", &doc::StrokeFx::size),
    required("position", &doc::StrokeFx::position), required("paint", &doc::StrokeFx::paint));
inline constexpr auto kSatinRecord = record<doc::Satin>(
    "Satin", required("common", &doc::Satin::common), required("color", &doc::Satin::color),
    required("angle", &doc::Satin::angle), required("distance", &doc::Satin::distance),
    required("size", &doc::Satin::size), required("contour", &doc::Satin::contour),
    required("anti_alias", &doc::Satin::anti_alias), required("invert", &doc::Satin::invert));
inline constexpr auto kBevelContourRecord =
    record<doc::BevelContour>("BevelContour", required("contour", &doc::BevelContour::contour),
                              required("range", &doc::BevelContour::range),
                              required("anti_alias", &doc::BevelContour::anti_alias));
AV_DOC_RECORD_CODEC(doc::BevelContour, kBevelContourRecord)
inline constexpr auto kBevelTextureRecord = record<doc::BevelTexture>(
    "BevelTexture", required("name", &doc::BevelTexture::name),
    required("id", &doc::BevelTexture::id), required("scale", &doc::BevelTexture::scale),
    required("depth", &doc::BevelTexture::depth), required("invert", &doc::BevelTexture::invert),
    required("link", &doc::BevelTexture::link),
    required<F32Pair>("phase", &doc::BevelTexture::phase));
AV_DOC_RECORD_CODEC(doc::BevelTexture, kBevelTextureRecord)
inline constexpr auto kBevelRecord = record<doc::Bevel>(
    "Bevel", required("enabled", &doc::Bevel::enabled), required("style", &doc::Bevel::style),
    required("technique", &doc::Bevel::technique), required("depth", &doc::Bevel::depth),
    required("up", &doc::Bevel::up), required("size", &doc::Bevel::size),
    required("soften", &doc::Bevel::soften), required("angle", &doc::Bevel::angle),
    required("altitude", &doc::Bevel::altitude),
    required("use_global_light", &doc::Bevel::use_global_light),
    required("gloss_contour", &doc::Bevel::gloss_contour),
    required("highlight", &doc::Bevel::highlight),
    required("highlight_color", &doc::Bevel::highlight_color),
    required("shadow", &doc::Bevel::shadow), required("shadow_color", &doc::Bevel::shadow_color),
    required("contour", &doc::Bevel::contour), required("texture", &doc::Bevel::texture));
inline constexpr auto kColorOverlayRecord = record<doc::Effect::ColorOverlay>(
    "ColorOverlay", required("common", &doc::Effect::ColorOverlay::common),
    required("color", &doc::Effect::ColorOverlay::color));
inline constexpr auto kGradientOverlayRecord = record<doc::Effect::GradientOverlay>(
    "GradientOverlay", required("common", &doc::Effect::GradientOverlay::common),
    required("gradient", &doc::Effect::GradientOverlay::gradient),
    required("dither", &doc::Effect::GradientOverlay::dither));
inline constexpr auto kPatternOverlayRecord = record<doc::Effect::PatternOverlay>(
    "PatternOverlay", required("common", &doc::Effect::PatternOverlay::common),
    required("name", &doc::Effect::PatternOverlay::name),
    required("id", &doc::Effect::PatternOverlay::id),
    required("scale", &doc::Effect::PatternOverlay::scale),
    required("angle", &doc::Effect::PatternOverlay::angle),
    required("link", &doc::Effect::PatternOverlay::link),
    required<F32Pair>("phase", &doc::Effect::PatternOverlay::phase));

// The alternatives in the order of Effect::Kind. The shadows, glows, stroke,
// satin and bevel carry the shared record of their kind as a newtype; the
// overlays are struct variants.
inline constexpr auto kEffectVariant = tagged<doc::Effect>(
    &doc::Effect::fx, newtype<doc::Effect::DropShadow, RecordCodec<kShadowRecord>>("DropShadow"),
    newtype<doc::Effect::InnerShadow, RecordCodec<kShadowRecord>>("InnerShadow"),
    newtype<doc::Effect::OuterGlow, RecordCodec<kGlowRecord>>("OuterGlow"),
    newtype<doc::Effect::InnerGlow, RecordCodec<kGlowRecord>>("InnerGlow"),
    newtype<doc::Effect::Stroke, RecordCodec<kStrokeFxRecord>>("Stroke"),
    struct_variant<doc::Effect::ColorOverlay>(kColorOverlayRecord),
    struct_variant<doc::Effect::GradientOverlay>(kGradientOverlayRecord),
    struct_variant<doc::Effect::PatternOverlay>(kPatternOverlayRecord),
    newtype<doc::Effect::Satin, RecordCodec<kSatinRecord>>("Satin"),
    newtype<doc::Effect::BevelEmboss, RecordCodec<kBevelRecord>>("BevelEmboss"));
template <>
struct Codec<doc::Effect> : TreeForm<VariantCodec<kEffectVariant>> {};

inline constexpr auto kEffectsRecord = record<doc::Effects>(
    "Effects", required("enabled", &doc::Effects::enabled), required("items", &doc::Effects::items),
    defaulted<doc::codec::OptionalBytesCodec>("psd_raw", &doc::Effects::psd_raw),
    defaulted("reference", &doc::Effects::reference));
template <>
struct Codec<doc::Effects> : TreeForm<RecordCodec<kEffectsRecord>> {};

// ---- text styles ------------------------------------------------------------

inline constexpr auto kFontFeatureRecord =
    record<doc::FontFeature>("FontFeature", required("tag", &doc::FontFeature::tag),
                             required("value", &doc::FontFeature::value));
AV_DOC_RECORD_CODEC(doc::FontFeature, kFontFeatureRecord)
inline constexpr auto kFontVariationRecord =
    record<doc::FontVariation>("FontVariation", required("axis", &doc::FontVariation::axis),
                               required("value", &doc::FontVariation::value));
AV_DOC_RECORD_CODEC(doc::FontVariation, kFontVariationRecord)

// Every attribute may be absent (the default character style's value); the
// style sheet is written only when there is one. The style's enumerations
// and its colour's mode, named by a one-key object, must carry null: the
// text of any other payload is U's ("expected unit variant" for the
// document's own readers, "expected unit" for the engine's parameter
// records, which declare their codecs with UnitText::Unit).
namespace doc_style {
using C = doc::CharStyle;
using P = doc::ParagraphStyle;
// The unit enumerations of text style attributes.
template <typename E, UnitText U>
using StyleEnum = EnumCodec<E, U>;
}  // namespace doc_style
template <UnitText U>
inline constexpr auto kCharStyleRecordFor = record<doc::CharStyle>(
    "CharStyle", defaulted("font_family", &doc_style::C::font_family),
    defaulted("font_style", &doc_style::C::font_style),
    defaulted("postscript_name", &doc_style::C::postscript_name),
    defaulted("weight", &doc_style::C::weight), defaulted("italic", &doc_style::C::italic),
    defaulted("size_pt", &doc_style::C::size_pt),
    defaulted<ColorCodec<U>>("color", &doc_style::C::color),
    defaulted("tracking", &doc_style::C::tracking),
    defaulted("leading_pt", &doc_style::C::leading_pt),
    defaulted("baseline_shift_pt", &doc_style::C::baseline_shift_pt),
    defaulted("horizontal_scale", &doc_style::C::horizontal_scale),
    defaulted("vertical_scale", &doc_style::C::vertical_scale),
    defaulted("underline", &doc_style::C::underline),
    defaulted("strikethrough", &doc_style::C::strikethrough),
    defaulted("faux_bold", &doc_style::C::faux_bold),
    defaulted("faux_italic", &doc_style::C::faux_italic),
    defaulted<doc_style::StyleEnum<doc::Kerning, U>>("kerning", &doc_style::C::kerning),
    defaulted("kern", &doc_style::C::kern),
    defaulted<doc_style::StyleEnum<doc::Caps, U>>("caps", &doc_style::C::caps),
    defaulted("ligatures", &doc_style::C::ligatures),
    defaulted("discretionary_ligatures", &doc_style::C::discretionary_ligatures),
    defaulted("features", &doc_style::C::features),
    defaulted("variations", &doc_style::C::variations),
    defaulted("language", &doc_style::C::language),
    defaulted("style_sheet", &doc_style::C::style_sheet).omitted_when_absent());
inline constexpr const auto& kCharStyleRecord = kCharStyleRecordFor<UnitText::UnitVariant>;
AV_DOC_RECORD_CODEC(doc::CharStyle, kCharStyleRecord)
template <UnitText U>
inline constexpr auto kParagraphStyleRecordFor = record<doc::ParagraphStyle>(
    "ParagraphStyle",
    defaulted<doc_style::StyleEnum<doc::TextAlign, U>>("align", &doc_style::P::align),
    defaulted("first_line_indent_pt", &doc_style::P::first_line_indent_pt),
    defaulted("start_indent_pt", &doc_style::P::start_indent_pt),
    defaulted("end_indent_pt", &doc_style::P::end_indent_pt),
    defaulted("space_before_pt", &doc_style::P::space_before_pt),
    defaulted("space_after_pt", &doc_style::P::space_after_pt),
    defaulted("auto_leading", &doc_style::P::auto_leading),
    defaulted<doc_style::StyleEnum<doc::TextDirection, U>>("direction", &doc_style::P::direction),
    defaulted("hyphenate", &doc_style::P::hyphenate),
    defaulted("style_sheet", &doc_style::P::style_sheet).omitted_when_absent());
inline constexpr const auto& kParagraphStyleRecord =
    kParagraphStyleRecordFor<UnitText::UnitVariant>;
AV_DOC_RECORD_CODEC(doc::ParagraphStyle, kParagraphStyleRecord)

// ---- text frames, warps and meshes (declared for their text forms) ----------

inline constexpr auto kTextBoxRecord = record<doc::TextShape::Box>(
    "Box", required("x", &doc::TextShape::Box::x), required("y", &doc::TextShape::Box::y),
    required("width", &doc::TextShape::Box::width),
    required("height", &doc::TextShape::Box::height));
inline constexpr auto kTextShapeVariant =
    tagged<doc::TextShape>(&doc::TextShape::frame, unit<doc::TextShape::Point>("Point"),
                           struct_variant<doc::TextShape::Box>(kTextBoxRecord));
template <>
struct Codec<doc::TextShape> : VariantCodec<kTextShapeVariant> {};

inline constexpr auto kTextWarpRecord = record<doc::TextWarp>(
    "TextWarp", required("style", &doc::TextWarp::style), required("value", &doc::TextWarp::value),
    required("horizontal_distortion", &doc::TextWarp::horizontal_distortion),
    required("vertical_distortion", &doc::TextWarp::vertical_distortion),
    required("horizontal", &doc::TextWarp::horizontal));
AV_DOC_RECORD_CODEC(doc::TextWarp, kTextWarpRecord)

inline constexpr auto kBezierMeshRecord = record<doc::BezierMesh>(
    "BezierMesh", required("us", &doc::BezierMesh::us), required("vs", &doc::BezierMesh::vs),
    required("points", &doc::BezierMesh::points));
AV_DOC_RECORD_CODEC(doc::BezierMesh, kBezierMeshRecord)
inline constexpr auto kWarpRecord = record<doc::Warp>(
    "Warp", required("style", &doc::Warp::style), required("bend", &doc::Warp::bend),
    required("h_distort", &doc::Warp::h_distort), required("v_distort", &doc::Warp::v_distort),
    required("vertical", &doc::Warp::vertical), required("bounds", &doc::Warp::bounds),
    required("mesh", &doc::Warp::mesh));
AV_DOC_RECORD_CODEC(doc::Warp, kWarpRecord)

// ---- shapes -----------------------------------------------------------------

// The stroke is defaulted as a whole: every key may be absent, and the
// defaults are those of a stroke read from a file (shape_stroke_json_default),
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
struct Codec<doc::ShapeStroke>
    : RecordCodec<kShapeStrokeRecord, &doc::codec::shape_stroke_json_default> {};

// Live shapes: tagged by "kind" ("rect", "ellipse", "polygon", "line"),
// always read by the rules of buffered content (they only ever stand inside
// a layer's content), so an unsigned tag selects the variant by position.
// In text forms the alternatives are "Rect", "Ellipse", "Polygon", "Line".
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
inline constexpr auto kLiveShapeVariant =
    internally_tagged<doc::LiveShape>(
        "LiveShape", "kind", &doc::LiveShape::shape,
        tag_record<doc::LiveShape::Rect>("rect", "Rect", kLiveRectRecord),
        tag_record<doc::LiveShape::Ellipse>("ellipse", "Ellipse", kLiveEllipseRecord),
        tag_record<doc::LiveShape::Polygon>("polygon", "Polygon", kLivePolygonRecord),
        tag_record<doc::LiveShape::Line>("line", "Line", kLiveLineRecord))
        .read_as_buffered();
template <>
struct Codec<doc::LiveShape> : VariantCodec<kLiveShapeVariant> {};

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
    "BlendIf",
    required<ListOf<doc::BlendRangePair, FixedTupleOf<doc::BlendRangePair, Fixed::Array,
                                                      doc::BlendRange, doc::BlendRange>>>(
        "ranges", &doc::BlendIf::ranges));
AV_DOC_RECORD_CODEC(doc::BlendIf, kBlendIfRecord)

inline constexpr auto kVectorMaskRecord = record<doc::VectorMask>(
    "VectorMask", required("path", &doc::VectorMask::path),
    required("enabled", &doc::VectorMask::enabled), required("linked", &doc::VectorMask::linked),
    required("density", &doc::VectorMask::density), required("feather", &doc::VectorMask::feather));
AV_DOC_RECORD_CODEC(doc::VectorMask, kVectorMaskRecord)

// ---- artboards ----

// "white", "black", "transparent", or {"custom": colour}.
inline constexpr auto kArtboardBackgroundVariant = tagged<doc::ArtboardBackground>(
    &doc::ArtboardBackground::value, unit<doc::ArtboardBackground::White>("white"),
    unit<doc::ArtboardBackground::Black>("black"),
    unit<doc::ArtboardBackground::Transparent>("transparent"),
    newtype_field<doc::ArtboardBackground::Custom>(
        "custom", &doc::ArtboardBackground::Custom::color, "color"));
template <>
struct Codec<doc::ArtboardBackground> : VariantCodec<kArtboardBackgroundVariant> {};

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
    defaulted("origin", &doc::Slice::origin),
    optional("layer", &doc::Slice::layer).omitted_when_absent(),
    defaulted("name", &doc::Slice::name),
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
inline constexpr auto kVarKindVariant = internally_tagged<doc::VarKind>(
    "VarKind", "type", &doc::VarKind::kind,
    tag_unit<doc::VarKind::Visibility>("visibility", "Visibility"),
    tag_unit<doc::VarKind::TextReplacement>("textReplacement", "TextReplacement"),
    tag_record<doc::VarKind::PixelReplacement>("pixelReplacement", "PixelReplacement",
                                               kPixelReplacementRecord));
template <>
struct Codec<doc::VarKind> : VariantCodec<kVarKindVariant> {};

inline constexpr auto kVariableDefRecord = record<doc::VariableDef>(
    "VariableDef", required("name", &doc::VariableDef::name),
    required("layer", &doc::VariableDef::layer), required("kind", &doc::VariableDef::kind));
AV_DOC_RECORD_CODEC(doc::VariableDef, kVariableDefRecord)

// {"variable", "kind": "visibility" | "text" | "pixels", "value"}: an object
// only; the value is a boolean for visibility, else a string.
inline constexpr auto kVarValueVariant = adjacently_tagged<doc::VarValue>(
    "VarValue", "kind", "value", &doc::VarValue::value,
    newtype_field<doc::VarValue::Visibility>("visibility", &doc::VarValue::Visibility::visible,
                                             "visible"),
    newtype_field<doc::VarValue::Text>("text", &doc::VarValue::Text::text, "text"),
    newtype_field<doc::VarValue::Pixels>("pixels", &doc::VarValue::Pixels::path, "path"));
template <>
struct Codec<doc::VarValue> : VariantCodec<kVarValueVariant> {};
inline constexpr auto kDataValueRecord =
    with_rest(record<doc::DataValue>("DataValue", required("variable", &doc::DataValue::variable)),
              &doc::DataValue::value);
template <>
struct Codec<doc::DataValue> : WithRestCodec<kDataValueRecord> {};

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
