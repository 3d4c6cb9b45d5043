#include <gtest/gtest.h>

#include <limits>

#include "doc/json_forms.h"
#include "doc/text_style_json.h"
#include "json/reader.h"
#include "json/writer.h"

using namespace av::doc;
using av::json::Value;

namespace {

Value parse(std::string_view text) {
  return av::json::parse(text).value();
}
std::string compact(const Value& v) {
  return av::json::to_string(v);
}

Color rgb(float r, float g, float b) {
  return Color{ColorMode::Rgb, r, g, b, 0, 1};
}

std::vector<Adjustment> one_of_each_adjustment() {
  Adjustment::Levels levels;
  levels.per_channel[1].gamma = 1.5f;
  levels.space = ChannelSpace::Cmyk;
  Adjustment::Curves curves;
  curves.master = {{0, 0}, {0.5f, 0.6f}, {1, 1}};
  curves.per_channel[2] = {{0.25f, 0.1f}};
  Adjustment::HueSaturation hs;
  hs.ranges[0].bounds = {-45, -15, 15, 45};
  hs.colorize = true;
  Adjustment::BlackWhite bw;
  bw.tint = std::array<float, 3>{0.1f, 0.2f, 0.3f};
  Adjustment::ChannelMixer mixer;
  mixer.matrix[0] = {1, 0, 0, 0.25f};
  Adjustment::ColorLookup lookup;
  lookup.name = "Film";
  lookup.size = 2;
  lookup.lut = Shared<std::vector<float>>(std::vector<float>(24, 0.5f));
  Adjustment::GradientMap map;
  map.stops = {{0.0f, {0, 0, 0}}, {1.0f, {1, 1, 1}}};
  Adjustment::SelectiveColor sel;
  sel.adjustments[8] = {1, 2, 3, 4};
  return {Adjustment{Adjustment::BrightnessContrast{10, -5, true}},
          Adjustment{levels},
          Adjustment{curves},
          Adjustment{Adjustment::Exposure{1.5f, 0.1f, 2.2f}},
          Adjustment{Adjustment::Vibrance{20, -10}},
          Adjustment{hs},
          Adjustment{Adjustment::ColorBalance{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, false}},
          Adjustment{bw},
          Adjustment{Adjustment::PhotoFilter{{1, 0.5f, 0}, 0.25f, true}},
          Adjustment{mixer},
          Adjustment{lookup},
          Adjustment{Adjustment::Invert{}},
          Adjustment{Adjustment::Posterize{7}},
          Adjustment{Adjustment::Threshold{0.3f}},
          Adjustment{map},
          Adjustment{sel},
          Adjustment{Adjustment::Unsupported{"blwh", {0, 1, 255}}}};
}

}  // namespace

TEST(AdjustmentJson, EveryKindRoundTrips) {
  const auto all = one_of_each_adjustment();
  ASSERT_EQ(all.size(), 17u);
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(all[i].kind()), i);
    const Value v = adjustment_to_json_value(all[i]);
    auto back = adjustment_from_json_value(parse(compact(v)));
    ASSERT_TRUE(back.ok()) << compact(v) << ": " << back.error().message();
    EXPECT_EQ(back.value(), all[i]) << compact(v);
  }
  EXPECT_EQ(compact(adjustment_to_json_value(Adjustment{Adjustment::Invert{}})), "\"Invert\"");
  EXPECT_EQ(compact(adjustment_to_json_value(all[16])),
            "{\"Unsupported\":{\"psd_key\":\"blwh\",\"raw\":[0,1,255]}}");
}

