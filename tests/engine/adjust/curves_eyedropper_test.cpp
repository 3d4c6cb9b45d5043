#include "engine/adjust/curves_eyedropper.h"

#include <gtest/gtest.h>

#include "engine/adjust/adjustment_params.h"
#include "engine/session.h"
#include "engine_test_util.h"
#include "json/writer.h"
#include "json_test_util.h"

namespace av::engine {
namespace {

using doc::Adjustment;
using doc::CurvePoint;
using test::J;

// A 300 x 20 document: columns 0..255 transparent, 256.. a grey pixel layer
// (every byte 204, so colour 0.8 at alpha 0.8).
Session session_with_document(color::ColorMode mode = color::ColorMode::Rgb) {
  Session s = session_new();
  doc::Document d = doc::document_new("Doc", 300, 20, mode, color::SampleDepth::U8);
  doc::Layer layer = test::pixel_layer("Grey");
  test::paint_tile(test::layer_surface(layer), 1, 0, 204);
  d.layers.push_back(std::move(layer));
  session_add_document(s, std::move(d), std::nullopt);
  return s;
}

Adjustment::Curves picked(const Session& s, std::string_view params) {
  auto r = curves_eyedropper_from_params(s, J(params));
  if (!r.ok()) {
    ADD_FAILURE() << params << ": " << command_error_fmt(r.error());
    return {};
  }
  if (!r.value()) {
    ADD_FAILURE() << params << ": no eyedropper";
    return {};
  }
  return std::get<Adjustment::Curves>(r.value()->params);
}

std::string error_of(const Session& s, std::string_view params) {
  auto r = curves_eyedropper_from_params(s, J(params));
  return r.ok() ? "<ok>" : command_error_fmt(r.error());
}

const std::vector<CurvePoint> kIdentity{{0, 0}, {1, 1}};

void expect_curve_near(const std::vector<CurvePoint>& got, const std::vector<CurvePoint>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].input, want[i].input, 1e-6f) << i;
    EXPECT_NEAR(got[i].output, want[i].output, 1e-6f) << i;
  }
}

TEST(CurvesEyedropper, WithoutEyedropperNothingIsRead) {
  Session empty = session_new();
  auto r = curves_eyedropper_from_params(empty, J(R"({"points":"nonsense"})"));
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r.value());
  EXPECT_TRUE(curves_eyedropper_from_params(empty, json::Value()).ok());
}

TEST(CurvesEyedropper, ErrorTexts) {
  const Session s = session_with_document();
  const Session gray = session_with_document(color::ColorMode::Grayscale);
  const Session cmyk = session_with_document(color::ColorMode::Cmyk);
  const Session none = session_new();
  struct Case {
    const Session* session;
    std::string_view params;
    std::string_view error;
  };
  const std::string_view p = "invalid parameters for `curves eyedropper`: ";
  const Case cases[] = {
      {&s, R"({"eyedropper":null})", "`eyedropper.point` must be \"black\", \"gray\" or \"white\""},
      {&s, R"({"eyedropper":{"point":"Black","color":[0,0,0]}})",
       "`eyedropper.point` must be \"black\", \"gray\" or \"white\""},
      {&s, R"({"eyedropper":{"color":[0,0,0]}})",
       "`eyedropper.point` must be \"black\", \"gray\" or \"white\""},
      {&none, R"({"eyedropper":{"point":"white","color":[1,1,1]}})", "no active document"},
      {&s, R"({"eyedropper":{"point":"white","color":null,"at":[1,1]}})",
       "`eyedropper.color` must be [r, g, b] in 0..1"},
      {&s, R"({"eyedropper":{"point":"white","color":[1,1]}})",
       "`eyedropper.color` must be [r, g, b] in 0..1"},
      {&s, R"({"eyedropper":{"point":"white","at":[1]}})",
       "`eyedropper.at` must be [x, y] in document pixels"},
      {&s, R"({"eyedropper":{"point":"white","at":[1,"2"]}})",
       "`eyedropper.at` must be [x, y] in document pixels"},
      {&s, R"({"eyedropper":{"point":"white","at":[300,0]}})",
       "`eyedropper.at` is outside the image"},
      {&s, R"({"eyedropper":{"point":"white","at":[0,-0.5]}})",
       "`eyedropper.at` is outside the image"},
      {&s, R"({"eyedropper":{"point":"white","at":[10,10]}})", "the sampled pixel is transparent"},
      {&s, R"({"eyedropper":{"point":"white"}})",
       "`eyedropper` needs `at` [x, y] or `color` [r, g, b]"},
      {&s, R"({"eyedropper":{"point":"white","color":[1e300,0,0]}})",
       "sample components must be finite"},
      {&gray, R"({"eyedropper":{"point":"gray","at":[260,10]}})",
       "Neutral Gray is unavailable for Grayscale documents"},
      {&cmyk, R"({"eyedropper":{"point":"black","color":[0,0,0]}})",
       "only RGB and Grayscale documents are supported"},
  };
  for (const Case& c : cases) {
    const std::string expected = c.error == "no active document"
                                     ? std::string(c.error)
                                     : std::string(p) + std::string(c.error);
    EXPECT_EQ(error_of(*c.session, c.params), expected) << c.params;
  }
  // Errors of the curves themselves keep the reader's id text.
  EXPECT_EQ(error_of(s, R"({"points":[[0,0]],"eyedropper":{"point":"white","color":[1,1,1]}})"),
            "invalid parameters for `adjustment `curves``: `points` must be an array of 2..=19 "
            "[input, output] pairs "
            "in 0..255");
}

