#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "../json_test_util.h"
#include "engine/schema/brush_codecs.h"
#include "engine/schema/brush_families.h"
#include "engine/schema/brush_settings.h"
#include "json/writer.h"
#include "schema_test_util.h"

namespace av::engine {
namespace {

using test::compact;
using test::ReadErrorCase;
using test::J;
using test::read_text;
using test::read_value;
using test::text_error;
using test::value_error;

// The compact text of the default brush, in declared order: every key, every
// section default.
std::string default_brush_text() {
  const std::string d = R"({"jitter":0.0,"control":"off","fadeSteps":25,"minimum":0.0})";
  return std::string(
             R"({"size":20.0,"hardness":1.0,"spacing":0.1,"spacingEnabled":true,"opacity":1.0,)"
             R"("flow":1.0,"pressureSize":true,"pressureOpacity":false,"color":[0.0,0.0,0.0,1.0],)"
             R"("background":[1.0,1.0,1.0,1.0],"erase":false,"mode":"Normal","tip":"round",)"
             R"("angle":0.0,"roundness":1.0,"flipX":false,"flipY":false,"aliased":false,)"
             R"("shapeDynamics":{"enabled":false,"size":)") +
         d + R"(,"tiltScale":0.0,"angle":)" + d + R"(,"roundness":)" + d +
         R"(,"flipXJitter":false,"flipYJitter":false,"brushProjection":false},)"
         R"("scattering":{"enabled":false,"scatter":)" +
         d + R"(,"bothAxes":false,"count":1,"countJitter":)" + d +
         R"(},"texture":{"enabled":false,"pattern":{"procedural":{"style":"paper","size":128,)"
         R"("seed":1}},"invert":false,"scale":1.0,"brightness":0.0,"contrast":0.0,)"
         R"("eachTip":false,"mode":"multiply","depth":1.0,"depthJitter":)" +
         d +
         R"(},"dualBrush":{"enabled":false,"mode":"multiply","tip":"round","size":20.0,)"
         R"("hardness":1.0,"roundness":1.0,"angle":0.0,"spacing":0.25,"scatter":0.0,)"
         R"("bothAxes":false,"count":1,"flip":false},)"
         R"("colorDynamics":{"enabled":false,"perTip":true,"fgBg":)" +
         d +
         R"(,"hueJitter":0.0,"saturationJitter":0.0,"brightnessJitter":0.0,"purity":0.0},)"
         R"("transfer":{"enabled":false,"opacity":)" +
         d + R"(,"flow":)" + d + R"(,"wetness":)" + d + R"(,"mix":)" + d +
         R"(},"pose":{"enabled":false,"tiltX":0.0,"tiltY":0.0,"rotation":0.0,"pressure":1.0,)"
         R"("overrideTilt":false,"overrideRotation":false,"overridePressure":false},)"
         R"("noise":false,"wetEdges":false,"buildUp":false,"buildUpRate":20.0,)"
         R"("smoothing":{"amount":0.1,"pulledString":false,"catchUp":true,"catchUpOnEnd":true,)"
         R"("adjustForZoom":true},"protectTexture":false,)"
         R"("locks":{"shapeDynamics":false,"scattering":false,"texture":false,)"
         R"("dualBrush":false,"colorDynamics":false,"transfer":false,"pose":false,)"
         R"("noise":false,"wetEdges":false,"buildUp":false,"smoothing":false,)"
         R"("protectTexture":false},)"
         R"("mixer":{"wet":0.5,"load":0.5,"mix":0.5,"flow":1.0,"sampleAllLayers":false},)"
         R"("seed":0})";
}

// A brush with every field away from its default, sampled tiles included.
BrushSettings full_brush() {
  BrushSettings b;
  b.size = 35.5f;
  b.hardness = 0.25f;
  b.spacing = 0.3f;
  b.spacing_enabled = false;
  b.opacity = 0.5f;
  b.flow = 0.75f;
  b.pressure_size = false;
  b.pressure_opacity = true;
  b.color = {1.0f, 0.5f, 0.0f, 0.25f};
  b.background = {0.0f, 0.1f, 0.2f, 0.3f};
  b.erase = true;
  b.mode = color::BlendMode::Luminosity;
  b.tip.shape = GrayTile{{0, 0x0102, 65535, 7}, 2, 2};
  b.angle = -45.0f;
  b.roundness = 0.5f;
  b.flip_x = b.flip_y = b.aliased = true;
  const Dynamic dyn{0.4f, DynamicControl::Direction, 3, 0.2f};
  b.shape_dynamics = {true, dyn, 1.5f, dyn, dyn, true, true, true};
  b.scattering = {true, dyn, true, 4, dyn};
  b.texture = {true, Pattern{GrayTile{{1, 2, 3}, 3, 1}}, true, 2.0f, -0.5f, 0.5f, true,
               BrushBlendMode::Height, 0.5f, dyn};
  b.dual_brush = {true, BrushBlendMode::HardMix, BrushTip{GrayTile{{9}, 1, 1}}, 5.0f, 0.5f,
                  0.5f, 30.0f, 0.5f, 2.0f, true, 3, true};
  b.color_dynamics = {true, false, dyn, 0.1f, 0.2f, 0.3f, -1.0f};
  b.transfer = {true, dyn, dyn, dyn, dyn};
  b.pose = {true, 10.0f, -20.0f, 720.0f, 0.0f, true, true, true};
  b.noise = b.wet_edges = b.build_up = true;
  b.build_up_rate = 2.5f;
  b.smoothing = {0.5f, true, false, false, false};
  b.protect_texture = true;
  b.locks = {true, true, true, true, true, true, true, true, true, true, true, true};
  b.mixer = {1.0f, 0.0f, 0.25f, 2.5f, true};
  b.seed = 18446744073709551615ull;
  return b;
}

TEST(BrushSettings, DefaultsAreWrittenInDeclaredOrder) {
  EXPECT_EQ(compact(BrushSettings{}), default_brush_text());
  // The empty object and the empty array are the default brush, except that
  // a brush read without a smoothing amount has none.
  BrushSettings unsmoothed;
  unsmoothed.smoothing.amount = 0.0f;
  EXPECT_EQ(read_value<BrushSettings>("{}"), unsmoothed);
  EXPECT_EQ(read_value<BrushSettings>("[]"), unsmoothed);
  EXPECT_EQ(read_text<BrushSettings>("{}"), unsmoothed);
  EXPECT_EQ(read_text<BrushSettings>(" [ ] "), unsmoothed);
  EXPECT_EQ(Smoothing{}.amount, 0.1f);
  for (const char* text : {R"({"smoothing": {}})", R"({"smoothing": {"pulledString": true}})",
                           R"({"smoothing": []})", R"({"smoothing": [], "size": 3})"}) {
    EXPECT_EQ(read_value<BrushSettings>(text).smoothing.amount, 0.0f) << text;
    EXPECT_EQ(read_text<BrushSettings>(text).smoothing.amount, 0.0f) << text;
  }
  EXPECT_EQ(read_text<BrushSettings>(R"({"smoothing": {"amount": 0.1}})"), BrushSettings{});
  EXPECT_EQ(read_value<Smoothing>("{}").amount, 0.0f);
  EXPECT_EQ(read_text<Smoothing>(R"({"catchUp": false})").amount, 0.0f);
  // Written, printed and read back from text: the default brush again.
  EXPECT_EQ(read_text<BrushSettings>(json::to_string(brush_settings_to_json_value({}))),
            BrushSettings{});
}

TEST(BrushSettings, EveryFieldRoundTripsThroughValueAndText) {
  const BrushSettings b = full_brush();
  auto from_value = brush_settings_from_json_value(brush_settings_to_json_value(b));
  ASSERT_TRUE(from_value.ok()) << from_value.error().message();
  EXPECT_EQ(from_value.value(), b);
  auto from_text = brush_settings_from_json_text(compact(b));
  ASSERT_TRUE(from_text.ok()) << from_text.error().text();
  EXPECT_EQ(from_text.value(), b);
}

TEST(BrushSettings, ValueFormKeepsKeysInByteOrderAndWidensFloats) {
  BrushSettings b;
  b.color = {1.0f, std::numeric_limits<float>::quiet_NaN(), 0.1f, 1.0f};
  b.mode = color::BlendMode::PassThrough;
  b.tip.shape = GrayTile{{0x0102}, 1, 1};
  b.seed = 4294967296ull;
  const json::Value v = brush_settings_to_json_value(b);
  EXPECT_EQ(*v.find("color"), J("[1.0, null, 0.10000000149011612, 1.0]"));
  EXPECT_EQ(*v.find("mode"), J(R"("PassThrough")"));
  // The sample 0x0102 is the bytes 02 01.
  EXPECT_EQ(*v.find("tip"), J(R"({"sampled": {"width": 1, "height": 1, "data": "AgE="}})"));
  EXPECT_EQ(*v.find("seed"), J("4294967296"));
  EXPECT_EQ(json::to_string(*v.find("scattering")),
            R"({"bothAxes":false,"count":1,"countJitter":{"control":"off","fadeSteps":25,)"
            R"("jitter":0.0,"minimum":0.0},"enabled":false,"scatter":{"control":"off",)"
            R"("fadeSteps":25,"jitter":0.0,"minimum":0.0}})");
  EXPECT_EQ(v.as_object().size(), 34u);
}

TEST(BrushSettings, TextKeepsTileAndProceduralFieldsInDeclaredOrder) {
  Texture t;
  t.pattern.source = GrayTile{{1, 2}, 2, 1};
  const std::string text = compact(t);
  EXPECT_NE(text.find(R"("pattern":{"tile":{"width":2,"height":1,"data":"AQACAA=="}})"),
            std::string::npos)
      << text;
  EXPECT_EQ(compact(Pattern{}), R"({"procedural":{"style":"paper","size":128,"seed":1}})");
}

TEST(BrushSettings, ReadsWhatThePartsGive) {
  // Aliases name the same switches.
  EXPECT_FALSE(read_value<BrushSettings>(R"({"pressure_size": false})").pressure_size);
  EXPECT_TRUE(read_text<BrushSettings>(R"({"pressure_opacity": true})").pressure_opacity);
  // A short array: the rest default.
  BrushSettings sized;
  sized.size = 35.0f;
  sized.smoothing.amount = 0.0f;
  EXPECT_EQ(read_value<BrushSettings>("[35]"), sized);
  // Keys differing in case are skipped; unknown keys with deep values too.
  EXPECT_EQ(read_text<BrushSettings>(R"({"Size": 50, "x": [[[[{"a": [1]}]]]], "size": 12})").size,
            12.0f);
  // No range checks.
  const auto odd = read_value<BrushSettings>(R"({"size": 0, "roundness": -3})");
  EXPECT_EQ(odd.size, 0.0f);
  EXPECT_EQ(odd.roundness, -3.0f);
  EXPECT_EQ(read_value<BrushSettings>(R"({"seed": 18446744073709551615})").seed,
            18446744073709551615ull);
  EXPECT_EQ(read_value<BrushSettings>(R"({"mode": {"Multiply": null}})").mode,
            color::BlendMode::Multiply);
  const auto locked =
      read_value<BrushSettings>(R"({"locks": {"texture": true}, "texture": {"enabled": true}})");
  EXPECT_TRUE(locked.locks.texture);
  EXPECT_TRUE(locked.texture.enabled);
  SectionLocks only_texture;
  only_texture.texture = true;
  EXPECT_EQ(locked.locks, only_texture);
  // A number beyond the f32 range is an infinity.
  EXPECT_TRUE(std::isinf(read_value<DualBrush>(R"({"scatter": 1e39})").scatter));
}

TEST(BrushSections, ShortArraysAndPartialObjectsKeepTheOtherDefaults) {
  Dynamic fade;
  fade.jitter = 0.5f;
  fade.control = DynamicControl::Fade;
  EXPECT_EQ(read_value<Dynamic>(R"([0.5, "fade"])"), fade);
  EXPECT_EQ(read_text<Dynamic>(R"({"jitter": 0.5, "control": {"fade": null}})"), fade);

  Scattering s = read_value<Scattering>(R"([true, [1.0], false, 3])");
  EXPECT_TRUE(s.enabled);
  EXPECT_EQ(s.scatter.jitter, 1.0f);
  EXPECT_EQ(s.scatter.fade_steps, 25u);
  EXPECT_EQ(s.count, 3u);
  EXPECT_EQ(s.count_jitter, Dynamic{});

  EXPECT_TRUE(read_value<ColorDynamics>("[true]").per_tip);
  EXPECT_FALSE(read_value<ColorDynamics>("[false, false]").per_tip);

  Smoothing sm = read_value<Smoothing>("[0.3, false, false]");
  EXPECT_EQ(sm.amount, 0.3f);
  EXPECT_FALSE(sm.catch_up);
  EXPECT_TRUE(sm.catch_up_on_end);
  EXPECT_TRUE(sm.adjust_for_zoom);

  Pose p = read_value<Pose>("[true, 0, 0, 45]");
  EXPECT_EQ(p.rotation, 45.0f);
  EXPECT_EQ(p.pressure, 1.0f);

  MixerSettings m = read_value<MixerSettings>("[0.8, 0.2]");
  EXPECT_EQ(m.wet, 0.8f);
  EXPECT_EQ(m.load, 0.2f);
  EXPECT_EQ(m.mix, 0.5f);
  EXPECT_EQ(m.flow, 1.0f);

  DualBrush d = read_value<DualBrush>(R"([true, "height"])");
  EXPECT_EQ(d.mode, BrushBlendMode::Height);
  EXPECT_EQ(d.spacing, 0.25f);
  EXPECT_EQ(read_value<DualBrush>(R"({"tip": {"round": null}})").tip, BrushTip{});

  Texture t = read_value<Texture>(R"({"pattern": {"procedural": {"style": "dots", "size": 64,
                                        "seed": 7}}, "mode": {"linearHeight": null}})");
  EXPECT_EQ(t.pattern, (Pattern{ProceduralPattern{ProceduralStyle::Dots, 64, 7}}));
  EXPECT_EQ(t.mode, BrushBlendMode::LinearHeight);
  EXPECT_EQ(t.scale, 1.0f);
  EXPECT_EQ(read_value<Texture>(R"({"scale": 0})").scale, 0.0f);
  // From text only, the procedural data may be the array of its fields.
  EXPECT_EQ(read_text<Texture>(R"({"pattern": {"procedural": ["canvas", 256, 3]}})").pattern,
            (Pattern{ProceduralPattern{ProceduralStyle::Canvas, 256, 3}}));
}

