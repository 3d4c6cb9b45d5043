#include "engine/json_params.h"
#include "engine/adjust/adjustment_params.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "json/writer.h"
#include "json_test_util.h"

namespace av::engine {
namespace {

using doc::Adjustment;
using doc::ChannelSpace;
using doc::CurvePoint;
using doc::LevelsChannel;
using test::J;

Adjustment read(std::string_view kind, std::string_view params, const Adjustment* base = nullptr,
                color::ColorMode mode = color::ColorMode::Rgb) {
  auto r = adjustment_from_params(kind, J(params), base, mode);
  if (!r.ok()) {
    ADD_FAILURE() << kind << " " << params << ": " << command_error_fmt(r.error());
    return Adjustment{Adjustment::Invert{}};
  }
  return std::move(r).value();
}

template <typename T>
T read_as(std::string_view kind, std::string_view params, const Adjustment* base = nullptr,
          color::ColorMode mode = color::ColorMode::Rgb) {
  Adjustment a = read(kind, params, base, mode);
  const T* t = std::get_if<T>(&a.params);
  if (!t) {
    ADD_FAILURE() << "wrong variant for " << kind;
    return T{};
  }
  return *t;
}

std::string error_of(std::string_view kind, const json::Value& params,
                     color::ColorMode mode = color::ColorMode::Rgb) {
  auto r = adjustment_from_params(kind, params, nullptr, mode);
  if (r.ok()) return "<ok>";
  EXPECT_EQ(r.error().kind, CommandErrorKind::InvalidParams);
  return command_error_fmt(r.error());
}

TEST(AdjustmentParams, ErrorTexts) {
  struct Case {
    std::string_view kind;
    std::string_view params;
    std::string_view error;
  };
  const Case cases[] = {
      {"levels", "[]", "invalid parameters for `adjustment `levels``: params must be an object"},
      {"desaturate", "\"x\"",
       "invalid parameters for `adjustment `desaturate``: params must be an object"},
      {"desaturate", "{}",
       "invalid parameters for `adjustment`: unknown adjustment kind `desaturate`"},
      {"Levels", "{}", "invalid parameters for `adjustment`: unknown adjustment kind `Levels`"},
      {"exposure", R"({"exposure":"1"})",
       "invalid parameters for `adjustment `exposure``: `exposure` must be a number"},
      {"brightnessContrast", R"({"legacy":1})",
       "invalid parameters for `adjustment `brightnessContrast``: `legacy` must be true or false"},
      {"hueSaturation", R"({"reds":[1]})",
       "invalid parameters for `adjustment `hueSaturation``: `reds` must be an object"},
      {"hueSaturation", R"({"reds":{"range":[1,2,3]}})",
       "invalid parameters for `adjustment `hueSaturation``: `range` must be an array of 4 "
       "numbers"},
      {"hueSaturation", R"({"reds":{"range":[1,2,3,"4"]}})",
       "invalid parameters for `adjustment `hueSaturation``: `range` must be a number"},
      {"colorBalance", R"({"shadows":[10,20]})",
       "invalid parameters for `adjustment `colorBalance``: `shadows` must be an array of 3 "
       "numbers"},
      {"photoFilter", R"({"filter":"Warming85"})",
       "invalid parameters for `adjustment `photoFilter``: unknown filter `Warming85`"},
      {"photoFilter", R"({"filter":85})",
       "invalid parameters for `adjustment `photoFilter``: `filter` must be a preset id"},
      {"photoFilter", R"({"color":"#ff80"})",
       "invalid parameters for `adjustment `photoFilter``: `color` must be \"#rrggbb\" or [r, g, "
       "b] in 0..1"},
      {"blackWhite", R"({"tintColor":[1,"0",0]})",
       "invalid parameters for `adjustment `blackWhite``: `tintColor` must be \"#rrggbb\" or [r, "
       "g, b] in 0..1"},
      {"gradientMap", R"({"stops":[[0.5]]})",
       "invalid parameters for `adjustment `gradientMap``: `stops` must be an array of 2..=64 "
       "[location 0..1, colour] pairs"},
      {"gradientMap", R"({"stops":[[0,"#000000"],[1,"white"]]})",
       "invalid parameters for `adjustment `gradientMap``: `stops` must be \"#rrggbb\" or [r, g, "
       "b] in 0..1"},
      {"gradientMap", R"({"stops":[[0,"#000000"],{"location":1}]})",
       "invalid parameters for `adjustment `gradientMap``: `stops` must be an array of 2..=64 "
       "[location 0..1, colour] pairs"},
      {"selectiveColor", R"({"colors":"red"})",
       "invalid parameters for `selectiveColor`: unknown range `red` (ranges: reds, yellows, "
       "greens, cyans, blues, "
       "magentas, whites, neutrals, blacks)"},
      {"selectiveColor", R"({"method":"Relative"})",
       "invalid parameters for `selectiveColor`: `method` must be \"relative\" or \"absolute\", "
       "not `Relative`"},
      {"selectiveColor", R"({"method":1})",
       "invalid parameters for `selectiveColor`: `method` must be a string"},
      {"selectiveColor", R"({"relative":"yes"})",
       "invalid parameters for `selectiveColor`: `relative` must be true or false"},
      {"selectiveColor", R"({"reds":[1,2,3]})",
       "invalid parameters for `selectiveColor`: `reds` must be an array of 4 numbers [c, m, y, "
       "k]"},
      {"selectiveColor", R"({"reds":[1,2,3,"x"]})",
       "invalid parameters for `selectiveColor`: `reds` must be a number"},
      {"selectiveColor", R"({"colors":"reds","cyan":"x"})",
       "invalid parameters for `selectiveColor`: `cyan` must be a number"},
      {"selectiveColor", R"({"colors":7})",
       "invalid parameters for `selectiveColor`: `colors` must be a string"},
      {"selectiveColor", "7",
       "invalid parameters for `adjustment `selectiveColor``: params must be an object"},
      {"levels", R"({"red":5})",
       "invalid parameters for `adjustment `levels``: `red` must be an object"},
      {"levels", R"({"red":{"gamma":"2"}})",
       "invalid parameters for `adjustment `levels``: `gamma` must be a number"},
      {"curves", R"({"points":[[0,0]]})",
       "invalid parameters for `adjustment `curves``: `points` must be an array of 2..=19 [input, "
       "output] pairs in 0..255"},
      {"curves", R"({"points":[[0,0,1],[255,255]]})",
       "invalid parameters for `adjustment `curves``: `points` must be an array of 2..=19 [input, "
       "output] pairs in 0..255"},
      {"curves", R"({"green":[["0",0],[255,255]]})",
       "invalid parameters for `adjustment `curves``: `green` must be an array of 2..=19 [input, "
       "output] pairs in 0..255"},
      {"curves", R"({"points":[[0,0],[0.1,0.1]]})",
       "invalid parameters for `adjustment `curves``: `points` must be an array of 2..=19 [input, "
       "output] pairs in 0..255"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(c.kind, J(c.params)), c.error) << c.kind << " " << c.params;
    // The editors' check answers the reader's own error.
    const auto checked = check_adjustment_params(c.kind, J(c.params));
    ASSERT_FALSE(checked.ok()) << c.kind << " " << c.params;
    EXPECT_EQ(command_error_fmt(checked.error()), c.error);
  }
}

TEST(AdjustmentParams, CheckAcceptsWhatTheReaderAccepts) {
  for (const auto& [kind, params] : std::vector<std::pair<std::string_view, std::string_view>>{
           {"levels", "{}"},
           {"levels", "null"},
           {"curves", R"({"points":[[0,0],[255,255]]})"},
           {"exposure", R"({"exposure":1.5,"layer":3})"},
           {"photoFilter", R"({"color":"#ff8000"})"},
       }) {
    EXPECT_TRUE(check_adjustment_params(kind, J(params)).ok()) << kind << " " << params;
  }
}

TEST(AdjustmentParams, NullReadsAsEmptyAndDefaultsHold) {
  for (const auto& kind :
       {"brightnessContrast", "levels", "curves", "exposure", "vibrance", "hueSaturation",
        "colorBalance", "blackWhite", "photoFilter", "channelMixer", "invert", "posterize",
        "threshold", "gradientMap", "selectiveColor", "colorLookup"}) {
    EXPECT_EQ(read(kind, "null"), read(kind, "{}")) << kind;
    EXPECT_EQ(adjustment_variant_of_kind(kind), read(kind, "{}").kind()) << kind;
  }
  const auto hs = read_as<Adjustment::HueSaturation>("hueSaturation", "{}");
  EXPECT_EQ(hs.ranges[0].bounds, (std::array<float, 4>{-45, -15, 15, 45}));
  EXPECT_EQ(hs.ranges[5].bounds, (std::array<float, 4>{255, 285, 315, 345}));
  EXPECT_EQ(read_as<Adjustment::BlackWhite>("blackWhite", "{}").weights,
            (std::array<float, 6>{40, 60, 40, 60, 20, 80}));
  const auto pf = read_as<Adjustment::PhotoFilter>("photoFilter", "{}");
  EXPECT_EQ(pf.color, (std::array<float, 3>{236 / 255.0f, 138 / 255.0f, 0}));
  EXPECT_FLOAT_EQ(pf.density, 0.25f);
  EXPECT_TRUE(pf.preserve_luminosity);
  EXPECT_EQ(read_as<Adjustment::Posterize>("posterize", "{}").levels, 4u);
  EXPECT_FLOAT_EQ(read_as<Adjustment::Threshold>("threshold", "{}").level, 128.0f / 255.0f);
  const auto gm = read_as<Adjustment::GradientMap>("gradientMap", "{}");
  ASSERT_EQ(gm.stops.size(), 2u);
  EXPECT_EQ(gm.stops[1], (doc::GradientMapStop{1.0f, {1, 1, 1}}));
  EXPECT_TRUE(read_as<Adjustment::SelectiveColor>("selectiveColor", "{}").relative);
}

TEST(AdjustmentParams, ClampingAndRounding) {
  EXPECT_EQ(
      read_as<Adjustment::BrightnessContrast>("brightnessContrast", R"({"contrast":-80})").contrast,
      -50.0f);
  EXPECT_EQ(read_as<Adjustment::BrightnessContrast>("brightnessContrast",
                                                    R"({"contrast":-80,"legacy":true})")
                .contrast,
            -80.0f);
  EXPECT_EQ(read_as<Adjustment::BrightnessContrast>("brightnessContrast", R"({"brightness":1e300})")
                .brightness,
            150.0f);
  EXPECT_EQ(read_as<Adjustment::Posterize>("posterize", R"({"levels":3.5})").levels, 4u);
  EXPECT_EQ(read_as<Adjustment::Posterize>("posterize", R"({"levels":1})").levels, 2u);
  EXPECT_FLOAT_EQ(read_as<Adjustment::Threshold>("threshold", R"({"level":0})").level,
                  1.0f / 255.0f);
  EXPECT_FLOAT_EQ(read_as<Adjustment::Threshold>("threshold", R"({"level":100.5})").level,
                  101.0f / 255.0f);
  EXPECT_EQ(read_as<Adjustment::ColorBalance>("colorBalance", R"({"shadows":[500,0,0]})").shadows,
            (std::array<float, 3>{100, 0, 0}));
  EXPECT_EQ(read_as<Adjustment::Exposure>("exposure", R"({"gamma":0})").gamma, 0.01f);
}

TEST(AdjustmentParams, ColoursAndPhotoFilter) {
  const std::array<float, 3> orange{1.0f, 128.0f / 255.0f, 0.0f};
  for (const char* text :
       {R"({"color":"##ff8000"})", R"({"color":"ff8000"})", R"({"color":"#ff8000ff"})",
        R"({"color":"#FF8000"})", R"({"color":[1, 0.50196081, 0, 7]})"}) {
    EXPECT_EQ(read_as<Adjustment::PhotoFilter>("photoFilter", text).color, orange) << text;
  }
  EXPECT_EQ(read_as<Adjustment::PhotoFilter>("photoFilter", R"({"color":[2,-1,0.5]})").color,
            (std::array<float, 3>{1, 0, 0.5f}));
  EXPECT_EQ(
      read_as<Adjustment::PhotoFilter>("photoFilter", R"({"filter":"sepia","color":"#000000"})")
          .color,
      (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(read_as<Adjustment::PhotoFilter>("photoFilter", R"({"filter":"deepBlue"})").color,
            (std::array<float, 3>{0, 34 / 255.0f, 205 / 255.0f}));
  EXPECT_EQ(photo_filter_presets().size(), 20u);
  ASSERT_NE(find_photo_filter_preset("underwater"), nullptr);
  EXPECT_EQ(find_photo_filter_preset("underwater")->name, "Underwater");
  // The base's density is a fraction; its default for a missing key is the
  // percentage.
  const Adjustment base = read("photoFilter", R"({"density":60,"preserveLuminosity":false})");
  const auto again = read_as<Adjustment::PhotoFilter>("photoFilter", R"({"filter":"red"})", &base);
  EXPECT_FLOAT_EQ(again.density, 0.6f);
  EXPECT_FALSE(again.preserve_luminosity);
}

TEST(AdjustmentParams, BaseStandsInOnlyForItsOwnVariant) {
  const Adjustment exposure = read("exposure", R"({"exposure":2,"gamma":3})");
  const auto kept = read_as<Adjustment::Exposure>("exposure", R"({"offset":0.25})", &exposure);
  EXPECT_EQ(kept.exposure, 2.0f);
  EXPECT_EQ(kept.gamma, 3.0f);
  EXPECT_EQ(kept.offset, 0.25f);
  const Adjustment vibrance = read("vibrance", R"({"vibrance":50})");
  const auto fresh = read_as<Adjustment::Exposure>("exposure", "{}", &vibrance);
  EXPECT_EQ(fresh.exposure, 0.0f);
  EXPECT_EQ(fresh.gamma, 1.0f);
}

TEST(AdjustmentParams, HueSaturation) {
  const Adjustment base = read("hueSaturation", R"({"hue":-90})");
  const auto colorized =
      read_as<Adjustment::HueSaturation>("hueSaturation", R"({"colorize":true})", &base);
  EXPECT_TRUE(colorized.colorize);
  EXPECT_EQ(colorized.hue, 270.0f);
  const auto ranged = read_as<Adjustment::HueSaturation>(
      "hueSaturation", R"({"greens":{"saturation":-300,"range":[350,10,20,40]}})");
  EXPECT_EQ(ranged.ranges[2].saturation, -100.0f);
  EXPECT_EQ(ranged.ranges[2].bounds, doc::hue_range_bounds_normalized({350, 10, 20, 40}));
  EXPECT_EQ(ranged.ranges[0].bounds, (std::array<float, 4>{-45, -15, 15, 45}));
}

TEST(AdjustmentParams, BlackWhiteTint) {
  const auto plain = read_as<Adjustment::BlackWhite>("blackWhite", R"({"tintColor":"#ff0000"})");
  EXPECT_FALSE(plain.tint);
  const auto tinted = read_as<Adjustment::BlackWhite>("blackWhite", R"({"tint":true,"reds":-500})");
  ASSERT_TRUE(tinted.tint);
  EXPECT_EQ(*tinted.tint, (std::array<float, 3>{0.882f, 0.827f, 0.702f}));
  EXPECT_EQ(tinted.weights[0], -200.0f);
  const Adjustment base = read("blackWhite", R"({"tint":true,"tintColor":"#00ff00"})");
  const auto kept = read_as<Adjustment::BlackWhite>("blackWhite", R"({"reds":10})", &base);
  ASSERT_TRUE(kept.tint);
  EXPECT_EQ(*kept.tint, (std::array<float, 3>{0, 1, 0}));
}

TEST(AdjustmentParams, ChannelMixer) {
  const auto mono = read_as<Adjustment::ChannelMixer>("channelMixer", R"({"monochrome":true})");
  EXPECT_EQ(mono.matrix[0], (std::array<float, 4>{0.4f, 0.4f, 0.2f, 0.0f}));
  const auto mono_null =
      read_as<Adjustment::ChannelMixer>("channelMixer", R"({"monochrome":true,"gray":null})");
  EXPECT_EQ(mono_null.matrix[0], (std::array<float, 4>{1, 0, 0, 0}));
  const auto rows = read_as<Adjustment::ChannelMixer>(
      "channelMixer", R"({"green":[300,50,0,-10],"gray":[10,20,30,40]})");
  EXPECT_EQ(rows.matrix[1], (std::array<float, 4>{2.0f, 0.5f, 0.0f, -0.1f}));
  EXPECT_EQ(rows.matrix[0], (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
}

TEST(AdjustmentParams, GradientMapStops) {
  const auto gm = read_as<Adjustment::GradientMap>(
      "gradientMap",
      R"({"stops":[[0.7,"#ff0000"],{"location":-1,"color":[0,0,1],"x":1},[0.7,"#00ff00"]]})");
  ASSERT_EQ(gm.stops.size(), 3u);
  EXPECT_EQ(gm.stops[0], (doc::GradientMapStop{0.0f, {0, 0, 1}}));
  EXPECT_EQ(gm.stops[1], (doc::GradientMapStop{0.7f, {1, 0, 0}}));
  EXPECT_EQ(gm.stops[2], (doc::GradientMapStop{0.7f, {0, 1, 0}}));
  std::string many = R"({"stops":[)";
  for (int i = 0; i < 65; ++i) many += std::string(i ? "," : "") + "[0,\"#000000\"]";
  many += "]}";
  EXPECT_NE(error_of("gradientMap", J(many)), "<ok>");
}

TEST(AdjustmentParams, SelectiveColor) {
  EXPECT_EQ(
      read_as<Adjustment::SelectiveColor>("selectiveColor", R"({"cyan":50})").adjustments[0][0],
      0.0f);
  const auto reds = read_as<Adjustment::SelectiveColor>(
      "selectiveColor", R"({"colors":"reds","cyan":50,"black":-500})");
  EXPECT_EQ(reds.adjustments[0], (std::array<float, 4>{50, 0, 0, -100}));
  const auto ranges = read_as<Adjustment::SelectiveColor>(
      "selectiveColor",
      R"({"method":"absolute","relative":null,"blacks":[1,2,3,4],"whites":null})");
  EXPECT_FALSE(ranges.relative);
  EXPECT_EQ(ranges.adjustments[8], (std::array<float, 4>{1, 2, 3, 4}));
  EXPECT_TRUE(read_as<Adjustment::SelectiveColor>("selectiveColor",
                                                  R"({"method":"absolute","relative":true})")
                  .relative);
}

TEST(AdjustmentParams, SettingsParamsDropControlKeys) {
  EXPECT_EQ(params_without_reserved_keys(J(R"({"layer":5,"__kind":"levels","coalesce":"x"})"),
                                         ReservedKeys::Adjustment),
            J("{}"));
  EXPECT_EQ(params_without_reserved_keys(
                J(R"({"layer":5,"channel":1,"targetChannel":0,"gamma":2,"_x":1})"),
                ReservedKeys::Adjustment),
            J(R"({"gamma":2,"_x":1})"));
  EXPECT_EQ(params_without_reserved_keys(J("[1]"), ReservedKeys::Adjustment), J("{}"));
}

// ---- Levels and Curves ----------------------------------------------------------

TEST(LevelsParams, SpaceChoice) {
  struct Case {
    std::string_view params;
    color::ColorMode mode;
    ChannelSpace space;
  };
  const Case cases[] = {
      {R"({"red":{"gamma":2}})", color::ColorMode::Grayscale, ChannelSpace::Rgb},
      {R"({"lightness":{}})", color::ColorMode::Rgb, ChannelSpace::Lab},
      {R"({"lightness":{},"red":null})", color::ColorMode::Rgb, ChannelSpace::Lab},
      {R"({"lightness":{},"red":{}})", color::ColorMode::Rgb, ChannelSpace::Rgb},
      {R"({"b":{},"red":{}})", color::ColorMode::Rgb, ChannelSpace::Lab},
      {R"({"black":{},"a":{}})", color::ColorMode::Lab, ChannelSpace::Cmyk},
      {"{}", color::ColorMode::Cmyk, ChannelSpace::Cmyk},
      {"{}", color::ColorMode::Lab, ChannelSpace::Lab},
      {R"({"gray":{},"points":1})", color::ColorMode::Duotone, ChannelSpace::Rgb},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(adjustment_space_from_params(J(c.params), std::nullopt, c.mode), c.space) << c.params;
    EXPECT_EQ(read_as<Adjustment::Levels>("levels", c.params, nullptr, c.mode).space, c.space)
        << c.params;
  }
  EXPECT_EQ(adjustment_space_from_params(J("{}"), ChannelSpace::Lab, color::ColorMode::Rgb),
            ChannelSpace::Lab);
}

TEST(LevelsParams, Channels) {
  const auto l = read_as<Adjustment::Levels>("levels", R"({"inBlack":200,"inWhite":100})");
  EXPECT_FLOAT_EQ(l.master.in_black, 200.0f / 255.0f);
  EXPECT_FLOAT_EQ(l.master.in_white, 202.0f / 255.0f);
  // An inverting output map is kept.
  const auto inv =
      read_as<Adjustment::Levels>("levels", R"({"outBlack":255,"outWhite":0,"gray":{"gamma":20}})");
  EXPECT_EQ(inv.master.out_black, 1.0f);
  EXPECT_EQ(inv.master.out_white, 0.0f);
  EXPECT_EQ(inv.master.gamma, 9.99f);

  const auto lab = read_as<Adjustment::Levels>("levels", R"({"inBlack":10,"gray":{"inBlack":50}})",
                                               nullptr, color::ColorMode::Lab);
  EXPECT_EQ(lab.master, LevelsChannel{});
  EXPECT_FLOAT_EQ(lab.per_channel[0].in_black, 10.0f / 255.0f);

  const Adjustment base = read("levels", R"({"inBlack":20,"red":{"gamma":2}})");
  const auto cmyk = read_as<Adjustment::Levels>("levels", R"({"cyan":{"inBlack":10}})", &base);
  EXPECT_EQ(cmyk.space, ChannelSpace::Cmyk);
  EXPECT_FLOAT_EQ(cmyk.master.in_black, 20.0f / 255.0f);
  EXPECT_FLOAT_EQ(cmyk.per_channel[0].in_black, 10.0f / 255.0f);
  EXPECT_EQ(cmyk.per_channel[0].gamma, 1.0f);
  EXPECT_EQ(cmyk.black, LevelsChannel{});
  const auto black =
      read_as<Adjustment::Levels>("levels", R"({"black":{"outWhite":128}})", nullptr);
  EXPECT_FLOAT_EQ(black.black.out_white, 128.0f / 255.0f);
}

TEST(CurvesParams, Points) {
  const auto c = read_as<Adjustment::Curves>("curves", R"({"points":[[0,0],[128,160],[255,255]]})");
  ASSERT_EQ(c.master.size(), 3u);
  EXPECT_EQ(c.master[1], (CurvePoint{128.0f / 255.0f, 160.0f / 255.0f}));
  EXPECT_TRUE(c.black.empty());
  const auto merged =
      read_as<Adjustment::Curves>("curves", R"({"points":[[0,0],[100,50],[100.3,70],[255,255]]})");
  ASSERT_EQ(merged.master.size(), 3u);
  EXPECT_EQ(merged.master[1], (CurvePoint{100.0f / 255.0f, 50.0f / 255.0f}));
  const auto clamped = read_as<Adjustment::Curves>("curves", R"({"points":[[255,255],[-5,300]]})");
  EXPECT_EQ(clamped.master[0], (CurvePoint{0.0f, 1.0f}));
  const auto gray =
      read_as<Adjustment::Curves>("curves", R"({"points":null,"gray":[[0,10],[255,255]]})");
  EXPECT_EQ(gray.master[0], (CurvePoint{0.0f, 10.0f / 255.0f}));

  // 64 entries with few distinct inputs pass; 20 distinct points do not.
  std::string dup = R"({"points":[)";
  for (int i = 0; i < 64; ++i) dup += std::string(i ? "," : "") + (i < 32 ? "[0,0]" : "[255,255]");
  dup += "]}";
  EXPECT_EQ(read_as<Adjustment::Curves>("curves", dup).master.size(), 2u);
  std::string twenty = R"({"points":[)";
  for (int i = 0; i < 20; ++i)
    twenty += std::string(i ? "," : "") + "[" + std::to_string(i * 10) + ",0]";
  twenty += "]}";
  EXPECT_EQ(error_of("curves", J(twenty)),
            "invalid parameters for `adjustment `curves``: `points` must be an array of 2..=19 "
            "[input, output] pairs "
            "in 0..255");
}

TEST(CurvesParams, CmykBlackAndLab) {
  const auto id = read_as<Adjustment::Curves>("curves", R"({"black":[[0,0],[255,255]]})", nullptr,
                                              color::ColorMode::Cmyk);
  EXPECT_EQ(id.space, ChannelSpace::Cmyk);
  EXPECT_TRUE(id.black.empty());
  const auto kept = read_as<Adjustment::Curves>("curves", R"({"black":[[0,20],[255,255]]})",
                                                nullptr, color::ColorMode::Cmyk);
  ASSERT_EQ(kept.black.size(), 2u);
  EXPECT_EQ(kept.black[0].output, 20.0f / 255.0f);
  const auto lab = read_as<Adjustment::Curves>("curves", R"({"points":[[0,30],[255,255]]})",
                                               nullptr, color::ColorMode::Lab);
  EXPECT_EQ(lab.master.size(), 2u);
  EXPECT_EQ(lab.master[0], (CurvePoint{0, 0}));
  EXPECT_EQ(lab.per_channel[0][0], (CurvePoint{0, 30.0f / 255.0f}));
  const auto lightness = read_as<Adjustment::Curves>(
      "curves", R"({"points":[[0,30],[255,255]],"lightness":[[0,40],[255,255]]})", nullptr,
      color::ColorMode::Lab);
  EXPECT_EQ(lightness.per_channel[0][0], (CurvePoint{0, 40.0f / 255.0f}));
}

// ---- Color Lookup -----------------------------------------------------------------

std::string cube_text(std::string_view domain_min = {}) {
  std::string text = "LUT_3D_SIZE 2\n";
  if (!domain_min.empty()) text += "DOMAIN_MIN " + std::string(domain_min) + "\nDOMAIN_MAX 1 1 1\n";
  for (int b = 0; b < 2; ++b)
    for (int g = 0; g < 2; ++g)
      for (int r = 0; r < 2; ++r)
        text += std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + "\n";
  return text;
}

json::Value lookup_params(std::initializer_list<json::Member> members) {
  return json::Value(json::Object(members));
}

TEST(ColorLookupParams, LooksDataAndFiles) {
  const auto warm = read_as<Adjustment::ColorLookup>("colorLookup", R"({"lut":"warm"})");
  EXPECT_EQ(warm.name, "Warm Filter");
  EXPECT_EQ(warm.size, 33u);
  ASSERT_TRUE(warm.lut);
  EXPECT_EQ(warm.lut->size(), 33u * 33u * 33u * 3u);
  EXPECT_FALSE(warm.tetrahedral);
  EXPECT_FALSE(warm.dither);
  EXPECT_EQ(error_of("colorLookup", J(R"({"lut":"Warm"})")),
            "invalid parameters for `colorLookup`: unknown look `Warm` (built-ins: warm, cool, "
            "tealOrange, "
            "bleachBypass, fadedFilm, dayForNight, monoContrast, crossProcess)");

  const Adjustment base =
      read("colorLookup", R"({"lut":"cool","interpolation":"tetrahedral","dither":true})");
  for (const char* none : {R"({"lut":"none"})", R"({"lut":""})"}) {
    const auto cleared = read_as<Adjustment::ColorLookup>("colorLookup", none, &base);
    EXPECT_FALSE(cleared.lut);
    EXPECT_EQ(cleared.size, 0u);
    EXPECT_EQ(cleared.name, "");
    EXPECT_TRUE(cleared.tetrahedral);
    EXPECT_TRUE(cleared.dither);
  }

  auto data =
      adjustment_from_params("colorLookup", lookup_params({{"data", json::Value(cube_text())}}),
                             nullptr, color::ColorMode::Rgb);
  ASSERT_TRUE(data.ok());
  EXPECT_EQ(std::get<Adjustment::ColorLookup>(data.value().params).name, "lut.cube");
  EXPECT_EQ(std::get<Adjustment::ColorLookup>(data.value().params).size, 2u);
  auto named =
      adjustment_from_params("colorLookup",
                             lookup_params({{"data", json::Value(cube_text())},
                                            {"fileName", json::Value("C:\\looks\\film.cube")},
                                            {"lut", json::Value("warm")}}),
                             nullptr, color::ColorMode::Rgb);
  ASSERT_TRUE(named.ok());
  EXPECT_EQ(std::get<Adjustment::ColorLookup>(named.value().params).name, "film.cube");

  EXPECT_EQ(error_of("colorLookup", lookup_params({{"data", json::Value(cube_text("0 0 -0.1"))}})),
            "invalid parameters for `colorLookup`: `lut.cube` declares DOMAIN_MIN [0.0, 0.0, -0.1] "
            "/ DOMAIN_MAX "
            "[1.0, 1.0, 1.0]: Color Lookup applies the plain 0..1 domain, so the look would shift; "
            "honouring a "
            "custom domain is not supported yet");
  EXPECT_EQ(error_of("colorLookup", lookup_params({{"data", json::Value(cube_text("0 0 0"))}})),
            "<ok>");
  // The domain is quoted as the JSON writer spells numbers.
  EXPECT_EQ(
      error_of("colorLookup", lookup_params({{"data", json::Value(cube_text("0.00001 0 -0.5"))}})),
      "invalid parameters for `colorLookup`: `lut.cube` declares DOMAIN_MIN [0.00001, 0.0, -0.5] "
      "/ DOMAIN_MAX [1.0, 1.0, 1.0]: Color Lookup applies the plain 0..1 domain, so the look would "
      "shift; honouring a custom domain is not supported yet");

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / "av_lookup_params_test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "x.cube").string();
  std::filesystem::remove(path);
  EXPECT_EQ(error_of("colorLookup",
                     lookup_params({{"lut", json::Value("cool")}, {"file", json::Value(path)}})),
            "invalid parameters for `colorLookup`: can't read " + path);
  std::ofstream(path) << cube_text();
  auto from_file = adjustment_from_params(
      "colorLookup", lookup_params({{"lut", json::Value("cool")}, {"file", json::Value(path)}}),
      nullptr, color::ColorMode::Rgb);
  ASSERT_TRUE(from_file.ok()) << command_error_fmt(from_file.error());
  EXPECT_EQ(std::get<Adjustment::ColorLookup>(from_file.value().params).name, "x.cube");
  EXPECT_EQ(std::get<Adjustment::ColorLookup>(from_file.value().params).size, 2u);
  std::ofstream(path) << "LUT_3D_SIZE banana\n";
  const std::string bad_file =
      error_of("colorLookup", lookup_params({{"file", json::Value(path)}}));
  EXPECT_EQ(bad_file.rfind("invalid parameters for `colorLookup`: " + path + ": ", 0), 0u)
      << bad_file;
  EXPECT_EQ(error_of("colorLookup", lookup_params({{"file", json::Value(dir.string())}})),
            "invalid parameters for `colorLookup`: can't read " + dir.string());
  std::filesystem::remove_all(dir);
  EXPECT_EQ(error_of("colorLookup", J(R"({"file":""})")), "<ok>");
}

TEST(ColorLookupParams, Settings) {
  EXPECT_FALSE(read_as<Adjustment::ColorLookup>(
                   "colorLookup", R"({"interpolation":"tetrahedral","tetrahedral":false})")
                   .tetrahedral);
  EXPECT_TRUE(
      read_as<Adjustment::ColorLookup>("colorLookup", R"({"tetrahedral":true})").tetrahedral);
  EXPECT_EQ(error_of("colorLookup", J(R"({"interpolation":"cubic"})")),
            "invalid parameters for `colorLookup`: `interpolation` must be \"trilinear\" or "
            "\"tetrahedral\", not `cubic`");
  EXPECT_EQ(error_of("colorLookup", J(R"({"dither":"yes"})")),
            "invalid parameters for `colorLookup`: `dither` must be true or false");
  EXPECT_EQ(error_of("colorLookup", J(R"({"lut":5})")),
            "invalid parameters for `colorLookup`: `lut` must be a string");
  EXPECT_EQ(file_name_of_path("a/b\\c.cube"), "c.cube");
  EXPECT_EQ(file_name_of_path("plain.cube"), "plain.cube");
}

// ---- writing back -------------------------------------------------------------------

TEST(AdjustmentToParams, WrittenForms) {
  Adjustment::Levels levels;
  levels.master.in_black = 10.0f / 255.0f;
  levels.master.gamma = 1.23456f;
  const json::Value lv = adjustment_to_params(Adjustment{levels});
  EXPECT_EQ(*lv.find("inBlack"), json::Value(10.0));
  EXPECT_EQ(*lv.find("gamma"), json::Value(1.235));
  EXPECT_TRUE(lv.find("red") && lv.find("blue"));
  EXPECT_FALSE(lv.find("gray") || lv.find("black") || lv.find("cyan"));

  Adjustment::PhotoFilter pf;
  pf.color = {1.0f, 0.5f, -1.0f};
  pf.density = 0.25f;
  const json::Value pv = adjustment_to_params(Adjustment{pf});
  EXPECT_EQ(*pv.find("density"), json::Value(25.0));
  EXPECT_EQ(*pv.find("color"), json::Value("#ff8000"));

  Adjustment::ChannelMixer mixer;
  mixer.matrix[0] = {0.4f, 0.4f, 0.2f, 0.0f};
  mixer.monochrome = true;
  const json::Value mv = adjustment_to_params(Adjustment{mixer});
  EXPECT_EQ(*mv.find("red"), J("[40.0, 40.0, 20.0, 0.0]"));
  EXPECT_EQ(*mv.find("gray"), *mv.find("red"));

  const json::Value bw = adjustment_to_params(Adjustment{Adjustment::BlackWhite{}});
  EXPECT_EQ(*bw.find("tint"), json::Value(false));
  EXPECT_EQ(*bw.find("tintColor"), json::Value("#e1d3b3"));

  EXPECT_EQ(adjustment_to_params(Adjustment{Adjustment::Threshold{0.5f}}), J(R"({"level":128})"));
  EXPECT_EQ(adjustment_to_params(Adjustment{Adjustment::Invert{}}), J("{}"));
  const json::Value sc = adjustment_to_params(Adjustment{Adjustment::SelectiveColor{}});
  EXPECT_EQ(*sc.find("method"), json::Value("relative"));
  EXPECT_FALSE(sc.find("colors") || sc.find("cyan"));
  EXPECT_EQ(sc.as_object().size(), 10u);
}

TEST(AdjustmentToParams, CurvesSpaces) {
  Adjustment::Curves cmyk;
  cmyk.space = ChannelSpace::Cmyk;
  cmyk.master = {{0, 0}, {1, 1}};
  for (auto& c : cmyk.per_channel) c = {{0, 0}, {1, 1}};
  const json::Value cv = adjustment_to_params(Adjustment{cmyk});
  EXPECT_EQ(*cv.find("black"), J("[[0.0, 0.0], [255.0, 255.0]]"));
  const auto back =
      read_as<Adjustment::Curves>("curves", json::to_string(cv), nullptr, color::ColorMode::Cmyk);
  EXPECT_EQ(back, cmyk);

  Adjustment::Curves lab;
  lab.space = ChannelSpace::Lab;
  lab.master = {{0, 0}, {1, 1}};
  lab.per_channel = {std::vector<CurvePoint>{{0, 0.2f}, {1, 1}},
                     std::vector<CurvePoint>{{0, 0}, {1, 1}},
                     std::vector<CurvePoint>{{0, 0}, {1, 1}}};
  const json::Value lv = adjustment_to_params(Adjustment{lab});
  EXPECT_EQ(*lv.find("points"), *lv.find("lightness"));
  EXPECT_EQ(curve_points_to_json({}), J("[[0.0, 0.0], [255.0, 255.0]]"));
}

TEST(AdjustmentToParams, RoundTripsThroughTheReader) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"brightnessContrast", R"({"brightness":20,"contrast":-90,"legacy":true})"},
      {"levels", R"({"inBlack":12,"gamma":1.5,"red":{"outWhite":200},"blue":{"inWhite":240}})"},
      {"exposure", R"({"exposure":1.5,"offset":-0.125,"gamma":2})"},
      {"vibrance", R"({"vibrance":30,"saturation":-20})"},
      {"hueSaturation", R"({"hue":30,"colorize":false,"reds":{"hue":10,"range":[-40,-10,10,40]}})"},
      {"colorBalance", R"({"shadows":[10,-20,30],"preserveLuminosity":false})"},
      {"blackWhite", R"({"reds":100,"tint":true,"tintColor":"#336699"})"},
      {"photoFilter", R"({"filter":"sepia","density":40})"},
      {"channelMixer", R"({"red":[50,50,0,0],"monochrome":true})"},
      {"posterize", R"({"levels":7})"},
      {"threshold", R"({"level":77})"},
      {"gradientMap", R"({"stops":[[0,"#102030"],[0.5,"#ffffff"],[1,"#000000"]],"reverse":true})"},
      {"selectiveColor", R"({"method":"absolute","neutrals":[1,2,3,4]})"},
      {"curves", R"({"points":[[0,0],[64,80],[255,255]],"red":[[0,10],[255,240]]})"},
      {"invert", "{}"},
  };
  for (const auto& [kind, text] : cases) {
    const Adjustment a = read(kind, text);
    const json::Value written = adjustment_to_params(a);
    EXPECT_EQ(read(kind, json::to_string(written)), a) << kind << " " << json::to_string(written);
  }
  // The table of a Color Lookup is not written: read back with no base it
  // has none, over itself as the base it keeps it.
  const Adjustment lut = read("colorLookup", R"({"lut":"warm","dither":true})");
  const std::string text = json::to_string(adjustment_to_params(lut));
  EXPECT_FALSE(read_as<Adjustment::ColorLookup>("colorLookup", text).lut);
  EXPECT_EQ(read("colorLookup", text, &lut), lut);
}

}  // namespace
}  // namespace av::engine
