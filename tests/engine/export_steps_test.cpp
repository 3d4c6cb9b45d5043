// Duotone inks as channels, the web export's indexed pixels and later
// slices, and the common keys of layer effects.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/duotone_channels.h"
#include "engine/fx_keys.h"
#include "engine/web_export_steps.h"
#include "json_test_util.h"

namespace av::engine {
namespace {

using test::J;

TEST(DuotoneInkChannels, CoverageThroughTheCurve) {
  using Curve = std::vector<doc::CurvePoint>;
  struct Case {
    const char* what;
    Curve curve;
    float gray;
    float coverage;
  };
  const std::vector<Case> cases = {
      {"empty curve", {}, 0.25f, 0.75f},
      {"identity", {{0, 0}, {1, 1}}, 0.25f, 0.75f},
      {"steep: full below half", {{0, 0}, {0.5f, 1}}, 0.4f, 1.0f},
      {"steep: interpolated", {{0, 0}, {0.5f, 1}}, 0.9f, 0.2f},
      {"one point", {{0.3f, 0.6f}}, 0.0f, 0.6f},
      {"below the first point", {{0.5f, 0.2f}, {1, 1}}, 0.9f, 0.2f},
      {"past the last point", {{0, 0}, {0.5f, 0.7f}}, 0.0f, 0.7f},
      {"gray above 1", {}, 1.5f, 0.0f},
      {"gray below 0", {}, -0.5f, 1.0f},
      {"gray NaN", {}, std::nanf(""), 0.0f},
      {"result clamped", {{0, 0}, {1, 3}}, 0.0f, 1.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(duotone_ink_coverage(c.gray, c.curve), c.coverage, 1e-6f) << c.what;
  // A segment narrower than 0.000001 is interpolated over that width.
  const Curve narrow = {{0.5f, 0}, {0.5f, 1}};
  EXPECT_EQ(duotone_ink_coverage(0.5f, narrow), 0.0f);
}

TEST(DuotoneInkChannels, OnePlanPerInk) {
  doc::Duotone d;
  d.inks = {doc::DuotoneInk{"Black", {0, 0, 0}, {}},
            doc::DuotoneInk{"Orange", {1, 0.5f, 0}, {{0, 0}, {1, 0.5f}}}};
  const std::vector<float> gray = {0.0f, 1.0f, 0.5f};
  const auto plans = duotone_ink_channels(d, gray);
  ASSERT_EQ(plans.size(), 2u);
  EXPECT_EQ(plans[0].name, "Black");
  EXPECT_EQ(plans[0].samples, (std::vector<float>{1.0f, 0.0f, 0.5f}));
  EXPECT_EQ(plans[1].color, (color::Color{color::ColorMode::Rgb, 1, 0.5f, 0, 0, 1}));
  EXPECT_EQ(plans[1].samples, (std::vector<float>{0.5f, 0.0f, 0.25f}));
}

TEST(WebIndexedPixels, TransparencyCutAndMatte) {
  // Two pixels: black at alpha 0.49 and at alpha 0.5.
  const std::vector<float> rgba = {0, 0, 0, 0.49f, 0.2f, 0.4f, 0.6f, 0.5f};
  const color::Rect all{0, 0, 2, 1};
  using P = std::array<float, 4>;
  struct Case {
    const char* what;
    IndexedPixelRules rules;
    std::vector<P> want;
  };
  const std::vector<Case> cases = {
      {"transparency, no matte", {true, false, {1, 1, 1}}, {P{0, 0, 0, 0}, P{0.2f, 0.4f, 0.6f, 1}}},
      {"transparency, matte chosen",
       {true, true, {0, 0, 0}},
       {P{0, 0, 0, 0}, P{0.1f, 0.2f, 0.3f, 1}}},
      {"no transparency, white matte",
       {false, false, {1, 1, 1}},
       {P{0.51f, 0.51f, 0.51f, 1}, P{0.6f, 0.7f, 0.8f, 1}}},
  };
  for (const Case& c : cases) {
    const auto got = web_indexed_pixels(rgba, 8, all, c.rules);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[i][k], c.want[i][k], 1e-6f) << c.what;
  }
  // A sub-rectangle with a row stride wider than the rectangle.
  const std::vector<float> two_rows = {0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 1, 0, 1};
  const auto sub = web_indexed_pixels(two_rows, 8, color::Rect{1, 0, 2, 2}, {});
  ASSERT_EQ(sub.size(), 2u);
  EXPECT_EQ(sub[1], (P{0, 1, 0, 1}));
}

TEST(LaterSliceRects, StoredSlicesAfterTheExportedOne) {
  doc::Document d = doc::document_new("t", 20, 20, color::ColorMode::Rgb, color::SampleDepth::U8);
  for (std::uint32_t id : {4u, 7u, 9u}) {
    doc::Slice s;
    s.id = id;
    d.slices.list.push_back(s);
  }
  auto entry = [](std::uint32_t id, color::Rect r, bool automatic = false) {
    doc::ExportSlice e;
    e.id = id;
    e.rect = r;
    e.automatic = automatic;
    return e;
  };
  const std::vector<doc::ExportSlice> chosen = {
      entry(4, {0, 0, 4, 4}), entry(9, {3, 3, 9, 9}), entry(7, {30, 30, 40, 40}),
      entry(0, {0, 0, 20, 20}, true), entry(12, {1, 1, 2, 2})};
  // No exported slice: every stored one, auto and unknown ones none.
  EXPECT_EQ(later_slice_rects(chosen, d, std::nullopt, 0.5, 0.5, 10, 10),
            (std::vector<color::Rect>{{0, 0, 2, 2}, {2, 2, 5, 5}, {}}));
  // After slice 7 (position 1): only slice 9.
  EXPECT_EQ(later_slice_rects(chosen, d, 7u, 0.5, 0.5, 10, 10),
            (std::vector<color::Rect>{{2, 2, 5, 5}}));
  // An exported id not stored: every stored one.
  EXPECT_EQ(later_slice_rects(chosen, d, 99u, 1, 1, 6, 6).size(), 3u);
}

TEST(FxCommonKeys, LenientOverwrites) {
  struct Case {
    const char* json;
    doc::FxCommon want;
  };
  const doc::FxCommon base{true, color::BlendMode::Screen, 0.75f};
  const std::vector<Case> cases = {
      {R"({"opacity":50})", {true, color::BlendMode::Screen, 0.5f}},
      {R"({"opacity":150})", {true, color::BlendMode::Screen, 1.0f}},
      {R"({"opacity":-5})", {true, color::BlendMode::Screen, 0.0f}},
      {R"({"opacity":"50"})", base},
      {R"({"enabled":1})", base},
      {R"({"enabled":false})", {false, color::BlendMode::Screen, 0.75f}},
      {R"({"blend":"Multiply"})", {true, color::BlendMode::Multiply, 0.75f}},
      {R"j({"blend":"Linear Dodge (Add)"})j", {true, color::BlendMode::LinearDodge, 0.75f}},
      {R"({"blend":"Nope"})", base},
      {R"({"blend":3})", base},
      {R"([1,2])", base},
  };
  for (const Case& c : cases) {
    doc::FxCommon got = base;
    fx_common_apply_json(got, J(c.json));
    EXPECT_EQ(got, c.want) << c.json;
  }
}

TEST(FxContourKey, KnownNamesOnly) {
  const doc::Contour cone{doc::Contour::Custom{"Cone", {{0, 0}, {0.5f, 1}, {1, 1}}}};
  struct Case {
    const char* json;
    doc::Contour want;
  };
  const std::vector<Case> cases = {
      {R"({"contour":"Cone"})", cone},
      {R"({"contour":"LINEAR"})", doc::Contour{}},
      {R"({"contour":"cone"})", cone},  // built-in names match exactly: unknown, unchanged
      {R"({"contour":3})", cone},
      {R"({"contour":"Nope"})", cone},
      {R"({})", cone},
  };
  for (const Case& c : cases) {
    doc::Contour got = cone;
    fx_contour_apply_json(got, J(c.json));
    EXPECT_EQ(got, c.want) << c.json;
  }
  doc::Contour linear;
  fx_contour_apply_json(linear, J(R"j({"contour":"Diagonal (Descending)"})j"));
  EXPECT_EQ(linear, (doc::Contour{doc::Contour::Custom{"Diagonal (Descending)", {{0, 1}, {1, 0}}}}));
}

}  // namespace
}  // namespace av::engine
