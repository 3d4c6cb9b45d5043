#include "cms/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cms/builtin_profiles.h"
#include "cms/display_lut.h"
#include "cms/icc_profile.h"
#include "cms/transform_apply.h"

namespace av::cms {
namespace {

using Kind = TransformForm::Kind;

ToneCurve srgb_curve() {
  return ToneCurve::parametric(3,
                               {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045, 0.0, 0.0});
}

// A matrix/TRC RGB profile (sRGB colorants adapted to D50).
IccProfile rgb_profile(ToneCurve curve = srgb_curve()) {
  IccProfile p;
  p.profile_class = ProfileClass::Display;
  p.color_space = ColorSpace::Rgb;
  p.colorants =
      std::array<double, 9>{0.4360, 0.3851, 0.1431, 0.2225, 0.7169, 0.0606, 0.0139, 0.0971, 0.7141};
  p.rgb_trc = std::array<ToneCurve, 3>{curve, curve, curve};
  return p;
}

IccProfile gray_profile(ToneCurve curve) {
  IccProfile p;
  p.profile_class = ProfileClass::Display;
  p.color_space = ColorSpace::Gray;
  p.gray_trc = std::move(curve);
  return p;
}

// A Lab identity profile like the built-in one: identity LUTs both ways.
IccProfile lab_profile() {
  IccProfile p;
  p.profile_class = ProfileClass::ColorSpace;
  p.color_space = ColorSpace::Lab;
  p.pcs_is_lab = true;
  IccLut lut;
  lut.stages.push_back(
      stage_curves({ToneCurve::identity(), ToneCurve::identity(), ToneCurve::identity()}));
  lut.input_channels = lut.output_channels = 3;
  lut.kind = LutKind::LutAB;
  p.a2b[0] = lut;
  p.b2a[0] = lut;
  return p;
}

std::optional<IccProfile> load(const char* path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
  auto p = icc_profile_parse(bytes);
  if (!p) return std::nullopt;
  return std::move(p).value();
}

std::vector<StageKind> kinds(const StageList& s) {
  std::vector<StageKind> k;
  for (const Stage& st : s) k.push_back(st.kind);
  return k;
}

std::string error_text(const core::Result<ColorTransform, IccError>& r) {
  return r ? std::string("ok") : r.error().display();
}

TEST(Transform, IntentNames) {
  const std::pair<const char*, std::uint8_t> cases[] = {
      {"Relative Colorimetric", 1},
      {"relative-colorimetric", 1},
      {"RELATIVE", 1},
      {"colorimetric", 1},
      {"perceptual", 0},
      {"Saturation", 2},
      {"absolute_colorimetric", 3},
      {"Absolute", 3},
      {"3", 3},
      {"0", 0},
      {"4", kNoRenderingIntent},
      {"abs", kNoRenderingIntent},
      {"", kNoRenderingIntent},
      {"-", kNoRenderingIntent},
  };
  for (const auto& [text, intent] : cases)
    EXPECT_EQ(rendering_intent_from_name(text), intent) << text;
}

TEST(Transform, MatrixShaperPairBecomesOneMatrixAndOutputTables) {
  const IccProfile a = rgb_profile();
  const IccProfile b = rgb_profile(ToneCurve::make_gamma(2.2));
  auto list = build_transform_pipeline(a, b, 1, false);
  ASSERT_TRUE(list);
  EXPECT_EQ(kinds(*list), (std::vector<StageKind>{StageKind::Curves, StageKind::Matrix,
                                                  StageKind::Matrix, StageKind::InverseCurves}));
  auto t = transform_new(a, b, 0x10101);
  ASSERT_TRUE(t) << error_text(t);
  EXPECT_EQ(kinds(t->pipeline.stages), (std::vector<StageKind>{StageKind::Curves, StageKind::Matrix,
                                                               StageKind::InverseCurves}));
  EXPECT_EQ(t->form.kind, Kind::Shaper);
  EXPECT_TRUE(t->form.shaper.matrix.has_value());
  EXPECT_EQ(t->form.shaper.input_curve_tables.size(), 3u);
  EXPECT_EQ(t->output_tables.size(), 3u);
  EXPECT_EQ(t->in_channels, 3u);
  EXPECT_EQ(t->out_channels, 3u);
  EXPECT_TRUE(t->bpc);
  EXPECT_TRUE(t->exact_float);
  EXPECT_EQ(t->intent, 1);

  // The same profile to itself keeps the (identity) product matrix.
  auto same = transform_new(a, a, 0x10100);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->form.kind, Kind::Shaper);
  ASSERT_TRUE(same->form.shaper.matrix.has_value());
  std::array<float, 3> in = {0.2f, 0.5f, 0.8f}, out{};
  transform_pixel(*same, in, out);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], in[i], 2e-4);
}

