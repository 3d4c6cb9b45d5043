#include "text/type_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace av::text {
namespace {

using V = EngineValue;

std::vector<std::string> keys(const V& v) {
  std::vector<std::string> out;
  if (const auto* d = std::get_if<V::Dict>(&v.v)) {
    for (const auto& [k, x] : d->entries) out.push_back(k);
  }
  return out;
}
std::vector<std::int64_t> ints(const V* v) {
  std::vector<std::int64_t> out;
  for (const auto& e : std::get<V::Array>(v->v).items) out.push_back(std::get<std::int64_t>(e.v));
  return out;
}
const V& at(const V& v, std::initializer_list<std::string_view> path) {
  const V* x = &v;
  for (auto k : path) {
    x = x->find(k);
    if (!x) throw std::runtime_error(std::string("missing ") + std::string(k));
  }
  return *x;
}
doc::TextContent content(std::string text, std::vector<doc::TextRun> runs = {}) {
  doc::TextContent c;
  c.text = std::move(text);
  c.font_family = "Inter";
  c.runs = std::move(runs);
  return c;
}
doc::TextRun run(std::uint64_t len, doc::Kerning k = doc::Kerning::Metrics, float kern = 0) {
  doc::TextRun r;
  r.len = len;
  r.style.font_family = "Inter";
  r.style.kerning = k;
  r.style.kern = kern;
  return r;
}
// (AutoKerning, Kerning) of each style run.
std::vector<std::pair<bool, std::int64_t>> style_runs(const V& root) {
  std::vector<std::pair<bool, std::int64_t>> out;
  for (const auto& e : std::get<V::Array>(at(root, {"EngineDict", "StyleRun", "RunArray"}).v).items) {
    const V& data = at(e, {"StyleSheet", "StyleSheetData"});
    out.emplace_back(std::get<bool>(data.find("AutoKerning")->v), std::get<std::int64_t>(data.find("Kerning")->v));
  }
  return out;
}

TEST(StyleSheetData, KeysAndValues) {
  doc::CharStyle s;
  s.size_pt = 12;
  s.kern = 12000;
  s.tracking = 2.5f;
  s.features = {{"salt", 1}, {"calt", 1}, {"swsh", 0}, {"ornm", 0}, {"ornm", 1}};
  const V d = style_sheet_data_from_char_style(s, 3, engine_length_scale(300));
  EXPECT_EQ(keys(d), (std::vector<std::string>{"Font", "FontSize", "FauxBold", "FauxItalic", "AutoLeading", "Leading",
                                               "HorizontalScale", "VerticalScale", "Tracking", "AutoKerning", "Kerning",
                                               "BaselineShift", "FontCaps", "Underline", "Strikethrough", "Ligatures",
                                               "DLigatures", "FillFlag", "FillColor", "ContextualLigatures",
                                               "StylisticAlternates", "Ornaments"}));
  EXPECT_EQ(d.find("Font")->v, V{std::int64_t{3}}.v);
  EXPECT_DOUBLE_EQ(std::get<double>(d.find("FontSize")->v), 50.0);
  EXPECT_EQ(d.find("AutoLeading")->v, V{true}.v);
  EXPECT_EQ(d.find("Leading")->v, V{0.0}.v);
  EXPECT_EQ(d.find("Kerning")->v, V{std::int64_t{10000}}.v);
  EXPECT_EQ(d.find("Tracking")->v, V{std::int64_t{3}}.v);
  const std::pair<float, std::int64_t> kerns[] = {{-0.5f, -1}, {NAN, 0}, {INFINITY, 0}, {-20000, -10000}};
  for (const auto& [k, want] : kerns) {
    s.kern = k;
    EXPECT_EQ(style_sheet_data_from_char_style(s, 0, 1).find("Kerning")->v, V{want}.v) << k;
  }
  s.tracking = -2.5f;
  EXPECT_EQ(style_sheet_data_from_char_style(s, 0, 1).find("Tracking")->v, V{std::int64_t{-3}}.v);
  s.color = {color::ColorMode::Grayscale, 0.25f, 0, 0, 0, 0.5f};
  EXPECT_EQ(std::get<V::Array>(at(style_sheet_data_from_char_style(s, 0, 1), {"FillColor", "Values"}).v).items.size(), 2u);
  s.color = {color::ColorMode::Cmyk, 0.1f, 0.2f, 0.3f, 0.4f, 1};
  EXPECT_EQ(at(style_sheet_data_from_char_style(s, 0, 1), {"FillColor", "Type"}).v, V{std::int64_t{2}}.v);
}

TEST(StyleSheetData, ParagraphPropertiesAndFontNames) {
  doc::ParagraphStyle p;
  p.align = doc::TextAlign::Center;
  p.first_line_indent_pt = 12;
  const V d = paragraph_sheet_properties(p, engine_length_scale(0));
  EXPECT_EQ(keys(d), (std::vector<std::string>{"Justification", "FirstLineIndent", "StartIndent", "EndIndent",
                                               "SpaceBefore", "SpaceAfter", "AutoHyphenate", "AutoLeading",
                                               "LeadingType"}));
  EXPECT_EQ(d.find("Justification")->v, V{std::int64_t{2}}.v);
  EXPECT_EQ(d.find("FirstLineIndent")->v, V{12.0}.v);
  EXPECT_EQ(d.find("AutoLeading")->v, V{static_cast<double>(1.2f)}.v);
  struct Case {
    const char* family;
    std::uint16_t weight;
    bool italic;
    const char* want;
  };
  const Case cases[] = {{"Open Sans", 700, true, "OpenSans-BoldItalic"}, {"", 400, false, "Inter-Regular"},
                        {"A", 450, true, "A-Italic"},                   {"A", 451, true, "A-MediumItalic"},
                        {"A", 0, false, "A-Thin"},                      {"   ", 900, false, "-Black"}};
  for (const auto& c : cases) {
    doc::CharStyle s;
    s.font_family = c.family;
    s.weight = c.weight;
    s.italic = c.italic;
    EXPECT_EQ(postscript_font_name(s), c.want);
  }
  doc::CharStyle named;
  named.postscript_name = "";
  EXPECT_EQ(postscript_font_name(named), "");
  EXPECT_EQ(keys(font_set_entry("X")), (std::vector<std::string>{"Name", "Script", "FontType", "Synthetic"}));
}

TEST(EngineDataFromText, FreshTree) {
  const V root = engine_data_from_text(content("ab\ncd"), nullptr, 72);
  EXPECT_EQ(keys(root), (std::vector<std::string>{"EngineDict", "ResourceDict", "DocumentResources"}));
  EXPECT_EQ(keys(at(root, {"EngineDict"})),
            (std::vector<std::string>{"Editor", "ParagraphRun", "StyleRun", "AntiAlias", "UseFractionalGlyphWidths",
                                      "Rendered"}));
  EXPECT_EQ(keys(at(root, {"ResourceDict"})),
            (std::vector<std::string>{"FontSet", "StyleSheetSet", "ParagraphSheetSet", "TheNormalStyleSheet",
                                      "TheNormalParagraphSheet"}));
  EXPECT_EQ(at(root, {"DocumentResources"}), at(root, {"ResourceDict"}));
  EXPECT_EQ(at(root, {"EngineDict", "Editor", "Text"}).v, V{V::String{"ab\rcd\r"}}.v);
  EXPECT_EQ(ints(&at(root, {"EngineDict", "ParagraphRun", "RunLengthArray"})), (std::vector<std::int64_t>{6}));
  EXPECT_EQ(at(root, {"EngineDict", "AntiAlias"}).v, V{std::int64_t{4}}.v);  // Smooth
  EXPECT_EQ(at(root, {"ResourceDict", "FontSet"}).v,
            (V{V::Array{{font_set_entry("Inter-Regular")}}}.v));
  // The written text reads back and writes the same text again (reals keep
  // five decimals, so the tree itself is not kept bit for bit).
  const auto text = engine_data_to_text(root);
  EXPECT_EQ(engine_data_to_text(engine_data_parse(text).value()), text);
}

TEST(EngineDataFromText, StyleRunsCarryKerning) {
  const V empty = engine_data_from_text(content(""), nullptr, 72);
  EXPECT_EQ(style_runs(empty), (std::vector<std::pair<bool, std::int64_t>>{{true, 0}}));
  EXPECT_EQ(ints(&at(empty, {"EngineDict", "StyleRun", "RunLengthArray"})), (std::vector<std::int64_t>{1}));
  const V off = engine_data_from_text(content("abc", {run(3, doc::Kerning::Off)}), nullptr, 72);
  EXPECT_EQ(style_runs(off), (std::vector<std::pair<bool, std::int64_t>>{{true, 0}, {false, 0}}));
  EXPECT_EQ(ints(&at(off, {"EngineDict", "StyleRun", "RunLengthArray"})), (std::vector<std::int64_t>{2, 2}));
  const V kern = engine_data_from_text(content("abc", {run(3, doc::Kerning::Metrics, 50)}), nullptr, 72);
  EXPECT_EQ(style_runs(kern), (std::vector<std::pair<bool, std::int64_t>>{{true, 0}, {false, 50}}));
  EXPECT_EQ(ints(&at(kern, {"EngineDict", "StyleRun", "RunLengthArray"})), (std::vector<std::int64_t>{1, 3}));
  const V astral = engine_data_from_text(content("\xF0\x9F\x98\x80"), nullptr, 72);
  EXPECT_EQ(ints(&at(astral, {"EngineDict", "StyleRun", "RunLengthArray"})), (std::vector<std::int64_t>{3}));
  EXPECT_EQ(ints(&at(astral, {"EngineDict", "ParagraphRun", "RunLengthArray"})), (std::vector<std::int64_t>{3}));
}

TEST(EngineDataFromText, MergesIntoPreviousData) {
  const std::string_view prev_text(
      "<< /EngineDict << /Editor << /Keep 1 /Text (old) >> /StyleRun << /IsJoinable 7 >> >> "
      "/ResourceDict << /FontSet [ << /Name (Old-Font) >> << /Name (Inter-Regular) >> ] "
      "/StyleSheetSet [ 1 2 ] >> /DocumentResources << /Own 1 >> /Extra true >>");
  const V previous =
      engine_data_parse({reinterpret_cast<const std::uint8_t*>(prev_text.data()), prev_text.size()}).value();
  const V root = engine_data_from_text(content("x"), &previous, 72);
  EXPECT_EQ(keys(root), (std::vector<std::string>{"EngineDict", "ResourceDict", "DocumentResources", "Extra"}));
  EXPECT_EQ(keys(at(root, {"EngineDict", "Editor"})), (std::vector<std::string>{"Keep", "Text"}));
  EXPECT_EQ(at(root, {"EngineDict", "StyleRun", "IsJoinable"}).v, V{std::int64_t{7}}.v);
  const auto& data = at(std::get<V::Array>(at(root, {"EngineDict", "StyleRun", "RunArray"}).v).items[0],
                        {"StyleSheet", "StyleSheetData"});
  EXPECT_EQ(data.find("Font")->v, V{std::int64_t{1}}.v);  // the old index is reused
  EXPECT_EQ(std::get<V::Array>(at(root, {"ResourceDict", "FontSet"}).v).items.size(), 2u);
  EXPECT_EQ(std::get<V::Array>(at(root, {"ResourceDict", "StyleSheetSet"}).v).items.size(), 2u);
  EXPECT_EQ(keys(at(root, {"DocumentResources"}))[0], "Own");  // updated in place
}

TEST(EngineDataFromText, VerticalPointText) {
  doc::TextContent c = content("x");
  c.orientation = doc::TextOrientation::Vertical;
  const V root = engine_data_from_text(c, nullptr, 72);
  const V& shapes = at(root, {"EngineDict", "Rendered", "Shapes"});
  EXPECT_EQ(shapes.find("WritingDirection")->v, V{std::int64_t{2}}.v);
  const V& shape = std::get<V::Array>(shapes.find("Children")->v).items[0];
  EXPECT_EQ(shape.find("Procession")->v, V{std::int64_t{1}}.v);
  EXPECT_EQ(at(shape, {"Lines", "WritingDirection"}).v, V{std::int64_t{2}}.v);
  EXPECT_TRUE(at(shape, {"Cookie", "Radozovor"}).find("PointBase"));
}

TEST(PsdTypeDescriptor, NewAndMergedBlocks) {
  doc::TextContent c = content("a\nb");
  const auto bytes = psd_type_descriptor_from_text(c, 72, std::nullopt);
  const auto block = type_tool_block_read(bytes);
  ASSERT_TRUE(block);
  std::vector<std::string> names;
  for (const psd::DescItem& item : block->text.items) names.push_back(item.key.text());
  EXPECT_EQ(names, (std::vector<std::string>{"Txt ", "textGridding", "Ornt", "AntA", "bounds", "boundingBox",
                                             "TextIndex", "EngineData"}));
  EXPECT_EQ(block->text.get("Txt ")->as<psd::DescText>()->units,
            (std::vector<std::uint16_t>{'a', '\r', 'b', 0}));
  EXPECT_EQ(block->bounds, (std::array<std::int32_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(psd::descriptor_enum_value(block->warp->items, "warpStyle"), std::optional<std::string>("warpNone"));

  // Over a stored block: extra items and a stored TextIndex stay.
  TypeToolBlock stored = *block;
  stored.text = std::move(stored.text).with_item("extra", psd::DescInteger{9});
  descriptor_set_item(stored.text, "TextIndex", psd::DescInteger{3});
  descriptor_set_item(stored.text, "EngineData", psd::DescRawData{{'<', '<'}});  // does not parse
  stored.warp = psd::descriptor_new("warp").with_item("warpStyle", desc_enum("warpStyle", "warpArc"));
  c.psd_raw = doc::SharedBytes(type_tool_block_write(stored));
  c.shape.frame = doc::TextShape::Box{10.5f, 20.25f, 100, 50};
  const auto merged = type_tool_block_read(psd_type_descriptor_from_text(c, 72, std::nullopt));
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->text.items.size(), 9u);
  EXPECT_EQ(merged->text.items[8].key.text(), "extra");
  EXPECT_EQ(*merged->text.get("TextIndex"), psd::DescValue(psd::DescInteger{3}));
  EXPECT_EQ(merged->bounds, (std::array<std::int32_t, 4>{10, 20, 111, 71}));
  const auto* left = merged->text.get("bounds")->as<psd::DescObject>();
  ASSERT_TRUE(left);
  EXPECT_EQ(left->value->items[0].value.as<psd::DescUnitFloat>()->value, 10.5);
  // The stored warpArc is gone with the layer's warp: the default is written.
  EXPECT_EQ(psd::descriptor_enum_value(merged->warp->items, "warpStyle"), std::optional<std::string>("warpNone"));
  // The engine data was rebuilt from the default root.
  const auto* raw = merged->text.get("EngineData")->as<psd::DescRawData>();
  ASSERT_TRUE(raw);
  EXPECT_TRUE(engine_data_parse(raw->data).ok());
  // A stored block shorter than 52 bytes is ignored.
  c.psd_raw = doc::SharedBytes(std::vector<std::uint8_t>(40, 0));
  EXPECT_EQ(type_tool_block_read(psd_type_descriptor_from_text(c, 72, std::nullopt))->text.items.size(), 8u);
  // The layer's own warp.
  c.warp = doc::TextWarp{"warpFlag", 20, 0, 0, false};
  const auto warped = type_tool_block_read(psd_type_descriptor_from_text(c, 72, std::nullopt));
  EXPECT_EQ(psd::descriptor_enum_value(warped->warp->items, "warpStyle"), std::optional<std::string>("warpFlag"));
  EXPECT_EQ(psd::descriptor_enum_value(warped->warp->items, "warpRotate"), std::optional<std::string>("Vrtc"));
}

}  // namespace
}  // namespace av::text
