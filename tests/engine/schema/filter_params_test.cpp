#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/schema/filter_params.h"
#include "schema_read_util.h"

using namespace av;
using namespace av::engine;
using namespace av::engine::test;
using namespace av::engine::test::reads;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

FilterParams params(auto kind) {
  FilterParams p;
  p.kind = kind;
  return p;
}

}  // namespace

TEST(FilterParams, WrittenFormsReadBack) {
  filter::LightingEffects lighting;
  lighting.texture = filter::LightingTexture::Luminance;
  filter::LightingEffects lit = lighting;
  Light light;
  light.kind = LightKind::Infinite;
  light.color = {1.0f, kInf, 0.5f};
  lit.lights = {light};
  filter::FilterGallery gallery;
  gallery.effects = {
      GalleryLayer{filter::GalleryEffect::SumiE, {}, {0, 0, 0, 1}, {1, 1, 1, 1}, {}},
      GalleryLayer{
          filter::GalleryEffect::Texturizer, {{"scaling", 100.0f}, {"relief", kNaN}}, {}, {}, {}}};

  struct Case {
    FilterParams params;
    std::string_view text;
    bool reads_back;  // false where a non-finite number was written as null
  };
  const Case cases[] = {
      {params(filter::BoxBlur{2.5f}), R"({"filter":"boxBlur","radius":2.5})", true},
      {params(filter::BoxBlur{kNaN}), R"({"filter":"boxBlur","radius":null})", false},
      {params(filter::Invert{}), R"({"filter":"invert"})", true},
      {params(filter::NtscColors{}), R"({"filter":"ntscColors"})", true},
      {params(filter::Offset{-10, 3, filter::UndefinedAreas::Transparent}),
       R"({"filter":"offset","horizontal":-10,"undefined":"transparent","vertical":3})", true},
      {params(filter::AddNoise{0.1f, filter::NoiseDistribution::Gaussian, true, 4294967295u}),
       R"({"amount":0.10000000149011612,"distribution":"gaussian","filter":"addNoise",)"
       R"("monochromatic":true,"seed":4294967295})",
       true},
      {params(filter::RadialBlur{10, filter::RadialBlurMethod::Zoom,
                                 filter::RadialBlurQuality::Best, 0.5f, 0.25f}),
       R"({"amount":10.0,"centerX":0.5,"centerY":0.25,"filter":"radialBlur","method":"zoom",)"
       R"("quality":"best"})",
       true},
      {params(filter::SmartBlur{1, 2, filter::SmartBlurQuality::High,
                                filter::SmartBlurMode::OverlayEdge}),
       R"({"filter":"smartBlur","mode":"overlayEdge","quality":"high","radius":1.0,)"
       R"("threshold":2.0})",
       true},
      {params(filter::Spherize{50, filter::SpherizeMode::HorizontalOnly}),
       R"({"amount":50.0,"filter":"spherize","mode":"horizontalOnly"})", true},
      {params(filter::Diffuse{filter::DiffuseMode::Anisotropic, 7}),
       R"({"filter":"diffuse","mode":"anisotropic","seed":7})", true},
      {params(filter::Minimum{3, filter::PreserveShape::Roundness}),
       R"({"filter":"minimum","preserve":"roundness","radius":3.0})", true},
      {params(filter::HsbHsl{filter::ColorModel::Rgb, filter::ColorModel::Hsl}),
       R"({"filter":"hsbHsl","input":"rgb","output":"hsl"})", true},
      {params(filter::ColorHalftone{8, {108, 162, 90, 45}}),
       R"({"angles":[108.0,162.0,90.0,45.0],"filter":"colorHalftone","maxRadius":8.0})", true},
      {params(filter::Custom{{0, 1, 0, 1, -4, 1}, 1, 0}),
       R"({"filter":"custom","kernel":[0.0,1.0,0.0,1.0,-4.0,1.0],"offset":0.0,"scale":1.0})", true},
      {params(filter::Shear{{{0, 0}, {0.5f, kNaN}}, filter::UndefinedAreas::Wrap}),
       R"({"filter":"shear","points":[[0.0,0.0],[0.5,null]],"undefined":"wrap"})", false},
      {params(lighting),
       R"({"ambience":0.0,"exposure":0.0,"filter":"lightingEffects","gloss":0.0,"height":0.0,)"
       R"("lights":[],"metallic":0.0,"texture":"luminance","whiteIsHigh":false})",
       true},
      {params(lit),
       R"({"ambience":0.0,"exposure":0.0,"filter":"lightingEffects","gloss":0.0,"height":0.0,)"
       R"("lights":[{"angle":135.0,"color":[1.0,null,0.5],"cone":45.0,"elevation":45.0,)"
       R"("hotspot":50.0,"intensity":75.0,"kind":"infinite","radius":0.800000011920929,)"
       R"("targetX":0.5,"targetY":0.550000011920929,"x":0.25,"y":0.20000000298023224,)"
       R"("z":0.6000000238418579}],"metallic":0.0,"texture":"luminance","whiteIsHigh":false})",
       false},
      {params(filter::IrisBlur{}), R"({"filter":"irisBlur","pins":[]})", true},
      {params(filter::FieldBlur{{FieldPin{0.25f, 0.75f, 40}}}),
       R"({"filter":"fieldBlur","pins":[{"blur":40.0,"x":0.25,"y":0.75}]})", true},
      {params(filter::SpinBlur{{SpinPin{}}}),
       R"({"filter":"spinBlur","pins":[{"angle":0.0,"blurAngle":15.0,"radiusX":0.30000001192092896,)"
       R"("radiusY":0.30000001192092896,"x":0.5,"y":0.5}]})",
       true},
      {params(filter::PathBlur{{BlurPath{{{0.25f, 0.5f}}, 120, 0}}}),
       R"({"filter":"pathBlur","paths":[{"points":[[0.25,0.5]],"speed":120.0,"taper":0.0}]})",
       true},
      {params(gallery),
       R"({"effects":[{"background":[1.0,1.0,1.0,1.0],"color":[0.0,0.0,0.0,0.0],)"
       R"("filter":"sumiE","foreground":[0.0,0.0,0.0,1.0],"values":{}},)"
       R"({"background":[0.0,0.0,0.0,0.0],"color":[0.0,0.0,0.0,0.0],"filter":"texturizer",)"
       R"("foreground":[0.0,0.0,0.0,0.0],"values":{"relief":null,"scaling":100.0}}],)"
       R"("filter":"filterGallery"})",
       false},
  };
  for (const Case& c : cases) {
    const json::Value written = filter_params_to_json_value(c.params);
    EXPECT_EQ(compact(written), c.text);
    auto back = filter_params_from_json_value(written);
    EXPECT_EQ(back.ok(), c.reads_back) << c.text;
    if (back.ok()) {
      EXPECT_EQ(back.value(), c.params) << c.text;
    }
  }
}