TEST(AdjustmentJson, Rejections) {
  const std::pair<const char*, const char*> cases[] = {
      {"\"Sharpen\"",
       "unknown variant `Sharpen`, expected one of `BrightnessContrast`, `Levels`, `Curves`, "
       "`Exposure`, "
       "`Vibrance`, `HueSaturation`, `ColorBalance`, `BlackWhite`, `PhotoFilter`, `ChannelMixer`, "
       "`ColorLookup`, "
       "`Invert`, `Posterize`, `Threshold`, `GradientMap`, `SelectiveColor`, `Unsupported`"},
      {"{\"Exposure\": {\"exposure\": 1, \"offset\": 0}}", "missing field `gamma`"},
      {"\"Exposure\"", "invalid type: unit variant, expected struct variant"},
      {"{\"Exposure\": [1, 0, 1]}", "invalid type: sequence, expected struct variant"},
      {"{\"Invert\": 1}", "invalid type: integer `1`, expected unit"},
      {"{\"Unsupported\": {\"psd_key\": \"k\", \"raw\": [256]}}",
       "invalid value: integer `256`, expected u8"},
      {"{\"Levels\": {\"master\": {}, \"per_channel\": [], \"space\": \"Rgb\", \"black\": {}}}",
       "missing field `in_black`"},
      {"{\"ColorLookup\": {\"name\": \"\", \"lut\": null, \"size\": -1, \"tetrahedral\": false, "
       "\"dither\": false}}",
       "invalid value: integer `-1`, expected u32"},
      {"{\"Posterize\": {\"levels\": 1e400}}", ""},  // not JSON at all: skipped below
  };
  for (const auto& [json, error] : cases) {
    auto parsed = av::json::parse(json);
    if (!parsed.ok()) continue;
    auto r = adjustment_from_json_value(parsed.value());
    ASSERT_FALSE(r.ok()) << json;
    EXPECT_EQ(r.error().message(), error) << json;
  }
  // Short per-channel arrays are refused with the fixed-length error.
  auto r = adjustment_from_json_value(parse(
      "{\"Levels\": {\"master\": [0,1,1,0,1], \"per_channel\": [[0,1,1,0,1]], \"space\": \"Lab\", "
      "\"black\": [0,1,1,0,1]}}"));
  EXPECT_EQ(r.error().message(), "invalid length 1, expected an array of length 3");
}

TEST(EffectJson, EveryKindRoundTrips) {
  Shadow shadow;
  shadow.contour.curve = Contour::Linear{};
  Glow glow;
  glow.paint.paint =
      Gradient{{{0, rgb(1, 0, 0)}}, {{0, 1}}, GradientStyle::Radial, 30, 1, false, true, {0, 0}};
  glow.contour.curve = Contour::Custom{"Cone", {{0, 0}, {1, 1}}};
  StrokeFx stroke;
  stroke.paint.paint = FxPaint::Pattern{"Stone", "p1", 0.5f};
  Bevel plain;
  Bevel full;
  full.contour = BevelContour{Contour{}, 0.4f, true};
  full.texture = BevelTexture{"Grain", "t1", 1, -0.5f, true, false, {3, 4}};
  Effects fx;
  fx.items = {Effect{Effect::DropShadow{shadow}},
              Effect{Effect::InnerShadow{shadow}},
              Effect{Effect::OuterGlow{glow}},
              Effect{Effect::InnerGlow{glow}},
              Effect{Effect::Stroke{stroke}},
              Effect{Effect::ColorOverlay{FxCommon{false, BlendMode::Screen, 0.5f}, rgb(0, 1, 0)}},
              Effect{Effect::GradientOverlay{FxCommon{}, Gradient{}, true}},
              Effect{Effect::PatternOverlay{FxCommon{}, "n", "i", 2, 45, false, {1, 2}}},
              Effect{Effect::Satin{Satin{}}},
              Effect{Effect::BevelEmboss{plain}},
              Effect{Effect::BevelEmboss{full}}};
  fx.psd_raw = SharedBytes(Bytes{1, 2, 3});
  fx.reference = std::array<double, 2>{0.5, -2};
  const Value v = effects_to_json_value(fx);
  auto back = effects_from_json_value(parse(compact(v)));
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(back.value(), fx);

  // A Linear contour is the bare string; a Bevel without parts writes nulls.
  const std::string shadow_json = compact(effect_to_json_value(fx.items[0]));
  EXPECT_NE(shadow_json.find("\"contour\":\"Linear\""), std::string::npos);
  const Value bevel = effect_to_json_value(fx.items[9]);
  EXPECT_TRUE(bevel.find("BevelEmboss")->find("contour")->is_null());
  EXPECT_TRUE(bevel.find("BevelEmboss")->find("texture")->is_null());
  auto outside = effect_from_json_value(parse(
      "{\"Stroke\": {\"common\": [true, \"Normal\", 1], \"size\": 3, \"position\": \"Outside\", "
      "\"paint\": {\"Color\": [\"Rgb\", [0,0,0,0], 1]}}}"));
  ASSERT_TRUE(outside.ok()) << outside.error().message();
  EXPECT_EQ(std::get<Effect::Stroke>(outside.value().fx).position, StrokePosition::Outside);
  EXPECT_EQ(effect_from_json_value(parse("{\"Stroke\": {}}")).error().message(), "missing field `common`");
  EXPECT_EQ(effect_from_json_value(parse("\"DropShadow\"")).error().message(),
            "invalid type: unit variant, expected newtype variant");
}

