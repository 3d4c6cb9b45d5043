#pragma once
// The manifest forms of layer effects: the effect list of a layer or of a
// layer comp's appearance (EffectsM), the ten effect kinds with their
// records, the effects' gradient, paints, contours, the bevel's parts and the
// document's global light.
//
// The effect types are the document model's (doc/effects.h). Its stored
// forms of paints, contours, colours and effects exist only as value trees
// (written with their keys in byte order); the manifest writes every record
// member by member in declared order, each float at its own width, so the
// records that hold one of those are declared again here. Where the stored
// form is the manifest's (FxCommon, curve points, the global light) it is used
// as it stands.
//
// Read from the parsed manifest (json::Source::Tree) or from the buffered
// content of a tagged record (json::Source::Buffered): the content of the
// overlay kinds, of a pattern paint and of a custom contour is an object on
// the tree and also an array in buffered content; every other record takes
// both forms on both roads.
//
// Heavy (record declarations): include in .cpp files and tests.

#include <string_view>

#include "doc/record_codecs.h"
#include "format/manifest/manifest_effects.h"
#include "format/manifest/manifest_records.h"
#include "format/manifest/paint_codecs.h"
#include "json/record.h"
#include "json/variant.h"

namespace av::format::mfx {

using json::defaulted;
using json::record;
using json::required;

using mcodec::ColorStopM;
using mcodec::ColorStopsM;
using mcodec::F32;
using mcodec::F32Pair;
using mcodec::GradientM;
using mcodec::kGradientRecord;

// "Linear", or {"Custom": {"name", "points"}}.
inline constexpr auto kContourCustomRecord = record<doc::Contour::Custom>(
    "variant Contour::Custom", required("name", &doc::Contour::Custom::name),
    required("points", &doc::Contour::Custom::points));
inline constexpr auto kContourVariant = json::tagged<doc::Contour>(
    &doc::Contour::curve, json::unit<doc::Contour::Linear>("Linear"),
    json::struct_variant<doc::Contour::Custom>("Custom", kContourCustomRecord));
using ContourM = json::StreamVariantCodec<kContourVariant>;

// {"Color": colour}, {"Gradient": gradient} or {"Pattern": {"name", "id", "scale"}}.
inline constexpr auto kFxPatternRecord = record<doc::FxPaint::Pattern>(
    "variant FxPaint::Pattern", required("name", &doc::FxPaint::Pattern::name),
    required("id", &doc::FxPaint::Pattern::id), required("scale", &doc::FxPaint::Pattern::scale));
inline constexpr auto kFxPaintVariant = json::tagged<doc::FxPaint>(
    &doc::FxPaint::paint, json::newtype<color::Color, ColorCodec>("Color"),
    json::newtype<doc::Gradient, GradientM>("Gradient"),
    json::struct_variant<doc::FxPaint::Pattern>("Pattern", kFxPatternRecord));
using FxPaintM = json::StreamVariantCodec<kFxPaintVariant>;

inline constexpr auto kShadowRecord = record<doc::Shadow>(
    "Shadow", required("common", &doc::Shadow::common),
    required<ColorCodec>("color", &doc::Shadow::color), required("angle", &doc::Shadow::angle),
    required("use_global_light", &doc::Shadow::use_global_light),
    required("distance", &doc::Shadow::distance), required("spread", &doc::Shadow::spread),
    required("size", &doc::Shadow::size), required<ContourM>("contour", &doc::Shadow::contour),
    required("anti_alias", &doc::Shadow::anti_alias), required("noise", &doc::Shadow::noise),
    required("knocks_out", &doc::Shadow::knocks_out));
using ShadowM = json::RecordCodec<kShadowRecord>;

inline constexpr auto kGlowRecord = record<doc::Glow>(
    "Glow", required("common", &doc::Glow::common),
    required<FxPaintM>("paint", &doc::Glow::paint), required("technique", &doc::Glow::technique),
    required("spread", &doc::Glow::spread), required("size", &doc::Glow::size),
    required<ContourM>("contour", &doc::Glow::contour),
    required("anti_alias", &doc::Glow::anti_alias), required("range", &doc::Glow::range),
    required("jitter", &doc::Glow::jitter), required("noise", &doc::Glow::noise),
    required("source", &doc::Glow::source));
using GlowM = json::RecordCodec<kGlowRecord>;

inline constexpr auto kStrokeFxRecord = record<doc::StrokeFx>(
    "StrokeFx", required("common", &doc::StrokeFx::common), required("size", &doc::StrokeFx::size),
    required("position", &doc::StrokeFx::position),
    required<FxPaintM>("paint", &doc::StrokeFx::paint));
using StrokeFxM = json::RecordCodec<kStrokeFxRecord>;

inline constexpr auto kSatinRecord = record<doc::Satin>(
    "Satin", required("common", &doc::Satin::common),
    required<ColorCodec>("color", &doc::Satin::color), required("angle", &doc::Satin::angle),
    required("distance", &doc::Satin::distance), required("size", &doc::Satin::size),
    required<ContourM>("contour", &doc::Satin::contour),
    required("anti_alias", &doc::Satin::anti_alias), required("invert", &doc::Satin::invert));
using SatinM = json::RecordCodec<kSatinRecord>;

inline constexpr auto kBevelContourRecord = record<doc::BevelContour>(
    "BevelContour", required<ContourM>("contour", &doc::BevelContour::contour),
    required("range", &doc::BevelContour::range),
    required("anti_alias", &doc::BevelContour::anti_alias));
using BevelContourM = json::RecordCodec<kBevelContourRecord>;

// Every key required, link and phase too.
inline constexpr auto kBevelTextureRecord = record<doc::BevelTexture>(
    "BevelTexture", required("name", &doc::BevelTexture::name),
    required("id", &doc::BevelTexture::id), required("scale", &doc::BevelTexture::scale),
    required("depth", &doc::BevelTexture::depth), required("invert", &doc::BevelTexture::invert),
    required("link", &doc::BevelTexture::link),
    required<F32Pair>("phase", &doc::BevelTexture::phase));
using BevelTextureM = json::RecordCodec<kBevelTextureRecord>;

// No "common": its own switch first, and FxCommon records for the highlight
// and the shadow. The contour and texture parts are null or absent for none,
// and the array form may end before either.
inline constexpr auto kBevelRecord = record<doc::Bevel>(
    "Bevel", required("enabled", &doc::Bevel::enabled), required("style", &doc::Bevel::style),
    required("technique", &doc::Bevel::technique), required("depth", &doc::Bevel::depth),
    required("up", &doc::Bevel::up), required("size", &doc::Bevel::size),
    required("soften", &doc::Bevel::soften), required("angle", &doc::Bevel::angle),
    required("altitude", &doc::Bevel::altitude),
    required("use_global_light", &doc::Bevel::use_global_light),
    required<ContourM>("gloss_contour", &doc::Bevel::gloss_contour),
    required("highlight", &doc::Bevel::highlight),
    required<ColorCodec>("highlight_color", &doc::Bevel::highlight_color),
    required("shadow", &doc::Bevel::shadow),
    required<ColorCodec>("shadow_color", &doc::Bevel::shadow_color),
    defaulted<json::OptionalOf<BevelContourM>>("contour", &doc::Bevel::contour),
    defaulted<json::OptionalOf<BevelTextureM>>("texture", &doc::Bevel::texture));
using BevelM = json::RecordCodec<kBevelRecord>;

// The overlays carry their fields directly; the pattern overlay's angle,
// link and phase have defaults (0, true, [0, 0]).
inline constexpr auto kColorOverlayRecord = record<doc::Effect::ColorOverlay>(
    "variant Effect::ColorOverlay", required("common", &doc::Effect::ColorOverlay::common),
    required<ColorCodec>("color", &doc::Effect::ColorOverlay::color));
inline constexpr auto kGradientOverlayRecord = record<doc::Effect::GradientOverlay>(
    "variant Effect::GradientOverlay", required("common", &doc::Effect::GradientOverlay::common),
    required<GradientM>("gradient", &doc::Effect::GradientOverlay::gradient),
    required("dither", &doc::Effect::GradientOverlay::dither));
inline constexpr auto kPatternOverlayRecord = record<doc::Effect::PatternOverlay>(
    "variant Effect::PatternOverlay", required("common", &doc::Effect::PatternOverlay::common),
    required("name", &doc::Effect::PatternOverlay::name),
    required("id", &doc::Effect::PatternOverlay::id),
    required("scale", &doc::Effect::PatternOverlay::scale),
    defaulted("angle", &doc::Effect::PatternOverlay::angle),
    defaulted("link", &doc::Effect::PatternOverlay::link),
    defaulted<F32Pair>("phase", &doc::Effect::PatternOverlay::phase));

// One effect: an object whose one key is the kind, in the order of
// doc::Effect::Kind.
inline constexpr auto kEffectVariant = json::tagged<doc::Effect>(
    &doc::Effect::fx, json::newtype<doc::Effect::DropShadow, ShadowM>("DropShadow"),
    json::newtype<doc::Effect::InnerShadow, ShadowM>("InnerShadow"),
    json::newtype<doc::Effect::OuterGlow, GlowM>("OuterGlow"),
    json::newtype<doc::Effect::InnerGlow, GlowM>("InnerGlow"),
    json::newtype<doc::Effect::Stroke, StrokeFxM>("Stroke"),
    json::struct_variant<doc::Effect::ColorOverlay>("ColorOverlay", kColorOverlayRecord),
    json::struct_variant<doc::Effect::GradientOverlay>("GradientOverlay", kGradientOverlayRecord),
    json::struct_variant<doc::Effect::PatternOverlay>("PatternOverlay", kPatternOverlayRecord),
    json::newtype<doc::Effect::Satin, SatinM>("Satin"),
    json::newtype<doc::Effect::BevelEmboss, BevelM>("BevelEmboss"));
using EffectM = json::StreamVariantCodec<kEffectVariant>;
using EffectListM = json::ListOf<doc::Effect, EffectM>;

// psd_raw may be absent from the object but is an element of the array form
// (null for none); the array may end before reference.
inline constexpr auto kEffectsRecord = record<EffectsM>(
    "EffectsM", required("enabled", &EffectsM::enabled),
    required<EffectListM>("items", &EffectsM::items), json::optional("psd_raw", &EffectsM::psd_raw),
    defaulted<json::OptionalOf<json::ArrayAsTuple<double, 2>>>("reference",
                                                               &EffectsM::reference));
using EffectsMCodec = json::RecordCodec<kEffectsRecord>;

// {"angle", "altitude"}, both required: the document model's form.
using GlobalLightM = json::Codec<doc::GlobalLight>;

}  // namespace av::format::mfx

template <>
struct av::json::Codec<av::format::EffectsM> : av::format::mfx::EffectsMCodec {};