TEST(CurvesEyedropper, WhitePoint) {
  const Session s = session_with_document();
  const auto c = picked(s, R"({"eyedropper":{"point":"white","color":[0.8,0.8,0.8]}})");
  for (const auto& channel : c.per_channel) expect_curve_near(channel, {{0, 0}, {0.8f, 1}});
  EXPECT_EQ(c.master.back().output, 1.0f);
  // Over a master that does not reach white, the master's last point is lifted.
  const auto lifted = picked(
      s, R"({"points":[[0,0],[255,200]],"eyedropper":{"point":"white","color":[0.8,0.8,0.8]}})");
  EXPECT_EQ(lifted.master, (std::vector<CurvePoint>{{0, 0}, {1, 1}}));
}

TEST(CurvesEyedropper, BlackPointCollapsesToTheFallback) {
  const Session s = session_with_document();
  const auto c = picked(s, R"({"eyedropper":{"point":"black","color":[1,1,1]}})");
  for (const auto& channel : c.per_channel)
    EXPECT_EQ(channel, (std::vector<CurvePoint>{{0, 0}, {1, 0}}));
  EXPECT_EQ(c.master.front().output, 0.0f);
  const auto normal = picked(s, R"({"eyedropper":{"point":"black","color":[0.2,0.4,0.6]}})");
  expect_curve_near(normal.per_channel[0], {{0.2f, 0}, {1, 1}});
  expect_curve_near(normal.per_channel[2], {{0.6f, 0}, {1, 1}});
}

TEST(CurvesEyedropper, GrayPoint) {
  const Session s = session_with_document();
  const auto c = picked(s, R"({"eyedropper":{"point":"gray","color":[0.6,0.5,0.4]}})");
  const float comps[3] = {0.6f, 0.5f, 0.4f};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(c.per_channel[i].size(), 3u);
    EXPECT_EQ(c.per_channel[i][1].input, comps[i]);
    EXPECT_NEAR(c.per_channel[i][1].output, 0.51404f, 1e-6f);
  }
  EXPECT_EQ(c.master, kIdentity);
}

TEST(CurvesEyedropper, GrayPointOnAFullCurveReplacesAnInteriorPoint) {
  const Session s = session_with_document();
  std::string red = "[";
  for (int i = 0; i < 19; ++i)
    red += std::string(i ? "," : "") + "[" + std::to_string(i * 14) + "," + std::to_string(i * 14) +
           "]";
  red += "]";
  const auto c =
      picked(s, R"({"red":)" + red + R"(,"eyedropper":{"point":"gray","color":[0.5,0.5,0.5]}})");
  ASSERT_EQ(c.per_channel[0].size(), 19u);
  // 0.5 = 127.5 levels: the nearest interior input is 126 (index 9).
  EXPECT_EQ(c.per_channel[0][9].input, 0.5f);
  EXPECT_NEAR(c.per_channel[0][9].output, 0.5f, 1e-6f);
  EXPECT_EQ(c.per_channel[0][8].input, 112.0f / 255.0f);
  EXPECT_EQ(c.per_channel[0][10].input, 140.0f / 255.0f);
}

TEST(CurvesEyedropper, SamplesTheComposite) {
  const Session s = session_with_document();
  // [299.5, 0] is the last column, inside the grey tile.
  const auto c = picked(s, R"({"eyedropper":{"point":"white","at":[299.5,0]}})");
  EXPECT_NEAR(c.per_channel[0][1].input, 0.8f, 1e-6f);
  EXPECT_EQ(c.per_channel[0][1].output, 1.0f);
}

TEST(CurvesEyedropper, GrayscaleEndPointsMoveTheMaster) {
  auto r = curves_eyedropper_apply(json::Value(), EyedropperPoint::Black, {0.1f, 0.2f, 0.3f},
                                   color::ColorMode::Grayscale);
  ASSERT_TRUE(r.ok());
  const auto& c = std::get<Adjustment::Curves>(r.value().params);
  expect_curve_near(c.master, {{0.2f, 0}, {1, 1}});
  EXPECT_EQ(c.per_channel[0], kIdentity);
}

TEST(CurvesEyedropper, InnerOperations) {
  EXPECT_EQ(curve_gray_target(kIdentity, 0.3f), 0.3f);
  EXPECT_EQ(curve_gray_target({}, 0.3f), 0.3f);
  // A master that maps everything up: the level it maps to 0.5 lies below 0.5.
  const std::vector<CurvePoint> bright{{0, 0}, {0.25f, 0.5f}, {1, 1}};
  const float t = curve_gray_target(bright, 0.5f);
  EXPECT_NEAR(t, 0.25f, 0.002f);
  EXPECT_TRUE(curve_round_trip_has_point(kIdentity, 1.0f, 1.0f));
  EXPECT_FALSE(curve_round_trip_has_point(kIdentity, 0.5f, 0.5f));
  // Two points closer than half a level merge when read back.
  EXPECT_FALSE(curve_round_trip_has_point(std::vector<CurvePoint>{{0, 0}, {0.001f, 0.5f}, {1, 1}},
                                          0.001f, 0.5f));

  std::vector<CurvePoint> single{{0.5f, 0.5f}};
  curve_set_end_point(single, 0.0f, false);
  EXPECT_EQ(single, (std::vector<CurvePoint>{{0.5f, 1.0f}}));
}

}  // namespace
}  // namespace av::engine
