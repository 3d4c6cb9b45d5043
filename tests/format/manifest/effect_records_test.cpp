#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "doc/shape.h"
#include "format/manifest/manifest_effect_codecs.h"
#include "format/manifest/manifest_text.h"
#include "json/reader.h"
#include "record_test_util.h"

using namespace av;
namespace mfx = format::mfx;

namespace {

using manifest_test::compact;
using manifest_test::read_as;
using manifest_test::written;

using Reader = std::string (*)(std::string_view text, json::Source source);

constexpr auto kTree = json::Source::Tree;
constexpr auto kBuf = json::Source::Buffered;

constexpr Reader kEffects = read_as<format::EffectsM>;
constexpr Reader kList = read_as<std::vector<doc::Effect>, mfx::EffectListM>;
constexpr Reader kEffect = read_as<doc::Effect, mfx::EffectM>;
constexpr Reader kShadow = read_as<doc::Shadow, mfx::ShadowM>;
constexpr Reader kGlow = read_as<doc::Glow, mfx::GlowM>;
constexpr Reader kStroke = read_as<doc::StrokeFx, mfx::StrokeFxM>;
constexpr Reader kSatin = read_as<doc::Satin, mfx::SatinM>;
constexpr Reader kBevel = read_as<doc::Bevel, mfx::BevelM>;
constexpr Reader kContour = read_as<doc::Contour, mfx::ContourM>;
constexpr Reader kPaint = read_as<doc::FxPaint, mfx::FxPaintM>;
constexpr Reader kGradient = read_as<doc::Gradient, mfx::GradientM>;
constexpr Reader kCommon = read_as<doc::FxCommon>;
constexpr Reader kLight = read_as<doc::GlobalLight, mfx::GlobalLightM>;
constexpr Reader kKnockout = read_as<doc::Knockout>;
constexpr Reader kDataValue = read_as<doc::DataValue>;

// Valid parts to build contents from.
#define COMMON R"({"enabled":true,"blend":"Normal","opacity":1})"
#define RGB R"({"mode":"Rgb","c":[1,0,0,0],"alpha":1})"
#define GRADIENT \
  R"({"stops":[[0,)" RGB R"(]],"opacity_stops":[[0,1]],"style":"Linear","angle":90,"scale":1,"reverse":false,"align":true,"offset":[0,0]})"
#define SHADOW_ARRAY "[" COMMON "," RGB ",120,true,5,0,5,\"Linear\",false,0,true]"
#define GLOW_FIELDS(technique, source, anti_alias, size)                                      \
  "{\"common\":" COMMON ",\"paint\":{\"Color\":" RGB "},\"technique\":" technique             \
  ",\"spread\":0,\"size\":" size ",\"contour\":\"Linear\",\"anti_alias\":" anti_alias        \
  ",\"range\":0.5,\"jitter\":0,\"noise\":0,\"source\":" source "}"
#define GLOW_ARRAY_10 "[" COMMON ",{\"Color\":" RGB "},\"Softer\",0,5,\"Linear\",false,0.5,0,0"
#define STROKE(paint) "{\"common\":" COMMON ",\"size\":3,\"position\":\"Outside\",\"paint\":" paint "}"
#define SATIN_ARRAY_7 "[" COMMON "," RGB ",19,11,14,\"Linear\",true"
#define SATIN(contour, size)                                                          \
  "{\"common\":" COMMON ",\"color\":" RGB ",\"angle\":19,\"distance\":11,\"size\":" size \
  ",\"contour\":" contour ",\"anti_alias\":true,\"invert\":false}"
#define BEVEL_15                                                                              \
  "[true,\"InnerBevel\",\"Smooth\",1,true,5,0,120,30,true,\"Linear\"," COMMON "," RGB "," COMMON \
  "," RGB
#define BEVEL_KEYS(extra)                                                                     \
  "{\"enabled\":true,\"style\":\"Emboss\",\"technique\":\"ChiselHard\",\"depth\":1,\"up\":true," \
  "\"size\":5,\"soften\":0,\"angle\":120,\"altitude\":30,\"use_global_light\":true,"           \
  "\"gloss_contour\":\"Linear\",\"highlight\":" COMMON ",\"highlight_color\":" RGB              \
  ",\"shadow\":" COMMON ",\"shadow_color\":" RGB extra "}"
#define TEXTURE_6 "[\"Grain\",\"p-1\",1,1,false,true"

struct Case {
  const char* what;
  Reader read;
  json::Source source;
  const char* json;
  const char* expected;
};

const Case kCases[] = {
    // The effect list and its entries.
    {"list empty", kList, kTree, "[]", "ok"},
    {"list object", kList, kTree, "{}", "invalid type: map, expected a sequence"},
    {"list two drop shadows", kList, kTree,
     "[{\"DropShadow\":" SHADOW_ARRAY "},{\"DropShadow\":" SHADOW_ARRAY "}]", "ok"},
    {"bare kind", kList, kTree, R"(["DropShadow"])",
     "invalid type: unit variant, expected newtype variant"},
    {"kind with null", kEffect, kTree, R"({"DropShadow":null})",
     "invalid type: null, expected struct Shadow"},
    {"entry empty object", kEffect, kTree, "{}", "invalid value: map, expected map with a single key"},
    {"entry two kinds", kEffect, kTree,
     "{\"DropShadow\":" SHADOW_ARRAY ",\"InnerShadow\":" SHADOW_ARRAY "}",
     "invalid value: map, expected map with a single key"},
    {"entry number", kEffect, kTree, "7", "invalid type: integer `7`, expected string or map"},
    {"kind lower case", kEffect, kTree, R"({"dropShadow":{}})",
     "unknown variant `dropShadow`, expected one of `DropShadow`, `InnerShadow`, `OuterGlow`, "
     "`InnerGlow`, `Stroke`, `ColorOverlay`, `GradientOverlay`, `PatternOverlay`, `Satin`, "
     "`BevelEmboss`"},
    {"record name is no kind", kEffect, kTree, R"({"StrokeFx":{}})",
     "unknown variant `StrokeFx`, expected one of `DropShadow`, `InnerShadow`, `OuterGlow`, "
     "`InnerGlow`, `Stroke`, `ColorOverlay`, `GradientOverlay`, `PatternOverlay`, `Satin`, "
     "`BevelEmboss`"},
    // The overlays: objects on the tree, arrays too in buffered content.
    {"colour overlay", kEffect, kTree,
     "{\"ColorOverlay\":{\"common\":" COMMON ",\"color\":" RGB ",\"extra\":[{}]}}", "ok"},
    {"colour overlay array tree", kEffect, kTree, "{\"ColorOverlay\":[" COMMON "," RGB "]}",
     "invalid type: sequence, expected struct variant"},
    {"colour overlay array buffered", kEffect, kBuf, "{\"ColorOverlay\":[" COMMON "," RGB "]}",
     "ok"},
    {"colour overlay short buffered", kEffect, kBuf, "{\"ColorOverlay\":[" COMMON "]}",
     "invalid length 1, expected struct variant Effect::ColorOverlay with 2 elements"},
    {"colour overlay bare", kEffect, kTree, R"("ColorOverlay")",
     "invalid type: unit variant, expected struct variant"},
    {"gradient overlay no dither", kEffect, kTree,
     "{\"GradientOverlay\":{\"common\":" COMMON ",\"gradient\":" GRADIENT "}}",
     "missing field `dither`"},
    {"gradient overlay short buffered", kEffect, kBuf,
     "{\"GradientOverlay\":[" COMMON "," GRADIENT "]}",
     "invalid length 2, expected struct variant Effect::GradientOverlay with 3 elements"},
    {"pattern overlay four keys", kEffect, kTree,
     "{\"PatternOverlay\":{\"common\":" COMMON ",\"name\":\"P\",\"id\":\"p\",\"scale\":1}}", "ok"},
    {"pattern overlay no scale", kEffect, kTree,
     "{\"PatternOverlay\":{\"common\":" COMMON ",\"name\":\"P\",\"id\":\"p\"}}",
     "missing field `scale`"},
    {"pattern overlay no name nor scale", kEffect, kTree,
     "{\"PatternOverlay\":{\"common\":" COMMON ",\"id\":\"p\"}}", "missing field `name`"},
    {"pattern overlay four elements", kEffect, kBuf,
     "{\"PatternOverlay\":[" COMMON ",\"P\",\"p\",1]}", "ok"},
    {"pattern overlay three elements", kEffect, kBuf, "{\"PatternOverlay\":[" COMMON ",\"P\",\"p\"]}",
     "invalid length 3, expected struct variant Effect::PatternOverlay with 7 elements"},
    {"pattern overlay eight elements", kEffect, kBuf,
     "{\"PatternOverlay\":[" COMMON ",\"P\",\"p\",1,0,true,[0,0],1]}",
     "invalid length 8, expected 7 elements in sequence"},
    {"phase of one", kEffect, kTree,
     "{\"PatternOverlay\":{\"common\":" COMMON ",\"name\":\"P\",\"id\":\"p\",\"scale\":1,\"phase\":[1]}}",
     "invalid length 1, expected a tuple of size 2"},
    {"phase of three", kEffect, kBuf,
     "{\"PatternOverlay\":[" COMMON ",\"P\",\"p\",1,0,true,[1,2,3]]}",
     "invalid length 3, expected 2 elements in sequence"},
    {"phase with a string", kEffect, kTree,
     "{\"PatternOverlay\":{\"common\":" COMMON
     ",\"name\":\"P\",\"id\":\"p\",\"scale\":1,\"phase\":[1,\"2\"]}}",
     "invalid type: string \"2\", expected f32"},
    {"phase a number", kEffect, kTree,
     "{\"PatternOverlay\":{\"common\":" COMMON ",\"name\":\"P\",\"id\":\"p\",\"scale\":1,\"phase\":0}}",
     "invalid type: integer `0`, expected a tuple of size 2"},
    // Stroke, paint and position.
    {"stroke", kStroke, kTree, STROKE("{\"Color\":" RGB "}"), "ok"},
    {"stroke no paint", kStroke, kTree, "{\"common\":" COMMON ",\"size\":3,\"position\":\"Outside\"}",
     "missing field `paint`"},
    {"stroke no size nor paint", kStroke, kTree, "{\"common\":" COMMON ",\"position\":\"Outside\"}",
     "missing field `size`"},
    {"stroke array", kEffect, kTree, "{\"Stroke\":[" COMMON ",3,\"Center\",{\"Color\":" RGB "}]}",
     "ok"},
    {"stroke array of three", kStroke, kTree, "[" COMMON ",3,\"Outside\"]",
     "invalid length 3, expected struct StrokeFx with 4 elements"},
    {"stroke array of five tree", kStroke, kTree, "[" COMMON ",3,\"Outside\",{\"Color\":" RGB "},1]",
     "invalid length 5, expected fewer elements in array"},
    {"stroke array of five buffered", kStroke, kBuf,
     "[" COMMON ",3,\"Outside\",{\"Color\":" RGB "},1]",
     "invalid length 5, expected 4 elements in sequence"},
    {"position lower case", kStroke, kTree,
     "{\"common\":" COMMON ",\"size\":3,\"position\":\"outside\",\"paint\":{\"Color\":" RGB "}}",
     "unknown variant `outside`, expected one of `Outside`, `Inside`, `Center`"},
    {"paint bare", kPaint, kTree, R"("Color")", "invalid type: unit variant, expected newtype variant"},
    {"paint null", kPaint, kTree, R"({"Color":null})", "invalid type: null, expected struct Color"},
    {"paint pattern", kPaint, kTree, R"({"Pattern":{"name":"P","id":"p","scale":2}})", "ok"},
    {"paint pattern array tree", kPaint, kTree, R"({"Pattern":["P","p",2]})",
     "invalid type: sequence, expected struct variant"},
    {"paint pattern array buffered", kPaint, kBuf, R"({"Pattern":["P","p",2]})", "ok"},
    {"paint pattern no scale", kPaint, kTree, R"({"Pattern":{"name":"P","id":"p"}})",
     "missing field `scale`"},
    {"paint pattern id number", kPaint, kTree, R"({"Pattern":{"name":"P","id":3,"scale":1}})",
     "invalid type: integer `3`, expected a string"},
    {"paint pattern bare", kPaint, kTree, R"("Pattern")",
     "invalid type: unit variant, expected struct variant"},
    {"paint gradient no offset", kPaint, kTree,
     R"({"Gradient":{"stops":[],"opacity_stops":[],"style":"Linear","angle":0,"scale":1,"reverse":false,"align":true}})",
     "missing field `offset`"},
    {"paint unknown", kPaint, kTree, R"({"Solid":{}})",
     "unknown variant `Solid`, expected one of `Color`, `Gradient`, `Pattern`"},
    {"paint by index", kPaint, kTree, "0", "invalid type: integer `0`, expected string or map"},
    // Contours.
    {"contour linear", kContour, kTree, R"("Linear")", "ok"},
    {"contour linear null", kContour, kTree, R"({"Linear":null})", "ok"},
    {"contour linear zero", kContour, kTree, R"({"Linear":0})",
     "invalid type: integer `0`, expected unit"},
    {"contour linear empty object tree", kContour, kTree, R"({"Linear":{}})",
     "invalid type: map, expected unit"},
    {"contour linear empty object buffered", kContour, kBuf, R"({"Linear":{}})", "ok"},
    {"contour custom no points", kContour, kTree, R"({"Custom":{"name":"c"}})",
     "missing field `points`"},
    {"contour custom empty points", kContour, kTree, R"({"Custom":{"name":"c","points":[]}})", "ok"},
    {"contour custom bare", kContour, kTree, R"("Custom")",
     "invalid type: unit variant, expected struct variant"},
    {"contour custom array tree", kContour, kTree, R"({"Custom":["c",[]]})",
     "invalid type: sequence, expected struct variant"},
    {"contour custom array buffered", kContour, kBuf, R"({"Custom":["c",[{"input":0,"output":1}]]})",
     "ok"},
    {"contour custom short buffered", kContour, kBuf, R"({"Custom":["c"]})",
     "invalid length 1, expected struct variant Contour::Custom with 2 elements"},
    {"contour unknown", kContour, kTree, R"("Curve")",
     "unknown variant `Curve`, expected `Linear` or `Custom`"},
    // Satin.
    {"satin", kSatin, kTree, SATIN("\"Linear\"", "5.5"), "ok"},
    {"satin negative size", kSatin, kTree, SATIN("\"Linear\"", "-5"), "ok"},
    {"satin size string", kSatin, kTree, SATIN("\"Linear\"", "\"5\""),
     "invalid type: string \"5\", expected f32"},
    {"satin size null", kSatin, kTree, SATIN("\"Linear\"", "null"),
     "invalid type: null, expected f32"},
    {"satin eight", kSatin, kBuf, SATIN_ARRAY_7 ",false]", "ok"},
    {"satin seven", kSatin, kTree, SATIN_ARRAY_7 "]",
     "invalid length 7, expected struct Satin with 8 elements"},
    {"satin not a record", kSatin, kTree, "null", "invalid type: null, expected struct Satin"},
    // Shadows and glows.
    {"shadow array", kShadow, kBuf, SHADOW_ARRAY, "ok"},
    {"shadow no noise", kShadow, kTree,
     "{\"common\":" COMMON ",\"color\":" RGB
     ",\"angle\":120,\"use_global_light\":true,\"distance\":5,\"spread\":0,\"size\":5,"
     "\"contour\":\"Linear\",\"anti_alias\":false,\"knocks_out\":true}",
     "missing field `noise`"},
    {"glow", kGlow, kTree, GLOW_FIELDS("{\"Precise\":null}", "\"Edge\"", "false", "5"), "ok"},
    {"glow technique lower", kGlow, kTree, GLOW_FIELDS("\"softer\"", "\"Edge\"", "false", "5"),
     "unknown variant `softer`, expected `Softer` or `Precise`"},
    {"glow source", kGlow, kTree, GLOW_FIELDS("\"Softer\"", "\"Middle\"", "false", "5"),
     "unknown variant `Middle`, expected `Center` or `Edge`"},
    {"glow first bad key wins", kGlow, kTree, GLOW_FIELDS("\"Softer\"", "\"Edge\"", "1", "null"),
     "invalid type: integer `1`, expected a boolean"},
    {"glow eleven", kGlow, kTree, GLOW_ARRAY_10 ",\"Center\"]", "ok"},
    {"glow ten", kGlow, kTree, GLOW_ARRAY_10 "]",
     "invalid length 10, expected struct Glow with 11 elements"},
    {"glow twelve buffered", kGlow, kBuf, GLOW_ARRAY_10 ",\"Center\",1]",
     "invalid length 12, expected 11 elements in sequence"},
    {"glow twelve tree", kGlow, kTree, GLOW_ARRAY_10 ",\"Center\",1]",
     "invalid length 12, expected fewer elements in array"},
    // Bevel and emboss with its parts.
    {"bevel fifteen keys", kBevel, kTree, BEVEL_KEYS(""), "ok"},
    {"bevel parts null", kBevel, kTree, BEVEL_KEYS(",\"contour\":null,\"texture\":null"), "ok"},
    {"bevel common skipped", kBevel, kTree, BEVEL_KEYS(",\"common\":5"), "ok"},
    {"bevel without up and soften", kBevel, kTree,
     "{\"enabled\":true,\"style\":\"Emboss\",\"technique\":\"Smooth\",\"depth\":1,\"size\":5,"
     "\"angle\":1,\"altitude\":1}",
     "missing field `up`"},
    {"bevel fifteen elements", kBevel, kTree, BEVEL_15 "]", "ok"},
    {"bevel sixteen elements", kBevel, kBuf, BEVEL_15 ",[\"Linear\",0.5,true]]", "ok"},
    {"bevel fourteen elements", kBevel, kTree, "[true,\"InnerBevel\",\"Smooth\",1,true,5,0,120,30,true,"
                                               "\"Linear\"," COMMON "," RGB "," COMMON "]",
     "invalid length 14, expected struct Bevel with 17 elements"},
    {"bevel eighteen elements", kBevel, kTree, BEVEL_15 ",null,null,1]",
     "invalid length 18, expected fewer elements in array"},
    {"bevel highlight no opacity", kBevel, kTree,
     "[true,\"InnerBevel\",\"Smooth\",1,true,5,0,120,30,true,\"Linear\","
     "{\"enabled\":true,\"blend\":\"Screen\"}," RGB "," COMMON "," RGB "]",
     "missing field `opacity`"},
    {"bevel technique case", kBevel, kTree,
     "[true,\"Emboss\",\"chiselSoft\",1,true,5,0,120,30,true,\"Linear\"," COMMON "," RGB "," COMMON
     "," RGB "]",
     "unknown variant `chiselSoft`, expected one of `Smooth`, `ChiselHard`, `ChiselSoft`"},
    {"bevel up number", kBevel, kTree,
     "[true,\"Emboss\",\"Smooth\",1,1,5,0,120,30,true,\"Linear\"," COMMON "," RGB "," COMMON "," RGB
     "]",
     "invalid type: integer `1`, expected a boolean"},
    {"bevel contour as name", kBevel, kTree, BEVEL_KEYS(",\"contour\":\"Linear\""),
     "invalid type: string \"Linear\", expected struct BevelContour"},
    {"bevel texture false", kBevel, kTree, BEVEL_KEYS(",\"texture\":false"),
     "invalid type: boolean `false`, expected struct BevelTexture"},
    {"bevel texture no link", kBevel, kTree,
     BEVEL_KEYS(",\"texture\":{\"name\":\"G\",\"id\":\"g\",\"scale\":1,\"depth\":1,\"invert\":false,"
                "\"phase\":[0,0]}"),
     "missing field `link`"},
    {"bevel texture six", kBevel, kTree, BEVEL_KEYS(",\"texture\":" TEXTURE_6 "]"),
     "invalid length 6, expected struct BevelTexture with 7 elements"},
    {"bevel texture seven", kBevel, kTree, BEVEL_KEYS(",\"texture\":" TEXTURE_6 ",[0,0]]"), "ok"},
    // The gradient of effects and paints.
    {"gradient", kGradient, kTree, GRADIENT, "ok"},
    {"gradient fill keys skipped", kGradient, kTree,
     R"({"stops":[],"opacity_stops":[],"style":"Radial","angle":0,"scale":1,"reverse":false,"align":true,"offset":[0,0],"midpoints":[0.5],"dither":true})",
     "ok"},
    {"gradient no align", kGradient, kTree,
     R"({"stops":[],"opacity_stops":[],"style":"Linear","angle":0,"scale":1,"reverse":false,"offset":[0,0]})",
     "missing field `align`"},
    {"gradient no stops nor offset", kGradient, kTree,
     R"({"opacity_stops":[],"style":"Linear","angle":0,"scale":1,"reverse":false,"align":true})",
     "missing field `stops`"},
    {"gradient offset object", kGradient, kTree,
     R"({"stops":[],"opacity_stops":[],"style":"Linear","angle":0,"scale":1,"reverse":false,"align":true,"offset":{"x":0,"y":0}})",
     "invalid type: map, expected a tuple of size 2"},
    {"gradient stop of three", kGradient, kTree,
     R"({"stops":[[0,)" RGB R"(,1]],"opacity_stops":[],"style":"Linear","angle":0,"scale":1,"reverse":false,"align":true,"offset":[0,0]})",
     "invalid length 3, expected fewer elements in array"},
    {"gradient stop object", kGradient, kTree,
     R"({"stops":[{"location":0}],"opacity_stops":[],"style":"Linear","angle":0,"scale":1,"reverse":false,"align":true,"offset":[0,0]})",
     "invalid type: map, expected a tuple of size 2"},
    {"gradient style", kGradient, kTree,
     R"({"stops":[],"opacity_stops":[],"style":"Conic","angle":0,"scale":1,"reverse":false,"align":true,"offset":[0,0]})",
     "unknown variant `Conic`, expected one of `Linear`, `Radial`, `Angle`, `Reflected`, `Diamond`"},
    {"gradient seven", kGradient, kBuf, R"([[],[],"Linear",0,1,false,true])",
     "invalid length 7, expected struct Gradient with 8 elements"},
    // The common part.
    {"common integer opacity", kCommon, kTree, R"({"enabled":true,"blend":"Multiply","opacity":1})",
     "ok"},
    {"common no opacity", kCommon, kTree, R"({"enabled":true,"blend":"Normal"})",
     "missing field `opacity`"},
    {"common no enabled nor blend", kCommon, kTree, R"({"opacity":1})", "missing field `enabled`"},
    {"common not a record", kCommon, kTree, R"("on")",
     "invalid type: string \"on\", expected struct FxCommon"},
    {"common short", kCommon, kBuf, "[true,\"Normal\"]",
     "invalid length 2, expected struct FxCommon with 3 elements"},
    {"blend by label", kCommon, kTree, R"({"enabled":true,"blend":"normal","opacity":1})",
     "unknown variant `normal`, expected one of `PassThrough`, `Normal`, `Dissolve`, `Darken`, "
     "`Multiply`, `ColorBurn`, `LinearBurn`, `DarkerColor`, `Lighten`, `Screen`, `ColorDodge`, "
     "`LinearDodge`, `LighterColor`, `Overlay`, `SoftLight`, `HardLight`, `VividLight`, "
     "`LinearLight`, `PinLight`, `HardMix`, `Difference`, `Exclusion`, `Subtract`, `Divide`, "
     "`Hue`, `Saturation`, `Color`, `Luminosity`"},
    {"blend with a payload", kCommon, kTree, R"({"enabled":true,"blend":{"Screen":true},"opacity":1})",
     "invalid type: boolean `true`, expected unit"},
    {"blend unknown with a payload", kCommon, kTree, R"({"enabled":true,"blend":{"Glow":5},"opacity":1})",
     "unknown variant `Glow`, expected one of `PassThrough`, `Normal`, `Dissolve`, `Darken`, "
     "`Multiply`, `ColorBurn`, `LinearBurn`, `DarkerColor`, `Lighten`, `Screen`, `ColorDodge`, "
     "`LinearDodge`, `LighterColor`, `Overlay`, `SoftLight`, `HardLight`, `VividLight`, "
     "`LinearLight`, `PinLight`, `HardMix`, `Difference`, `Exclusion`, `Subtract`, `Divide`, "
     "`Hue`, `Saturation`, `Color`, `Luminosity`"},
    // Knockout and variable values, read by the same enumeration steps.
    {"knockout", kKnockout, kTree, R"({"shallow":null})", "ok"},
    {"knockout payload", kKnockout, kTree, R"({"shallow":true})",
     "invalid type: boolean `true`, expected unit"},
    {"knockout capital", kKnockout, kTree, R"("Shallow")",
     "unknown variant `Shallow`, expected one of `none`, `shallow`, `deep`"},
    {"visibility as text", kDataValue, kTree, R"({"variable":"v","kind":"visibility","value":"true"})",
     "invalid type: string \"true\", expected a boolean"},
    {"text as a flag", kDataValue, kTree, R"({"variable":"v","kind":"text","value":true})",
     "invalid type: boolean `true`, expected a string"},
    // The effects record.
    {"effects", kEffects, kTree, R"({"enabled":true,"items":[]})", "ok"},
    {"effects no enabled", kEffects, kTree, R"({"items":[]})", "missing field `enabled`"},
    {"effects empty", kEffects, kTree, "{}", "missing field `enabled`"},
    {"effects array of three", kEffects, kTree, "[true,[],null]", "ok"},
    {"effects array of two", kEffects, kTree, "[true,[]]",
     "invalid length 2, expected struct EffectsM with 4 elements"},
    {"effects array of five tree", kEffects, kTree, "[true,[],null,null,1]",
     "invalid length 5, expected fewer elements in array"},
    {"effects array of five buffered", kEffects, kBuf, "[true,[],null,null,1]",
     "invalid length 5, expected 4 elements in sequence"},
    {"effects null", kEffects, kTree, "null", "invalid type: null, expected struct EffectsM"},
    {"effects enabled number", kEffects, kTree, R"({"enabled":1,"items":[]})",
     "invalid type: integer `1`, expected a boolean"},
    {"effects psd_raw number", kEffects, kTree, R"({"enabled":true,"items":[],"psd_raw":5})",
     "invalid type: integer `5`, expected a string"},
    {"reference of one", kEffects, kTree, R"({"enabled":true,"items":[],"reference":[1]})",
     "invalid length 1, expected a tuple of size 2"},
    {"reference object", kEffects, kTree, R"({"enabled":true,"items":[],"reference":{"x":1,"y":2}})",
     "invalid type: map, expected a tuple of size 2"},
    {"reference of three", kEffects, kBuf, R"({"enabled":true,"items":[],"reference":[10,20,30]})",
     "invalid length 3, expected 2 elements in sequence"},
    {"reference string", kEffects, kTree, R"({"enabled":true,"items":[],"reference":[1,"2"]})",
     "invalid type: string \"2\", expected f64"},
    // The global light.
    {"light array", kLight, kTree, "[120,30]", "ok"},
    {"light only altitude", kLight, kTree, R"({"altitude":30})", "missing field `angle`"},
    {"light empty", kLight, kTree, "{}", "missing field `angle`"},
    {"light of one", kLight, kTree, "[120]", "invalid length 1, expected struct GlobalLight with 2 elements"},
    {"light angle string", kLight, kTree, R"({"angle":"120","altitude":30})",
     "invalid type: string \"120\", expected f32"},
    {"light not a record", kLight, kTree, "120", "invalid type: integer `120`, expected struct GlobalLight"},
};

}  // namespace

