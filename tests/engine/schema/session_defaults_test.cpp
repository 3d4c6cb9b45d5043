// Defaults of a new session's clone slots, measurement data points, and the
// brush presets an export writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/schema/preset_rows.h"
#include "engine/schema/session_defaults.h"
#include "json_test_util.h"

namespace av::engine {
namespace {

using test::J;

TEST(SessionDefaults, CloneSlotsAndOverlay) {
  const CloneSourceState s = clone_source_state_default();
  EXPECT_EQ(s.active, 0u);
  for (const CloneSlot& slot : s.slots) {
    EXPECT_EQ(slot.width, 100.0);
    EXPECT_EQ(slot.height, 100.0);
    EXPECT_EQ(slot.rotation, 0.0);
    EXPECT_FALSE(slot.flip_h || slot.flip_v);
    EXPECT_FALSE(slot.source || slot.anchor || slot.layer);
  }
  EXPECT_EQ(clone_source_overlay_to_json_value(s.overlay),
            J(R"({"show":true,"opacity":100.0,"clipped":true,"auto_hide":true,"invert":false,)"
              R"("blend":"normal"})"));
}

TEST(SessionDefaults, DataPoints) {
  const DataPointChoice c = data_point_choice_default();
  EXPECT_EQ(c.selection.size(), 19u);
  EXPECT_EQ(c.ruler, (std::vector<std::string>{"label", "dateTime", "document", "source", "scale",
                                               "scaleUnits", "scaleFactor", "length", "angle"}));
  EXPECT_EQ(c.count.size(), 8u);
  EXPECT_EQ(c.count.back(), "count");
  EXPECT_EQ(c.selection[7], "count");
  EXPECT_EQ(c.selection.back(), "histogram");
  EXPECT_EQ(std::count(c.ruler.begin(), c.ruler.end(), "area"), 0);
}

TEST(SessionDefaults, ExportablePresets) {
  std::vector<BrushPreset> presets(3);
  presets[0].name = "Soft Round";
  presets[0].builtin = true;
  presets[1].name = "Mine";
  presets[2].name = "Chalk";
  presets[2].builtin = true;
  auto names = [](const std::vector<BrushPreset>& ps) {
    std::vector<std::string> out;
    for (const auto& p : ps) out.push_back(p.name);
    return out;
  };
  for (const char* params : {"{}", R"({"includeBuiltins":"true"})", R"({"includeBuiltins":1})",
                             R"({"includeBuiltins":false})", "null"})
    EXPECT_EQ(names(exportable_presets(presets, J(params))), std::vector<std::string>{"Mine"})
        << params;
  EXPECT_EQ(names(exportable_presets(presets, J(R"({"includeBuiltins":true})"))),
            (std::vector<std::string>{"Soft Round", "Mine", "Chalk"}));
}

TEST(SessionDefaults, GradientPresets) {
  const GradientPreset fg_bg = foreground_to_background_gradient();
  EXPECT_EQ(fg_bg.name, "Foreground to Background");
  ASSERT_EQ(fg_bg.stops.size(), 2u);
  EXPECT_EQ(fg_bg.stops[0], (GradientPresetStop{0.0f, StopColor{StopColor::Foreground{}}}));
  EXPECT_EQ(fg_bg.stops[1], (GradientPresetStop{1.0f, StopColor{StopColor::Background{}}}));
  EXPECT_TRUE(fg_bg.opacity.empty());

  const std::vector<std::vector<std::string>> lists = {
      {"#ff0000", "#0000ff"}, {"#000000", "#808080", "#ffffff"}, {"#00ff00"}};
  const auto presets = numbered_gradient_presets("Blue", 9, lists);
  ASSERT_EQ(presets.size(), 3u);
  EXPECT_EQ(presets[0].name, "Blue 10");
  EXPECT_EQ(presets[1].name, "Blue 11");
  EXPECT_EQ(numbered_gradient_presets("Blue", 0, lists)[0].name, "Blue 01");
  // Two stops at 0 and 1; three at 0, 0.5, 1; one at 0.
  EXPECT_EQ(presets[0].stops[1], (GradientPresetStop{1.0f, StopColor{StopColor::Rgb{{0, 0, 1}}}}));
  ASSERT_EQ(presets[1].stops.size(), 3u);
  EXPECT_EQ(presets[1].stops[1].location, 0.5f);
  EXPECT_EQ(presets[1].stops[2].location, 1.0f);
  ASSERT_EQ(presets[2].stops.size(), 1u);
  EXPECT_EQ(presets[2].stops[0].location, 0.0f);
}

TEST(ToolPresetRows, KeysAndFilter) {
  for (const auto& [name, key] : std::vector<std::pair<std::string, std::string>>{
           {"Clone Stamp Tool", "clonestamp"}, {"clone_stamp", "clonestamp"},
           {"cloneStamp", "clonestamp"}, {"Brush Tool", "brush"}, {"toolTool", ""},
           {"Mixer-Brush", "mixerbrush"}, {"tools", "tools"}}) {
    EXPECT_EQ(tool_name_normalize(name), key) << name;
  }
  const std::vector<ToolPreset> presets = {{"Soft", "Brush Tool", J("{}")},
                                           {"Stamp", "clone_stamp", J("{}")},
                                           {"Hard", "brush", J("{}")}};
  EXPECT_EQ(tool_preset_rows(presets, std::nullopt).size(), 3u);
  const auto brushes = tool_preset_rows(presets, std::string("brush"));
  ASSERT_EQ(brushes.size(), 2u);
  EXPECT_EQ(brushes[0], J(R"({"name":"Soft","tool":"Brush Tool"})"));
  EXPECT_TRUE(tool_preset_rows(presets, std::string("eraser")).empty());
}

}  // namespace
}  // namespace av::engine
