#include "text/type_styles.h"

#include <gtest/gtest.h>

#include "text/type_tool_block.h"
#include "text/type_layer.h"

namespace av::text {
namespace {

using V = EngineValue;

std::vector<std::uint8_t> block_with(const std::string& engine, int text_index = 0) {
  TypeToolBlock b;
  b.transform = {2, 0, 0, 2, 7, 8};
  b.bounds = {1, 2, 3, 4};
  b.text = psd::descriptor_new("TxLr")
               .with_item("TextIndex", psd::DescInteger{text_index})
               .with_item("EngineData", psd::DescRawData{std::vector<std::uint8_t>(engine.begin(), engine.end())});
  return type_tool_block_write(b);
}

V engine_of(const std::vector<std::uint8_t>& bytes) {
  const auto b = type_tool_block_read(bytes);
  return engine_data_parse(b->text.get("EngineData")->as<psd::DescRawData>()->data).value();
}

const V& at(const V& v, std::initializer_list<std::string_view> keys) {
  const V* x = &v;
  for (auto k : keys) x = x->find(k);
  return *x;
}

TEST(SyncStyles, NamedStylesAndRunParents) {
  const std::string engine =
      "<< /EngineDict << /Editor << /Text (abcd\r) >> /StyleRun << /RunArray [ "
      "<< /StyleSheet << /Name (old) /Parent 5 /StyleSheetData << >> >> >> "
      "<< /StyleSheet << /StyleSheetData << >> >> >> << /StyleSheet << /StyleSheetData << >> >> >> ] "
      "/RunLengthArray [ 1 1 3 ] >> /ParagraphRun << /RunArray [ << /ParagraphSheet << /Parent 3 /Properties << >> >> >> ] >> >> "
      "/ResourceDict << /FontSet [ << /Name (Inter-Regular) >> ] /TheNormalStyleSheet 1.0 /StyleSheetSet [ "
      "<< /Name (first) >> << /Name (normal) >> << /Name (third) >> ] /ParagraphSheetSet [ << /Name (P) >> ] >> >>";
  doc::TextContent c;
  c.text = "abcd";
  doc::TextRun r0, r1, r2;
  r0.len = 1;
  r1.len = 1;
  r1.style.style_sheet = 9;
  r2.len = 2;
  r2.style.style_sheet = 5;  // not in the document
  c.runs = {r0, r1, r2};
  doc::ParagraphRun p;
  p.len = 4;
  p.style.style_sheet = 4;
  c.paragraphs = {p};
  doc::TextStyles styles = doc::text_styles_default();
  styles.character = {{7, "A", {}}, {9, "B", {}}};
  styles.paragraph = {{4, "Body", {}, {}}};
  const auto out = type_tool_block_sync_styles(block_with(engine), c, styles, 72);
  ASSERT_TRUE(out);
  const auto read = type_tool_block_read(*out);
  EXPECT_EQ(read->transform, (std::array<double, 6>{2, 0, 0, 2, 7, 8}));
  EXPECT_EQ(read->bounds, (std::array<std::int32_t, 4>{1, 2, 3, 4}));
  const V root = engine_of(*out);
  const auto& sheets = std::get<V::Array>(at(root, {"ResourceDict", "StyleSheetSet"}).v).items;
  ASSERT_EQ(sheets.size(), 3u);  // the normal sheet (element 1 before), then A and B
  EXPECT_EQ(sheets[0].find("Name")->v, V{V::String{"normal"}}.v);
  EXPECT_EQ(sheets[2].find("Name")->v, V{V::String{"B"}}.v);
  EXPECT_EQ(at(root, {"ResourceDict", "TheNormalStyleSheet"}).v, V{std::int64_t{0}}.v);
  EXPECT_EQ(std::get<V::Array>(at(root, {"ResourceDict", "ParagraphSheetSet"}).v).items.size(), 2u);
  const auto& runs = std::get<V::Array>(at(root, {"EngineDict", "StyleRun", "RunArray"}).v).items;
  EXPECT_EQ(runs[0].find("StyleSheet")->find("Name"), nullptr);  // always removed
  EXPECT_EQ(runs[0].find("StyleSheet")->find("Parent"), nullptr);
  EXPECT_EQ(runs[1].find("StyleSheet")->find("Parent")->v, V{std::int64_t{2}}.v);
  EXPECT_EQ(runs[2].find("StyleSheet")->find("Parent"), nullptr);
  const auto& pruns = std::get<V::Array>(at(root, {"EngineDict", "ParagraphRun", "RunArray"}).v).items;
  EXPECT_EQ(pruns[0].find("ParagraphSheet")->find("Parent")->v, V{std::int64_t{1}}.v);
  EXPECT_FALSE(type_tool_block_sync_styles(std::vector<std::uint8_t>(60, 0), c, styles, 72));
}

TEST(NamedStyles, QuickTestAndSheets) {
  const std::string two =
      "<< /ResourceDict << /StyleSheetSet [ << /Name (N) /StyleSheetData << /FontSize 20 >> >> "
      "<< /Name (S) /StyleSheetData << /FauxBold true >> >> << /Name (T) >> ] /ParagraphSheetSet [ "
      "<< /Name (P0) /Properties << /Justification 2 >> >> << /Name (P1) /DefaultStyleSheet 2 >> "
      "<< /Name (P2) /DefaultStyleSheet 0 >> ] >> /EngineDict << /Editor << /Text (ab\r) >> /StyleRun << /RunArray [ "
      "<< /StyleSheet << /Parent 0 >> >> << /StyleSheet << /Parent 2 >> >> << /StyleSheet << /Name (S) >> >> 5 ] "
      "/RunLengthArray [ 1 2 ] >> /ParagraphRun << /RunArray [ << /ParagraphSheet << /Name (P1) >> >> ] >> >> >>";
  EXPECT_TRUE(type_layer_has_named_styles(block_with(two)));
  EXPECT_FALSE(type_layer_has_named_styles(block_with("<< /ResourceDict << /StyleSheetSet [ 1 ] >> >>")));
  EXPECT_FALSE(type_layer_has_named_styles(block_with("<< /DocumentResources << /StyleSheetSet [ 1 2 ] >> >>")));
  const auto s = psd_text_styles_from_type_layer(block_with(two), 72);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->base_char.size_pt, 20.0f);
  ASSERT_EQ(s->character_sheets.size(), 2u);
  EXPECT_EQ(s->character_sheets[0].index, 1u);
  EXPECT_EQ(s->character_sheets[0].name, "S");
  EXPECT_TRUE(s->character_sheets[0].style.faux_bold);
  EXPECT_EQ(s->character_sheets[0].style.size_pt, 20.0f);  // over the normal sheet
  EXPECT_EQ(s->base_paragraph.align, doc::TextAlign::Center);
  ASSERT_EQ(s->paragraph_sheets.size(), 2u);
  EXPECT_TRUE(s->paragraph_sheets[0].default_char_style);
  EXPECT_FALSE(s->paragraph_sheets[1].default_char_style);  // the normal sheet
  EXPECT_EQ(s->style_run_refs,
            (std::vector<std::optional<std::size_t>>{std::nullopt, 2, 1, std::nullopt}));
  EXPECT_EQ(s->style_run_lengths, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(s->paragraph_run_refs, (std::vector<std::optional<std::size_t>>{1}));
  // The sheets read from the document resources too, and an outside normal index gives no base.
  const auto d = psd_text_styles_from_type_layer(
      block_with("<< /DocumentResources << /TheNormalStyleSheet 5 /StyleSheetSet [ << /Name (A) >> 7 ] >> >>"), 72);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->base_char, doc::CharStyle{});
  ASSERT_EQ(d->character_sheets.size(), 2u);
  EXPECT_EQ(d->character_sheets[1].name, "");
  EXPECT_FALSE(psd_text_styles_from_type_layer(block_with("<< >>"), 72));
}

TEST(GlobalKerning, FrameRunsSetKerningModes) {
  const std::string global_text =
      "/1 << /1 [ << /0 << /0 (abc\r) /6 << /0 [ << /1 2 /0 << /0 << /6 << /11 2 >> >> >> >> "
      "<< /1 0 /0 << /0 << /6 << /11 1 >> >> >> >> << /1 2 /0 << /0 << /6 << /11 0 >> >> >> >> ] >> >> >> ] >>";
  const auto body = engine_data_parse_dict_body(
      {reinterpret_cast<const std::uint8_t*>(global_text.data()), global_text.size()});
  ASSERT_TRUE(body);
  const V global{V::Dict{*body}};
  doc::TextContent c;
  c.text = "abc";
  apply_global_text_kerning(c, block_with("<< >>", 0), global);
  ASSERT_EQ(c.runs.size(), 2u);
  EXPECT_EQ(c.runs[0].len, 2u);
  EXPECT_EQ(c.runs[0].style.kerning, doc::Kerning::Optical);
  EXPECT_EQ(c.runs[1].style.kerning, doc::Kerning::Off);
  // Another text, or no frame index: nothing changes.
  doc::TextContent other;
  other.text = "abd";
  apply_global_text_kerning(other, block_with("<< >>", 0), global);
  EXPECT_TRUE(other.runs.empty());
  doc::TextContent negative;
  negative.text = "abc";
  apply_global_text_kerning(negative, block_with("<< >>", -1), global);
  EXPECT_TRUE(negative.runs.empty());
  EXPECT_EQ(engine_value_at_path(global, {}), global);
  EXPECT_FALSE(engine_value_at_path(global, {"9"}));
}

}  // namespace
}  // namespace av::text
