#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "codecs/encode.h"
#include "codecs/image.h"
#include "format/zip.h"
#include "io/import_dispatch.h"
#include "io/import_older.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace av::io {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes project(std::string_view description,
              std::vector<std::pair<std::string, Bytes>> images = {}) {
  format::ZipWriter w;
  EXPECT_TRUE(
      format::zip_add_stored(w, "document.json", Bytes(description.begin(), description.end()))
          .ok());
  for (const auto& [name, bytes] : images) EXPECT_TRUE(format::zip_add_stored(w, name, bytes).ok());
  return format::zip_finish(std::move(w)).value();
}

Bytes png(std::uint32_t w, std::uint32_t h, codecs::ChannelLayout layout, std::uint8_t v) {
  auto image =
      codecs::DecodedImage::from_raw(w, h, layout, codecs::SampleFormat::U8,
                                     Bytes(std::size_t{w} * h * codecs::channel_count(layout), v));
  return codecs::encode_image(image.value(), codecs::ImageFormat::Png, {}).value();
}

IoResult<ImportedDocument> open(const Bytes& bytes) {
  return import_document("old.zip", bytes, ImportProgress::none());
}

TEST(OlderProject, CanvasRules) {
  struct Case {
    std::string_view json;
    std::string error;
  };
  const Case cases[] = {
      {R"({"width":800.0,"height":10})",
       "unsupported: Quillmere 0.3 project: missing or invalid canvas size"},
      {R"({"width":60001,"height":10})",
       "unsupported: Quillmere 0.3 project: missing or invalid canvas size"},
      {R"({"width":60000,"height":1})", ""},
      {R"({"height":10})", "unsupported: Quillmere 0.3 project: missing or invalid canvas size"},
      {R"({"width":1,"height":1} x)", "unsupported: Quillmere 0.3 project: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.json));
    auto r = open(project(c.json));
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << r.error().text();
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().text().substr(0, c.error.size()), c.error);
    }
  }
}

TEST(OlderProject, DocumentSettingsAndWarnings) {
  struct Case {
    std::string_view dpi;
    float expected;
  };
  for (const Case& c :
       {Case{R"("dpi":0)", 1.0f}, Case{R"("dpi":1e9)", 100000.0f}, Case{R"("x":0)", 300.0f}}) {
    auto r = open(project(fmt::format(R"({{"width":4,"height":3,{}}})", c.dpi)));
    ASSERT_TRUE(r.ok());
    EXPECT_FLOAT_EQ(r->document.resolution_dpi, c.expected) << c.dpi;
    EXPECT_TRUE(r->converted_project);
  }
  auto r = open(project(R"({"width":4,"height":3,"working":"P3","mode":"gray",
      "guides":{"h":[1,"x",2.5],"v":[]},"layers":[]})"));
  ASSERT_TRUE(r.ok());
  const doc::Document& d = r->document;
  EXPECT_EQ(d.guides.horizontal, (std::vector<float>{1.0f, 2.5f}));
  ASSERT_TRUE(d.icc_profile);
  ASSERT_EQ(d.layers.size(), 1u);
  EXPECT_EQ(d.layers[0].name, "Background");
  EXPECT_EQ(raster::surface_read_region_bytes(std::get<raster::Surface>(d.layers[0].content.value),
                                              {3, 2, 4, 3}),
            (Bytes{255, 255, 255, 255}));
  EXPECT_EQ(r->warnings,
            std::vector<std::string>{"the project's image mode (CMYK or grayscale in 0.3) opens "
                                     "in RGB: use Image \u203a Mode to convert it"});
}

