#pragma once
// The manifest forms of text: character and paragraph styles, the runs that
// lay them over the UTF-8 text (lengths in bytes), font features and
// variations, the text frame, orientation, anti-aliasing and warp, and the
// document's style sheets (TextStyles).
//
// The types are the document model's (doc/text_style.h, doc/text.h). Where
// its stored form is the manifest's it is used as it stands (paragraph
// styles, font features and variations, the text warp); the character style
// holds a colour, which the manifest writes field by field at its own width,
// and the text frame is written member by member, so those are declared
// again here, as are the runs and the style sheets that hold them.
//
// Every style attribute has a default: an absent key, or an array form that
// ends early, keeps it. Only "style_sheet" is left out when a style has none;
// every other optional attribute is written as null.
//
// Heavy (record declarations): include in .cpp files and tests.

#include "doc/record_codecs.h"
#include "doc/text.h"
#include "doc/text_style.h"
#include "format/manifest/manifest_records.h"
#include "format/manifest/manifest_text_content.h"
#include "json/record.h"
#include "json/variant.h"

namespace av::format::mtext {

using json::defaulted;
using json::record;
using json::required;
using json::UnitText;

// An attribute map: any JSON object, kept whole with its entries in byte
// order of their names ("a map" for anything else).
struct AttrMapM {
  using value_type = json::Object;
  static bool read(json::Value&& v, json::Object& out, json::ValueCtx& cx) {
    json::Object* o = v.object_if();
    if (!o) return cx.fail(json::invalid_type(json::describe(v), json::kExpectMap));
    out = std::move(*o);
    return true;
  }
  static bool read(json::TextReader& r, json::Object& out) {
    return json::read_via_value(r, out, [](json::Value&& v, json::Object& o, json::ValueCtx& cx) {
      return read(std::move(v), o, cx);
    });
  }
  static json::Value to_value(const json::Object& x) { return json::Value(x); }
  static void write(json::Writer& w, const json::Object& x) { w.value(json::Value(x)); }
};

// Unit enumerations of text: a one-key object naming the variant carries
// null (or, in buffered content, an empty object).
template <typename E>
using TextEnum = json::EnumCodec<E, UnitText::Unit>;

namespace style {
using C = doc::CharStyle;
}  // namespace style

inline constexpr auto kCharStyleRecord = record<doc::CharStyle>(
    "CharStyle", defaulted("font_family", &style::C::font_family),
    defaulted("font_style", &style::C::font_style),
    defaulted("postscript_name", &style::C::postscript_name),
    defaulted("weight", &style::C::weight), defaulted("italic", &style::C::italic),
    defaulted("size_pt", &style::C::size_pt), defaulted<ColorCodec>("color", &style::C::color),
    defaulted("tracking", &style::C::tracking), defaulted("leading_pt", &style::C::leading_pt),
    defaulted("baseline_shift_pt", &style::C::baseline_shift_pt),
    defaulted("horizontal_scale", &style::C::horizontal_scale),
    defaulted("vertical_scale", &style::C::vertical_scale),
    defaulted("underline", &style::C::underline),
    defaulted("strikethrough", &style::C::strikethrough),
    defaulted("faux_bold", &style::C::faux_bold), defaulted("faux_italic", &style::C::faux_italic),
    defaulted<TextEnum<doc::Kerning>>("kerning", &style::C::kerning),
    defaulted("kern", &style::C::kern), defaulted<TextEnum<doc::Caps>>("caps", &style::C::caps),
    defaulted("ligatures", &style::C::ligatures),
    defaulted("discretionary_ligatures", &style::C::discretionary_ligatures),
    defaulted("features", &style::C::features), defaulted("variations", &style::C::variations),
    defaulted("language", &style::C::language),
    defaulted("style_sheet", &style::C::style_sheet).omitted_when_absent());
using CharStyleM = json::RecordCodec<kCharStyleRecord>;

// The document model's paragraph style form, its enumerations expecting
// "unit" for a payload.
using ParagraphStyleM = json::RecordCodec<json::kParagraphStyleRecordFor<UnitText::Unit>>;

inline constexpr auto kTextRunRecord =
    record<doc::TextRun>("TextRun", required("len", &doc::TextRun::len),
                         required<CharStyleM>("style", &doc::TextRun::style));
using TextRunM = json::RecordCodec<kTextRunRecord>;
using TextRunsM = json::ListOf<doc::TextRun, TextRunM>;

inline constexpr auto kParagraphRunRecord =
    record<doc::ParagraphRun>("ParagraphRun", required("len", &doc::ParagraphRun::len),
                              required<ParagraphStyleM>("style", &doc::ParagraphRun::style));
using ParagraphRunM = json::RecordCodec<kParagraphRunRecord>;
using ParagraphRunsM = json::ListOf<doc::ParagraphRun, ParagraphRunM>;

using FontFeatureM = json::Codec<doc::FontFeature>;
using FontVariationM = json::Codec<doc::FontVariation>;

// "Point", or {"Box": {"x", "y", "width", "height"}}.
inline constexpr auto kTextBoxRecord = record<doc::TextShape::Box>(
    "variant TextShape::Box", required("x", &doc::TextShape::Box::x),
    required("y", &doc::TextShape::Box::y), required("width", &doc::TextShape::Box::width),
    required("height", &doc::TextShape::Box::height));
inline constexpr auto kTextShapeVariant = json::tagged<doc::TextShape>(
    &doc::TextShape::frame, json::unit<doc::TextShape::Point>("Point"),
    json::struct_variant<doc::TextShape::Box>("Box", kTextBoxRecord));
using TextShapeM = json::StreamVariantCodec<kTextShapeVariant>;

using TextOrientationM = TextEnum<doc::TextOrientation>;
using TextAntialiasM = TextEnum<doc::TextAntialias>;

// {"style", "value", "horizontal_distortion", "vertical_distortion",
// "horizontal"}, all required; the style name is kept as written.
using TextWarpM = json::Codec<doc::TextWarp>;

// The text kind of layer content: the members after its tag ("kind":
// "text"). The first five are required; the cache and the raw data are
// elements of the array form (null for none), which may end after them.
template <typename Surface, typename SurfaceCodec>
inline constexpr auto kTextContentRecord = record<TextContentM<Surface>>(
    "variant ContentM::Text", required("text", &TextContentM<Surface>::text),
    required("font_family", &TextContentM<Surface>::font_family),
    required("size_pt", &TextContentM<Surface>::size_pt),
    required<ColorCodec>("color", &TextContentM<Surface>::color),
    required("transform", &TextContentM<Surface>::transform),
    json::optional<SurfaceCodec>("cache", &TextContentM<Surface>::cache),
    json::optional("psd_raw", &TextContentM<Surface>::psd_raw),
    defaulted<TextRunsM>("runs", &TextContentM<Surface>::runs),
    defaulted<ParagraphRunsM>("paragraphs", &TextContentM<Surface>::paragraphs),
    defaulted<TextShapeM>("shape", &TextContentM<Surface>::shape),
    defaulted<TextOrientationM>("orientation", &TextContentM<Surface>::orientation),
    defaulted<TextAntialiasM>("antialias", &TextContentM<Surface>::antialias),
    defaulted<json::OptionalOf<TextWarpM>>("warp", &TextContentM<Surface>::warp));

// ---- style sheets ----

inline constexpr auto kCharacterStyleDefRecord = record<doc::CharacterStyleDef>(
    "CharacterStyleDef", defaulted("id", &doc::CharacterStyleDef::id),
    defaulted("name", &doc::CharacterStyleDef::name),
    defaulted<AttrMapM>("attrs", &doc::CharacterStyleDef::attrs));
using CharacterStyleDefM = json::RecordCodec<kCharacterStyleDefRecord>;

inline constexpr auto kParagraphStyleDefRecord = record<doc::ParagraphStyleDef>(
    "ParagraphStyleDef", defaulted("id", &doc::ParagraphStyleDef::id),
    defaulted("name", &doc::ParagraphStyleDef::name),
    defaulted<AttrMapM>("para_attrs", &doc::ParagraphStyleDef::para_attrs),
    defaulted<AttrMapM>("char_attrs", &doc::ParagraphStyleDef::char_attrs));

// A present definition starts from the empty one (id 0, no name), whatever
// the value it replaces: the basic style's name "Basic Paragraph" belongs to
// the default of TextStyles, not to a definition that leaves its name out.
struct ParagraphStyleDefM : json::RecordCodec<kParagraphStyleDefRecord> {
  using Base = json::RecordCodec<kParagraphStyleDefRecord>;
  using Base::to_value;
  using Base::write;
  static bool read(json::Value&& v, doc::ParagraphStyleDef& out, json::ValueCtx& cx) {
    out = doc::ParagraphStyleDef{};
    return Base::read(std::move(v), out, cx);
  }
  static bool read(json::TextReader& r, doc::ParagraphStyleDef& out) {
    out = doc::ParagraphStyleDef{};
    return Base::read(r, out);
  }
};

inline constexpr auto kTextStylesRecord = record<doc::TextStyles>(
    "TextStyles",
    defaulted<json::ListOf<doc::CharacterStyleDef, CharacterStyleDefM>>(
        "character", &doc::TextStyles::character),
    defaulted<json::ListOf<doc::ParagraphStyleDef, ParagraphStyleDefM>>(
        "paragraph", &doc::TextStyles::paragraph),
    defaulted<ParagraphStyleDefM>("basic", &doc::TextStyles::basic),
    defaulted("psd_raw", &doc::TextStyles::psd_raw));
using TextStylesM = json::RecordCodec<kTextStylesRecord>;

}  // namespace av::format::mtext
