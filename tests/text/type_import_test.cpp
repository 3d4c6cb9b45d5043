#include "text/type_import.h"

#include <gtest/gtest.h>

#include "text/type_layer.h"

namespace av::text {
namespace {

// A type-tool block with the given engine-data text (none: no item).
std::vector<std::uint8_t> block_with(std::optional<std::string> engine, std::optional<std::string> txt = "Hi",
                                     std::array<double, 6> transform = {1, 0, 0, 1, 0, 0},
                                     std::optional<std::array<double, 4>> bbox = std::nullopt) {
  TypeToolBlock b;
  b.transform = transform;
  psd::Descriptor& d = b.text;
  if (txt) {
    auto u = psd::psd_unicode_from_str(*txt);
    u.push_back(0);
    d = std::move(d).with_item("Txt ", psd::DescText{u});
  }
  if (bbox) {
    psd::Descriptor box = psd::descriptor_new("boundingBox");
    const char* keys[] = {"Left", "Top ", "Rght", "Btom"};
    for (std::size_t i = 0; i < 4; ++i) box = std::move(box).with_item(keys[i], psd::DescDouble{(*bbox)[i]});
    d = std::move(d).with_item("boundingBox", psd::DescObject{box});
  }
  if (engine) {
    d = std::move(d).with_item("EngineData", psd::DescRawData{std::vector<std::uint8_t>(engine->begin(), engine->end())});
  }
  return type_tool_block_write(b);
}

TEST(TypeImport, RoundTripOfAnExportedLayer) {
  doc::TextContent c;
  c.text = "Ab\xF0\x9F\x98\x80" "c\nsecond";
  doc::TextRun r0, r1;
  r0.len = 6;
  r0.style.font_family = "Space Mono";
  r0.style.weight = 700;
  r0.style.size_pt = 24;
  r0.style.underline = true;
  r1.len = c.text.size() - 6;
  r1.style.font_family = "Inter";
  r1.style.size_pt = 10;
  r1.style.kern = -50;
  r1.style.kerning = doc::Kerning::Off;
  c.runs = {r0, r1};
  doc::ParagraphRun p0, p1;
  p0.len = 8;
  p0.style.align = doc::TextAlign::Center;
  p0.style.space_after_pt = 6;
  p1.len = 6;
  c.paragraphs = {p0, p1};
  c.shape.frame = doc::TextShape::Box{10, 20, 300, 100};
  c.antialias = doc::TextAntialias::Crisp;
  c.transform.m = {1, 0, 0, 1, 40, 50};
  c.warp = doc::TextWarp{"warpArc", 30, 0, 0, true};
  const auto bytes = psd_type_descriptor_from_text(c, 144, std::nullopt);
  const auto back = text_content_from_type_tool_block(bytes, 144);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->text, c.text);
  EXPECT_EQ(back->transform, c.transform);
  EXPECT_EQ(back->antialias, doc::TextAntialias::Crisp);
  EXPECT_EQ(back->shape, c.shape);
  EXPECT_EQ(back->warp, c.warp);
  ASSERT_GE(back->runs.size(), 2u);
  EXPECT_EQ(back->runs[0].len, 6u);
  EXPECT_EQ(back->runs[0].style.postscript_name, std::optional<std::string>("SpaceMono-Bold"));
  EXPECT_EQ(back->runs[0].style.font_family, "Space Mono");
  EXPECT_EQ(back->runs[0].style.weight, 700);
  EXPECT_EQ(back->runs[0].style.size_pt, 24.0f);
  EXPECT_TRUE(back->runs[0].style.underline);
  EXPECT_EQ(back->size_pt, 24.0f);
  // The manual kern of the second run comes back on its characters.
  std::uint64_t total = 0;
  for (const auto& r : back->runs) total += r.len;
  EXPECT_EQ(total, c.text.size());
  EXPECT_EQ(back->runs.back().style.kern, -50.0f);
  EXPECT_EQ(back->runs.back().style.kerning, doc::Kerning::Off);
  ASSERT_EQ(back->paragraphs.size(), 2u);
  EXPECT_EQ(back->paragraphs[0].len, 8u);
  EXPECT_EQ(back->paragraphs[0].style.align, doc::TextAlign::Center);
  EXPECT_FLOAT_EQ(back->paragraphs[0].style.space_after_pt, 6.0f);
}

TEST(TypeImport, PlainPathAndTexts) {
  EXPECT_FALSE(text_content_from_type_tool_block(std::vector<std::uint8_t>(51, 0), 72));
  const auto plain = text_content_from_type_tool_block(block_with(std::nullopt, "a\rb"), 72);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->text, "a\nb");
  EXPECT_TRUE(plain->runs.empty());
  EXPECT_EQ(plain->size_pt, 12.0f);
  EXPECT_EQ(plain->antialias, doc::TextAntialias::Smooth);
  const std::string editor = "<< /EngineDict << /Editor << /Text (hello\r) >> >> >>";
  EXPECT_EQ(text_content_from_type_tool_block(block_with(editor, std::nullopt), 72)->text, "hello");
  EXPECT_EQ(text_content_from_type_tool_block(block_with(editor, ""), 72)->text, "");  // present but empty
  EXPECT_EQ(text_content_from_type_tool_block(block_with("<< /EngineDict << /Editor << /Text (\r) >> >> >>",
                                                         std::nullopt), 72)->text, "");
  EXPECT_EQ(text_content_from_type_tool_block(block_with("[ broken", "xy"), 72)->text, "xy");
  const auto vertical = text_content_from_type_tool_block(
      block_with("<< /EngineDict << /Rendered << /Shapes << /WritingDirection 2 >> >> >> >>"), 72);
  EXPECT_EQ(vertical->orientation, doc::TextOrientation::Vertical);
}