TEST(BrushSections, SampledTipsFromNumbers) {
  EXPECT_EQ(read_value<BrushTip>(R"({"sampled": {"width": 2, "height": 2,
                                                  "data": [0, 0.5, 1, 1]}})"),
            (BrushTip{GrayTile{{0, 32768, 65535, 65535}, 2, 2}}));
  EXPECT_EQ(read_text<DualBrush>(R"({"tip": {"sampled": [1, 1, "AAE="]}})").tip,
            (BrushTip{GrayTile{{256}, 1, 1}}));
}

const std::string kBlendModes =
    "one of `PassThrough`, `Normal`, `Dissolve`, `Darken`, `Multiply`, `ColorBurn`, "
    "`LinearBurn`, `DarkerColor`, `Lighten`, `Screen`, `ColorDodge`, `LinearDodge`, "
    "`LighterColor`, `Overlay`, `SoftLight`, `HardLight`, `VividLight`, `LinearLight`, "
    "`PinLight`, `HardMix`, `Difference`, `Exclusion`, `Subtract`, `Divide`, `Hue`, "
    "`Saturation`, `Color`, `Luminosity`";
const std::string kUnknownNormal = "unknown variant `normal`, expected " + kBlendModes;

constexpr const char* kUnknownControl =
    "unknown variant `PenPressure`, expected one of `off`, `fade`, `penPressure`, `penTilt`, "
    "`stylusWheel`, `rotation`, `initialDirection`, `direction`";