TEST(ManifestEffects, ReadErrorsByRecordAndSource) {
  for (const Case& c : kCases) {
    EXPECT_EQ(c.read(c.json, c.source), c.expected) << c.what;
  }
}

namespace {

doc::FxCommon common(color::BlendMode blend, float opacity) { return {true, blend, opacity}; }

color::Color rgb(float r, float g, float b) { return {color::ColorMode::Rgb, r, g, b, 0.0f, 1.0f}; }

doc::Contour custom_contour() {
  return doc::Contour{doc::Contour::Custom{"Cone", {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.1f}}}};
}

doc::Gradient gradient() {
  doc::Gradient g;
  g.stops = {{0.0f, rgb(0, 0, 0)}, {1.0f, rgb(1, 1, 1)}};
  g.opacity_stops = {{0.0f, 1.0f}, {1.0f, 0.25f}};
  g.style = doc::GradientStyle::Reflected;
  g.angle = 45.0f;
  g.scale = 1.5f;
  g.reverse = true;
  g.align = false;
  g.offset = {0.1f, -0.2f};
  return g;
}

// A layer style holding every kind of effect, with custom contours, every
// kind of paint and both bevel parts.
format::EffectsM every_effect() {
  using E = doc::Effect;
  format::EffectsM fx;
  fx.enabled = false;
  fx.psd_raw = "0123abcd";
  fx.reference = std::array<double, 2>{3.0, -4.5};

  E::DropShadow drop;
  drop.common = common(color::BlendMode::Multiply, 0.75f);
  drop.color = rgb(0, 0, 0);
  drop.contour = custom_contour();
  E::InnerShadow inner;
  inner.common = common(color::BlendMode::Normal, 1.0f);
  inner.use_global_light = false;
  inner.spread = 0.1f;
  E::OuterGlow outer;
  outer.common = common(color::BlendMode::Screen, 0.5f);
  outer.paint = doc::FxPaint{rgb(1, 1, 0.5f)};
  outer.technique = doc::GlowTechnique::Precise;
  outer.source = doc::GlowOrigin::Edge;
  E::InnerGlow inner_glow;
  inner_glow.paint = doc::FxPaint{gradient()};
  inner_glow.source = doc::GlowOrigin::Center;
  E::Stroke stroke;
  stroke.position = doc::StrokePosition::Center;
  stroke.paint = doc::FxPaint{doc::FxPaint::Pattern{"Grain", "pat-7", 0.5f}};
  E::ColorOverlay overlay{common(color::BlendMode::Color, 1.0f), rgb(0.2f, 0.4f, 0.6f)};
  E::GradientOverlay gradient_overlay{common(color::BlendMode::Normal, 1.0f), gradient(), true};
  E::PatternOverlay pattern_overlay{common(color::BlendMode::Overlay, 0.3f), "Bricks", "pat-9", 2.0f,
                                    15.0f, false, {3.0f, 4.0f}};
  E::Satin satin;
  satin.common = common(color::BlendMode::Multiply, 0.5f);
  satin.color = rgb(0, 0, 1);
  E::BevelEmboss bevel;
  bevel.style = doc::BevelStyle::PillowEmboss;
  bevel.technique = doc::BevelTechnique::ChiselSoft;
  bevel.up = false;
  bevel.contour = doc::BevelContour{custom_contour(), 0.75f, true};
  bevel.texture = doc::BevelTexture{"Grain", "pat-7", 1.0f, 0.5f, true, false, {1.0f, 2.0f}};
  E::BevelEmboss flat;
  flat.highlight = common(color::BlendMode::Screen, 0.75f);
  flat.shadow = common(color::BlendMode::Multiply, 0.75f);

  for (E e : {E{drop}, E{inner}, E{outer}, E{inner_glow}, E{stroke}, E{overlay},
              E{gradient_overlay}, E{pattern_overlay}, E{satin}, E{bevel}, E{flat}})
    fx.items.push_back(std::move(e));
  return fx;
}