TEST(BlendModeJson, NamesAndErrors) {
  EXPECT_EQ(compact(blend_mode_to_json_value(BlendMode::PassThrough)), "\"PassThrough\"");
  EXPECT_EQ(compact(blend_mode_to_json_value(BlendMode::Luminosity)), "\"Luminosity\"");
  EXPECT_EQ(blend_mode_from_json_value(parse("\"Multiply\"")).value(), BlendMode::Multiply);
  EXPECT_EQ(blend_mode_from_json_value(parse("{\"Multiply\": null}")).value(), BlendMode::Multiply);
  EXPECT_EQ(blend_mode_from_json_value(parse("\"PassThrough\"")).value(), BlendMode::PassThrough);
  const std::string err = blend_mode_from_json_value(parse("\"normal\"")).error().message();
  EXPECT_EQ(err.rfind("unknown variant `normal`, expected one of `PassThrough`, `Normal`, ", 0),
            0u);
  EXPECT_EQ(err.substr(err.size() - 12), "`Luminosity`");
  EXPECT_EQ(blend_mode_from_json_value(parse("1")).error().message(),
            "invalid type: integer `1`, expected string or map");
  EXPECT_EQ(blend_mode_from_json_value(parse("{\"Screen\": 1}")).error().message(),
            "invalid type: integer `1`, expected unit");
  EXPECT_EQ(blend_mode_from_json_value(parse("{\"Screen\": null, \"Hue\": null}")).error().message(),
            "invalid value: map, expected map with a single key");
}

TEST(ColorJson, WriterAndParameterReader) {
  EXPECT_EQ(compact(color_to_json_value(Color{ColorMode::Rgb, 1, 0.5f, 0, 0, 1})),
            "{\"alpha\":1.0,\"c\":[1.0,0.5,0.0,0.0],\"mode\":\"Rgb\"}");
  EXPECT_EQ(compact(color_to_json_value(
                Color{ColorMode::Rgb, std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 1})),
            "{\"alpha\":1.0,\"c\":[null,0.0,0.0,0.0],\"mode\":\"Rgb\"}");
  EXPECT_EQ(color_param_from_json_value(parse("[\"Rgb\", [1, 0.5, 0, 0], 1]")).value(),
            (Color{ColorMode::Rgb, 1, 0.5f, 0, 0, 1}));
  EXPECT_EQ(
      color_param_from_json_value(parse("{\"mode\": {\"Lab\": 2}, \"c\": [0,0,0,0], \"alpha\": 1}"))
          .error().message(),
      "invalid type: integer `2`, expected unit");
  EXPECT_EQ(
      color_param_from_json_value(parse("{\"mode\": 3, \"c\": [0,0,0,0], \"alpha\": 1}")).error().message(),
      "invalid type: integer `3`, expected string or map");
  EXPECT_EQ(color_param_from_json_value(parse("[]")).error().message(),
            "invalid length 0, expected struct Color with 3 elements");
  EXPECT_EQ(
      color_param_from_json_value(parse("{\"mode\": \"Rgb\", \"c\": [0,0,0,0], \"alpha\": \"1\"}"))
          .error().message(),
      "invalid type: string \"1\", expected f32");
  // Out-of-range values are kept; beyond the float range is an infinity.
  auto big = color_param_from_json_value(
      parse("{\"mode\": \"Rgb\", \"c\": [-1, 0, 0, 1e300], \"alpha\": 2.5}"));
  ASSERT_TRUE(big.ok());
  EXPECT_EQ(big.value().c0, -1.0f);
  EXPECT_EQ(big.value().c3, std::numeric_limits<float>::infinity());
  EXPECT_EQ(big.value().alpha, 2.5f);
}

