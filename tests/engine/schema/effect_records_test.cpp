// Layer effects, their parts and style presets as parameter records.

#include "engine/schema/effect_records.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "schema_test_util.h"

namespace av::engine {
namespace {

using test::error_of;
using test::ErrorCase;
using test::J;
using test::text_of;

#define COLOR R"({"alpha":1.0,"c":[1.0,0.5,0.0,0.0],"mode":"Rgb"})"
#define COMMON R"({"blend":"Multiply","enabled":true,"opacity":0.75})"
#define GRADIENT                                                                             \
  R"({"align":true,"angle":90.0,"offset":[0.0,0.25],"opacity_stops":[[0.0,1.0],[1.0,0.5]],)" \
  R"("reverse":false,"scale":1.0,"stops":[[0.0,)" COLOR R"(]],"style":"Radial"})"
#define SHADOW                                                                      \
  R"({"angle":120.0,"anti_alias":false,"color":)" COLOR R"(,"common":)" COMMON      \
  R"(,"contour":"Linear","distance":5.0,"knocks_out":true,"noise":0.0,"size":5.0,)" \
  R"("spread":0.0,"use_global_light":true})"
#define BEVEL                                                                                        \
  R"({"altitude":30.0,"angle":120.0,"contour":{"anti_alias":false,"contour":"Linear","range":0.5},)" \
  R"("depth":1.0,"enabled":true,"gloss_contour":"Linear","highlight":)" COMMON                       \
  R"(,"highlight_color":)" COLOR R"(,"shadow":)" COMMON R"(,"shadow_color":)" COLOR                  \
  R"(,"size":5.0,"soften":0.0,"style":"Emboss","technique":"ChiselSoft","texture":null,)"            \
  R"("up":true,"use_global_light":true})"

// Every kind once, in the written form: keys in byte order, every key there.
constexpr const char* kAllKinds =
    R"([{"DropShadow":)" SHADOW R"(},{"InnerShadow":)" SHADOW R"(},)"
    R"({"OuterGlow":{"anti_alias":false,"common":)" COMMON
    R"(,"contour":"Linear","jitter":0.0,"noise":0.0,"paint":{"Gradient":)" GRADIENT
    R"(},"range":0.5,"size":5.0,"source":"Edge","spread":0.0,"technique":"Softer"}},)"
    R"({"InnerGlow":{"anti_alias":true,"common":)" COMMON
    R"(,"contour":{"Custom":{"name":"Cone","points":[{"input":0.0,"output":0.0},)"
    R"({"input":0.5,"output":1.0}]}},"jitter":0.0,"noise":0.0,"paint":{"Color":)" COLOR
    R"(},"range":0.5,"size":5.0,"source":"Center","spread":0.0,"technique":"Precise"}},)"
    R"({"Stroke":{"common":)" COMMON
    R"(,"paint":{"Pattern":{"id":"p1","name":"Clouds","scale":1.0}},"position":"Center",)"
    R"("size":3.0}},)"
    R"({"ColorOverlay":{"color":)" COLOR R"(,"common":)" COMMON R"(}},)"
    R"({"GradientOverlay":{"common":)" COMMON R"(,"dither":false,"gradient":)" GRADIENT R"(}},)"
    R"({"PatternOverlay":{"angle":0.0,"common":)" COMMON
    R"(,"id":"p1","link":true,"name":"Clouds","phase":[0.0,0.0],"scale":1.0}},)"
    R"({"Satin":{"angle":19.0,"anti_alias":true,"color":)" COLOR R"(,"common":)" COMMON
    R"(,"contour":"Linear","distance":11.0,"invert":true,"size":14.0}},)"
    R"({"BevelEmboss":)" BEVEL R"(}])";

TEST(EffectRecords, EveryKindWritesItsFullFormAndReadsBack) {
  auto effects = effect_list_from_json_value(J(kAllKinds));
  ASSERT_TRUE(effects.ok()) << error_of(effects);
  ASSERT_EQ(effects->size(), 10u);
  for (std::size_t i = 0; i < effects->size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>((*effects)[i].kind()), i);
  }
  const json::Value written = effect_list_to_json_value(effects.value());
  EXPECT_EQ(text_of(written), kAllKinds);
  auto again = effect_list_from_json_value(written);
  ASSERT_TRUE(again.ok()) << error_of(again);
  EXPECT_EQ(again.value(), effects.value());
}

// The fields of a record in their declared order, as its list form.
json::Value as_list(const json::Value& object, std::initializer_list<const char*> keys,
                    std::size_t count) {
  json::Value::Array a;
  for (const char* k : keys) {
    if (a.size() == count) break;
    a.push_back(*object.as_object().find(k));
  }
  return json::Value(std::move(a));
}

constexpr std::initializer_list<const char*> kBevelKeys = {
    "enabled",       "style",     "technique",       "depth",    "up",
    "size",          "soften",    "angle",           "altitude", "use_global_light",
    "gloss_contour", "highlight", "highlight_color", "shadow",   "shadow_color",
    "contour",       "texture"};

json::Value bevel_effect(json::Value content) {
  return json::Value(json::Object{{"BevelEmboss", std::move(content)}});
}

TEST(EffectRecords, BevelListFormMayEndBeforeItsParts) {
  const json::Value bevel = J(BEVEL);
  struct Case {
    std::size_t count;
    bool contour;
    std::string_view error;
  };
  const Case cases[] = {
      {17, true, ""},
      {16, true, ""},
      {15, false, ""},
      {14, false, "invalid length 14, expected struct Bevel with 17 elements"},
  };
  for (const auto& c : cases) {
    auto e = effect_from_json_value(bevel_effect(as_list(bevel, kBevelKeys, c.count)));
    ASSERT_EQ(error_of(e), c.error) << c.count;
    if (!e.ok()) continue;
    const auto& b = std::get<doc::Effect::BevelEmboss>(e->fx);
    EXPECT_EQ(b.contour.has_value(), c.contour) << c.count;
    EXPECT_FALSE(b.texture.has_value());
  }
  json::Value long_list = as_list(bevel, kBevelKeys, 17);
  long_list.as_array().push_back(json::Value());
  EXPECT_EQ(error_of(effect_from_json_value(bevel_effect(long_list))),
            "invalid length 18, expected fewer elements in array");
}

TEST(EffectRecords, BevelPartsMayBeAbsentOrNull) {
  json::Value bevel = J(BEVEL);
  bevel.as_object().insert_or_assign("contour", json::Value());
  auto with_null = effect_from_json_value(bevel_effect(bevel));
  ASSERT_TRUE(with_null.ok()) << error_of(with_null);
  EXPECT_FALSE(std::get<doc::Effect::BevelEmboss>(with_null->fx).contour.has_value());
  // Written back, the keys are there with null.
  const std::string text = text_of(doc::effect_to_json_value(with_null.value()));
  EXPECT_NE(text.find(R"("contour":null)"), std::string::npos);
  EXPECT_NE(text.find(R"("texture":null)"), std::string::npos);

  bevel.as_object().erase("contour");
  bevel.as_object().erase("texture");
  bevel.as_object().insert_or_assign("common", json::Value(1));  // not a bevel key
  EXPECT_TRUE(effect_from_json_value(bevel_effect(bevel)).ok());
}

TEST(EffectRecords, PatternOverlayPlacementDefaults) {
  auto e = effect_from_json_value(J(R"({"PatternOverlay": {"common": )" COMMON
                                    R"(, "name": "Clouds", "id": "p1", "scale": 2}})"));
  ASSERT_TRUE(e.ok()) << error_of(e);
  const auto& p = std::get<doc::Effect::PatternOverlay>(e->fx);
  EXPECT_EQ(p.scale, 2.0f);
  EXPECT_EQ(p.angle, 0.0f);
  EXPECT_TRUE(p.link);
  EXPECT_EQ(p.phase, (std::array<float, 2>{0.0f, 0.0f}));
}

TEST(EffectRecords, ShadowReadsFromObjectOrList) {
  const json::Value object = J(R"({"DropShadow": )" SHADOW "}");
  const json::Value shadow = J(SHADOW);
  const json::Value list =
      as_list(shadow,
              {"common", "color", "angle", "use_global_light", "distance", "spread", "size",
               "contour", "anti_alias", "noise", "knocks_out"},
              11);
  auto a = effect_from_json_value(object);
  auto b = effect_from_json_value(json::Value(json::Object{{"DropShadow", list}}));
  ASSERT_TRUE(a.ok() && b.ok()) << error_of(a) << error_of(b);
  EXPECT_EQ(a.value(), b.value());
  json::Value short_list = list;
  short_list.as_array().pop_back();
  EXPECT_EQ(error_of(shadow_from_json_value(short_list)),
            "invalid length 10, expected struct Shadow with 11 elements");
}

TEST(EffectRecords, EffectErrors) {
  const ErrorCase cases[] = {
      {R"("DropShadow")", "invalid type: unit variant, expected newtype variant"},
      {R"("ColorOverlay")", "invalid type: unit variant, expected struct variant"},
      {R"({"ColorOverlay": [)" COMMON "," COLOR "]}",
       "invalid type: sequence, expected struct variant"},
      {R"({"Glow": {}})",
       "unknown variant `Glow`, expected one of `DropShadow`, `InnerShadow`, `OuterGlow`, "
       "`InnerGlow`, `Stroke`, `ColorOverlay`, `GradientOverlay`, `PatternOverlay`, `Satin`, "
       "`BevelEmboss`"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"Satin": {}, "Stroke": {}})", "invalid value: map, expected map with a single key"},
      {R"(5)", "invalid type: integer `5`, expected string or map"},
      {R"({"DropShadow": 5})", "invalid type: integer `5`, expected struct Shadow"},
      {R"({"BevelEmboss": "x"})", R"(invalid type: string "x", expected struct Bevel)"},
      {R"({"PatternOverlay": {"common": )" COMMON R"(, "name": "C", "id": "p"}})",
       "missing field `scale`"},
      {R"({"PatternOverlay": {"common": )" COMMON
       R"(, "name": "C", "id": "p", "scale": 1, "phase": [0]}})",
       "invalid length 1, expected a tuple of size 2"},
      {R"({"DropShadow": {"Common": 1, "angle": 1}})", "missing field `common`"},
      {R"({"Satin": [1, 2, 3, 4, 5, 6, 7, 8, 9]})",
       "invalid type: integer `1`, expected struct FxCommon"},
      {R"({"Stroke": {"common": )" COMMON
       R"(, "size": 5, "position": "Middle", "paint": {"Color": )" COLOR "}}}",
       "unknown variant `Middle`, expected one of `Outside`, `Inside`, `Center`"},
      {R"({"Stroke": {"common": )" COMMON
       R"(, "size": "5", "position": "Inside", "paint": {"Color": )" COLOR "}}}",
       R"(invalid type: string "5", expected f32)"},
      {R"({"Stroke": {"common": )" COMMON
       R"(, "size": 5, "position": "Inside", "paint": "Color"}})",
       "invalid type: unit variant, expected newtype variant"},
      {R"({"Stroke": {"common": )" COMMON
       R"(, "size": 5, "position": "Inside", "paint": "Solid"}})",
       "unknown variant `Solid`, expected one of `Color`, `Gradient`, `Pattern`"},
      {R"({"Stroke": {"common": )" COMMON
       R"(, "size": 5, "position": "Inside", "paint": {"Pattern": {"id": "p1", "scale": 1}}}})",
       "missing field `name`"},
      {R"({"ColorOverlay": {"common": {"enabled": true, "blend": "multiply", "opacity": 1}, )"
       R"("color": )" COLOR "}}",
       "unknown variant `multiply`, expected one of `PassThrough`, `Normal`, `Dissolve`, "
       "`Darken`, `Multiply`, `ColorBurn`, `LinearBurn`, `DarkerColor`, `Lighten`, `Screen`, "
       "`ColorDodge`, `LinearDodge`, `LighterColor`, `Overlay`, `SoftLight`, `HardLight`, "
       "`VividLight`, `LinearLight`, `PinLight`, `HardMix`, `Difference`, `Exclusion`, "
       "`Subtract`, `Divide`, `Hue`, `Saturation`, `Color`, `Luminosity`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(effect_from_json_value(J(c.json))), c.error) << c.json;
  }
}

TEST(EffectRecords, PartErrors) {
  // A shadow lacking both "color" and "noise" names "color": declared order.
  json::Value shadow = J(SHADOW);
  shadow.as_object().erase("color");
  shadow.as_object().erase("noise");
  EXPECT_EQ(error_of(shadow_from_json_value(shadow)), "missing field `color`");

  const ErrorCase common_cases[] = {
      {R"({"enabled": true, "opacity": 1})", "missing field `blend`"},
      {R"({})", "missing field `enabled`"},
      {R"([true])", "invalid length 1, expected struct FxCommon with 3 elements"},
      {R"({"enabled": 1, "blend": "Normal", "opacity": 1})",
       "invalid type: integer `1`, expected a boolean"},
  };
  for (const auto& c : common_cases) {
    EXPECT_EQ(error_of(fx_common_from_json_value(J(c.json))), c.error) << c.json;
  }
  const ErrorCase contour_cases[] = {
      {R"({"Linear": 0})", "invalid type: integer `0`, expected unit"},
      {R"("Custom")", "invalid type: unit variant, expected struct variant"},
      {R"({"Custom": ["Cone", []]})", "invalid type: sequence, expected struct variant"},
      {R"({"Custom": {"points": []}})", "missing field `name`"},
      {R"({"Custom": {"name": "Cone", "points": [[0.5]]}})",
       "invalid length 1, expected struct CurvePoint with 2 elements"},
      {R"("Cone")", "unknown variant `Cone`, expected `Linear` or `Custom`"},
  };
  for (const auto& c : contour_cases) {
    EXPECT_EQ(error_of(contour_from_json_value(J(c.json))), c.error) << c.json;
  }
  const ErrorCase glow_cases[] = {
      {R"({"technique": "Soft"})", "unknown variant `Soft`, expected `Softer` or `Precise`"},
      {R"({"source": {"Edge": 1}})", "invalid type: integer `1`, expected unit"},
      {R"({"source": ["Edge"]})", "invalid type: sequence, expected string or map"},
  };
  for (const auto& c : glow_cases) {
    EXPECT_EQ(error_of(glow_from_json_value(J(c.json))), c.error) << c.json;
  }
  const ErrorCase bevel_part_cases[] = {
      {R"({"contour": "Linear", "anti_alias": true})", "missing field `range`"},
      {R"(["Linear"])", "invalid length 1, expected struct BevelContour with 3 elements"},
      {R"(false)", "invalid type: boolean `false`, expected struct BevelContour"},
  };
  for (const auto& c : bevel_part_cases) {
    EXPECT_EQ(error_of(bevel_contour_from_json_value(J(c.json))), c.error) << c.json;
  }
  EXPECT_EQ(error_of(bevel_texture_from_json_value(
                J(R"(["Clouds", "p1", 100, 100, false, true, [0, 0], 1])"))),
            "invalid length 8, expected fewer elements in array");
  EXPECT_EQ(error_of(bevel_texture_from_json_value(
                J(R"({"name": "C", "id": "p", "scale": 1, "depth": 1, "invert": false, )"
                  R"("link": true, "phase": {"x": 0, "y": 0}})"))),
            "invalid type: map, expected a tuple of size 2");
  auto none = bevel_texture_from_json_value(J("null"));
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
}

TEST(EffectRecords, ContoursAndCurvePointsReadInEitherForm) {
  auto custom = contour_from_json_value(J(
      R"({"Custom": {"name": "Cone", "points": [[0, 0], {"input": 0.5, "output": 1}, [1, 0]]}})"));
  ASSERT_TRUE(custom.ok()) << error_of(custom);
  const auto& points = std::get<doc::Contour::Custom>(custom->curve).points;
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[1].input, 0.5f);
  EXPECT_EQ(points[1].output, 1.0f);
  EXPECT_EQ(contour_from_json_value(J(R"({"Linear": null})")).value(),
            contour_from_json_value(J(R"("Linear")")).value());
}

