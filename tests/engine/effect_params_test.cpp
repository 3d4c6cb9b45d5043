#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "engine/effect_params.h"
#include "engine/param_lists.h"
#include "json_test_util.h"

namespace av::engine {
namespace {

using test::J;
using E = doc::Effect;

doc::Color rgb(float r, float g, float b) {
  return doc::Color{color::ColorMode::Rgb, r, g, b, 0.0f, 1.0f};
}

template <typename T>
T built(std::string_view kind, const char* params) {
  const auto effect = effect_from_params(kind, J(params));
  EXPECT_TRUE(effect) << kind;
  const T* fx = effect ? std::get_if<T>(&effect->fx) : nullptr;
  EXPECT_TRUE(fx) << kind;
  return fx ? *fx : T{};
}

TEST(EffectParamColor, TextsAndArrays) {
  struct Case {
    const char* params;
    std::optional<doc::Color> want;
  };
  for (const Case& c : std::vector<Case>{
           {R"({"c": "##00ff00"})", rgb(0, 1, 0)},
           {R"({"c": "#abc"})", std::nullopt},
           {R"({"c": "#zz8000"})", rgb(0, 128.0f / 255.0f, 0)},
           // A pair may carry a "+"; characters after the sixth are ignored.
           {R"({"c": "ff+f00junk"})", rgb(1, 15.0f / 255.0f, 0)},
           {R"({"c": [0.5, 0.5, 0.5]})", rgb(0.5f, 0.5f, 0.5f)},
           {R"({"c": [255, "x", 0, 9]})", rgb(255, 0, 0)},
           {R"({"c": [1, 2]})", std::nullopt},
           {R"({"c": 7})", std::nullopt},
           {R"({})", std::nullopt},
       }) {
    EXPECT_EQ(effect_param_color(J(c.params), "c"), c.want) << c.params;
  }
}

TEST(EffectFromParams, BaseValuesOfTheTenKinds) {
  const std::vector<std::string> kinds = {
      "dropShadow",   "innerShadow",     "outerGlow",      "innerGlow", "stroke",
      "colorOverlay", "gradientOverlay", "patternOverlay", "satin",     "bevelEmboss"};
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const auto effect = effect_from_params(kinds[i], J("null"));
    ASSERT_TRUE(effect) << kinds[i];
    EXPECT_EQ(static_cast<std::size_t>(effect->kind()), i);
  }
  EXPECT_FALSE(effect_from_params("DropShadow", J("{}")));
  EXPECT_FALSE(effect_from_params("", J("{}")));

  const auto drop = built<E::DropShadow>("dropShadow", "{}");
  EXPECT_EQ(drop.common, (doc::FxCommon{true, doc::BlendMode::Multiply, 0.75f}));
  EXPECT_TRUE(drop.knocks_out);
  EXPECT_FALSE(built<E::InnerShadow>("innerShadow", "{}").knocks_out);
  const auto glow = built<E::OuterGlow>("outerGlow", "{}");
  EXPECT_EQ(glow.common.blend, doc::BlendMode::Screen);
  EXPECT_EQ(glow.paint.paint, (decltype(glow.paint.paint){rgb(1, 1, 190.0f / 255.0f)}));
  // Built without a colour, a stroke and a colour overlay are red.
  EXPECT_EQ(built<E::Stroke>("stroke", "{}").paint.paint,
            (decltype(doc::FxPaint::paint){rgb(1, 0, 0)}));
  EXPECT_EQ(built<E::ColorOverlay>("colorOverlay", "{}").color, rgb(1, 0, 0));
  const auto gradient = built<E::GradientOverlay>("gradientOverlay", "{}");
  ASSERT_EQ(gradient.gradient.stops.size(), 2u);
  EXPECT_EQ(gradient.gradient.stops[1].color, rgb(1, 1, 1));
  const auto satin = built<E::Satin>("satin", "{}");
  EXPECT_EQ(satin.common.opacity, 0.5f);
  const auto bevel = built<E::BevelEmboss>("bevelEmboss", "{}");
  EXPECT_EQ(bevel.highlight, (doc::FxCommon{true, doc::BlendMode::Screen, 0.75f}));
  EXPECT_EQ(bevel.shadow, (doc::FxCommon{true, doc::BlendMode::Multiply, 0.75f}));
  EXPECT_EQ(bevel.highlight_color, rgb(1, 1, 1));
}

TEST(EffectFromParams, KeysAndTheirConversions) {
  EXPECT_EQ(built<E::DropShadow>("dropShadow", R"({"opacity": 150})").common.opacity, 1.0f);
  EXPECT_EQ(built<E::DropShadow>("dropShadow", R"({"opacity": -5})").common.opacity, 0.0f);
  EXPECT_EQ(built<E::DropShadow>("dropShadow", R"({"opacity": "20"})").common.opacity, 0.75f);
  EXPECT_EQ(built<E::DropShadow>("dropShadow", R"({"blend": "lineardodge"})").common.blend,
            doc::BlendMode::LinearDodge);
  EXPECT_EQ(built<E::DropShadow>("dropShadow", R"({"blend": "nonsense"})").common.blend,
            doc::BlendMode::Multiply);
  // Each shadow reads its own spread key.
  EXPECT_EQ(built<E::InnerShadow>("innerShadow", R"({"spread": 50})").spread, 0.0f);
  EXPECT_EQ(built<E::InnerShadow>("innerShadow", R"({"choke": 50})").spread, 0.5f);
  EXPECT_EQ(built<E::DropShadow>("dropShadow", R"({"choke": 50})").spread, 0.0f);
  // Contours: "linear" in any case, built-ins by their exact names.
  EXPECT_EQ(built<E::Satin>("satin", "{}").contour, doc::Contour{});
  EXPECT_EQ(built<E::DropShadow>("dropShadow", R"({"contour": "cone"})").contour, doc::Contour{});
  EXPECT_EQ(built<E::DropShadow>("dropShadow", R"({"contour": "Cone"})").contour.kind(),
            doc::Contour::Kind::Custom);
  const auto glow = built<E::InnerGlow>(
      "innerGlow", R"({"range": 0, "source": "center", "technique": "precise", "choke": 30})");
  EXPECT_EQ(glow.range, 0.01f);
  EXPECT_EQ(glow.source, doc::GlowOrigin::Center);
  EXPECT_EQ(glow.technique, doc::GlowTechnique::Precise);
  EXPECT_FLOAT_EQ(glow.spread, 0.3f);

  // A stroke with "from" (even null) takes a black-to-white gradient; "color" is then not read.
  const auto stroke = built<E::Stroke>(
      "stroke", R"({"from": null, "color": "#00ff00", "position": "center", "size": 7})");
  EXPECT_EQ(stroke.position, doc::StrokePosition::Center);
  EXPECT_EQ(stroke.size, 7.0f);
  const auto* g = std::get_if<doc::Gradient>(&stroke.paint.paint);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->stops, (std::vector<doc::ColorStop>{{0.0f, rgb(0, 0, 0)}, {1.0f, rgb(1, 1, 1)}}));
  EXPECT_EQ(g->style, doc::GradientStyle::Linear);
  EXPECT_EQ(g->angle, 90.0f);
  EXPECT_EQ(g->scale, 1.0f);
  EXPECT_TRUE(g->align);
  EXPECT_EQ(
      built<E::Stroke>("stroke", R"({"from": "#ff0000", "style": "RADIAL", "scale": 2000})")
          .paint.paint,
      (decltype(doc::FxPaint::paint){doc::Gradient{{{0.0f, rgb(1, 0, 0)}, {1.0f, rgb(1, 1, 1)}},
                                                   {},
                                                   doc::GradientStyle::Radial,
                                                   90.0f,
                                                   20.0f,
                                                   false,
                                                   true,
                                                   {}}}));

  const auto overlay = built<E::GradientOverlay>(
      "gradientOverlay", R"({"from": "#ff0000", "scale": 0, "style": "angle", "dither": true})");
  EXPECT_EQ(overlay.gradient.stops[0], (doc::ColorStop{0.0f, rgb(1, 0, 0)}));
  EXPECT_EQ(overlay.gradient.scale, 0.01f);
  EXPECT_EQ(overlay.gradient.style, doc::GradientStyle::Angle);
  EXPECT_TRUE(overlay.dither);

  const auto pattern = built<E::PatternOverlay>(
      "patternOverlay", R"({"pattern": "Dots", "scale": 50, "phaseX": 3, "phaseY": -2})");
  EXPECT_EQ(pattern.name, "Dots");
  EXPECT_EQ(pattern.scale, 0.5f);
  EXPECT_EQ(pattern.phase, (std::array<float, 2>{3, -2}));

  const auto bevel = built<E::BevelEmboss>("bevelEmboss", R"({"opacity": 10, "style": "pillow",
      "technique": "chiselSoft", "depth": 2000, "direction": "down", "contour": true,
      "contourName": "Domed", "texture": "Grid", "textureDepth": -5000})");
  EXPECT_EQ(bevel.style, doc::BevelStyle::PillowEmboss);
  EXPECT_EQ(bevel.technique, doc::BevelTechnique::ChiselSoft);
  EXPECT_EQ(bevel.depth, 20.0f);
  EXPECT_FALSE(bevel.up);
  ASSERT_TRUE(bevel.contour);
  EXPECT_EQ(bevel.contour->range, 0.5f);
  EXPECT_EQ(bevel.contour->contour.kind(), doc::Contour::Kind::Custom);
  ASSERT_TRUE(bevel.texture);
  EXPECT_EQ(bevel.texture->id, "Grid");
  EXPECT_EQ(bevel.texture->depth, -10.0f);
  EXPECT_EQ(bevel.texture->scale, 1.0f);
  // Edited in place: "contour": false removes it, a lone "contourName" needs one.
  E effect{E::BevelEmboss{bevel}};
  effect_apply_params(effect, J(R"({"contour": false})"));
  EXPECT_FALSE(std::get<E::BevelEmboss>(effect.fx).contour);
  effect_apply_params(effect, J(R"({"contourName": "Cone"})"));
  EXPECT_FALSE(std::get<E::BevelEmboss>(effect.fx).contour);
}

TEST(ParamStyleEffects, KindAndParamsPairs) {
  const auto effects = param_style_effects(
      J(R"([["dropShadow"], ["colorOverlay", {"color": "#0000ff"}, "ignored"]])").as_array());
  ASSERT_TRUE(effects);
  ASSERT_EQ(effects->size(), 2u);
  EXPECT_EQ((*effects)[0], *effect_from_params("dropShadow", J("null")));
  EXPECT_EQ(std::get<E::ColorOverlay>((*effects)[1].fx).color, rgb(0, 0, 1));
  struct Case {
    const char* items;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{{R"([[]])", "each effect is [kind, params]"},
                                         {R"(["dropShadow"])", "each effect is [kind, params]"},
                                         {R"([[7, {}]])", "each effect is [kind, params]"},
                                         {R"([["satin"], ["glow", {}]])", "unknown effect glow"}}) {
    const auto r = param_style_effects(J(c.items).as_array());
    ASSERT_FALSE(r) << c.items;
    EXPECT_EQ(r.error(), CommandError::invalid_params("style.presets.new", c.message));
  }
}

}  // namespace
}  // namespace av::engine