TEST(GradientJson, ReaderAndWriter) {
  const char* ok =
      "{\"stops\": [[0, {\"mode\": \"Rgb\", \"c\": [0, 0, 0, 0], \"alpha\": 1}], [1, {\"mode\": "
      "\"Rgb\", \"c\": "
      "[1, 1, 1, 0], \"alpha\": 1}]], \"opacity_stops\": [[0, 1], [1, 1]], \"style\": \"Linear\", "
      "\"angle\": 90, "
      "\"scale\": 1, \"reverse\": false, \"align\": true, \"offset\": [0, 0]}";
  auto g = gradient_from_json_value(parse(ok));
  ASSERT_TRUE(g.ok()) << g.error().message();
  EXPECT_EQ(g.value().stops.size(), 2u);
  EXPECT_EQ(g.value().stops[1].color, (Color{ColorMode::Rgb, 1, 1, 1, 0, 1}));
  EXPECT_TRUE(g.value().align);
  EXPECT_EQ(gradient_from_json_value(gradient_to_json_value(g.value())).value(), g.value());

  Gradient empty;
  const std::string text = compact(gradient_to_json_value(empty));
  EXPECT_NE(text.find("\"opacity_stops\":[]"), std::string::npos);
  EXPECT_NE(text.find("\"offset\":[0.0,0.0]"), std::string::npos);

  const std::pair<const char*, const char*> cases[] = {
      {"{}", "missing field `stops`"},
      {"{\"stops\": []}", "missing field `opacity_stops`"},
      {"{\"stops\": [], \"opacity_stops\": [], \"style\": \"linear\", \"angle\": 0, \"scale\": 1, "
       "\"reverse\": false, "
       "\"align\": false, \"offset\": [0, 0]}",
       "unknown variant `linear`, expected one of `Linear`, `Radial`, `Angle`, `Reflected`, "
       "`Diamond`"},
      {"{\"stops\": [], \"opacity_stops\": [], \"style\": \"Linear\", \"angle\": 0, \"scale\": 1, "
       "\"reverse\": 0, "
       "\"align\": false, \"offset\": [0, 0]}",
       "invalid type: integer `0`, expected a boolean"},
      {"{\"stops\": [[0.5]], \"opacity_stops\": [], \"style\": \"Linear\", \"angle\": 0, "
       "\"scale\": 1, "
       "\"reverse\": false, \"align\": false, \"offset\": [3]}",
       "invalid length 1, expected a tuple of size 2"},
      {"{\"stops\": [{\"position\": 0}], \"opacity_stops\": [], \"style\": \"Linear\", \"angle\": "
       "0, \"scale\": 1, "
       "\"reverse\": false, \"align\": false, \"offset\": {\"x\": 0}}",
       "invalid type: map, expected a tuple of size 2"},
      {"[[], [], \"Linear\", 0, 1, false, false]",
       "invalid length 7, expected struct Gradient with 8 elements"},
      {"\"#fff\"", "invalid type: string \"#fff\", expected struct Gradient"},
  };
  for (const auto& [json, error] : cases)
    EXPECT_EQ(gradient_from_json_value(parse(json)).error().message(), error) << json;
  EXPECT_EQ(opacity_stops_from_json_value(parse("[[0, \"1\"]]")).error().message(),
            "invalid type: string \"1\", expected f32");
  EXPECT_EQ(color_stops_from_json_value(parse("[[0.5, {}, 1]]")).error().message(), "missing field `mode`");
  EXPECT_EQ(color_stops_from_json_value(parse("null")).error().message(),
            "invalid type: null, expected a sequence");
  EXPECT_EQ(gradient_style_from_json_value(parse("{\"Diamond\": null}")).value(),
            GradientStyle::Diamond);
}

TEST(ToneJson, LevelsAndCurves) {
  const LevelsChannel c{0.1f, 0.9f, 1.2f, 0, 1};
  EXPECT_EQ(levels_channel_from_json_value(levels_channel_to_json_value(c)).value(), c);
  const std::vector<CurvePoint> pts{{0, 0.1f}, {1, 0.9f}};
  EXPECT_EQ(compact(curve_points_to_json_value(pts)),
            "[{\"input\":0.0,\"output\":0.10000000149011612},{\"input\":1.0,\"output\":0."
            "8999999761581421}]");
  EXPECT_EQ(curve_points_from_json_value(curve_points_to_json_value(pts)).value(), pts);
}