TEST(TypeImport, RunLengthsInUtf16Units) {
  const std::string e = "a\xF0\x9F\x98\x80" "b\r";
  const std::pair<double, std::uint64_t> cases[] = {{2, 5}, {3, 5}, {4, 6}, {0, 0}, {-3, 0}, {1e30, 7}};
  for (const auto& [units, bytes] : cases) {
    EXPECT_EQ(utf16_run_lengths_to_utf8(e, {units}), std::vector<std::uint64_t>{bytes}) << units;
  }
  EXPECT_EQ(utf16_run_lengths_to_utf8(e, {1, 2, 9}), (std::vector<std::uint64_t>{1, 4, 2}));
  const EngineValue mixed = engine_data_parse(std::string_view("[ 1 (x) 2.5 ]") == "" ? std::span<const std::uint8_t>{}
                                              : std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("[ 1 (x) 2.5 ]"), 13)).value();
  EXPECT_EQ(engine_data_numbers(&mixed), (std::vector<double>{1, 2.5}));
  EXPECT_TRUE(engine_data_numbers(nullptr).empty());
}

TEST(TypeImport, KerningMarksFromStyleRuns) {
  // Three characters: a style run of two (no kerning), then one with -50.
  const std::string e =
      "<< /EngineDict << /Editor << /Text (abc\r) >> /StyleRun << /RunArray [ "
      "<< /StyleSheet << /StyleSheetData << /Kerning 0 /AutoKerning true >> >> >> "
      "<< /StyleSheet << /StyleSheetData << /Kerning -50 >> >> >> ] /RunLengthArray [ 2 1 ] >> >> >>";
  const auto c = text_content_from_type_tool_block(block_with(e, "abc"), 72);
  ASSERT_TRUE(c);
  ASSERT_EQ(c->runs.size(), 3u);
  EXPECT_EQ(c->runs[1].len, 1u);
  EXPECT_EQ(c->runs[1].style.kern, -50.0f);
  EXPECT_EQ(c->runs[1].style.kerning, doc::Kerning::Off);
  EXPECT_EQ(c->runs[2].style.kerning, doc::Kerning::Metrics);
  // AutoKerning false over the fourth character marks the second.
  const std::string f =
      "<< /EngineDict << /Editor << /Text (abcd\r) >> /StyleRun << /RunArray [ "
      "<< /StyleSheet << /StyleSheetData << >> >> >> << /StyleSheet << /StyleSheetData << /AutoKerning false >> >> >> "
      "<< /StyleSheet << /StyleSheetData << >> >> >> ] /RunLengthArray [ 3 1 1 ] >> >> >>";
  const auto d = text_content_from_type_tool_block(block_with(f, "abcd"), 72);
  ASSERT_EQ(d->runs.size(), 3u);
  EXPECT_EQ(d->runs[0].len, 1u);
  EXPECT_EQ(d->runs[1].style.kerning, doc::Kerning::Off);
  EXPECT_EQ(d->runs[1].style.kern, 0.0f);
}

TEST(TypeImport, NormalSheetBoxAndAnchor) {
  const std::string sheets =
      "<< /EngineDict << /Editor << /Text (x\r) >> /StyleRun << /RunArray [ << /StyleSheet << /StyleSheetData << >> >> >> ] "
      "/RunLengthArray [ 2 ] >> /Rendered << /Shapes << /Children [ << /ShapeType 1 /Cookie << /Radozovor << "
      "/BoxBounds [ 10 20 110 70 ] >> >> >> ] >> >> >> /ResourceDict << /TheNormalStyleSheet 7 /StyleSheetSet [ "
      "<< /StyleSheetData << /FontSize 30 >> >> << /StyleSheetData << /FontSize 99 >> >> ] >> >>";
  const auto c = text_content_from_type_tool_block(block_with(sheets, "x"), 72);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->runs[0].style.size_pt, 30.0f);  // index 7 is outside: element 0
  EXPECT_EQ(c->shape.frame, (doc::TextShape{doc::TextShape::Box{10, 20, 100, 50}}.frame));
  const std::string anchor =
      "<< /EngineDict << /Rendered << /Shapes << /Children [ << /ShapeType 0 /Cookie << /Radozovor << "
      "/PointBase [ 0 0 ] >> >> >> ] >> >> >> >>";
  const std::array<double, 4> box{-2000, -3000, 100, 100};
  const auto moved = text_content_from_type_tool_block(block_with(anchor, "x", {1, 0, 0, 1, 5000, 6000}, box), 72);
  EXPECT_EQ(moved->transform.m[4], 3000.0);
  EXPECT_EQ(moved->transform.m[5], 3000.0);
  std::string off = anchor;
  off.replace(off.find("[ 0 0 ]"), 7, "[ 0 1 ]");
  const auto kept = text_content_from_type_tool_block(block_with(off, "x", {1, 0, 0, 1, 5000, 6000}, box), 72);
  EXPECT_EQ(kept->transform.m[4], 5000.0);
}

TEST(TypeImport, BlankText) {
  EXPECT_TRUE(type_layer_text_is_blank(block_with("<< /EngineDict << /Editor << /Text (  \n) >> >> >>")));
  EXPECT_FALSE(type_layer_text_is_blank(block_with("<< /EngineDict << /Editor << /Text ( x ) >> >> >>")));
  EXPECT_FALSE(type_layer_text_is_blank(block_with(std::nullopt)));
  EXPECT_FALSE(type_layer_text_is_blank(std::vector<std::uint8_t>(10, 0)));
}

}  // namespace
}  // namespace av::text
