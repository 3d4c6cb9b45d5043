// Text layers and the document's style sheets through a saved and reopened
// bundle: the rendered cache, the raw PSD data, multi-run text over
// characters of one to four UTF-8 bytes, paragraphs, frame, warp and styles
// come back as they were, and saving again gives the same bytes.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "doc/document.h"
#include "doc/text.h"
#include "format/bundle/bundle.h"
#include "format/zip.h"
#include "raster/surface.h"

namespace {

using namespace av;
using color::ColorMode;
using color::PixelFormat;
using color::SampleDepth;

doc::TextContent multi_run_text() {
  doc::TextContent t;
  t.text = "Grüße, 世界\n🎨";  // 9 + 6 + 1 + 4 bytes
  t.font_family = "Inter";
  t.size_pt = 24.0f;
  t.color = {ColorMode::Rgb, 0.2f, 0.4f, 0.6f, 0.0f, 1.0f};
  t.transform.m = {1.0, 0.0, 0.0, 1.0, 40.0, 60.5};
  raster::Surface cache = raster::surface_new(PixelFormat{ColorMode::Rgb, SampleDepth::U8, true});
  raster::surface_set_pixel_f32(cache, 300, 7, std::vector<float>{1.0f, 0.5f, 0.0f, 1.0f});
  t.cache = std::move(cache);
  t.psd_raw = doc::SharedBytes(doc::Bytes{'T', 'y', 'S', 'h', 0, 1});
  doc::CharStyle bold;
  bold.font_family = "Inter";
  bold.font_style = "Bold";
  bold.weight = 700;
  bold.leading_pt = 30.0f;
  bold.features = {{"liga", 0}};
  bold.language = "de";
  bold.style_sheet = 2;
  t.runs = {{9, doc::CharStyle{}}, {7, bold}, {4, doc::CharStyle{}}};
  doc::ParagraphStyle centred;
  centred.align = doc::TextAlign::Center;
  centred.style_sheet = 3;
  t.paragraphs = {{16, doc::ParagraphStyle{}}, {4, centred}};
  t.shape = doc::TextShape{doc::TextShape::Box{40.0f, 60.0f, 300.0f, 120.0f}};
  t.orientation = doc::TextOrientation::Vertical;
  t.antialias = doc::TextAntialias::Crisp;
  t.warp = doc::TextWarp{"flag", 25.0f, 0.0f, -10.0f, false};
  return t;
}

doc::Document text_document() {
  doc::Document d = doc::document_new("Text", 600, 400, ColorMode::Rgb, SampleDepth::U8);
  doc::Layer text{doc::LayerContent{multi_run_text()}};
  text.name = "Title";
  text.effects.items.push_back(doc::Effect{doc::Effect::DropShadow{}});
  // A bare point text inside a group: no cache, no raw data, no runs.
  doc::TextContent plain;
  plain.text = "x";
  doc::Layer inner{doc::LayerContent{std::move(plain)}};
  inner.name = "Plain";
  std::vector<doc::Layer> children;
  children.push_back(std::move(inner));
  doc::Layer group{doc::LayerContent{doc::GroupContent{std::move(children)}}};
  group.name = "Group";
  d.layers.push_back(std::move(text));
  d.layers.push_back(std::move(group));
  d.text_styles.character.push_back(
      doc::CharacterStyleDef{2, "Emphasis", json::Object{{"weight", json::Value(700)}}});
  d.text_styles.paragraph.push_back(doc::ParagraphStyleDef{
      3, "Heading", json::Object{{"align", json::Value("Center")}}, json::Object{}});
  d.text_styles.basic.para_attrs.insert_or_assign("auto_leading", json::Value(1.25));
  return d;
}

const doc::TextContent& text_of(const doc::Layer& l) {
  return std::get<doc::TextContent>(l.content.value);
}

}  // namespace

TEST(BundleText, TextLayersAndStylesComeBackAsSaved) {
  const doc::Document d = text_document();
  auto saved = format::encode_bundle(d);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  auto opened = format::open_bundle_bytes(saved.value());
  ASSERT_TRUE(opened.ok()) << opened.error().text();
  const doc::Document& back = opened.value();

  ASSERT_EQ(back.layers.size(), 2u);
  EXPECT_EQ(back.layers[0].name, "Title");
  EXPECT_EQ(back.layers[0].effects, d.layers[0].effects);
  EXPECT_EQ(text_of(back.layers[0]), text_of(d.layers[0]));
  ASSERT_TRUE(text_of(back.layers[0]).psd_raw);
  EXPECT_EQ(*text_of(back.layers[0]).psd_raw, *text_of(d.layers[0]).psd_raw);
  const auto* children = back.layers[1].content.children();
  ASSERT_NE(children, nullptr);
  ASSERT_EQ(children->size(), 1u);
  EXPECT_EQ(text_of((*children)[0]), text_of((*d.layers[1].content.children())[0]));
  EXPECT_FALSE(text_of((*children)[0]).cache);
  EXPECT_EQ(back.text_styles, d.text_styles);

  auto again = format::encode_bundle(back);
  ASSERT_TRUE(again.ok()) << again.error().text();
  EXPECT_EQ(again.value(), saved.value());

  // The cache is stored as a tile and the raw data as a blob; run lengths
  // stay byte counts of the UTF-8 text.
  auto archive = format::zip_parse(saved.value());
  ASSERT_TRUE(archive.ok());
  std::size_t tiles = 0, blobs = 0;
  std::string manifest;
  for (const auto& e : archive.value().entries) {
    tiles += e.name.rfind("tiles/", 0) == 0;
    blobs += e.name.rfind("blobs/", 0) == 0;
    if (e.name == "manifest.json") {
      auto raw = format::zip_read_entry(archive.value(), e, 1 << 24);
      ASSERT_TRUE(raw.ok());
      manifest.assign(raw.value().begin(), raw.value().end());
    }
  }
  EXPECT_EQ(tiles, 1u);
  EXPECT_EQ(blobs, 1u);
  EXPECT_NE(manifest.find("\"text\": \"Grüße, 世界\\n🎨\""), std::string::npos);
  EXPECT_NE(manifest.find("\"len\": 7,"), std::string::npos);
  EXPECT_NE(manifest.find("\"text_styles\": {\n      \"character\": [\n"), std::string::npos)
      << manifest;
}

// A text layer's NaN is refused by the guard with its path before anything
// is written.
TEST(BundleText, NonFiniteStyleValueRefusesTheSave) {
  doc::Document d = text_document();
  std::get<doc::TextContent>(d.layers[0].content.value).runs[1].style.tracking =
      std::numeric_limits<float>::quiet_NaN();
  auto saved = format::encode_bundle(d);
  ASSERT_FALSE(saved.ok());
  const auto* e = saved.error().as<format::FormatError::NonFinite>();
  ASSERT_NE(e, nullptr) << saved.error().text();
  EXPECT_EQ(e->path, "document.layers[0].content.runs[1].style.tracking");
}