constexpr const char* kUnknownTextureMode =
    "unknown variant `Multiply`, expected one of `multiply`, `subtract`, `darken`, `overlay`, "
    "`colorDodge`, `colorBurn`, `linearBurn`, `hardMix`, `linearHeight`, `height`";

// The 34 fields in array form, valid, then one element more.
std::string thirty_five_elements() {
  return R"([20, 1, 0.1, true, 1, 1, true, false, [0, 0, 0, 1], [1, 1, 1, 1], false, "Normal",)"
         R"( "round", 0, 1, false, false, false, {}, {}, {}, {}, {}, {}, {}, false, false, false,)"
         R"( 20, {}, false, {}, {}, 0, 1])";
}
const std::string k35 = thirty_five_elements();

TEST(BrushSettings, ErrorTexts) {
  const ReadErrorCase cases[] = {
      {"not a record", value_error<BrushSettings>, "5",
       "invalid type: integer `5`, expected struct BrushSettings"},
      {"alias beside its key (value)", value_error<BrushSettings>,
       R"({"pressureSize": true, "pressure_size": true})", "duplicate field `pressureSize`"},
      {"alias beside its key (text)", text_error<BrushSettings>,
       R"({"pressure_opacity": true, "pressureOpacity": true})",
       "duplicate field `pressureOpacity`"},
      {"mode names are capitalised", value_error<BrushSettings>, R"({"mode": "normal"})",
       kUnknownNormal.c_str()},
      {"mode from text", text_error<BrushSettings>, R"({"mode": "normal"})",
       kUnknownNormal.c_str()},
      {"colour of three", value_error<BrushSettings>, R"({"color": [1, 0, 0]})",
       "invalid length 3, expected an array of length 4"},
      {"colour of three (text)", text_error<BrushSettings>, R"({"background": [1, 0, 0]})",
       "invalid length 3, expected an array of length 4"},
      {"colour not a list", value_error<BrushSettings>, R"({"color": "red"})",
       "invalid type: string \"red\", expected an array of length 4"},
      {"negative seed", value_error<BrushSettings>, R"({"seed": -1})",
       "invalid value: integer `-1`, expected u64"},
      {"float seed", text_error<BrushSettings>, R"({"seed": 7.0})",
       "invalid type: floating point `7.0`, expected u64"},
      {"null section", value_error<BrushSettings>, R"({"shapeDynamics": null})",
       "invalid type: null, expected struct ShapeDynamics"},
      {"null switch", text_error<BrushSettings>, R"({"erase": null})",
       "invalid type: null, expected a boolean"},
      {"size as text", value_error<BrushSettings>, R"({"size": "12"})",
       "invalid type: string \"12\", expected f32"},
      {"35 elements (value)", value_error<BrushSettings>, k35.c_str(),
       "invalid length 35, expected fewer elements in array"},
      {"35 elements (text)", text_error<BrushSettings>, k35.c_str(), "trailing characters"},
      {"section error passes through", value_error<BrushSettings>,
       R"({"transfer": {"flow": {"control": "PenPressure"}}})", kUnknownControl},
  };
  for (const ReadErrorCase& c : cases) EXPECT_EQ(c.read(c.input), c.error) << c.what;
}

