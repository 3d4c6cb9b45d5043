// paint.stroke: one brush stroke into the active layer as one undo step.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/parallel.h"
#include "core_cmds_util.h"
#include "engine/paint/brush_patch.h"
#include "engine/paint/stroke_params.h"
#include "json/reader.h"

namespace av::engine {
namespace {

using test::active_doc;
using test::run_err;
using test::run_ok;

Session transparent_session() {
  return test::session_with(R"({"width":64,"height":64,"depth":32,"background":"transparent"})");
}

std::vector<float> layer_pixel(const Session& s, std::int32_t x, std::int32_t y) {
  return test::pixel_of(test::pixels(active_doc(s).layers.back()), x, y);
}

TEST(PaintStroke, HardRoundDabCoverageAndUndo) {
  Session s = transparent_session();
  const json::Value r = run_ok(
      s, "paint.stroke",
      R"({"points":[[20.5,20.5]],"size":20,"color":"#ff0000","smoothing":0})");
  EXPECT_EQ(json::to_string(r), R"({"damage":[9,9,23,23]})");
  EXPECT_EQ(session_active_document(s)->history.label, "Brush Tool");
  EXPECT_EQ(layer_pixel(s, 20, 20), (std::vector<float>{1, 0, 0, 1}));
  EXPECT_EQ(layer_pixel(s, 29, 20), (std::vector<float>{1, 0, 0, 1}));
  EXPECT_EQ(layer_pixel(s, 30, 20), (std::vector<float>{1, 0, 0, 0.5f}));
  EXPECT_EQ(layer_pixel(s, 31, 20)[3], 0.0f);
  run_ok(s, "edit.undo");
  EXPECT_EQ(layer_pixel(s, 20, 20)[3], 0.0f);
  run_ok(s, "edit.redo");
  EXPECT_EQ(layer_pixel(s, 20, 20), (std::vector<float>{1, 0, 0, 1}));
}

TEST(PaintStroke, PressureScalesSizeAndEraseIsLabelledEraser) {
  Session s = transparent_session();
  run_ok(s, "paint.stroke", R"({"points":[[20.5,20.5,0.5]],"size":20,"smoothing":0})");
  EXPECT_EQ(layer_pixel(s, 24, 20)[3], 1.0f);
  EXPECT_EQ(layer_pixel(s, 25, 20)[3], 0.5f);
  EXPECT_EQ(layer_pixel(s, 26, 20)[3], 0.0f);
  run_ok(s, "paint.stroke",
         R"({"points":[[20.5,20.5]],"size":4,"opacity":0.5,"erase":true,"mode":"Multiply"})");
  EXPECT_EQ(session_active_document(s)->history.label, "Eraser");
  EXPECT_EQ(layer_pixel(s, 20, 20)[3], 0.5f);
}

TEST(PaintStroke, TextureAnchoredToTheDocument) {
  Session s = transparent_session();
  run_ok(s, "paint.stroke",
         R"({"points":[[32.5,32.5]],"size":40,"smoothing":0,"brush":{"texture":{"enabled":true,)"
         R"("pattern":{"procedural":{"style":"dots","size":64,"seed":1}}}}})");
  // Dots are 0 at the cell centres and 1 at the corners; multiply at depth 1.
  EXPECT_EQ(layer_pixel(s, 35, 35)[3], 0.0f);
  EXPECT_EQ(layer_pixel(s, 44, 36)[3], 0.0f);
  EXPECT_EQ(layer_pixel(s, 32, 32)[3], 1.0f);
  EXPECT_EQ(layer_pixel(s, 40, 24)[3], 1.0f);
}

TEST(PaintStroke, SeedFromPointsRepeatsAndAGivenSeedChangesTheJitter) {
  const std::string points = R"("points":[[5,30],[60,34]],"smoothing":0,"size":12)";
  const std::string scatter = R"("brush":{"scattering":{"enabled":true,"scatter":{"jitter":2}}})";
  auto paint = [&](const std::string& extra, std::size_t threads) {
    core::PoolLimit limit(threads);
    Session s = transparent_session();
    run_ok(s, "paint.stroke", "{" + points + "," + scatter + extra + "}");
    return test::pixels(active_doc(s).layers.back());
  };
  const raster::Surface a = paint("", 1);
  EXPECT_EQ(a, paint("", 16));
  EXPECT_NE(a, paint(R"(,"seed":42)", 1));
  EXPECT_EQ(paint(R"(,"seed":42)", 1), paint(R"(,"seed":42)", 16));
}

TEST(PaintStroke, ParameterErrors) {
  struct Case {
    const char* params;
    const char* error;
  };
  const Case cases[] = {
      {R"({})", "invalid parameters for `paint.stroke`: missing `points`"},
      {R"({"points":{}})", "invalid parameters for `paint.stroke`: missing `points`"},
      {R"({"points":[[1]]})", "invalid parameters for `paint.stroke`: `points` is empty"},
      {R"({"points":[[0,1000000.5]]})",
       "invalid parameters for `paint.stroke`: point coordinates must be finite and within ±1000000"},
      {R"({"points":[[0,0]],"size":6000})",
       "invalid parameters for `paint.stroke`: brush size must be finite and at most 5000 px"},
      {R"({"points":[[0,0]],"preset":"Nope"})",
       "invalid parameters for `paint.stroke`: no brush preset named `Nope`"},
      {R"({"points":[[0,0]],"brush":{"scattering":{"enabled":true,"scatter":{"jitter":12}}}})",
       "invalid parameters for `paint.stroke`: scatter amount 12.0 is out of range: it must be "
       "between 0 and 10 (1000 %)"},
  };
  Session s = transparent_session();
  for (const Case& c : cases) EXPECT_EQ(run_err(s, "paint.stroke", c.params), c.error) << c.params;
  const std::string bad_mode = run_err(s, "paint.stroke", R"({"points":[[0,0]],"brush":{"mode":"Nope"}})");
  EXPECT_NE(bad_mode.find("invalid brush: "), std::string::npos) << bad_mode;
  EXPECT_TRUE(session_active_document(s)->history.undo.empty());
}

TEST(PaintStroke, HostileStrokesAreRefusedBeforeAnyPainting) {
  struct Case {
    const char* params;
    const char* error;
  };
  const Case cases[] = {
      // Half-pixel spacing across the whole coordinate range: millions of dabs.
      {R"({"points":[[-1000000,5],[1000000,5]],"size":0.5,"spacing":0,"smoothing":0})",
       "invalid parameters for `paint.stroke`: the stroke would place more than 1000000 dabs"},
      // Few dabs, but the largest brush dragged that far: gigapixels of coverage.
      {R"({"points":[[-1000000,5],[1000000,5]],"size":5000,"spacing":10,"smoothing":0})",
       "invalid parameters for `paint.stroke`: the stroke would cover more than 1073741824 "
       "pixels or 262144 pixels a side"},
      // Dense and wide without leaving a 262144 px square.
      {R"({"points":[[0,0],[200000,0],[200000,10000],[0,10000],[0,20000],[200000,20000]],"size":5000,"spacing":1,"smoothing":0})",
       "invalid parameters for `paint.stroke`: the stroke would cover more than 1073741824 "
       "pixels or 262144 pixels a side"},
  };
  Session s = transparent_session();
  run_ok(s, "paint.stroke", R"({"points":[[10,10],[50,10]],"size":4,"color":"#ff0000"})");
  const std::size_t steps = session_active_document(s)->history.undo.size();
  const raster::Surface before = test::pixels(active_doc(s).layers.back());
  for (const Case& c : cases) {
    EXPECT_EQ(run_err(s, "paint.stroke", c.params), c.error) << c.params;
    EXPECT_EQ(session_active_document(s)->history.undo.size(), steps) << c.params;
    EXPECT_EQ(test::pixels(active_doc(s).layers.back()), before) << c.params;
  }
  // The pencil shares the bound, under its own name.
  EXPECT_EQ(run_err(s, "paint.pencil", R"({"points":[[-1000000,5],[1000000,5]],"size":0.5})"),
            "invalid parameters for `paint.pencil`: the stroke would place more than 1000000 dabs");
  // A long ordinary stroke still paints, end to end.
  std::string points = "[";
  for (int i = 0; i <= 2000; ++i) {
    const int x = i % 2 == 0 ? 2 : 61;
    points += fmt::format("{}[{},{}]", i == 0 ? "" : ",", x, 2 + (i * 60) / 2000);
  }
  points += "]";
  run_ok(s, "paint.stroke",
         fmt::format(R"({{"points":{},"size":2,"spacing":0.1,"color":"#0000ff","smoothing":0}})",
                     points));
  EXPECT_EQ(session_active_document(s)->history.undo.size(), steps + 1);
  const std::vector<float> late = layer_pixel(s, 30, 61);
  EXPECT_EQ(late[2], 1.0f);
  EXPECT_GT(late[3], 0.5f);
}

TEST(PaintPencil, HardAliasedAndAutoErase) {
  Session s = transparent_session();
  // A soft brush patch does not soften the Pencil; a "hardness" number does.
  run_ok(s, "paint.pencil",
         R"({"points":[[20.7,20.2]],"size":3,"brush":{"hardness":0.2,"flow":0.3},"color":"#0000ff"})");
  EXPECT_EQ(session_active_document(s)->history.label, "Pencil");
  EXPECT_EQ(layer_pixel(s, 20, 20), (std::vector<float>{0, 0, 1, 1}));
  EXPECT_EQ(layer_pixel(s, 21, 21), (std::vector<float>{0, 0, 1, 1}));
  EXPECT_EQ(layer_pixel(s, 22, 20)[3], 0.0f);
  // Starting on the stroke colour paints the background colour instead.
  s.background = {0, 1, 0, 1};
  run_ok(s, "paint.pencil", R"({"points":[[20,20],[40,20]],"size":1,"color":"#0000ff","autoErase":true})");
  EXPECT_EQ(layer_pixel(s, 35, 20), (std::vector<float>{0, 1, 0, 1}));
  // Starting on a transparent pixel paints the stroke colour.
  run_ok(s, "paint.pencil", R"({"points":[[5,50],[40,50]],"size":1,"color":"#0000ff","autoErase":true})");
  EXPECT_EQ(layer_pixel(s, 35, 50), (std::vector<float>{0, 0, 1, 1}));
  run_ok(s, "paint.pencil", R"({"points":[[5,5]],"size":1,"erase":true})");
  EXPECT_EQ(session_active_document(s)->history.label, "Eraser");
}

TEST(StrokeParams, PointsGrammarAndColours) {
  const auto points = parse_stroke_points(
      json::parse(R"([[0,0],"x",[5,5,0.5],{"x":1,"y":2,"time":3},{"x":1,"y":2,"tiltX":"a"}])").value(),
      "paint.stroke");
  ASSERT_TRUE(points.ok());
  ASSERT_EQ(points.value().size(), 3u);
  EXPECT_EQ(points.value()[1].pressure, 0.5f);
  EXPECT_EQ(points.value()[0].wheel, 1.0f);
  EXPECT_EQ(points.value()[2].time_ms, 3.0);
  json::Array many(paint::kMaxStrokePoints + 1, json::Value());
  const auto too_many = parse_stroke_points(json::Value(std::move(many)), "paint.stroke");
  ASSERT_FALSE(too_many.ok());
  EXPECT_EQ(command_error_fmt(too_many.error()),
            "invalid parameters for `paint.stroke`: `points` holds more than 1000000 points");
  const std::array<float, 4> fg{0.1f, 0.2f, 0.3f, 1.0f};
  const json::Value hash = json::Value(std::string("##FF000080"));
  EXPECT_EQ(color_param_rgba(&hash, fg), (std::array<float, 4>{1, 0, 0, 128.0f / 255.0f}));
  const json::Value five = json::Value(std::string("#12345"));
  EXPECT_EQ(color_param_rgba(&five, fg), fg);
  const json::Value wide = json::parse("[2, 0, 0]").value();
  EXPECT_EQ(color_param_rgba(&wide, fg), (std::array<float, 4>{2, 0, 0, 1}));
}

TEST(BrushPatch, KeepsSampleGridsTheSizeChangeCannotReach) {
  BrushSettings base;
  base.tip.shape = GrayTile{{1, 2, 3, 4}, 2, 2};
  auto patched = brush_settings_patch(base, json::parse(R"({"size":40})").value(), "t");
  ASSERT_TRUE(patched.ok());
  EXPECT_EQ(patched.value().tip, base.tip);
  EXPECT_EQ(patched.value().size, 40.0f);
  patched = brush_settings_patch(base, json::parse(R"({"tip":"round"})").value(), "t");
  ASSERT_TRUE(patched.ok());
  EXPECT_EQ(patched.value().tip, BrushTip{});
  EXPECT_EQ(brush_settings_patch(base, json::parse("{}").value(), "t").value(), base);
  json::Value target = json::parse(R"({"procedural":{"style":"paper","size":128,"seed":1}})").value();
  json_deep_merge(target, json::parse(R"({"procedural":{"size":64}})").value());
  EXPECT_EQ(json::to_string(target), R"({"procedural":{"seed":1,"size":64,"style":"paper"}})");
  json_deep_merge(target, json::parse(R"({"tile":{"width":1}})").value());
  EXPECT_EQ(json::to_string(target), R"({"tile":{"width":1}})");
}

}  // namespace
}  // namespace av::engine
