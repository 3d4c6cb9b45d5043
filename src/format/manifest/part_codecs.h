#pragma once
// The manifest forms of the records that the layer and document records
// hold, as declarations for the JSON layer (json/record.h, json/variant.h).
// Every record is read from the parsed manifest (the value tree) or from the
// buffered content of a tagged record (json::Source::Buffered), and written
// member by member in declaration order by the pretty writer.
//
// Where the document model's declaration (doc/record_codecs.h) already is
// the manifest's form it is used as it stands: path parts, levels channels,
// curve points, hue ranges, timeline, clipping path, duotone and its inks,
// smart filters, variable definitions and data sets, advanced blending and
// blend-if ranges. The forms below differ from the document model's stored
// forms: the manifest writes colours, paths, fills and gradients member by
// member in declaration order (the stored forms write their value tree, keys
// in byte order), and several records take defaults the stored forms do not.
//
// Heavy: include only in .cpp files.

#include <array>
#include <cstdint>
#include <string_view>

#include "doc/record_codecs.h"
#include "format/manifest/manifest_records.h"
#include "format/manifest/part_records.h"
#include "json/record.h"
#include "json/variant.h"

namespace av::format::mcodec {

using json::defaulted;
using json::optional;
using json::record;
using json::required;
using json::Source;
using json::TextReader;
using json::Value;
using json::ValueCtx;
using json::Writer;

// ---- shared value forms ----

// A record of two members whose form is the array [a, b] ("a tuple of size
// 2", or "an array of length 2" where the form is a fixed array), each member
// read with its own codec.
template <typename T, auto A, typename CA, auto B, typename CB,
          json::Fixed Form = json::Fixed::Tuple>
struct PairForm {
  using value_type = T;
  static bool read(Value&& v, T& out, ValueCtx& cx) {
    return json::detail::read_fixed_value<2>(
        std::move(v), json::detail::fixed_expectation(Form, 2), cx, [&](std::size_t i, Value&& e) {
          return i == 0 ? CA::read(std::move(e), out.*A, cx) : CB::read(std::move(e), out.*B, cx);
        });
  }
  static bool read(TextReader& r, T& out) {
    return json::detail::read_fixed_text<2>(r, json::detail::fixed_expectation(Form, 2),
                                            [&](std::size_t i) {
                                              return i == 0 ? CA::read(r, out.*A)
                                                            : CB::read(r, out.*B);
                                            });
  }
  static Value to_value(const T& x) {
    json::Array a;
    a.push_back(CA::to_value(x.*A));
    a.push_back(CB::to_value(x.*B));
    return Value(std::move(a));
  }
  static void write(Writer& w, const T& x) {
    w.begin_array();
    CA::write(w, x.*A);
    CB::write(w, x.*B);
    w.end_array();
  }
};

using ColorM = ColorCodec;

using F32 = json::Codec<float>;
// [position, colour] and [position, opacity].
using ColorStopM = PairForm<doc::ColorStop, &doc::ColorStop::location, F32,
                            &doc::ColorStop::color, ColorM>;
using ColorStopsM = json::ListOf<doc::ColorStop, ColorStopM>;
using F32Pair = json::ArrayAsTuple<float, 2>;

// A path, its subpaths, knots and points: the document model's records,
// written in declaration order.
using PathM = json::RecordCodec<json::kPathRecord>;

// ---- pixel formats and surfaces ----

using PixelFormatM = PixelFormatCodec;

inline constexpr auto kTileRefRecord =
    record<TileRef>("TileRef", required("tx", &TileRef::tx), required("ty", &TileRef::ty),
                    required("hash", &TileRef::hash));

inline constexpr auto kSurfaceRecord = record<SurfaceM>(
    "SurfaceM", required<PixelFormatM>("format", &SurfaceM::format),
    required("default", &SurfaceM::default_pixel), required("tiles", &SurfaceM::tiles));

}  // namespace av::format::mcodec

template <>
struct av::json::Codec<av::format::TileRef>
    : av::json::RecordCodec<av::format::mcodec::kTileRefRecord> {};
template <>
struct av::json::Codec<av::format::SurfaceM>
    : av::json::RecordCodec<av::format::mcodec::kSurfaceRecord> {};