TEST(FilterParams, ReadingErrors) {
  struct Case {
    std::string_view input;
    std::string_view error;
  };
  const Case cases[] = {
      {R"({"radius":1})", "missing field `filter`"},
      {R"({"filter":"blur","radius":1})",
       "unknown variant `blur`, expected one of `gaussianBlur`, `boxBlur`, `motionBlur`, "
       "`radialBlur`, `surfaceBlur`, `unsharpMask`, `smartSharpen`, `highPass`, `addNoise`, "
       "`median`, `dustAndScratches`, `minimum`, `maximum`, `offset`, `mosaic`, `emboss`, "
       "`findEdges`, `solarize`, `invert`, `desaturate`, `twirl`, `pinch`, `spherize`, `wave`, "
       "`ripple`, `polarCoordinates`, `colorHalftone`, `crystallize`, `facet`, `fragment`, "
       "`mezzotint`, `pointillize`, `diffuse`, `extrude`, `oilPaint`, `tiles`, `traceContour`, "
       "`wind`, `displace`, `shear`, `zigZag`, `fibers`, `lensFlare`, `lightingEffects`, "
       "`relight`, `reduceNoise`, `smartBlur`, `lensBlur`, `shapeBlur`, `tiltShift`, "
       "`irisBlur`, `fieldBlur`, `spinBlur`, `pathBlur`, `custom`, `hsbHsl`, `colorToAlpha`, "
       "`deInterlace`, `ntscColors`, `filterGallery`"},
      // The kind decides which names a key takes.
      {R"({"filter":"smartBlur","radius":1,"threshold":2,"quality":"best","mode":"normal"})",
       "unknown variant `best`, expected one of `low`, `medium`, `high`"},
      {R"({"filter":"offset","horizontal":1.5,"vertical":0,"undefined":"wrap"})",
       "invalid type: floating point `1.5`, expected i32"},
      {R"({"filter":"addNoise","amount":1,"distribution":"uniform","monochromatic":false,"seed":-1})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"filter":"colorHalftone","maxRadius":8,"angles":[1,2,3]})",
       "invalid length 3, expected an array of length 4"},
      {R"({"filter":"filterGallery","effects":[{"filter":"sumie","values":{},"foreground":[0,0,0,1],"background":[0,0,0,1],"color":[0,0,0,1]}]})",
       "unknown variant `sumie`, expected one of `coloredPencil`, `cutout`, `dryBrush`, "
       "`filmGrain`, `fresco`, `neonGlow`, `paintDaubs`, `paletteKnife`, `plasticWrap`, "
       "`posterEdges`, `roughPastels`, `smudgeStick`, `sponge`, `underpainting`, `watercolor`, "
       "`accentedEdges`, `angledStrokes`, `crosshatch`, `darkStrokes`, `inkOutlines`, "
       "`spatter`, `sprayedStrokes`, `sumiE`, `diffuseGlow`, `glass`, `oceanRipple`, "
       "`basRelief`, `chalkCharcoal`, `charcoal`, `chrome`, `conteCrayon`, `graphicPen`, "
       "`halftonePattern`, `notePaper`, `photocopy`, `plaster`, `reticulation`, `stamp`, "
       "`tornEdges`, `waterPaper`, `glowingEdges`, `craquelure`, `grain`, `mosaicTiles`, "
       "`patchwork`, `stainedGlass`, `texturizer`"},
      {"[]", "missing field `filter`"},
      {R"("invert")",
       "invalid type: string \"invert\", expected internally tagged enum FilterParams"},
  };
  for (const Case& c : cases) EXPECT_EQ(value_error<FilterParams>(c.input), c.error) << c.input;
  // The array form: the tag, then the kind's keys in order.
  EXPECT_EQ(read_ok<FilterParams>(R"(["motionBlur",45,12])"), params(filter::MotionBlur{45, 12}));
}