TEST(OlderProject, LayersOfEachKind) {
  const Bytes pixels = png(2, 2, codecs::ChannelLayout::Rgba, 200);
  const Bytes mask = png(2, 2, codecs::ChannelLayout::Gray, 64);
  auto r = open(project(R"({"width":10,"height":10,"dpi":300,"layers":[
      {"id":"a","kind":"image","name":"Pic","x":1.4,"y":2.6,"opacity":50,"blend":"plus","color":{},
       "vmask":{"nodes":[[0,0,0,0,0,0],[4,0,4,0,4,0],[4,4,4,4,4,4],[1]],"feather":2}},
      {"id":"b","kind":"image","name":"","color":1},
      {"kind":"text","text":"Hi","size":100,"fg":"##ff0000"},
      {"kind":"text","bold":false,"fg":"80ff0000"},
      {"kind":"shape","shape":"ellipse","w":4,"h":-4,"x":5,"y":5,"fill":"#00ff00"},
      {"kind":"shape","w":0.4,"h":9,"fill":"#00ff00"},
      {"kind":"shape","shape":"line","w":5,"h":5},
      {"kind":"blob","name":"Odd"},
      7]})",
                        {{"layers/a.png", pixels}, {"layers/a_masque.png", mask}}));
  ASSERT_TRUE(r.ok()) << r.error().text();
  const doc::Document& d = r->document;
  ASSERT_EQ(d.layers.size(), 5u);
  const doc::Layer& pic = d.layers[0];
  EXPECT_EQ(pic.name, "Pic");
  EXPECT_FLOAT_EQ(pic.opacity, 0.5f);
  EXPECT_EQ(pic.blend, color::BlendMode::LinearDodge);
  EXPECT_EQ(raster::surface_content_bounds(std::get<raster::Surface>(pic.content.value)),
            (color::Rect{1, 3, 3, 5}));
  ASSERT_TRUE(pic.mask);
  ASSERT_TRUE(pic.vector_mask);
  EXPECT_EQ(pic.vector_mask->path.subpaths[0].knots.size(), 3u);
  EXPECT_EQ(pic.vector_mask->path.subpaths[0].knots[1].anchor.x, 5.4);
  EXPECT_FLOAT_EQ(pic.vector_mask->feather, 2.0f);
  EXPECT_EQ(d.layers[1].name, "Layer");
  const auto& text = std::get<doc::TextContent>(d.layers[2].content.value);
  ASSERT_EQ(text.runs.size(), 1u);
  EXPECT_FLOAT_EQ(text.runs[0].style.size_pt, 24.0f);
  EXPECT_NEAR(*text.runs[0].style.leading_pt, 32.292f, 1e-3);
  EXPECT_EQ(text.runs[0].style.weight, 700);
  EXPECT_EQ(text.runs[0].style.color, (color::Color{color::ColorMode::Rgb, 1, 0, 0, 0, 1}));
  const auto& plain = std::get<doc::TextContent>(d.layers[3].content.value);
  EXPECT_EQ(plain.runs[0].style.weight, 400);
  EXPECT_FLOAT_EQ(plain.runs[0].style.color.alpha, 128.0f / 255.0f);
  EXPECT_EQ(d.layers[4].content.kind(), doc::LayerContent::Kind::Shape);
  EXPECT_EQ(
      r->warnings,
      (std::vector<std::string>{
          "layer \u201cLayer\u201d: its pixels couldn't be read (amvale: corrupt .amvale bundle: "
          "missing `layers/b.png`)",
          "layer \u201cOdd\u201d of an unknown kind (blob) was left out",
          "layer \u201cLayer\u201d of an unknown kind () was left out",
          "2 layer(s) had a 0.3 colour grading (wheels, curves, LUT): it isn't carried over; redo "
          "it with Image \u203a Adjustments or an adjustment layer"}));
}

TEST(OlderProject, HexColours) {
  EXPECT_EQ(parse_hex_color(" ##FF0000 "), (color::Color{color::ColorMode::Rgb, 1, 0, 0, 0, 1}));
  EXPECT_EQ(parse_hex_color("00ffffff")->alpha, 0.0f);
  EXPECT_FALSE(parse_hex_color("red"));
  EXPECT_FALSE(parse_hex_color("#fff"));
  EXPECT_FALSE(parse_hex_color("#ff00zz"));
}

}  // namespace
}  // namespace av::io