TEST(EffectRecords, TaggedContentAndWrappedWriters) {
  EXPECT_EQ(error_of(effect_from_tagged_content("DropShadow", std::nullopt)),
            "invalid type: unit variant, expected newtype variant");
  auto shadow = effect_from_tagged_content("InnerShadow", J(SHADOW));
  ASSERT_TRUE(shadow.ok()) << error_of(shadow);
  EXPECT_EQ(shadow->kind(), doc::Effect::Kind::InnerShadow);

  doc::Shadow s = std::get<doc::Effect::InnerShadow>(shadow->fx);
  s.size = std::numeric_limits<float>::quiet_NaN();
  const std::string written = text_of(shadow_to_json_value("DropShadow", s));
  EXPECT_EQ(written.rfind(R"({"DropShadow":{"angle":120.0,)", 0), 0u) << written;
  EXPECT_NE(written.find(R"("size":null)"), std::string::npos);
  // null in a number's place is refused when read back.
  EXPECT_EQ(error_of(effect_from_json_value(J(written))), "invalid type: null, expected f32");

  doc::Glow g;
  g.paint.paint = doc::Color{};
  g.technique = doc::GlowTechnique::Precise;
  const std::string glow = text_of(glow_to_json_value("InnerGlow", g));
  EXPECT_EQ(glow.rfind(R"({"InnerGlow":{)", 0), 0u);
  EXPECT_NE(glow.find(R"("source":"Edge")"), std::string::npos);
  EXPECT_NE(glow.find(R"("technique":"Precise")"), std::string::npos);
}