TEST(BrushSections, ErrorTexts) {
  const ReadErrorCase cases[] = {
      // Dynamic and its control.
      {"unknown control", value_error<Dynamic>, R"({"control": "PenPressure"})",
       kUnknownControl},
      {"unknown control (text)", text_error<Dynamic>, R"({"control": "PenPressure"})",
       kUnknownControl},
      {"unit payload", value_error<Dynamic>, R"({"control": {"penTilt": 1}})",
       "invalid type: integer `1`, expected unit"},
      {"unit payload (text)", text_error<Dynamic>, R"({"control": {"penTilt": 1}})",
       "invalid type: integer `1`, expected unit"},
      {"empty control map", value_error<Dynamic>, R"({"control": {}})",
       "invalid value: map, expected map with a single key"},
      {"empty control map (text)", text_error<Dynamic>, R"({"control": {}})", "expected value"},
      {"control of two keys", value_error<Dynamic>,
       R"({"control": {"fade": null, "off": null}})",
       "invalid value: map, expected map with a single key"},
      {"control number", value_error<Dynamic>, R"({"control": 3})",
       "invalid type: integer `3`, expected string or map"},
      {"control number (text)", text_error<Dynamic>, R"({"control": 3})", "expected value"},
      {"float fade steps", value_error<Dynamic>, R"({"fadeSteps": 2.5})",
       "invalid type: floating point `2.5`, expected u32"},
      {"negative fade steps", value_error<Dynamic>, R"({"fadeSteps": -1})",
       "invalid value: integer `-1`, expected u32"},
      {"huge fade steps", text_error<Dynamic>, R"({"fadeSteps": 4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"null jitter", value_error<Dynamic>, R"({"jitter": null})",
       "invalid type: null, expected f32"},
      {"null dynamic", value_error<Dynamic>, "null", "invalid type: null, expected struct Dynamic"},
      {"key twice (text)", text_error<Dynamic>, R"({"jitter": 0.2, "jitter": 0.2})",
       "duplicate field `jitter`"},
      {"five elements", value_error<Dynamic>, R"([0, "off", 25, 0, 1])",
       "invalid length 5, expected fewer elements in array"},
      {"five elements (text)", text_error<Dynamic>, R"([0, "off", 25, 0, 1])",
       "trailing characters"},
      // The sections.
      {"lock as number", value_error<SectionLocks>, R"({"pose": 1})",
       "invalid type: integer `1`, expected a boolean"},
      {"thirteen locks", value_error<SectionLocks>,
       "[true,true,true,true,true,true,true,true,true,true,true,true,true]",
       "invalid length 13, expected fewer elements in array"},
      {"lock twice (text)", text_error<SectionLocks>, R"({"smoothing": true, "smoothing": true})",
       "duplicate field `smoothing`"},
      {"float count", value_error<Scattering>, R"({"count": 1.0})",
       "invalid type: floating point `1.0`, expected u32"},
      {"null scatter", value_error<Scattering>, R"({"scatter": null})",
       "invalid type: null, expected struct Dynamic"},
      {"hue as text", value_error<ColorDynamics>, R"({"hueJitter": "0.5"})",
       "invalid type: string \"0.5\", expected f32"},
      {"eight colour elements", value_error<ColorDynamics>, "[true,true,[],0,0,0,0,0]",
       "invalid length 8, expected fewer elements in array"},
      {"tilt scale as bool", value_error<ShapeDynamics>, R"({"tiltScale": true})",
       "invalid type: boolean `true`, expected f32"},
      {"enabled as number", value_error<ShapeDynamics>, R"({"enabled": 1})",
       "invalid type: integer `1`, expected a boolean"},
      {"nine shape elements (text)", text_error<ShapeDynamics>, "[false,[],0,[],[],false,false,false,1]",
       "trailing characters"},
      {"null pressure", value_error<Pose>, R"({"pressure": null})",
       "invalid type: null, expected f32"},
      {"transfer number", value_error<Transfer>, "5",
       "invalid type: integer `5`, expected struct Transfer"},
      {"zoom switch as number", value_error<Smoothing>, R"({"adjustForZoom": 0})",
       "invalid type: integer `0`, expected a boolean"},
      {"six smoothing elements", value_error<Smoothing>, "[0,false,true,true,true,1]",
       "invalid length 6, expected fewer elements in array"},
      {"sample switch as text", value_error<MixerSettings>, R"({"sampleAllLayers": "true"})",
       "invalid type: string \"true\", expected a boolean"},
      {"dual mode of layers", value_error<DualBrush>, R"({"mode": "Multiply"})",
       kUnknownTextureMode},
      {"sampled without tile", value_error<DualBrush>, R"({"tip": "sampled"})",
       "invalid type: unit variant, expected newtype variant"},
      {"thirteen dual elements", value_error<DualBrush>,
       R"([false,"multiply","round",1,1,1,0,0.25,0,false,1,false,1])",
       "invalid length 13, expected fewer elements in array"},
      // The texture's pattern.
      {"procedural without style", value_error<Texture>,
       R"({"pattern": {"procedural": {"size": 64, "seed": 7}}})", "missing field `style`"},
      {"procedural empty", text_error<Texture>, R"({"pattern": {"procedural": {}}})",
       "missing field `style`"},
      {"procedural without size", value_error<Texture>,
       R"({"pattern": {"procedural": {"style": "noise"}}})", "missing field `size`"},
      {"procedural without seed", value_error<Texture>,
       R"({"pattern": {"procedural": {"style": "dots", "size": 64}}})", "missing field `seed`"},
      {"bare procedural", value_error<Texture>, R"({"pattern": "procedural"})",
       "invalid type: unit variant, expected struct variant"},
      {"bare tile", value_error<Texture>, R"({"pattern": "tile"})",
       "invalid type: unit variant, expected newtype variant"},
      {"unknown pattern", value_error<Texture>, R"({"pattern": {"image": 1}})",
       "unknown variant `image`, expected `procedural` or `tile`"},
      {"procedural array from a value", value_error<Texture>,
       R"({"pattern": {"procedural": ["canvas", 256, 3]}})",
       "invalid type: sequence, expected struct variant"},
      {"short procedural array (text)", text_error<Texture>,
       R"({"pattern": {"procedural": ["canvas", 256]}})",
       "invalid length 2, expected struct variant Pattern::Procedural with 3 elements"},
      {"procedural number", value_error<Texture>, R"({"pattern": {"procedural": 5}})",
       "invalid type: integer `5`, expected struct variant"},
      {"procedural number (text)", text_error<Texture>, R"({"pattern": {"procedural": 5}})",
       "invalid type: integer `5`, expected struct variant Pattern::Procedural"},
      {"long procedural array (text)", text_error<Texture>,
       R"({"pattern": {"procedural": ["canvas", 256, 3, 1]}})", "trailing characters"},
      {"procedural key twice (text)", text_error<Texture>,
       R"({"pattern": {"procedural": {"style": "dots", "size": 1, "seed": 1, "size": 2}}})",
       "duplicate field `size`"},
      {"pattern of two keys (text)", text_error<Texture>,
       R"({"pattern": {"tile": [1, 1, "AAA="], "procedural": {}}})", "expected value"},
      {"negative size", value_error<Texture>,
       R"({"pattern": {"procedural": {"style": "paper", "size": -1, "seed": 1}}})",
       "invalid value: integer `-1`, expected u32"},
      {"float size (text)", text_error<Texture>,
       R"({"pattern": {"procedural": {"style": "paper", "size": 2.5, "seed": 1}}})",
       "invalid type: floating point `2.5`, expected u32"},
      {"style of another case", value_error<Texture>,
       R"({"pattern": {"procedural": {"style": "Paper", "size": 1, "seed": 1}}})",
       "unknown variant `Paper`, expected one of `noise`, `canvas`, `paper`, `dots`"},
      {"texture mode case", text_error<Texture>, R"({"mode": "Multiply"})",
       kUnknownTextureMode},
      {"eleven texture elements", value_error<Texture>,
       R"([false,"tile",false,1,0,0,false,"multiply",1,[],1])",
       "invalid type: unit variant, expected newtype variant"},
      // The tip and its tile.
      {"round with a map", value_error<BrushTip>, R"({"round": {}})",
       "invalid type: map, expected unit"},
      {"bare sampled", text_error<BrushTip>, R"("sampled")",
       "invalid type: unit variant, expected newtype variant"},
      {"tip of another case", value_error<BrushTip>, R"({"Round": null})",
       "unknown variant `Round`, expected `round` or `sampled`"},
      {"round with a map (text)", text_error<BrushTip>, R"({"round": {}})",
       "invalid type: map, expected unit"},
      {"tip number", value_error<BrushTip>, "5", "invalid type: integer `5`, expected string or map"},
      {"tip number (text)", text_error<BrushTip>, "5", "expected value"},
      {"empty tip map (text)", text_error<BrushTip>, "{}", "expected value"},
      {"tile key twice (text)", text_error<BrushTip>,
       R"({"sampled": {"width": 1, "width": 1, "height": 1, "data": "AAA="}})",
       "duplicate field `width`"},
      {"too few samples", value_error<BrushTip>,
       R"({"sampled": {"width": 2, "height": 2, "data": [1, 1, 1]}})",
       "tile data has 3 samples, expected 2\u00d72"},
      {"empty tile", text_error<BrushTip>,
       R"({"sampled": {"width": 0, "height": 5, "data": []}})",
       "tile data has 0 samples, expected 0\u00d75"},
  };
  for (const ReadErrorCase& c : cases) EXPECT_EQ(c.read(c.input), c.error) << c.what;
}

