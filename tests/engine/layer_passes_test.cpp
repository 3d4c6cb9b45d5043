// Whole-tree passes of the geometry commands: live layers rendered again,
// every stored surface moved with the canvas, and the composite sampler.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "compose/compose.h"
#include "doc/document.h"
#include "engine/layer_passes.h"
#include "engine/services.h"
#include "engine_test_util.h"
#include "raster/region.h"

namespace av::engine {
namespace {

using color::ColorMode;
using color::Rect;

doc::ShapeContent box_shape(double x0, double y0, double x1, double y1) {
  doc::ShapeContent s;
  doc::Subpath sp;
  for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}})
    sp.knots.push_back(doc::Knot{{x, y}, {x, y}, {x, y}, false});
  sp.closed = true;
  s.path.subpaths.push_back(sp);
  s.fill = doc::Fill{};
  return s;
}

const doc::ShapeContent& shape_of(const doc::Layer& l) {
  return std::get<doc::ShapeContent>(l.content.value);
}

raster::Surface marked_surface(Rect r) {
  raster::Surface s(test::kRgba8);
  const float px[4] = {1, 0, 0, 1};
  raster::surface_fill_rect(s, r, px);
  return s;
}

// Installs hooks for one test and puts the previous set back.
struct ServicesScope {
  FamilyServices saved = family_services();
  explicit ServicesScope(const std::function<void(FamilyServices&)>& edit) {
    FamilyServices f = saved;
    edit(f);
    set_family_services(f);
  }
  ~ServicesScope() { set_family_services(saved); }
};

int g_relayouts = 0;
int g_renders = 0;
enum class RenderAnswer { Surface, None, Error };
RenderAnswer g_answer = RenderAnswer::Surface;

void fake_relayout(const doc::Document&, doc::TextContent& text) {
  ++g_relayouts;
  text.cache = marked_surface(Rect{0, 0, 3, 3});
}
CommandResult<std::optional<raster::Surface>> fake_render(const doc::Document&,
                                                          const doc::SmartContent&) {
  ++g_renders;
  switch (g_answer) {
    case RenderAnswer::Surface:
      return std::optional<raster::Surface>(marked_surface(Rect{5, 5, 6, 6}));
    case RenderAnswer::None:
      return std::optional<raster::Surface>();
    case RenderAnswer::Error:
      break;
  }
  return core::Err{CommandError::failed("cannot render")};
}

TEST(RerenderLiveLayers, ShapesRenderInTheWorkingFormatOverTheCanvas) {
  const std::vector<std::pair<ColorMode, ColorMode>> modes = {
      {ColorMode::Rgb, ColorMode::Rgb},           {ColorMode::Duotone, ColorMode::Grayscale},
      {ColorMode::Bitmap, ColorMode::Grayscale},  {ColorMode::Indexed, ColorMode::Rgb},
      {ColorMode::Multichannel, ColorMode::Rgb},  {ColorMode::Cmyk, ColorMode::Cmyk},
      {ColorMode::Lab, ColorMode::Lab},           {ColorMode::Grayscale, ColorMode::Grayscale},
  };
  for (const auto& [mode, working] : modes) {
    doc::Document d = doc::document_new("t", 40, 30, mode, color::SampleDepth::U16);
    // A shape nested two groups deep, drawn partly beyond the canvas.
    doc::Layer shape{doc::LayerContent(box_shape(10, 10, 60, 20))};
    doc::Layer inner{doc::LayerContent(doc::GroupContent({std::move(shape)}))};
    d.layers.push_back(doc::Layer{doc::LayerContent(doc::GroupContent({std::move(inner)}))});
    doc_rerender_live_layers(d, d.layers, false);
    const doc::Layer& l = (*(*d.layers[0].content.children())[0].content.children())[0];
    ASSERT_TRUE(shape_of(l).cache.has_value()) << static_cast<int>(mode);
    const raster::Surface& cache = *shape_of(l).cache;
    EXPECT_EQ(cache.format(), (color::PixelFormat{working, color::SampleDepth::U16, true}));
    EXPECT_EQ(raster::surface_content_bounds(cache), (Rect{10, 10, 40, 20}));
  }
}