TEST(EffectRecords, OptionNamesHaveTheirOwnPlaceInEachList) {
  // "Center" is the first glow source and the third stroke position.
  EXPECT_EQ(json::enum_from_json_value<doc::GlowOrigin>(J(R"("Center")")).value(),
            doc::GlowOrigin::Center);
  EXPECT_EQ(json::enum_from_json_value<doc::StrokePosition>(J(R"({"Center": null})")).value(),
            doc::StrokePosition::Center);
  EXPECT_EQ(json::enum_from_json_value<doc::BevelStyle>(J(R"({"PillowEmboss": null})")).value(),
            doc::BevelStyle::PillowEmboss);
  EXPECT_EQ(error_of(json::enum_from_json_value<doc::BevelStyle>(J(R"("emboss")"))),
            "unknown variant `emboss`, expected one of `OuterBevel`, `InnerBevel`, `Emboss`, "
            "`PillowEmboss`, `StrokeEmboss`");
  EXPECT_EQ(error_of(json::enum_from_json_value<doc::BevelTechnique>(J(R"("smooth")"))),
            "unknown variant `smooth`, expected one of `Smooth`, `ChiselHard`, `ChiselSoft`");
  EXPECT_EQ(error_of(json::enum_from_json_value<doc::GlowOrigin>(J(R"("edge")"))),
            "unknown variant `edge`, expected `Center` or `Edge`");
}