TEST(Transform, ClassesRefusedAsSourceOrDestination) {
  IccProfile link = rgb_profile();
  link.profile_class = ProfileClass::DeviceLink;
  EXPECT_EQ(error_text(transform_new(link, rgb_profile(), 0x10101)),
            "unsupported ICC feature: DeviceLink profiles cannot be used as a source or "
            "destination");
  IccProfile named = rgb_profile();
  named.profile_class = ProfileClass::NamedColor;
  EXPECT_EQ(error_text(transform_new(rgb_profile(), named, 0x10101)),
            "unsupported ICC feature: NamedColor profiles cannot be used as a source or "
            "destination");
  IccProfile abstract = lab_profile();
  abstract.profile_class = ProfileClass::Abstract;
  EXPECT_EQ(error_text(transform_new(abstract, rgb_profile(), 0x10101)), "ok");
}

TEST(Transform, ColourSpaceWithoutChannelCountRefused) {
  // An unrecognised data colour space with a 3-to-3 table parses (only the
  // connection side of its tables can be checked) but names no channel count.
  IccProfile odd = lab_profile();
  odd.profile_class = ProfileClass::Output;
  odd.color_space = ColorSpace::unknown(icc_signature("1CLR"));
  const std::string refused = "unsupported ICC feature: color space Unknown(" +
                              std::to_string(icc_signature("1CLR")) +
                              ") has no known channel count";
  EXPECT_EQ(error_text(transform_new(odd, rgb_profile(), 0x10101)), refused);
  EXPECT_EQ(error_text(transform_new(rgb_profile(), odd, 0x10101)), refused);
  EXPECT_EQ(error_text(transform_new_proofing(rgb_profile(), odd, rgb_profile(),
                                              RenderingIntent::Perceptual, false, false)),
            refused);
  EXPECT_EQ(error_text(transform_new(lab_profile(), rgb_profile(), 0x10101)), "ok");
}

