// The brush commands: the current brush and the brush presets of a session.

#include <gtest/gtest.h>

#include "core_cmds_util.h"
#include "engine/paint/paint_state.h"

namespace av::engine {
namespace {

using test::run_err;
using test::run_ok;

const BrushSettings& brush_of(const Session& s) { return s.state<PaintState>().brush; }

TEST(ToolsSetBrush, PatchesOverridesLimitsAndReset) {
  Session s;
  // A new session's brush is the default brush, with its light smoothing.
  EXPECT_EQ(brush_of(s), BrushSettings{});
  EXPECT_EQ(brush_of(s).smoothing.amount, 0.1f);
  run_ok(s, "tools.setBrush", R"({"size":40})");
  EXPECT_EQ(brush_of(s).size, 40.0f);
  // A patch without a smoothing amount leaves the current one.
  run_ok(s, "tools.setBrush", R"({"brush":{"smoothing":{"catchUp":false}}})");
  EXPECT_EQ(brush_of(s).smoothing.amount, 0.1f);
  EXPECT_FALSE(brush_of(s).smoothing.catch_up);
  run_ok(s, "tools.setBrush", R"({"brush":{"size":30,"dualBrush":{"enabled":true}}})");
  EXPECT_EQ(brush_of(s).size, 30.0f);
  EXPECT_TRUE(brush_of(s).dual_brush.enabled);
  EXPECT_EQ(run_err(s, "tools.setBrush", R"({"size":6000})"),
            "invalid parameters for `tools.setBrush`: brush size must be finite and at most 5000 px");
  EXPECT_EQ(brush_of(s).size, 30.0f);
  const std::string refused = run_err(s, "tools.setBrush", R"({"brush":5})");
  EXPECT_NE(refused.find("invalid brush: "), std::string::npos) << refused;
  const json::Value got = run_ok(s, "brush.get");
  EXPECT_EQ(got.find("size")->number_to_f64(), 30.0);
  run_ok(s, "tools.setBrush", R"({"reset":true})");
  BrushSettings reset;
  reset.smoothing.amount = 0.0f;
  EXPECT_EQ(brush_of(s), reset);
}

TEST(BrushPresets, SaveReplaceListDeleteAndPaintWithOne) {
  Session s = test::session_with(R"({"width":32,"height":32,"depth":32,"background":"transparent"})");
  run_ok(s, "tools.setBrush", R"({"size":7})");
  EXPECT_EQ(json::to_string(run_ok(s, "brush.presets.save", R"({"name":"  Tiny  "})")),
            R"({"count":37,"name":"Tiny"})");
  run_ok(s, "brush.presets.save", R"({"name":"Big","brush":{"size":24,"hardness":0.5}})");
  // Another letter case replaces in place.
  EXPECT_EQ(json::to_string(run_ok(s, "brush.presets.save", R"({"name":"TINY","brush":{"size":3}})")),
            R"({"count":38,"name":"TINY"})");
  const json::Value list = run_ok(s, "brush.presets.list");
  const json::Array& presets = list.find("presets")->as_array();
  ASSERT_EQ(presets.size(), 38u);
  EXPECT_EQ(json::to_string(presets[36]),
            R"({"builtin":false,"hardness":1.0,"name":"TINY","size":3.0,"tip":"round"})");
  EXPECT_EQ(json::to_string(presets[37]),
            R"({"builtin":false,"hardness":0.5,"name":"Big","size":24.0,"tip":"round"})");
  EXPECT_EQ(s.state<PaintState>().brush_preset_revision, 3u);
  // A stroke with the preset paints with its size, the session brush stays.
  run_ok(s, "paint.stroke", R"({"points":[[16,16]],"preset":"big","smoothing":0})");
  const raster::Surface& px = test::pixels(test::active_doc(s).layers.back());
  EXPECT_GT(test::pixel_of(px, 16 + 10, 16)[3], 0.0f);
  EXPECT_EQ(brush_of(s).size, 7.0f);
  EXPECT_EQ(run_err(s, "brush.presets.save", R"({"name":"   "})"),
            "invalid parameters for `brush.presets.save`: missing `name`");
  EXPECT_EQ(json::to_string(run_ok(s, "brush.presets.delete", R"({"name":"tiny"})")), R"({"count":37})");
  EXPECT_EQ(run_err(s, "brush.presets.delete", R"({"name":"tiny"})"),
            "invalid parameters for `brush.presets.delete`: no brush preset named `tiny`");
  EXPECT_EQ(run_err(s, "tools.setBrush", R"({"preset":"Nope"})"),
            "invalid parameters for `tools.setBrush`: no brush preset named `Nope`");
}

TEST(BrushPresets, BuiltInsAreListedAppliedAndReplaceable) {
  Session s;
  const json::Value list = run_ok(s, "brush.presets.list");
  const json::Array& presets = list.find("presets")->as_array();
  ASSERT_EQ(presets.size(), 36u);
  EXPECT_EQ(json::to_string(presets[0]),
            R"({"builtin":true,"hardness":1.0,"name":"Hard Round","size":30.0,"tip":"round"})");
  EXPECT_EQ(presets[14].find("tip")->as_string(), "sampled");  // Chalk
  // Applying keeps the current smoothing; the preset sets the rest.
  run_ok(s, "tools.setBrush", R"({"smoothing":{"amount":0.4}})");
  run_ok(s, "tools.setBrush", R"({"preset":"soft round","size":12})");
  EXPECT_EQ(brush_of(s).hardness, 0.0f);
  EXPECT_EQ(brush_of(s).size, 12.0f);
  EXPECT_EQ(brush_of(s).smoothing.amount, 0.4f);
  // Saving under a built-in name replaces it in place with a user preset.
  run_ok(s, "brush.presets.save", R"({"name":"HARD ROUND"})");
  const PaintState& state = s.state<PaintState>();
  EXPECT_EQ(state.brush_presets.size(), 36u);
  EXPECT_EQ(state.brush_presets[0].name, "HARD ROUND");
  EXPECT_FALSE(state.brush_presets[0].builtin);
}

}  // namespace
}  // namespace av::engine
