#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <zlib.h>

#include "doc/document.h"
#include "io/import_dispatch.h"
#include "io/svg_import.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace av::io {
namespace {

IoResult<ImportedDocument> import_text(std::string_view text) {
  return import_svg("d.svg", std::span<const std::uint8_t>(
                                 reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string svg(std::string_view body, std::string_view size = R"svg(width="100" height="50")svg") {
  return fmt::format(R"svg(<svg xmlns="http://www.w3.org/2000/svg" {}>{}</svg>)svg", size, body);
}

const doc::ShapeContent& shape(const doc::Layer& l) {
  return std::get<doc::ShapeContent>(l.content.value);
}

std::vector<std::string> names(const std::vector<doc::Layer>& layers) {
  std::vector<std::string> out;
  for (const doc::Layer& l : layers) out.push_back(l.name);
  return out;
}

TEST(SvgImport, ShapesAndTheirPaint) {
  auto r = import_text(svg(R"svg(<rect x="10" y="10" width="20" height="10" fill="#ff0000"/>
      <path d="M 0 0 L 10 0 L 10 10 L 0 10 Z" fill="none" stroke="blue" stroke-width="2"/>)svg"));
  ASSERT_TRUE(r.ok()) << r.error().text();
  const doc::Document& d = r->document;
  EXPECT_EQ(d.size.width, 100);
  EXPECT_EQ(d.size.height, 50);
  ASSERT_EQ(d.layers.size(), 2u);
  EXPECT_EQ(names(d.layers), (std::vector<std::string>{"Shape 1", "Shape 2"}));
  const doc::ShapeContent& rect = shape(d.layers[0]);
  ASSERT_TRUE(rect.fill);
  EXPECT_EQ(std::get<doc::Fill::Solid>(rect.fill->paint).color,
            (color::Color{color::ColorMode::Rgb, 1, 0, 0, 0, 1}));
  ASSERT_TRUE(rect.cache);
  EXPECT_EQ(raster::surface_read_region_bytes(*rect.cache, {15, 15, 16, 16}),
            (std::vector<std::uint8_t>{255, 0, 0, 255}));
  // The square returns to its start: one closed subpath of four knots.
  const doc::ShapeContent& square = shape(d.layers[1]);
  ASSERT_EQ(square.path.subpaths.size(), 1u);
  EXPECT_TRUE(square.path.subpaths[0].closed);
  EXPECT_EQ(square.path.subpaths[0].knots.size(), 4u);
  EXPECT_FALSE(square.fill);
  ASSERT_TRUE(square.stroke);
  EXPECT_FLOAT_EQ(square.stroke->width, 2.0f);
  EXPECT_TRUE(r->warnings.empty());
}

TEST(SvgImport, GroupsLiftedKeptAndNamed) {
  struct Case {
    std::string_view body;
    std::vector<std::string> names;
    float opacity;
    color::BlendMode blend;
  };
  const Case cases[] = {
      {R"svg(<g id="logo"><rect width="5" height="5"/></g>)svg",
       {"logo"},
       1.0f,
       color::BlendMode::Normal},
      {R"svg(<g id="logo" opacity="0.5"><rect width="5" height="5"/></g>)svg",
       {"logo"},
       0.5f,
       color::BlendMode::Normal},
      {R"svg(<g><rect width="5" height="5"/><rect width="6" height="6"/></g>)svg",
       {"Shape 1", "Shape 2"},
       1.0f,
       color::BlendMode::Normal},
      {R"svg(<g style="mix-blend-mode: multiply"><rect width="5" height="5"/></g>)svg",
       {"Group 1"},
       1.0f,
       color::BlendMode::Multiply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.body));
    auto r = import_text(svg(c.body));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(names(r->document.layers), c.names);
    EXPECT_FLOAT_EQ(r->document.layers[0].opacity, c.opacity);
    EXPECT_EQ(r->document.layers[0].blend, c.blend);
  }
  // Inner groups are numbered before the groups around them.
  auto nested = import_text(svg(R"svg(<g opacity="0.5"><g opacity="0.5"><rect width="5" height="5"/>
      <rect width="5" height="5"/></g><rect width="5" height="5"/></g>)svg"));
  ASSERT_TRUE(nested.ok());
  ASSERT_EQ(nested->document.layers.size(), 1u);
  EXPECT_EQ(nested->document.layers[0].name, "Group 2");
  EXPECT_EQ(nested->document.layers[0].content.children()->front().name, "Group 1");
}

TEST(SvgImport, StrokeWidthsAndGradientDirections) {
  auto r = import_text(svg(R"svg(<defs>
      <linearGradient id="lr" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="red"/>
        <stop offset="1" stop-color="blue" stop-opacity="0.5"/></linearGradient>
      <linearGradient id="up" x1="0" y1="1" x2="0" y2="0"><stop offset="0"/></linearGradient></defs>
      <path transform="scale(2,1)" d="M0 0 L5 0" stroke="#000" stroke-width="3"/>
      <path transform="scale(2)" d="M0 0 L5 0" stroke="#000" stroke-width="3"/>
      <rect width="10" height="10" fill="url(#lr)"/><rect width="10" height="10" fill="url(#up)"/>)svg"));
  ASSERT_TRUE(r.ok()) << r.error().text();
  const auto& layers = r->document.layers;
  ASSERT_EQ(layers.size(), 4u);
  EXPECT_NEAR(shape(layers[0]).stroke->width, 3 * std::sqrt(2.0f), 1e-4);
  EXPECT_FLOAT_EQ(shape(layers[1]).stroke->width, 6.0f);
  const auto& lr = std::get<doc::Fill::Gradient>(shape(layers[2]).fill->paint);
  EXPECT_FLOAT_EQ(lr.angle, 0.0f);
  ASSERT_EQ(lr.stops.size(), 2u);
  EXPECT_FLOAT_EQ(lr.stops[1].color.alpha, 0.5f);
  EXPECT_FLOAT_EQ(std::get<doc::Fill::Gradient>(shape(layers[3]).fill->paint).angle, 90.0f);
  EXPECT_EQ(r->warnings,
            (std::vector<std::string>{
                "SVG: strokes under a non-uniform scale keep one averaged width",
                "SVG: gradient paints keep their stops and direction, not their exact geometry"}));
}

TEST(SvgImport, RasterisedNodes) {
  auto r = import_text(svg(R"svg(<defs><pattern id="p" width="2" height="2"/></defs>
      <rect width="5" height="5" fill="url(#p) red" stroke="#0f0"/><rect width="5" height="5" fill="url(#p)" stroke="#00f"/>
      <g id="blurred" filter="url(#f)"><rect x="10" y="10" width="5" height="5" fill="lime"/></g>)svg"));
  ASSERT_TRUE(r.ok()) << r.error().text();
  const auto& layers = r->document.layers;
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(names(layers), (std::vector<std::string>{"Shape 1", "Shape 2", "blurred"}));
  EXPECT_EQ(layers[0].content.kind(), doc::LayerContent::Kind::Raster);
  EXPECT_EQ(layers[2].content.kind(), doc::LayerContent::Kind::Raster);
  EXPECT_EQ(raster::surface_read_region_bytes(std::get<raster::Surface>(layers[2].content.value),
                                              {12, 12, 13, 13}),
            (std::vector<std::uint8_t>{0, 255, 0, 255}));
  EXPECT_EQ(r->warnings,
            (std::vector<std::string>{
                "SVG: pattern paints were rasterised, so those shapes are not editable",
                "SVG: a group with a filter was rasterised, so it is not editable as shapes"}));

  std::string deep;
  for (int i = 0; i < 101; ++i) deep += fmt::format(R"svg(<g id="g{}" opacity="0.9">)svg", i);
  deep += R"svg(<rect width="5" height="5"/><rect width="4" height="4"/>)svg";
  for (int i = 0; i < 101; ++i) deep += "</g>";
  auto d = import_text(svg(deep));
  ASSERT_TRUE(d.ok()) << d.error().text();
  EXPECT_EQ(d->warnings, std::vector<std::string>{"SVG: groups nested too deeply were rasterised"});
}

TEST(SvgImport, DocumentSizes) {
  struct Case {
    std::string_view size;
    std::int32_t width, height;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {R"svg(width="20000" height="10000")svg",
       16384,
       8192,
       {"SVG: the 20000 \u00d7 10000 px drawing was scaled down to fit 16384 px"}},
      {R"svg(width="0.3" height="0.3")svg", 1, 1, {}},
      {R"svg(viewBox="0 0 40 20")svg", 40, 20, {}},
      {R"svg(width="1in" height="72pt")svg", 96, 96, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.size));
    auto r = import_text(svg(R"svg(<rect width="1" height="1"/>)svg", c.size));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->document.size.width, c.width);
    EXPECT_EQ(r->document.size.height, c.height);
    EXPECT_EQ(r->warnings, c.warnings);
  }
  auto empty = import_text(svg("<title>x</title>"));
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->document.layers.empty());
  EXPECT_EQ(empty->warnings, std::vector<std::string>{"SVG: nothing to draw (an empty drawing)"});
}

TEST(SvgImport, ManyElementsOpenAsOnePixelLayer) {
  std::string body;
  for (int i = 0; i < 2001; ++i) body += R"svg(<rect width="2" height="2"/>)svg";
  auto r = import_text(svg(body));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(names(r->document.layers), std::vector<std::string>{"Background"});
  EXPECT_EQ(r->warnings,
            std::vector<std::string>{
                "SVG: more than 2000 elements; opened as one pixel layer instead of shapes"});
}

TEST(SvgImport, HostileAndBrokenInput) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {R"svg(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aaaaaaaa"><!ENTITY b "&a;&a;&a;">]><svg>&b;</svg>)svg",
       "SVG: SVG data parsing failed cause entity declarations are not allowed"},
      {"<svg width='1' height='1'><g></svg>",
       "SVG: SVG data parsing failed cause mismatched tag at line 1"},
      {"<svg width='0' height='5'/>", "SVG: SVG has an invalid size"},
      {std::string("<svg width='1' height='1'>\xFF</svg>"),
       "SVG: provided data has not an UTF-8 encoding"},
      {std::string("\x1F\x8B garbage"), "SVG: provided data has a malformed GZip content"},
  };
  for (const Case& c : cases) {
    auto r = import_text(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().text(), c.error);
  }
  std::string deep;
  for (int i = 0; i < 2000; ++i) deep += "<g>";
  auto nested = import_text("<svg>" + deep);
  ASSERT_FALSE(nested.ok());
  EXPECT_EQ(nested.error().text(), "SVG: SVG data parsing failed cause elements nest too deeply");
}

// References that multiply what is drawn stay within a bound: ten uses of
// ten uses ... of a rectangle would be 10^8 rectangles.
TEST(SvgImport, RepeatedReferencesAreBounded) {
  std::string body = R"svg(<defs><rect id="r0" width="1" height="1"/>)svg";
  for (int level = 1; level <= 8; ++level) {
    body += fmt::format(R"svg(<g id="r{}">)svg", level);
    for (int k = 0; k < 10; ++k) body += fmt::format(R"svg(<use href="#r{}"/>)svg", level - 1);
    body += "</g>";
  }
  body += R"svg(</defs><use href="#r8"/>)svg";
  auto r = import_text(svg(body));
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_EQ(r->warnings,
            (std::vector<std::string>{
                "SVG: the drawing repeats more than 20000 elements; the rest were left out",
                "SVG: more than 2000 elements; opened as one pixel layer instead of shapes"}));
}

TEST(SvgImport, CompressedDrawingsByName) {
  const std::string text = svg(R"svg(<circle cx="5" cy="5" r="4" fill="navy"/>)svg");
  uLongf size = compressBound(static_cast<uLong>(text.size())) + 32;
  std::vector<std::uint8_t> gz(size);
  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = gz.data();
  z.avail_out = static_cast<uInt>(gz.size());
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  gz.resize(z.total_out);
  deflateEnd(&z);
  auto r = import_document("d.svgz", gz, ImportProgress::none());
  ASSERT_TRUE(r.ok()) << r.error().text();
  ASSERT_EQ(r->document.layers.size(), 1u);
  EXPECT_EQ(shape(r->document.layers[0]).path.subpaths[0].closed, true);
}

}  // namespace
}  // namespace av::io