namespace av::format::mcodec {

// ---- video ----

inline constexpr auto kVideoFileRecord = record<VideoSource::File>(
    "variant VideoSource::File", required("path", &VideoSource::File::path));
inline constexpr auto kVideoSourceVariant = json::tagged<VideoSource>(
    &VideoSource::value, json::unit<VideoSource::Blank>("Blank"),
    json::struct_variant<VideoSource::File>("File", kVideoFileRecord));
using VideoSourceM = json::StreamVariantCodec<kVideoSourceVariant>;

inline constexpr auto kVideoDataRecord =
    record<VideoDataM>("VideoDataM", required("frames", &VideoDataM::frames),
                       required<VideoSourceM>("source", &VideoDataM::source),
                       required("fps", &VideoDataM::fps),
                       defaulted("show_altered", &VideoDataM::show_altered));
using VideoDataMCodec = json::RecordCodec<kVideoDataRecord>;

// ---- gradients and fills ----

// The fill gradient: five values required, the last five defaulted (the
// layout box is the layer's own unless told otherwise).
inline doc::Fill::Gradient fill_gradient_start() {
  doc::Fill::Gradient g;
  g.align = true;
  return g;
}
inline constexpr auto kFillGradientRecord = record<doc::Fill::Gradient>(
    "variant Fill::Gradient", required<ColorStopsM>("stops", &doc::Fill::Gradient::stops),
    required("angle", &doc::Fill::Gradient::angle), required("scale", &doc::Fill::Gradient::scale),
    required("style", &doc::Fill::Gradient::style),
    required("reverse", &doc::Fill::Gradient::reverse),
    defaulted("opacity_stops", &doc::Fill::Gradient::opacity_stops),
    defaulted("midpoints", &doc::Fill::Gradient::midpoints),
    defaulted<F32Pair>("offset", &doc::Fill::Gradient::offset),
    defaulted("dither", &doc::Fill::Gradient::dither),
    defaulted("align", &doc::Fill::Gradient::align));
inline constexpr auto kFillPatternRecord = record<doc::Fill::Pattern>(
    "variant Fill::Pattern", required("name", &doc::Fill::Pattern::name),
    required("scale", &doc::Fill::Pattern::scale), defaulted("id", &doc::Fill::Pattern::id),
    defaulted("angle", &doc::Fill::Pattern::angle), defaulted("link", &doc::Fill::Pattern::link),
    defaulted<F32Pair>("phase", &doc::Fill::Pattern::phase));
inline constexpr auto kFillVariant = json::tagged<doc::Fill>(
    &doc::Fill::paint,
    json::newtype_field<doc::Fill::Solid, ColorM>("Solid", &doc::Fill::Solid::color, "color"),
    json::struct_variant<doc::Fill::Gradient>("Gradient", kFillGradientRecord)
        .starting_from(&fill_gradient_start),
    json::struct_variant<doc::Fill::Pattern>("Pattern", kFillPatternRecord));
using FillM = json::StreamVariantCodec<kFillVariant>;

// The gradient of layer-effect paints: all eight keys required.
inline constexpr auto kGradientRecord = record<doc::Gradient>(
    "Gradient", required<ColorStopsM>("stops", &doc::Gradient::stops),
    required("opacity_stops", &doc::Gradient::opacity_stops),
    required("style", &doc::Gradient::style), required("angle", &doc::Gradient::angle),
    required("scale", &doc::Gradient::scale), required("reverse", &doc::Gradient::reverse),
    required("align", &doc::Gradient::align),
    required<F32Pair>("offset", &doc::Gradient::offset));
using GradientM = json::RecordCodec<kGradientRecord>;

inline constexpr auto kFillCacheRecord = record<FillCacheM>(
    "FillCacheM", required<FillM>("fill", &FillCacheM::fill),
    required("surface", &FillCacheM::surface));
using FillCacheMCodec = json::RecordCodec<kFillCacheRecord>;

// ---- warps and shape strokes (inside buffered content only) ----

// A mesh point is the array [x, y].
using PointArrayM = PairForm<doc::Point, &doc::Point::x, json::Codec<double>, &doc::Point::y,
                             json::Codec<double>, json::Fixed::Array>;
inline constexpr auto kBezierMeshRecord = record<doc::BezierMesh>(
    "BezierMesh", required("us", &doc::BezierMesh::us), required("vs", &doc::BezierMesh::vs),
    required<json::ListOf<doc::Point, PointArrayM>>("points", &doc::BezierMesh::points));
using BezierMeshM = json::RecordCodec<kBezierMeshRecord>;

// Only the style and the bounds are required; the style is spelt in lower
// camel case ("arcLower").
inline constexpr auto kWarpRecord = record<doc::Warp>(
    "Warp", required<WarpStyleCodec>("style", &doc::Warp::style),
    defaulted("bend", &doc::Warp::bend), defaulted("hDistort", &doc::Warp::h_distort),
    defaulted("vDistort", &doc::Warp::v_distort), defaulted("vertical", &doc::Warp::vertical),
    required("bounds", &doc::Warp::bounds), defaulted<json::OptionalOf<BezierMeshM>>("mesh", &doc::Warp::mesh));
using WarpM = json::RecordCodec<kWarpRecord>;

// Defaulted as a whole: every key may be absent (3 px, solid opaque black,
// centred, butt caps, miter joins limited at 100, no dashes).
inline constexpr auto kShapeStrokeRecord = record<doc::ShapeStroke>(
    "ShapeStroke", defaulted("width", &doc::ShapeStroke::width),
    defaulted<FillM>("paint", &doc::ShapeStroke::paint),
    defaulted("opacity", &doc::ShapeStroke::opacity), defaulted("align", &doc::ShapeStroke::align),
    defaulted("cap", &doc::ShapeStroke::cap), defaulted("join", &doc::ShapeStroke::join),
    defaulted("miter_limit", &doc::ShapeStroke::miter_limit),
    defaulted("dashes", &doc::ShapeStroke::dashes),
    defaulted("dash_offset", &doc::ShapeStroke::dash_offset));
using ShapeStrokeM =
    json::RecordCodec<kShapeStrokeRecord, &doc::codec::shape_stroke_json_default>;

// ---- artboard background (inside buffered content only) ----

// "white", "black", "transparent", or {"custom": colour}.
inline constexpr auto kArtboardBackgroundVariant = json::tagged<doc::ArtboardBackground>(
    &doc::ArtboardBackground::value, json::unit<doc::ArtboardBackground::White>("white"),
    json::unit<doc::ArtboardBackground::Black>("black"),
    json::unit<doc::ArtboardBackground::Transparent>("transparent"),
    json::newtype_field<doc::ArtboardBackground::Custom, ColorM>(
        "custom", &doc::ArtboardBackground::Custom::color, "color"));
using ArtboardBackgroundM = json::StreamVariantCodec<kArtboardBackgroundVariant>;

// ---- masks, channels, patterns, saved paths ----

inline constexpr auto kMaskRecord = record<MaskM>(
    "MaskM", required("surface", &MaskM::surface), required("enabled", &MaskM::enabled),
    required("linked", &MaskM::linked), required("density", &MaskM::density),
    required("feather", &MaskM::feather));
using MaskMCodec = json::RecordCodec<kMaskRecord>;

inline constexpr auto kVectorMaskRecord = record<doc::VectorMask>(
    "VectorMask", required<PathM>("path", &doc::VectorMask::path),
    required("enabled", &doc::VectorMask::enabled), required("linked", &doc::VectorMask::linked),
    required("density", &doc::VectorMask::density),
    required("feather", &doc::VectorMask::feather));
using VectorMaskM = json::RecordCodec<kVectorMaskRecord>;

using SpotInkM = PairForm<SpotInk, &SpotInk::first, ColorM, &SpotInk::second, F32>;
// "spot" may be left out of the object only: the array form must hold it
// (null for an ordinary channel).
inline constexpr auto kChannelRecord = record<ChannelM>(
    "ChannelM", required("name", &ChannelM::name), required("surface", &ChannelM::surface),
    optional<SpotInkM>("spot", &ChannelM::spot), defaulted<ColorM>("color", &ChannelM::color),
    defaulted("opacity", &ChannelM::opacity), defaulted("indicates", &ChannelM::indicates));
using ChannelMCodec = json::RecordCodec<kChannelRecord>;

inline constexpr auto kPatternRecord = record<PatternM>(
    "PatternM", required("id", &PatternM::id), required("name", &PatternM::name),
    required("width", &PatternM::width), required("height", &PatternM::height),
    required("surface", &PatternM::surface));
using PatternMCodec = json::RecordCodec<kPatternRecord>;

inline constexpr auto kNamedPathRecord = record<NamedPathM>(
    "NamedPathM", required("name", &NamedPathM::name),
    required<PathM>("path", &NamedPathM::path), defaulted("psd_raw", &NamedPathM::psd_raw));
using NamedPathMCodec = json::RecordCodec<kNamedPathRecord>;

// ---- layer comps ----

inline constexpr auto kCompAppearanceRecord = record<CompAppearanceM>(
    "CompAppearanceM", required("blend", &CompAppearanceM::blend),
    required("opacity", &CompAppearanceM::opacity),
    required("fill_opacity", &CompAppearanceM::fill_opacity),
    required("effects", &CompAppearanceM::effects));
using CompAppearanceMCodec = json::RecordCodec<kCompAppearanceRecord>;

// Only "layer" is required; the array form may end after it.
inline constexpr auto kCompStateRecord = record<CompStateM>(
    "CompStateM", required("layer", &CompStateM::layer),
    defaulted("visible", &CompStateM::visible), defaulted("position", &CompStateM::position),
    defaulted<json::OptionalOf<CompAppearanceMCodec>>("appearance", &CompStateM::appearance));
using CompStateMCodec = json::RecordCodec<kCompStateRecord>;

inline constexpr auto kLayerCompRecord = record<LayerCompM>(
    "LayerCompM", required("id", &LayerCompM::id), required("name", &LayerCompM::name),
    defaulted("comment", &LayerCompM::comment),
    required("apply_visibility", &LayerCompM::apply_visibility),
    required("apply_position", &LayerCompM::apply_position),
    required("apply_appearance", &LayerCompM::apply_appearance),
    defaulted<json::ListOf<CompStateM, CompStateMCodec>>("states", &LayerCompM::states));
using LayerCompMCodec = json::RecordCodec<kLayerCompRecord>;

// ---- colour table ----

inline constexpr auto kColorTableRecord = record<doc::ColorTable>(
    "ColorTable", required("colors", &doc::ColorTable::colors),
    defaulted("transparent", &doc::ColorTable::transparent));
using ColorTableM = json::RecordCodec<kColorTableRecord>;

// ---- measurement, count groups, notes ----

inline constexpr auto kRulerRecord = record<doc::Ruler>(
    "Ruler", required("start", &doc::Ruler::start), required("end", &doc::Ruler::end),
    defaulted("protractor", &doc::Ruler::protractor));
using RulerM = json::RecordCodec<kRulerRecord>;

inline constexpr auto kCountGroupRecord = record<doc::CountGroup>(
    "CountGroup", defaulted("name", &doc::CountGroup::name),
    defaulted<ColorM>("color", &doc::CountGroup::color),
    defaulted("marker_size", &doc::CountGroup::marker_size),
    defaulted("label_size", &doc::CountGroup::label_size),
    defaulted("visible", &doc::CountGroup::visible),
    defaulted("points", &doc::CountGroup::points));
using CountGroupM = json::RecordCodec<kCountGroupRecord>;

inline constexpr auto kMeasurementRecord = record<doc::Measurement>(
    "Measurement", defaulted("scale", &doc::Measurement::scale),
    defaulted<json::ListOf<doc::CountGroup, CountGroupM>>("count_groups",
                                                          &doc::Measurement::count_groups),
    defaulted<json::UsizeCodec>("active_count_group", &doc::Measurement::active_count_group),
    defaulted<json::OptionalOf<RulerM>>("ruler", &doc::Measurement::ruler));
using MeasurementM = json::RecordCodec<kMeasurementRecord>;

inline constexpr auto kNoteRecord = record<doc::Note>(
    "Note", defaulted("author", &doc::Note::author), defaulted<ColorM>("color", &doc::Note::color),
    defaulted("text", &doc::Note::text), defaulted("position", &doc::Note::position),
    defaulted("popup", &doc::Note::popup), defaulted("open", &doc::Note::open),
    defaulted("modified", &doc::Note::modified));
using NoteM = json::RecordCodec<kNoteRecord>;

// ---- slices ----

inline constexpr auto kSliceRecord = record<SliceM>(
    "Slice", defaulted("id", &SliceM::id), defaulted("groupId", &SliceM::groupId),
    defaulted("origin", &SliceM::origin), defaulted("layer", &SliceM::layer),
    defaulted("name", &SliceM::name), defaulted("rect", &SliceM::rect),
    defaulted("kind", &SliceM::kind), defaulted("url", &SliceM::url),
    defaulted("target", &SliceM::target), defaulted("message", &SliceM::message),
    defaulted("alt", &SliceM::alt), defaulted("cellTextIsHtml", &SliceM::cellTextIsHtml),
    defaulted("cellText", &SliceM::cellText),
    defaulted("horizontalAlign", &SliceM::horizontalAlign),
    defaulted("verticalAlign", &SliceM::verticalAlign),
    defaulted("background", &SliceM::background), defaulted("outsets", &SliceM::outsets));
using SliceMCodec = json::RecordCodec<kSliceRecord>;

inline constexpr auto kSlicesRecord = record<SlicesM>(
    "Slices", defaulted("groupName", &SlicesM::groupName),
    defaulted<json::ListOf<SliceM, SliceMCodec>>("list", &SlicesM::list));
using SlicesMCodec = json::RecordCodec<kSlicesRecord>;

// ---- variables ----

inline constexpr auto kVariablesRecord = record<doc::Variables>(
    "Variables", defaulted("defs", &doc::Variables::defs),
    defaulted("data_sets", &doc::Variables::data_sets),
    defaulted<json::OptionalOf<json::UsizeCodec>>("active", &doc::Variables::active));
using VariablesM = json::RecordCodec<kVariablesRecord>;

// ---- adjustments ----

namespace adjust {
using A = doc::Adjustment;
using json::ArrayOf;

// The six hue ranges a HueSaturation without "ranges" takes, centred 60
// degrees apart.
A::HueSaturation hue_saturation_start();
inline constexpr auto kBrightnessContrast = record<A::BrightnessContrast>(
    "variant Adjustment::BrightnessContrast",
    required("brightness", &A::BrightnessContrast::brightness),
    required("contrast", &A::BrightnessContrast::contrast),
    required("legacy", &A::BrightnessContrast::legacy));
inline constexpr auto kLevels = record<A::Levels>(
    "variant Adjustment::Levels", required("master", &A::Levels::master),
    required("per_channel", &A::Levels::per_channel), defaulted("space", &A::Levels::space),
    defaulted("black", &A::Levels::black));
inline constexpr auto kCurves = record<A::Curves>(
    "variant Adjustment::Curves", required("master", &A::Curves::master),
    required("per_channel", &A::Curves::per_channel), defaulted("space", &A::Curves::space),
    defaulted("black", &A::Curves::black));
inline constexpr auto kExposure = record<A::Exposure>(
    "variant Adjustment::Exposure", required("exposure", &A::Exposure::exposure),
    required("offset", &A::Exposure::offset), required("gamma", &A::Exposure::gamma));
inline constexpr auto kVibrance = record<A::Vibrance>(
    "variant Adjustment::Vibrance", required("vibrance", &A::Vibrance::vibrance),
    required("saturation", &A::Vibrance::saturation));
inline constexpr auto kHueSaturation = record<A::HueSaturation>(
    "variant Adjustment::HueSaturation", required("hue", &A::HueSaturation::hue),
    required("saturation", &A::HueSaturation::saturation),
    required("lightness", &A::HueSaturation::lightness),
    required("colorize", &A::HueSaturation::colorize),
    defaulted("ranges", &A::HueSaturation::ranges));
inline constexpr auto kColorBalance = record<A::ColorBalance>(
    "variant Adjustment::ColorBalance", required("shadows", &A::ColorBalance::shadows),
    required("midtones", &A::ColorBalance::midtones),
    required("highlights", &A::ColorBalance::highlights),
    required("preserve_luminosity", &A::ColorBalance::preserve_luminosity));
inline constexpr auto kBlackWhite = record<A::BlackWhite>(
    "variant Adjustment::BlackWhite", required("weights", &A::BlackWhite::weights),
    optional("tint", &A::BlackWhite::tint));
inline constexpr auto kPhotoFilter = record<A::PhotoFilter>(
    "variant Adjustment::PhotoFilter", required("color", &A::PhotoFilter::color),
    required("density", &A::PhotoFilter::density),
    required("preserve_luminosity", &A::PhotoFilter::preserve_luminosity));
inline constexpr auto kChannelMixer = record<A::ChannelMixer>(
    "variant Adjustment::ChannelMixer", required("matrix", &A::ChannelMixer::matrix),
    required("monochrome", &A::ChannelMixer::monochrome));
// "lut" may be left out of the object only: the array form must hold it.
inline constexpr auto kColorLookup = record<A::ColorLookup>(
    "variant Adjustment::ColorLookup", required("name", &A::ColorLookup::name),
    json::FieldDef<A::ColorLookup, doc::Shared<std::vector<float>>,
                   doc::codec::OptionalSharedOf<std::vector<float>>>{
        "lut", &A::ColorLookup::lut, json::Presence::Optional},
    required("size", &A::ColorLookup::size),
    defaulted("tetrahedral", &A::ColorLookup::tetrahedral),
    defaulted("dither", &A::ColorLookup::dither));
inline constexpr auto kPosterize = record<A::Posterize>(
    "variant Adjustment::Posterize", required("levels", &A::Posterize::levels));
inline constexpr auto kThreshold = record<A::Threshold>(
    "variant Adjustment::Threshold", required("level", &A::Threshold::level));
inline constexpr auto kGradientMap = record<A::GradientMap>(
    "variant Adjustment::GradientMap", required("stops", &A::GradientMap::stops),
    required("reverse", &A::GradientMap::reverse), defaulted("dither", &A::GradientMap::dither));
inline constexpr auto kSelectiveColor = record<A::SelectiveColor>(
    "variant Adjustment::SelectiveColor", required("relative", &A::SelectiveColor::relative),
    required("adjustments", &A::SelectiveColor::adjustments));
inline constexpr auto kUnsupported = record<A::Unsupported>(
    "variant Adjustment::Unsupported", required("psd_key", &A::Unsupported::psd_key),
    required("raw", &A::Unsupported::raw));
}  // namespace adjust

inline constexpr auto kAdjustmentVariant = json::tagged<doc::Adjustment>(
    &doc::Adjustment::params,
    json::struct_variant<adjust::A::BrightnessContrast>("BrightnessContrast",
                                                        adjust::kBrightnessContrast),
    json::struct_variant<adjust::A::Levels>("Levels", adjust::kLevels),
    json::struct_variant<adjust::A::Curves>("Curves", adjust::kCurves),
    json::struct_variant<adjust::A::Exposure>("Exposure", adjust::kExposure),
    json::struct_variant<adjust::A::Vibrance>("Vibrance", adjust::kVibrance),
    json::struct_variant<adjust::A::HueSaturation>("HueSaturation", adjust::kHueSaturation)
        .starting_from(&adjust::hue_saturation_start),
    json::struct_variant<adjust::A::ColorBalance>("ColorBalance", adjust::kColorBalance),
    json::struct_variant<adjust::A::BlackWhite>("BlackWhite", adjust::kBlackWhite),
    json::struct_variant<adjust::A::PhotoFilter>("PhotoFilter", adjust::kPhotoFilter),
    json::struct_variant<adjust::A::ChannelMixer>("ChannelMixer", adjust::kChannelMixer),
    json::struct_variant<adjust::A::ColorLookup>("ColorLookup", adjust::kColorLookup),
    json::unit<adjust::A::Invert>("Invert"),
    json::struct_variant<adjust::A::Posterize>("Posterize", adjust::kPosterize),
    json::struct_variant<adjust::A::Threshold>("Threshold", adjust::kThreshold),
    json::struct_variant<adjust::A::GradientMap>("GradientMap", adjust::kGradientMap),
    json::struct_variant<adjust::A::SelectiveColor>("SelectiveColor", adjust::kSelectiveColor),
    json::struct_variant<adjust::A::Unsupported>("Unsupported", adjust::kUnsupported));
// Read from the buffered content of an adjustment layer's content record.
using AdjustmentM = json::StreamVariantCodec<kAdjustmentVariant>;

}  // namespace av::format::mcodec