#define FXC(blend, opacity) "{\"enabled\":true,\"blend\":\"" blend "\",\"opacity\":" opacity "}"
#define COLOR(mode, c, alpha) "{\"mode\":\"" mode "\",\"c\":[" c "],\"alpha\":" alpha "}"
#define BLACK COLOR("Rgb", "0.0,0.0,0.0,0.0", "1.0")
#define CONE \
  "{\"Custom\":{\"name\":\"Cone\",\"points\":[{\"input\":0.0,\"output\":0.0},{\"input\":0.5,\"output\":1.0},{\"input\":1.0,\"output\":0.1}]}}"
#define GRAD                                                                                       \
  "{\"stops\":[[0.0," BLACK "],[1.0," COLOR("Rgb", "1.0,1.0,1.0,0.0", "1.0")                      \
  "]],\"opacity_stops\":[[0.0,1.0],[1.0,0.25]],\"style\":\"Reflected\",\"angle\":45.0,\"scale\":1.5," \
  "\"reverse\":true,\"align\":false,\"offset\":[0.1,-0.2]}"

const char kEveryEffectText[] =
    "{\"enabled\":false,\"items\":["
    "{\"DropShadow\":{\"common\":" FXC("Multiply", "0.75") ",\"color\":" BLACK
    ",\"angle\":120.0,\"use_global_light\":true,\"distance\":5.0,\"spread\":0.0,\"size\":5.0,"
    "\"contour\":" CONE ",\"anti_alias\":false,\"noise\":0.0,\"knocks_out\":true}},"
    "{\"InnerShadow\":{\"common\":" FXC("Normal", "1.0") ",\"color\":" BLACK
    ",\"angle\":120.0,\"use_global_light\":false,\"distance\":5.0,\"spread\":0.1,\"size\":5.0,"
    "\"contour\":\"Linear\",\"anti_alias\":false,\"noise\":0.0,\"knocks_out\":true}},"
    "{\"OuterGlow\":{\"common\":" FXC("Screen", "0.5") ",\"paint\":{\"Color\":" COLOR(
        "Rgb", "1.0,1.0,0.5,0.0", "1.0") "},\"technique\":\"Precise\",\"spread\":0.0,\"size\":5.0,"
    "\"contour\":\"Linear\",\"anti_alias\":false,\"range\":0.5,\"jitter\":0.0,\"noise\":0.0,"
    "\"source\":\"Edge\"}},"
    "{\"InnerGlow\":{\"common\":" FXC("Normal", "1.0") ",\"paint\":{\"Gradient\":" GRAD
    "},\"technique\":\"Softer\",\"spread\":0.0,\"size\":5.0,\"contour\":\"Linear\","
    "\"anti_alias\":false,\"range\":0.5,\"jitter\":0.0,\"noise\":0.0,\"source\":\"Center\"}},"
    "{\"Stroke\":{\"common\":" FXC("Normal", "1.0") ",\"size\":3.0,\"position\":\"Center\","
    "\"paint\":{\"Pattern\":{\"name\":\"Grain\",\"id\":\"pat-7\",\"scale\":0.5}}}},"
    "{\"ColorOverlay\":{\"common\":" FXC("Color", "1.0") ",\"color\":" COLOR(
        "Rgb", "0.2,0.4,0.6,0.0", "1.0") "}},"
    "{\"GradientOverlay\":{\"common\":" FXC("Normal", "1.0") ",\"gradient\":" GRAD
    ",\"dither\":true}},"
    "{\"PatternOverlay\":{\"common\":" FXC("Overlay", "0.3") ",\"name\":\"Bricks\",\"id\":\"pat-9\","
    "\"scale\":2.0,\"angle\":15.0,\"link\":false,\"phase\":[3.0,4.0]}},"
    "{\"Satin\":{\"common\":" FXC("Multiply", "0.5") ",\"color\":" COLOR(
        "Rgb", "0.0,0.0,1.0,0.0", "1.0") ",\"angle\":19.0,\"distance\":11.0,\"size\":14.0,"
    "\"contour\":\"Linear\",\"anti_alias\":true,\"invert\":true}},"
    "{\"BevelEmboss\":{\"enabled\":true,\"style\":\"PillowEmboss\",\"technique\":\"ChiselSoft\","
    "\"depth\":1.0,\"up\":false,\"size\":5.0,\"soften\":0.0,\"angle\":120.0,\"altitude\":30.0,"
    "\"use_global_light\":true,\"gloss_contour\":\"Linear\",\"highlight\":" FXC("Normal", "1.0")
    ",\"highlight_color\":" COLOR("Rgb", "1.0,1.0,1.0,0.0", "1.0") ",\"shadow\":" FXC(
        "Normal", "1.0") ",\"shadow_color\":" BLACK ",\"contour\":{\"contour\":" CONE
    ",\"range\":0.75,\"anti_alias\":true},\"texture\":{\"name\":\"Grain\",\"id\":\"pat-7\","
    "\"scale\":1.0,\"depth\":0.5,\"invert\":true,\"link\":false,\"phase\":[1.0,2.0]}}},"
    "{\"BevelEmboss\":{\"enabled\":true,\"style\":\"InnerBevel\",\"technique\":\"Smooth\","
    "\"depth\":1.0,\"up\":true,\"size\":5.0,\"soften\":0.0,\"angle\":120.0,\"altitude\":30.0,"
    "\"use_global_light\":true,\"gloss_contour\":\"Linear\",\"highlight\":" FXC("Screen", "0.75")
    ",\"highlight_color\":" COLOR("Rgb", "1.0,1.0,1.0,0.0", "1.0") ",\"shadow\":" FXC(
        "Multiply", "0.75") ",\"shadow_color\":" BLACK ",\"contour\":null,\"texture\":null}}"
    "],\"psd_raw\":\"0123abcd\",\"reference\":[3.0,-4.5]}";

}  // namespace