TEST(Transform, AbsoluteColorimetricWhites) {
  const IccProfile a = rgb_profile();
  IccProfile b = rgb_profile();
  b.media_white = {0.9642 * (1 + 5e-7), 1.0, 0.8249};
  auto close = build_transform_pipeline(a, b, 3, true);
  ASSERT_TRUE(close);
  EXPECT_EQ(kinds(*close), (std::vector<StageKind>{StageKind::Curves, StageKind::Matrix,
                                                   StageKind::Matrix, StageKind::InverseCurves}));

  IccProfile paper = rgb_profile();
  paper.media_white = {0.9, 0.95, 0.8};
  auto scaled = build_transform_pipeline(a, paper, 3, true);
  ASSERT_TRUE(scaled);
  ASSERT_EQ(scaled->size(), 5u);
  EXPECT_NEAR((*scaled)[2].coefficients[0], 0.9642 / 0.9, 1e-12);
  EXPECT_NEAR((*scaled)[2].coefficients[4], 1.0 / 0.95, 1e-12);
  // A Lab-ended half gets the XYZ round trip around the scaling.
  auto to_lab = build_transform_pipeline(paper, lab_profile(), 3, false);
  ASSERT_TRUE(to_lab);
  EXPECT_EQ(kinds(*to_lab),
            (std::vector<StageKind>{StageKind::Curves, StageKind::Matrix, StageKind::Matrix,
                                    StageKind::XyzToLab, StageKind::EncodeLab, StageKind::Curves}));

  // A version 2 display profile counts as D50 whatever its tag says.
  IccProfile v2 = paper;
  v2.version_major = 2;
  auto as_d50 = build_transform_pipeline(a, v2, 3, false);
  ASSERT_TRUE(as_d50);
  EXPECT_EQ(as_d50->size(), 4u);

  IccProfile zero = rgb_profile();
  zero.media_white = {0.0, 0.0, 0.0};
  EXPECT_EQ(error_text(transform_new(a, zero, 0x30100)),
            "invalid ICC profile: absolute colorimetric needs a positive media white point "
            "(source [0.9642, 1.0, 0.8249], destination [0.0, 0.0, 0.0])");
  EXPECT_EQ(error_text(transform_new(a, zero, 0x10100)), "ok");
  IccProfile odd = rgb_profile();
  odd.media_white = {1e-5, 2.5e16, -0.0};
  EXPECT_EQ(error_text(transform_new(odd, a, 0x30100)),
            "invalid ICC profile: absolute colorimetric needs a positive media white point "
            "(source [1e-5, 2.5e16, -0.0], destination [0.9642, 1.0, 0.8249])");
}

TEST(Transform, BlackPointCompensation) {
  // Equal blacks (both matrix/TRC black at Y = 0): no stage.
  auto plain =
      build_transform_pipeline(rgb_profile(), rgb_profile(ToneCurve::make_gamma(2.2)), 1, true);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->size(), 4u);
  auto labs = build_transform_pipeline(lab_profile(), lab_profile(), 1, true);
  ASSERT_TRUE(labs);
  EXPECT_EQ(kinds(*labs), (std::vector<StageKind>{StageKind::Curves, StageKind::DecodeLab,
                                                  StageKind::EncodeLab, StageKind::Curves}));

  // A gray profile whose black sits at Y = 0.2 is compensated onto Y = 0.
  std::vector<float> lifted(256);
  for (std::size_t i = 0; i < lifted.size(); ++i)
    lifted[i] = 0.2f + 0.8f * static_cast<float>(i) / 255.0f;
  const IccProfile gray = gray_profile(ToneCurve::table(lifted));
  auto bp = detect_black_point(gray, 1);
  ASSERT_TRUE(bp);
  EXPECT_NEAR(*bp, 0.2, 1e-6);
  auto comp = build_transform_pipeline(gray, rgb_profile(), 1, true);
  ASSERT_TRUE(comp);
  ASSERT_EQ(comp->size(), 5u);
  const Stage& m = (*comp)[2];
  const double s = (0.9642 - 0.0 * 0.9642) / (0.9642 - *bp * 0.9642);
  EXPECT_DOUBLE_EQ(m.coefficients[0], s);
  EXPECT_DOUBLE_EQ(m.offsets[0], (1.0 - s) * 0.9642);
  // Gray black maps to RGB black.
  auto t = transform_new(gray, rgb_profile(), 0x10101);
  ASSERT_TRUE(t);
  std::array<float, 1> zero = {0.0f};
  std::array<float, 3> out{};
  transform_pixel(*t, zero, out);
  for (float v : out) EXPECT_NEAR(v, 0.0f, 1e-3);

  // A black above 0.5 is clamped.
  const IccProfile grey_paper = gray_profile(ToneCurve::table({0.8f, 0.9f, 1.0f}));
  EXPECT_EQ(detect_black_point(grey_paper, 1).value(), 0.5);
  EXPECT_EQ(detect_black_point(lab_profile(), 0).value(), 0.0);
}