TEST(PathJson, ReaderShapesAndErrors) {
  auto empty = path_from_json_value(parse("{\"subpaths\": []}"));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.value(), Path{});
  EXPECT_EQ(path_from_json_value(parse("[[]]")).value(), Path{});
  auto one = path_from_json_value(parse("{\"subpaths\": [{\"closed\": true, \"knots\": []}]}"));
  ASSERT_TRUE(one.ok());
  EXPECT_TRUE(one.value().subpaths[0].closed);
  EXPECT_EQ(one.value().subpaths[0].op, PathOp::Combine);
  auto knot = path_from_json_value(
      parse("{\"subpaths\": [[false, [{\"anchor\": [10, 20], \"in_ctrl\": [10, 20], \"out_ctrl\": "
            "{\"x\": 15, \"y\": 20}}, "
            "[[0.1, 0], [0, 0], [0, 0], true]], \"Join\"]], \"fill_rule\": {\"EvenOdd\": null}}"));
  ASSERT_TRUE(knot.ok()) << knot.error().message();
  EXPECT_EQ(knot.value().subpaths[0].knots[0].out_ctrl, (Point{15, 20}));
  EXPECT_EQ(knot.value().subpaths[0].knots[1].anchor.x, 0.1);
  EXPECT_TRUE(knot.value().subpaths[0].knots[1].smooth);
  EXPECT_EQ(knot.value().fill_rule, FillRule::EvenOdd);
  EXPECT_EQ(path_from_json_value(path_to_json_value(knot.value())).value(), knot.value());

  const std::pair<const char*, const char*> cases[] = {
      {"{\"fill_rule\": \"EvenOdd\"}", "missing field `subpaths`"},
      {"{\"subpaths\": [{\"knots\": []}]}", "missing field `closed`"},
      {"[]", "invalid length 0, expected struct Path with 3 elements"},
      {"{\"subpaths\": [[true]]}", "invalid length 1, expected struct Subpath with 3 elements"},
      {"{\"subpaths\": [[true, [[[10, 20], [10, 20]]]]]}",
       "invalid length 2, expected struct Knot with 4 elements"},
      {"{\"subpaths\": [[true, [[{\"x\": 1}, [0, 0], [0, 0]]]]]}", "missing field `y`"},
      {"{\"subpaths\": [[true, [[[1, 2, 3], [0, 0], [0, 0]]]]]}",
       "invalid length 3, expected fewer elements in array"},
      {"{\"subpaths\": [[true, [[{\"x\": \"1\", \"y\": 2}, [0, 0], [0, 0]]]]]}",
       "invalid type: string \"1\", expected f64"},
      {"{\"subpaths\": [{\"closed\": true, \"knots\": [], \"op\": \"Union\"}]}",
       "unknown variant `Union`, expected one of `Combine`, `Subtract`, `Intersect`, `Exclude`, "
       "`Join`"},
      {"{\"subpaths\": [], \"fill_rule\": \"evenodd\"}",
       "unknown variant `evenodd`, expected `NonZero` or `EvenOdd`"},
      {"{\"subpaths\": [{\"closed\": 1, \"knots\": []}]}",
       "invalid type: integer `1`, expected a boolean"},
      {"{\"subpaths\": [{\"closed\": true, \"knots\": null}]}",
       "invalid type: null, expected a sequence"},
      {"{\"subpaths\": [{\"closed\": true, \"knots\": {}}]}",
       "invalid type: map, expected a sequence"},
      {"{\"subpaths\": [{\"closed\": true, \"knots\": [\"k\"]}]}",
       "invalid type: string \"k\", expected struct Knot"},
  };
  for (const auto& [json, error] : cases)
    EXPECT_EQ(path_from_json_value(parse(json)).error().message(), error) << json;
}

TEST(FillJson, RoundTrips) {
  Fill::Gradient g;
  g.stops = {{0.2f, rgb(1, 0, 0)}};
  g.midpoints = {0.3f, 0.9f};
  g.dither = true;
  const Fill fills[] = {Fill{Fill::Solid{rgb(0, 0, 1)}}, Fill{g},
                        Fill{Fill::Pattern{"Stone", 2, "p", 15, false, {4, 5}}}};
  for (const Fill& f : fills) {
    auto back = fill_from_json_value(parse(compact(fill_to_json_value(f))));
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_TRUE(fill_eq(back.value(), f));
  }
  EXPECT_EQ(fill_from_json_value(parse("\"Solid\"")).error().message(),
            "invalid type: unit variant, expected newtype variant");
}

TEST(JsonForms, DeepNestingAndHugeListsDoNotCrash) {
  // Nesting deeper than the value reader allows is refused before any record
  // reader sees it.
  std::string deep(200, '[');
  deep += std::string(200, ']');
  EXPECT_FALSE(av::json::parse(deep).ok());
  // A long list of knots reads.
  std::string many = "{\"subpaths\": [[true, [";
  for (int i = 0; i < 20000; ++i) many += (i ? "," : "") + std::string("[[0,0],[0,0],[0,0]]");
  many += "]]]}";
  auto p = path_from_json_value(parse(many));
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.value().subpaths[0].knots.size(), 20000u);
}