TEST(ManifestEffects, EveryKindWrittenInDeclaredOrder) {
  EXPECT_EQ(compact(written(every_effect())), kEveryEffectText);
}

TEST(ManifestEffects, EveryKindRoundTripsByteForByteOnBothRoads) {
  const format::EffectsM fx = every_effect();
  const std::string text = written(fx);
  for (const json::Source source : {kTree, kBuf}) {
    auto tree = format::parse_manifest_json(text);
    ASSERT_TRUE(tree.ok());
    auto back = json::from_value<format::EffectsM>(std::move(tree).value(), source);
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_EQ(back.value(), fx);
    EXPECT_EQ(written(back.value()), text);
  }
}

TEST(ManifestEffects, LayerWithoutEffectsWritesFourMembers) {
  EXPECT_EQ(written(format::EffectsM{}),
            "{\n  \"enabled\": true,\n  \"items\": [],\n  \"psd_raw\": null,\n"
            "  \"reference\": null\n}");
}

TEST(ManifestEffects, ValuesReadWithTheirDefaults) {
  // The pattern overlay's three defaults, and the array form that stops
  // after its fourth element.
  for (const json::Source source : {kTree, kBuf}) {
    auto e = json::from_value<doc::Effect, mfx::EffectM>(
        json::parse("{\"PatternOverlay\":{\"common\":" COMMON
                    ",\"name\":\"P\",\"id\":\"p\",\"scale\":1,\"angle\":null}}")
            .value(),
        source);
    // A present null is no absent key.
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.error().message(), "invalid type: null, expected f32");
  }
  auto e = json::from_value<doc::Effect, mfx::EffectM>(
      json::parse("{\"PatternOverlay\":[" COMMON ",\"P\",\"p\",2.5]}").value(), kBuf);
  ASSERT_TRUE(e.ok());
  const auto& p = std::get<doc::Effect::PatternOverlay>(e.value().fx);
  EXPECT_EQ(p.scale, 2.5f);
  EXPECT_EQ(p.angle, 0.0f);
  EXPECT_TRUE(p.link);
  EXPECT_EQ(p.phase, (std::array<float, 2>{0.0f, 0.0f}));

  // Two names read differently by the two stroke position tables.
  auto s = json::from_value<doc::StrokeFx, mfx::StrokeFxM>(
      json::parse(STROKE("{\"Color\":" RGB "}")).value());
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.value().position, doc::StrokePosition::Outside);

  // The bevel's parts absent, null, or given.
  auto b = json::from_value<doc::Bevel, mfx::BevelM>(
      json::parse(BEVEL_KEYS(",\"contour\":null,\"texture\":" TEXTURE_6 ",[0.5,1]]")).value());
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b.value().style, doc::BevelStyle::Emboss);
  EXPECT_EQ(b.value().technique, doc::BevelTechnique::ChiselHard);
  EXPECT_FALSE(b.value().contour.has_value());
  ASSERT_TRUE(b.value().texture.has_value());
  EXPECT_EQ(b.value().texture->phase, (std::array<float, 2>{0.5f, 1.0f}));

  // Numbers kept as written, at 32 bits; the reference at 64.
  auto fx = json::from_value<format::EffectsM>(
      json::parse(R"({"enabled":false,"items":[],"reference":[3,-4.5],"psd_raw":null})").value());
  ASSERT_TRUE(fx.ok());
  EXPECT_FALSE(fx.value().enabled);
  EXPECT_FALSE(fx.value().psd_raw.has_value());
  EXPECT_EQ(fx.value().reference, (std::array<double, 2>{3.0, -4.5}));
}

