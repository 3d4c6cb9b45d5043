// Defaults of a new session's clone slots, measurement data points, and the
// brush presets an export writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace av::engine
