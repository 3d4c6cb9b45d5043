// New colour and gradient fill layers.

#include <gtest/gtest.h>

#include "core_cmds_util.h"
#include "engine/history.h"

namespace av::engine {
namespace {

using test::active_doc;
using test::layer_named;
using test::run_err;
using test::run_ok;

TEST(FillLayers, SolidColour) {
  Session s = test::session_with(R"({"width":4,"height":4})");
  s.foreground = {0.0f, 0.0f, 1.0f, 1.0f};
  const json::Value r = run_ok(s, "layer.newFillLayer.solidColor");
  const doc::Layer& l = layer_named(active_doc(s), "Color Fill 1");
  EXPECT_EQ(l.id, r.find("layer")->as_u64());
  EXPECT_EQ(test::active_entry(s).active_layer, l.id);
  const auto& fill = std::get<doc::Fill>(l.content.value);
  EXPECT_EQ(std::get<doc::Fill::Solid>(fill.paint).color,
            (doc::Color{color::ColorMode::Rgb, 0, 0, 1, 0, 1}));
  EXPECT_FALSE(l.mask);
  EXPECT_EQ(session_active_document(s)->history.label, "New Color Fill Layer");
  // A selection becomes the layer mask.
  run_ok(s, "select.rect", R"({"x":0,"y":0,"width":1,"height":1})");
  run_ok(s, "layer.newFillLayer.solidColor", R"({"color":"#00ff00"})");
  const doc::Layer& l2 = layer_named(active_doc(s), "Color Fill 2");
  ASSERT_TRUE(l2.mask);
  EXPECT_EQ(test::pixel_of(l2.mask->surface, 0, 0), std::vector<float>{1.0f});
  EXPECT_EQ(test::pixel_of(l2.mask->surface, 2, 2), std::vector<float>{0.0f});
  EXPECT_EQ(std::get<doc::Fill::Solid>(std::get<doc::Fill>(l2.content.value).paint).color,
            (doc::Color{color::ColorMode::Rgb, 0, 1, 0, 0, 1}));
  EXPECT_EQ(run_err(s, "layer.newFillLayer.solidColor", R"({"path":"work"})"),
            "invalid parameters for `layer.newFillLayer.solidColor`: no work path");
  // A colour that cannot be read is the foreground colour; a null path is
  // no path.
  run_ok(s, "layer.newFillLayer.solidColor", R"({"color":[0,1],"path":null})");
  EXPECT_EQ(std::get<doc::Fill::Solid>(
                std::get<doc::Fill>(layer_named(active_doc(s), "Color Fill 3").content.value).paint)
                .color,
            (doc::Color{color::ColorMode::Rgb, 0, 0, 1, 0, 1}));
}

TEST(FillLayers, ColoursBeyondF32AreRefused) {
  Session s = test::session_with(R"({"width":4,"height":4})");
  struct Case {
    const char* id;
    const char* params;
    const char* error;
  };
  const Case cases[] = {
      {"layer.newFillLayer.solidColor", R"({"color":[1e39,0,0]})",
       "`color` = [1e39,0,0] is outside the 32-bit float range"},
      {"layer.newFillLayer.gradient", R"({"to":[0,-1e39,0]})",
       "`to` = [0,-1e39,0] is outside the 32-bit float range"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_err(s, c.id, c.params),
              std::string("invalid parameters for `") + c.id + "`: " + c.error);
  }
  EXPECT_EQ(active_doc(s).layers.size(), 1u);
}

TEST(FillLayers, GradientStyleAndDefaults) {
  struct Case {
    const char* params;
    doc::GradientStyle style;
    float angle;
  };
  const Case cases[] = {{R"({"style":"RADIAL"})", doc::GradientStyle::Radial, 90},
                        {R"({"style":"spiral","angle":30})", doc::GradientStyle::Linear, 30},
                        {R"({})", doc::GradientStyle::Linear, 90},
                        // Values of the wrong kind are passed over.
                        {R"({"style":7,"angle":"30","reverse":1,"from":"#nothex","to":[1,0]})",
                         doc::GradientStyle::Linear, 90}};
  for (const Case& c : cases) {
    Session s = test::session_with(R"({"width":4,"height":4})");
    run_ok(s, "layer.newFillLayer.gradient", c.params);
    const doc::Layer& l = layer_named(active_doc(s), "Gradient Fill 1");
    const auto& g = std::get<doc::Fill::Gradient>(std::get<doc::Fill>(l.content.value).paint);
    EXPECT_EQ(g.style, c.style) << c.params;
    EXPECT_EQ(g.angle, c.angle) << c.params;
    ASSERT_EQ(g.stops.size(), 2u);
    EXPECT_EQ(g.stops[0].color, (doc::Color{color::ColorMode::Rgb, 0, 0, 0, 0, 1}));  // foreground
    EXPECT_EQ(g.stops[1].color, (doc::Color{color::ColorMode::Rgb, 1, 1, 1, 0, 1}));  // background
    EXPECT_FALSE(g.reverse) << c.params;
    EXPECT_EQ(session_active_document(s)->history.label, "New Gradient Fill Layer");
  }
}

}  // namespace
}  // namespace av::engine