TEST(Transform, CmykOutputProfileTableAndWhiteFixUp) {
  auto cmyk = load("/usr/share/color/icc/ghostscript/default_cmyk.icc");
  if (!cmyk) GTEST_SKIP() << "no ghostscript CMYK profile";
  ASSERT_EQ(cmyk->color_space, ColorSpace::Cmyk);
  auto t = transform_new(rgb_profile(), *cmyk, 0x10101);
  ASSERT_TRUE(t) << error_text(t);
  EXPECT_EQ(t->form.kind, Kind::Table);
  EXPECT_EQ(t->form.table.grid_points, (std::vector<std::uint64_t>{33, 33, 33}));
  EXPECT_EQ(t->out_channels, 4u);
  EXPECT_EQ(t->clut_u8_index.size(), 3u);
  const auto& d = t->form.table.data;
  const std::size_t white = ((32 * 33 + 32) * 33 + 32) * 4;
  for (int k = 0; k < 4; ++k) EXPECT_EQ(d[white + k], 0.0f);
  std::vector<std::uint8_t> px = {255, 255, 255}, out(4, 9);
  transform_apply_strided_u8(*t, px, 3, out, 4, false);
  EXPECT_EQ(out, (std::vector<std::uint8_t>(4, 0)));

  // Back to RGB: 17^4 table and output tables; the white of CMYK lands on
  // the value before the output tables.
  auto back = transform_new(*cmyk, rgb_profile(), 0x10101);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->form.kind, Kind::Table);
  EXPECT_EQ(back->form.table.grid_points, (std::vector<std::uint64_t>(4, 17)));
  EXPECT_EQ(back->output_tables.size(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(back->form.table.data[k], 1.0f);

  // Black point of a LUT profile: version 4 perceptual is the reference
  // black; relative colorimetric goes through the darkest colour.
  IccProfile v4 = *cmyk;
  v4.version_major = 4;
  EXPECT_EQ(detect_black_point(v4, 0).value(), 0.0034731);
  EXPECT_EQ(detect_black_point(v4, 2).value(), 0.0034731);
  const double rel = detect_black_point(v4, 1).value();
  EXPECT_GT(rel, 0.0);
  EXPECT_LT(rel, 0.1);
  EXPECT_EQ(detect_black_point(*cmyk, 0).value(), detect_black_point(*cmyk, 0).value());
}

TEST(Transform, ColorSpaceWhites) {
  EXPECT_EQ(color_space_white(ColorSpace::Lab), (std::vector<float>{1.0f, 0.5f, 0.5f}));
  EXPECT_EQ(color_space_white(ColorSpace::Cmyk), (std::vector<float>(4, 0.0f)));
  EXPECT_EQ(color_space_white(ColorSpace::Cmy), (std::vector<float>(3, 0.0f)));
  EXPECT_EQ(color_space_white(ColorSpace::Gray), (std::vector<float>{1.0f}));
  EXPECT_FALSE(color_space_white(ColorSpace::Hsv).has_value());
  EXPECT_FALSE(color_space_white(ColorSpace::color(5)).has_value());
}

TEST(Transform, PrecomputedForms) {
  // Only conversions and no lookup table: plain stages.
  StageList conv = {stage_of(StageKind::LabToXyz), stage_of(StageKind::EncodeXyz)};
  EXPECT_EQ(transform_precompute({conv, 3, 3}, 0x10101).form.kind, Kind::Stages);
  // A lookup table with five inputs cannot be sampled: stages.
  StageList five = {stage_clut(clut_new({2, 2, 2, 2, 2}, 1, std::vector<float>(32, 0.5f)))};
  EXPECT_EQ(transform_precompute({five, 5, 1}, 0x10101).form.kind, Kind::Stages);
  // One input: a 4096-point table without the byte index.
  StageList one = {stage_clut(clut_new({3}, 3, {0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1}))};
  const ColorTransform t1 = transform_precompute({one, 1, 3}, 0x10101);
  EXPECT_EQ(t1.form.kind, Kind::Table);
  EXPECT_EQ(t1.form.table.grid_points, (std::vector<std::uint64_t>{4096}));
  EXPECT_TRUE(t1.clut_u8_index.empty());
  // Two inputs: 33 x 33 with an index; its entries follow the grid.
  StageList two = {stage_clut(clut_new({2, 2}, 1, {0, 1, 1, 0}))};
  const ColorTransform t2 = transform_precompute({two, 2, 1}, 0x10101);
  EXPECT_EQ(t2.form.table.grid_points, (std::vector<std::uint64_t>{33, 33}));
  ASSERT_EQ(t2.clut_u8_index.size(), 2u);
  EXPECT_EQ(t2.clut_u8_index[0][255].offset, 31u * 33u);
  EXPECT_EQ(t2.clut_u8_index[0][255].fraction, 1.0f);
  EXPECT_EQ(t2.clut_u8_index[1][0].offset, 0u);
  // A clamp before the final curves is left out of the fast form but kept
  // in the pipeline.
  StageList clamped = {stage_clut(clut_new({2, 2, 2}, 3, std::vector<float>(24, 0.25f))),
                       stage_of(StageKind::Clamp),
                       stage_inverse_curves({ToneCurve::make_gamma(2.0), ToneCurve::make_gamma(2.0),
                                             ToneCurve::make_gamma(2.0)})};
  const ColorTransform tc = transform_precompute({clamped, 3, 3}, 0x10101);
  EXPECT_EQ(tc.form.kind, Kind::Table);
  EXPECT_EQ(tc.output_tables.size(), 3u);
  EXPECT_EQ(tc.pipeline.stages.size(), 3u);
  EXPECT_EQ(tc.output_tables[0][4095], 1.0f);
  EXPECT_EQ(tc.output_tables[0][0], 0.0f);
  EXPECT_FLOAT_EQ(tc.output_tables[0][2048],
                  static_cast<float>(std::pow(std::pow(2048.0 / 4095.0, 4.0), 0.5)));
}

TEST(Transform, ProofingLegs) {
  const IccProfile src = rgb_profile();
  IccProfile paper = rgb_profile();
  paper.media_white = {0.9, 0.95, 0.8};
  const IccProfile dst = rgb_profile();
  std::array<float, 3> white = {1.0f, 1.0f, 1.0f}, out{};

  // Simulated paper: the proof leg is absolute colorimetric, so white
  // shows the paper's tint.
  auto sim =
      transform_new_proofing(src, paper, dst, RenderingIntent::RelativeColorimetric, true, true);
  ASSERT_TRUE(sim) << sim.error().display();
  transform_pixel(*sim, white, out);
  EXPECT_LT(out[2], 0.99f);
  std::array<float, 3> exact{};
  cms_pipeline_eval(sim->pipeline, white, exact);
  EXPECT_LT(exact[2], 0.99f);
  EXPECT_EQ(sim->intent, 1);
  EXPECT_TRUE(sim->bpc);
  EXPECT_TRUE(sim->exact_float);

  // Without it: relative colorimetric, white stays white.
  auto rel =
      transform_new_proofing(src, paper, dst, RenderingIntent::RelativeColorimetric, false, false);
  ASSERT_TRUE(rel);
  cms_pipeline_eval(rel->pipeline, white, exact);
  for (float v : exact) EXPECT_NEAR(v, 1.0f, 1e-4);
  // The clamp between the legs survives in the exact list.
  bool has_clamp = false;
  for (const Stage& s : rel->pipeline.stages) has_clamp |= s.kind == StageKind::Clamp;
  EXPECT_TRUE(has_clamp);

  IccProfile zero = rgb_profile();
  zero.media_white = {0.0, 0.0, 0.0};
  auto bad = transform_new_proofing(src, zero, dst, RenderingIntent::Perceptual, false, true);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, IccError::Kind::Invalid);
  EXPECT_TRUE(transform_new_proofing(src, zero, dst, RenderingIntent::Perceptual, false, false));
}