TEST(BrushSettings, TextErrorsCarryTheirPosition) {
  auto r = brush_settings_from_json_text("{\n  \"size\": 1,\n  \"size\": 2\n}");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text(), "duplicate field `size` at line 3 column 8");
  // Inside a tip, the position is that of the tile's own key.
  auto tip = brush_settings_from_json_text(
      "{\"tip\": {\"sampled\": {\"width\": 1,\n\"width\": 1}}, \"size\": 3}");
  ASSERT_FALSE(tip.ok());
  EXPECT_EQ(tip.error().text(), "duplicate field `width` at line 2 column 7");
}

// Whatever any family reads writes, reads back and writes the same again;
// numbers beyond the f32 range (read as infinities, written as null) stay
// outside the round trip instead of failing it.
TEST(BrushFamilies, WhatReadsWritesBackTheSame) {
  const std::string inputs[] = {
      "{}",
      "[]",
      default_brush_text(),
      compact(full_brush()),
      json::to_string(brush_settings_to_json_value(full_brush())),
      R"({"pattern": {"procedural": ["canvas", 256, 3]}, "mode": {"height": null}})",
      R"({"sampled": {"width": 2, "height": 1, "data": [0.25, 2]}})",
      R"([1, 1, "AAE="])",
      R"([1e39, 0.5])",
      R"({"size": 1e39, "jitter": -1e39, "scatter": 1e39})",
      R"([["n", {"tip": "round"}, [null, "d"]]])",
      R"([["A", [["x", {"b": [1, -2, 0.5]}]]]])",
      R"("penTilt")",
  };
  for (const SchemaFamily& f : brush_schema_families()) {
    for (const std::string& in : inputs) {
      EXPECT_TRUE(f.round_trip_text(in)) << f.name << ": " << in;
      EXPECT_TRUE(f.round_trip_value(J(in))) << f.name << ": " << in;
    }
  }
}

}  // namespace
}  // namespace av::engine