TEST(StylePresetRecord, WritesItsFormAndReadsBack) {
  auto presets = style_presets_from_json_value(
      J(R"([{"name": "Glass", "effects": [{"Satin": )"
        R"({"angle":19.0,"anti_alias":true,"color":)" COLOR R"(,"common":)" COMMON
        R"(,"contour":"Linear","distance":11.0,"invert":true,"size":14.0}}], "blend": "Screen", )"
        R"("fill_opacity": 0.5}, ["Plain", []]])"));
  ASSERT_TRUE(presets.ok()) << error_of(presets);
  ASSERT_EQ(presets->size(), 2u);
  EXPECT_EQ((*presets)[0].blend, doc::BlendMode::Screen);
  EXPECT_EQ((*presets)[0].fill_opacity, 0.5f);
  EXPECT_FALSE((*presets)[1].blend.has_value());
  EXPECT_FALSE((*presets)[1].fill_opacity.has_value());
  EXPECT_EQ(text_of(style_preset_to_json_value((*presets)[1])),
            R"({"blend":null,"effects":[],"fill_opacity":null,"name":"Plain"})");
  const json::Value written = style_preset_to_json_value((*presets)[0]);
  auto back = style_presets_from_json_value(json::Value(json::Value::Array{written}));
  ASSERT_TRUE(back.ok()) << error_of(back);
  EXPECT_EQ((*back)[0], (*presets)[0]);
}

TEST(StylePresetRecord, Errors) {
  const ErrorCase cases[] = {
      {R"([{"effects": []}])", "missing field `name`"},
      {R"([{"name": "Glass"}])", "missing field `effects`"},
      {R"([["Glass"]])", "invalid length 1, expected struct StylePreset with 4 elements"},
      {R"([[]])", "invalid length 0, expected struct StylePreset with 4 elements"},
      {R"([["Glass", [], "Screen", 0.5, 1]])",
       "invalid length 5, expected fewer elements in array"},
      {R"([{"name": "Glass", "effects": {}}])", "invalid type: map, expected a sequence"},
      {R"({"name": "Glass", "effects": []})", "invalid type: map, expected a sequence"},
      {R"([5])", "invalid type: integer `5`, expected struct StylePreset"},
      {R"([{"name": "Glass", "effects": ["DropShadow"]}])",
       "invalid type: unit variant, expected newtype variant"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(style_presets_from_json_value(J(c.json))), c.error) << c.json;
  }
}

}  // namespace
}  // namespace av::engine