TEST(ManifestEffects, ShapeStrokeAndEffectStrokeNamesKeepTheirOwnIndices) {
  auto read = [](auto e, const char* text) {
    auto r = json::from_value<decltype(e)>(json::parse(text).value(), kBuf);
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() ? static_cast<int>(r.value()) : -1;
  };
  EXPECT_EQ(read(doc::StrokePosition{}, R"("Outside")"), 0);
  EXPECT_EQ(read(doc::StrokeAlign{}, R"("Outside")"), 2);
  EXPECT_EQ(read(doc::StrokePosition{}, R"("Center")"), 2);
  EXPECT_EQ(read(doc::GlowOrigin{}, R"("Center")"), 0);
  EXPECT_EQ(read(doc::LineCap{}, R"("Round")"), 1);
  EXPECT_EQ(read(doc::LineJoin{}, R"("Round")"), 1);
  EXPECT_EQ(read(doc::LineJoin{}, R"("Bevel")"), 2);
  EXPECT_EQ((read_as<doc::LineCap>(R"("Bevel")", kBuf)),
            "unknown variant `Bevel`, expected one of `Butt`, `Round`, `Square`");
}

TEST(ManifestEffects, GuardNamesTheFirstNonFiniteValueByItsPath) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  using Edit = void (*)(format::EffectsM&);
  struct GuardCase {
    Edit edit;
    const char* path;
  };
  const GuardCase cases[] = {
      {[](format::EffectsM&) {}, "<finite>"},
      {[](format::EffectsM& fx) { fx.reference = std::array<double, 2>{0.0, kInf}; },
       "reference[1]"},
      {[](format::EffectsM& fx) {
         std::get<0>(fx.items[0].fx).common.opacity = kNan;
         std::get<0>(fx.items[0].fx).noise = kNan;  // later in the written order
       },
       "items[0].DropShadow.common.opacity"},
      {[](format::EffectsM& fx) {
         auto& c = std::get<doc::Contour::Custom>(std::get<0>(fx.items[0].fx).contour.curve);
         c.points[2].output = kInf;
       },
       "items[0].DropShadow.contour.Custom.points[2].output"},
      {[](format::EffectsM& fx) { std::get<1>(fx.items[1].fx).noise = -kInf; },
       "items[1].InnerShadow.noise"},
      {[](format::EffectsM& fx) { std::get<2>(fx.items[2].fx).jitter = kNan; },
       "items[2].OuterGlow.jitter"},
      {[](format::EffectsM& fx) {
         std::get<color::Color>(std::get<2>(fx.items[2].fx).paint.paint).c2 = kNan;
       },
       "items[2].OuterGlow.paint.Color.c[2]"},
      {[](format::EffectsM& fx) {
         std::get<doc::Gradient>(std::get<3>(fx.items[3].fx).paint.paint).offset[1] = kNan;
       },
       "items[3].InnerGlow.paint.Gradient.offset[1]"},
      {[](format::EffectsM& fx) {
         std::get<doc::FxPaint::Pattern>(std::get<4>(fx.items[4].fx).paint.paint).scale = kInf;
       },
       "items[4].Stroke.paint.Pattern.scale"},
      {[](format::EffectsM& fx) {
         std::get<6>(fx.items[6].fx).gradient.opacity_stops[1].opacity = kNan;
       },
       "items[6].GradientOverlay.gradient.opacity_stops[1][1]"},
      {[](format::EffectsM& fx) { std::get<7>(fx.items[7].fx).phase[0] = kNan; },
       "items[7].PatternOverlay.phase[0]"},
      {[](format::EffectsM& fx) { std::get<9>(fx.items[9].fx).texture->phase[1] = kNan; },
       "items[9].BevelEmboss.texture.phase[1]"},
      {[](format::EffectsM& fx) { std::get<9>(fx.items[9].fx).contour->range = kNan; },
       "items[9].BevelEmboss.contour.range"},
      {[](format::EffectsM& fx) { std::get<9>(fx.items[10].fx).shadow_color.alpha = kNan; },
       "items[10].BevelEmboss.shadow_color.alpha"},
  };
  for (const GuardCase& c : cases) {
    format::EffectsM fx = every_effect();
    c.edit(fx);
    const auto r = format::manifest_check_finite(fx);
    EXPECT_EQ(r.ok() ? std::string("<finite>")
                     : r.error().as<format::FormatError::NonFinite>()->path,
              c.path);
  }
}
