#pragma once
// The JSON declarations of the layer record, its content kinds, the
// document record and the manifest's top level. The layer record is read
// from the value tree when the bundle reads it layer by layer, and from
// buffered content inside a content record given as an array (a group's
// children there); both roads are these declarations.
//
// Heavy: include only in .cpp files.

#include "format/manifest/layer_records.h"
#include "format/manifest/manifest_effect_codecs.h"
#include "format/manifest/manifest_text_records.h"
#include "format/manifest/part_codecs.h"
#include "json/record.h"
#include "json/variant.h"

namespace av::format::mcodec {

// Defined below: a group's content holds a list of layers.
struct LayerMCodec;
using LayerListM = json::ListOf<LayerM, LayerMCodec>;

// ---- smart-object sources ----

inline constexpr auto kSmartEmbeddedRecord = record<SmartSourceM::Embedded>(
    "variant SmartSourceM::Embedded", required("file_name", &SmartSourceM::Embedded::file_name),
    required("blob", &SmartSourceM::Embedded::blob));
inline constexpr auto kSmartLinkedRecord = record<SmartSourceM::Linked>(
    "variant SmartSourceM::Linked", required("path", &SmartSourceM::Linked::path));
// Only ever inside a smart object's content, so always read as buffered
// content (an unsigned tag selects the variant by position).
inline constexpr auto kSmartSourceVariant =
    json::internally_tagged<SmartSourceM>(
        "SmartSourceM", "kind", &SmartSourceM::value,
        json::tag_record<SmartSourceM::Embedded>("embedded", "Embedded", kSmartEmbeddedRecord),
        json::tag_record<SmartSourceM::Linked>("linked", "Linked", kSmartLinkedRecord))
        .read_as_buffered();
using SmartSourceMCodec = json::VariantCodec<kSmartSourceVariant>;

// ---- artboards ----

inline constexpr auto kArtboardRecord =
    record<doc::Artboard>("Artboard", required("rect", &doc::Artboard::rect),
                          required<ArtboardBackgroundM>("background", &doc::Artboard::background),
                          defaulted("preset", &doc::Artboard::preset));
using ArtboardM = json::RecordCodec<kArtboardRecord>;

// ---- content kinds ----

namespace content {
using C = ContentM;

inline constexpr auto kRaster =
    record<C::Raster>("variant ContentM::Raster", required("surface", &C::Raster::surface));
inline constexpr auto kGroup = record<C::Group>(
    "variant ContentM::Group", required<LayerListM>("children", &C::Group::children),
    required("expanded", &C::Group::expanded),
    defaulted<json::OptionalOf<ArtboardM>>("artboard", &C::Group::artboard));
inline constexpr auto kAdjustment =
    record<C::Adjustment>("variant ContentM::Adjustment",
                          required<AdjustmentM>("adjustment", &C::Adjustment::adjustment));
inline constexpr auto kFill =
    record<C::Fill>("variant ContentM::Fill", required<FillM>("fill", &C::Fill::fill));
// No key is required; the path is not optional (null is refused).
inline constexpr auto kShape =
    record<C::Shape>("variant ContentM::Shape", optional<FillM>("fill", &C::Shape::fill),
                     optional("cache", &C::Shape::cache), optional("psd_raw", &C::Shape::psd_raw),
                     defaulted<PathM>("path", &C::Shape::path),
                     defaulted<json::OptionalOf<ShapeStrokeM>>("stroke", &C::Shape::stroke),
                     defaulted("live", &C::Shape::live));
// "perspective" is left out when there is none; the other absent values
// are written as null.
inline constexpr auto kSmart = record<C::Smart>(
    "variant ContentM::Smart", required<SmartSourceMCodec>("source", &C::Smart::source),
    required("transform", &C::Smart::transform),
    required("smart_filters", &C::Smart::smart_filters), optional("cache", &C::Smart::cache),
    optional("psd_raw", &C::Smart::psd_raw),
    defaulted("filters_enabled", &C::Smart::filters_enabled),
    defaulted<json::OptionalOf<MaskMCodec>>("filter_mask", &C::Smart::filter_mask),
    defaulted<json::OptionalOf<WarpM>>("warp", &C::Smart::warp),
    defaulted("stack_mode", &C::Smart::stack_mode),
    defaulted("perspective", &C::Smart::perspective).omitted_when_absent());
}  // namespace content

inline constexpr auto kContentVariant = json::internally_tagged<ContentM>(
    "ContentM", "kind", &ContentM::value,
    json::tag_record<ContentM::Raster>("raster", "Raster", content::kRaster),
    json::tag_record<ContentM::Group>("group", "Group", content::kGroup),
    json::tag_record<ContentM::Adjustment>("adjustment", "Adjustment", content::kAdjustment),
    json::tag_record<ContentM::Fill>("fill", "Fill", content::kFill),
    json::tag_record<ContentM::Text>("text", "Text",
                                     mtext::kTextContentRecord<SurfaceM, json::Codec<SurfaceM>>),
    json::tag_record<ContentM::Shape>("shape", "Shape", content::kShape),
    json::tag_record<ContentM::Smart>("smart", "Smart", content::kSmart));
using ContentMCodec = json::VariantCodec<kContentVariant>;

// ---- the layer record ----

// The three keys a writer leaves out when they hold what their absence
// reads as.
inline bool no_excluded_channels(const std::uint32_t& bits) {
  return bits == 0;
}
inline bool default_blend_if(const doc::BlendIf& b) {
  return doc::blend_if_is_default(b);
}
inline bool default_advanced(const doc::AdvancedBlending& a) {
  return a == doc::AdvancedBlending{};
}

// "mask", "psd_id" and "fill_cache" may be null but must stand in the array
// form; "vector_mask" and the last five may end it.
inline constexpr auto kLayerRecord = record<LayerM>(
    "LayerM", required("id", &LayerM::id), required("name", &LayerM::name),
    required("visible", &LayerM::visible), required("locks", &LayerM::locks),
    required("blend", &LayerM::blend), required("opacity", &LayerM::opacity),
    required("fill_opacity", &LayerM::fill_opacity), required("clipped", &LayerM::clipped),
    optional<MaskMCodec>("mask", &LayerM::mask),
    defaulted<json::OptionalOf<VectorMaskM>>("vector_mask", &LayerM::vector_mask),
    required<mfx::EffectsMCodec>("effects", &LayerM::effects), required("label", &LayerM::label),
    required<ContentMCodec>("content", &LayerM::content),
    required("psd_blocks", &LayerM::psd_blocks), optional("psd_id", &LayerM::psd_id),
    optional<FillCacheMCodec>("fill_cache", &LayerM::fill_cache),
    defaulted("link_group", &LayerM::link_group),
    defaulted("excluded_channels", &LayerM::excluded_channels).omitted_when(&no_excluded_channels),
    defaulted("blend_if", &LayerM::blend_if).omitted_when(&default_blend_if),
    defaulted("advanced", &LayerM::advanced).omitted_when(&default_advanced),
    defaulted<json::OptionalOf<VideoDataMCodec>>("video", &LayerM::video));
struct LayerMCodec : json::RecordCodec<kLayerRecord> {};

// ---- document metadata ----

inline bool no_text_entries(const std::vector<std::pair<std::string, std::string>>& text) {
  return text.empty();
}
inline constexpr auto kMetadataRecord = record<MetadataM>(
    "MetadataM", optional("xmp", &MetadataM::xmp), optional("exif", &MetadataM::exif),
    defaulted("text", &MetadataM::text).omitted_when(&no_text_entries),
    required("psd_resources", &MetadataM::psd_resources),
    required("psd_global_blocks", &MetadataM::psd_global_blocks));
using MetadataMCodec = json::RecordCodec<kMetadataRecord>;

// ---- the document record and the top level ----

inline bool no_slices(const SlicesM& s) {
  return s.list.empty();
}

inline constexpr auto kDocRecord = record<DocM>(
    "DocM", required("id", &DocM::id), required("name", &DocM::name), required("size", &DocM::size),
    required("resolution_dpi", &DocM::resolution_dpi), required("mode", &DocM::mode),
    required<SampleDepthCodec>("depth", &DocM::depth), optional("icc_profile", &DocM::icc_profile),
    required<LayerListM>("layers", &DocM::layers),
    required<json::ListOf<ChannelM, ChannelMCodec>>("channels", &DocM::channels),
    required<GuidesCodec>("guides", &DocM::guides), optional("selection", &DocM::selection),
    required<MetadataMCodec>("metadata", &DocM::metadata),
    required("global_light", &DocM::global_light),
    defaulted<json::ListOf<NamedPathM, NamedPathMCodec>>("paths", &DocM::paths),
    defaulted<json::OptionalOf<PathM>>("work_path", &DocM::work_path),
    defaulted("clipping_path", &DocM::clipping_path),
    defaulted<json::OptionalOf<ChannelMCodec>>("quick_mask", &DocM::quick_mask),
    defaulted<json::ListOf<PatternM, PatternMCodec>>("patterns", &DocM::patterns),
    defaulted<json::OptionalOf<ColorTableM>>("color_table", &DocM::color_table),
    defaulted("duotone", &DocM::duotone),
    defaulted<json::ListOf<LayerCompM, LayerCompMCodec>>("layer_comps", &DocM::layer_comps),
    defaulted("last_applied_comp", &DocM::last_applied_comp),
    defaulted<json::OptionalOf<LayerCompMCodec>>("last_document_state", &DocM::last_document_state),
    defaulted<VariablesM>("variables", &DocM::variables), defaulted("timeline", &DocM::timeline),
    defaulted<MeasurementM>("measurement", &DocM::measurement),
    defaulted<json::ListOf<doc::Note, NoteM>>("notes", &DocM::notes),
    defaulted<mtext::TextStylesM>("text_styles", &DocM::text_styles),
    defaulted<SlicesMCodec>("slices", &DocM::slices).omitted_when(&no_slices));
using DocMCodec = json::RecordCodec<kDocRecord>;

inline constexpr auto kManifestRecord = record<Manifest>(
    "Manifest", required("format_version", &Manifest::format_version),
    required("generator", &Manifest::generator),
    required<DocMCodec>("document", &Manifest::document),
    optional("thumbnail", &Manifest::thumbnail), optional("composite", &Manifest::composite));
using ManifestCodec = json::RecordCodec<kManifestRecord>;

}  // namespace av::format::mcodec