TEST(Transform, GamutCheckAgainstAPressProfile) {
  const auto srgb = builtin_profile(BuiltinProfile::Srgb);
  const auto cmyk = builtin_profile(BuiltinProfile::CoatedCmyk);
  auto check = gamut_check_new(*srgb, *cmyk, 2.5f);
  ASSERT_TRUE(check) << check.error().display();
  EXPECT_EQ(check->channels, 3u);
  EXPECT_EQ(check->threshold, 2.5f);
  ASSERT_TRUE(check->difference_table.has_value());
  EXPECT_EQ(check->difference_table->grid_points, (std::vector<std::uint64_t>(3, 33)));
  EXPECT_EQ(check->reference_stages.in_channels, 3u);
  EXPECT_EQ(check->reference_stages.out_channels, 3u);
  bool has_clamp = false;
  for (const Stage& st : check->round_trip_stages.stages) has_clamp |= st.kind == StageKind::Clamp;
  EXPECT_TRUE(has_clamp);
  // A mid gray prints; a saturated green does not.
  const float gray[3] = {0.5f, 0.5f, 0.5f}, green[3] = {0.0f, 1.0f, 0.0f};
  EXPECT_LT(gamut_check_delta_e(*check, gray), 2.5f);
  EXPECT_GT(gamut_check_delta_e(*check, green), 10.0f);
  // The table answers at grid nodes what the two lists give.
  float r[16], t[16];
  cms_pipeline_eval(check->reference_stages, green, std::span<float>(r, 16));
  cms_pipeline_eval(check->round_trip_stages, green, std::span<float>(t, 16));
  const float direct = std::sqrt(((r[0] - t[0]) * 100.0f) * ((r[0] - t[0]) * 100.0f) +
                                 ((r[1] - t[1]) * 255.0f) * ((r[1] - t[1]) * 255.0f) +
                                 ((r[2] - t[2]) * 255.0f) * ((r[2] - t[2]) * 255.0f));
  EXPECT_NEAR(gamut_check_delta_e(*check, green), direct, 1e-3f);
  // Values outside 0..1 are clamped before the table.
  const float beyond[3] = {-0.5f, 1.5f, 0.0f};
  EXPECT_EQ(gamut_check_delta_e(*check, beyond), gamut_check_delta_e(*check, green));

  // Gray sources use a 256-point table.
  auto g = gamut_check_new(*builtin_profile(BuiltinProfile::Sgray), *cmyk, 1.0f);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->difference_table->grid_points, (std::vector<std::uint64_t>{256}));
}