TEST(FilterParams, LenientLists) {
  auto list = [](std::string_view text) { return J(text); };
  // Shear points: the elements that read, in order.
  auto points = lenient_list<std::array<float, 2>>(
      list(R"({"points":[[0.1,0.25],"x",[0.2],[0.3,0.75,1],[-0.2,0.5]]})"), "points");
  ASSERT_TRUE(points.has_value());
  EXPECT_EQ(*points, (PointList{{0.1f, 0.25f}, {-0.2f, 0.5f}}));
  for (std::string_view absent : {R"({"points":[]})", R"({"points":[null,{}]})",
                                  R"({"points":{"0":[0,0]}})", R"({})", R"([1])"}) {
    EXPECT_FALSE((lenient_list<std::array<float, 2>>(list(absent), "points").has_value()))
        << absent;
  }

  // Lights: defaults, kinds, colours; a bad element is dropped.
  auto lights = lenient_list<Light>(
      list(R"({"lights":[{"kind":"spot"},{"kind":"laser"},{"kind":"point","x":0.75},{},[],)"
           R"({"kind":{"point":1}},{"kind":"Point"},{"color":[1,0.5]},{"color":[1,0.5,0.25,1]},)"
           R"({"kind":{"point":null},"color":[1,0.5,0],"x":2.5,"cone":150,"label":"a"},)"
           R"(["point",0.1,0.9],{"kind":"infinite","angle":-90},{"x":"1"},{"y":null}]})"),
      "lights");
  ASSERT_TRUE(lights.has_value());
  ASSERT_EQ(lights->size(), 7u);
  const Light spot;
  EXPECT_EQ((*lights)[0], spot);
  EXPECT_EQ((*lights)[1].kind, LightKind::Point);
  EXPECT_EQ((*lights)[1].x, 0.75f);
  EXPECT_EQ((*lights)[2], spot);
  EXPECT_EQ((*lights)[3], spot);
  Light orange;
  orange.kind = LightKind::Point;
  orange.color = {1.0f, 0.5f, 0.0f};
  orange.x = 2.5f;
  orange.cone = 150.0f;
  EXPECT_EQ((*lights)[4], orange);
  Light array_form;
  array_form.kind = LightKind::Point;
  array_form.x = 0.1f;
  array_form.y = 0.9f;
  EXPECT_EQ((*lights)[5], array_form);
  EXPECT_EQ((*lights)[6].kind, LightKind::Infinite);
  EXPECT_EQ((*lights)[6].angle, -90.0f);
  EXPECT_EQ((*lights)[6].elevation, 45.0f);
  EXPECT_FALSE(lenient_list<Light>(list(R"({"lights":[{"kind":"laser"}]})"), "lights"));

  // Pins and paths.
  const auto field = lenient_list<FieldPin>(
      list(R"({"pins":[{"x":0.2,"y":0.3},[0.2,0.3,40],[0.2],[0.2,0.3,40,1],{"x":"0.5"}]})"),
      "pins");
  ASSERT_TRUE(field.has_value());
  EXPECT_EQ(*field,
            (std::vector<FieldPin>{{0.2f, 0.3f, 15.0f}, {0.2f, 0.3f, 40.0f}, {0.2f, 0.5f, 15.0f}}));
  const auto iris = lenient_list<IrisPin>(list(R"({"pins":[{"x":0.2,"y":0.3}]})"), "pins");
  ASSERT_TRUE(iris.has_value());
  EXPECT_EQ((*iris)[0], (IrisPin{0.2f, 0.3f, 0.35f, 0.25f, 0.0f, 0.0f, 0.5f, 15.0f}));
  const auto spin = lenient_list<SpinPin>(list(R"({"pins":[{"blurAngle":30,"blur":10}]})"), "pins");
  ASSERT_TRUE(spin.has_value());
  EXPECT_EQ((*spin)[0], (SpinPin{0.5f, 0.5f, 0.3f, 0.3f, 0.0f, 30.0f}));
  EXPECT_FALSE(lenient_list<IrisPin>(list(R"({"pins":[{"x":"0.5"}]})"), "pins"));

  const auto paths = lenient_list<BlurPath>(
      list(R"({"paths":[{"points":[[0.1,0.1],[0.5,0.9],[0.9,0.1]],"speed":120},)"
           R"({"points":[[0.1,0.1],[0.5]]},{"speed":80},{"points":[]}]})"),
      "paths");
  ASSERT_TRUE(paths.has_value());
  ASSERT_EQ(paths->size(), 3u);
  EXPECT_EQ((*paths)[0], (BlurPath{{{0.1f, 0.1f}, {0.5f, 0.9f}, {0.9f, 0.1f}}, 120.0f, 0.0f}));
  EXPECT_EQ((*paths)[1], (BlurPath{{{0.2f, 0.5f}, {0.8f, 0.5f}}, 80.0f, 0.0f}));
  EXPECT_TRUE((*paths)[2].points.empty());

  // Numbers of every kind read as the nearest 32-bit float.
  const auto big =
      lenient_list<FieldPin>(list(R"({"pins":[[1,-2,18446744073709551615]]})"), "pins");
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ((*big)[0], (FieldPin{1.0f, -2.0f, 1.8446744e19f}));
}