TEST(RerenderLiveLayers, TextAndSmartObjectsOnlyOnRequest) {
  ServicesScope scope([](FamilyServices& f) {
    f.type_layer_relayout = fake_relayout;
    f.smart_object_render = fake_render;
  });
  doc::Document d = doc::document_new("t", 20, 20, ColorMode::Rgb, color::SampleDepth::U8);
  d.layers.push_back(doc::Layer{doc::LayerContent(doc::TextContent{})});
  doc::SmartContent smart;
  smart.cache = marked_surface(Rect{0, 0, 1, 1});
  d.layers.push_back(doc::Layer{doc::LayerContent(std::move(smart))});
  const raster::Surface old_smart = *std::get<doc::SmartContent>(d.layers[1].content.value).cache;

  g_relayouts = g_renders = 0;
  doc_rerender_live_layers(d, d.layers, false);
  EXPECT_EQ(g_relayouts, 0);
  EXPECT_EQ(g_renders, 0);
  EXPECT_FALSE(std::get<doc::TextContent>(d.layers[0].content.value).cache);

  struct Case {
    RenderAnswer answer;
    Rect smart_bounds;
  };
  for (const Case& c : {Case{RenderAnswer::Error, Rect{0, 0, 1, 1}},
                        Case{RenderAnswer::None, Rect{0, 0, 1, 1}},
                        Case{RenderAnswer::Surface, Rect{5, 5, 6, 6}}}) {
    g_answer = c.answer;
    doc::Document copy = d;
    doc_rerender_live_layers(copy, copy.layers, true);
    EXPECT_EQ(raster::surface_content_bounds(
                  *std::get<doc::TextContent>(copy.layers[0].content.value).cache),
              (Rect{0, 0, 3, 3}));
    EXPECT_EQ(raster::surface_content_bounds(
                  *std::get<doc::SmartContent>(copy.layers[1].content.value).cache),
              c.smart_bounds);
  }
  EXPECT_EQ(g_relayouts, 3);
  EXPECT_EQ(g_renders, 3);

  std::vector<doc::Layer> none;
  doc_rerender_live_layers(d, none, true);
  EXPECT_TRUE(none.empty());
}

TEST(ReorientSurfaces, EveryStoredSurfaceMovesWithTheCanvas) {
  const CanvasOp flip{0, 10, 8};  // flip horizontal: x -> 9 - x
  doc::Layer pixels{doc::LayerContent(marked_surface(Rect{0, 0, 2, 1}))};
  pixels.mask = doc::Mask();
  const float zero[1] = {0.0f};
  raster::surface_fill_rect(pixels.mask->surface, Rect{1, 1, 3, 2}, zero);
  doc::TextContent never_rendered;
  doc::SmartContent smart;
  smart.cache = marked_surface(Rect{3, 0, 4, 1});
  doc::ShapeContent shape = box_shape(0, 0, 1, 1);
  shape.cache = marked_surface(Rect{0, 2, 1, 3});
  std::vector<doc::Layer> layers;
  layers.push_back(doc::Layer{doc::LayerContent(doc::GroupContent({std::move(pixels)}))});
  layers.push_back(doc::Layer{doc::LayerContent(std::move(never_rendered))});
  layers.push_back(doc::Layer{doc::LayerContent(std::move(smart))});
  layers.push_back(doc::Layer{doc::LayerContent(std::move(shape))});

  layer_tree_reorient_surfaces(layers, flip);
  const doc::Layer& moved = (*layers[0].content.children())[0];
  EXPECT_EQ(raster::surface_content_bounds(std::get<raster::Surface>(moved.content.value)),
            (Rect{8, 0, 10, 1}));
  EXPECT_EQ(raster::surface_content_bounds(moved.mask->surface), (Rect{7, 1, 9, 2}));
  EXPECT_FALSE(std::get<doc::TextContent>(layers[1].content.value).cache);
  const auto& sm = std::get<doc::SmartContent>(layers[2].content.value);
  EXPECT_EQ(raster::surface_content_bounds(*sm.cache), (Rect{6, 0, 7, 1}));
  EXPECT_FALSE(sm.filter_mask);
  EXPECT_EQ(raster::surface_content_bounds(*shape_of(layers[3]).cache), (Rect{9, 2, 10, 3}));
}

TEST(CompositeSampler, CompositesTheDocumentItHolds) {
  doc::Document d = doc::document_new("t", 16, 12, ColorMode::Rgb, color::SampleDepth::U8);
  d.layers.push_back(doc::Layer{doc::LayerContent(marked_surface(Rect{2, 3, 6, 7}))});
  auto shared = std::make_shared<const doc::Document>(d);
  const CompositeSampler sample = document_composite_sampler(shared);
  shared.reset();  // the sampler keeps its own reference
  const Rect r{1, 2, 9, 8};
  const compose::RgbaRegion got = sample(r);
  const compose::RgbaRegion want = compose::compose_region(d, r, 256);
  EXPECT_EQ(got.rect, r);
  ASSERT_EQ(got.pixels.size(), want.pixels.size());
  EXPECT_EQ(std::memcmp(got.pixels.data(), want.pixels.data(),
                        got.pixels.size() * sizeof(got.pixels[0])),
            0);
  EXPECT_EQ(got.pixels[(3 - 2) * 8 + (2 - 1)][3], 1.0f);  // inside the marked area
  EXPECT_EQ(got.pixels[0][3], 0.0f);
}

}  // namespace
}  // namespace av::engine