TEST(Transform, GamutCheckWithoutTable) {
  // A five-channel source: no table, the two lists per colour.
  IccProfile five;
  five.profile_class = ProfileClass::Output;
  five.color_space = ColorSpace::color(5);
  five.pcs_is_lab = true;
  std::vector<float> nodes(32 * 3);
  for (std::size_t n = 0; n < 32; ++n) {
    nodes[3 * n] = 0.2f + 0.02f * static_cast<float>(n);
    nodes[3 * n + 1] = 0.5f;
    nodes[3 * n + 2] = 0.5f;
  }
  IccLut lut;
  lut.stages.push_back(stage_clut(clut_new({2, 2, 2, 2, 2}, 3, nodes)));
  lut.input_channels = 5;
  lut.output_channels = 3;
  five.a2b[0] = lut;
  auto check = gamut_check_new(five, *builtin_profile(BuiltinProfile::LabD50), 1.0f);
  ASSERT_TRUE(check) << check.error().display();
  EXPECT_FALSE(check->difference_table.has_value());
  EXPECT_EQ(check->channels, 5u);
  // Through the Lab identity profile the round trip changes nothing.
  const float colour[5] = {0.1f, 0.9f, 0.3f, 0.0f, 1.0f};
  EXPECT_EQ(gamut_check_delta_e(*check, colour), 0.0f);
}

}  // namespace
}  // namespace av::cms
