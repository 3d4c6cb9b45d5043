// The generated rows of the sixteen adjustment kinds.

#include <gtest/gtest.h>

#include <set>

#include "engine/adjust/adjust_rows.h"

namespace av::engine {
namespace {

TEST(AdjustmentRows, TwoRowsPerKindInTableOrder) {
  const auto rows = adjustment_rows();
  ASSERT_EQ(rows.size(), 32u);
  EXPECT_EQ(rows.front().id, "layer.newAdjustmentLayer.brightnessContrast");
  EXPECT_EQ(rows.back().id, "image.adjustments.colorLookup");
  // Kind n: the layer row then the in-place row.
  EXPECT_EQ(rows[2].id, "layer.newAdjustmentLayer.levels");
  EXPECT_EQ(rows[3].id, "image.adjustments.levels");
  EXPECT_EQ(rows[3].shortcut, "Cmd+L");
  EXPECT_EQ(rows[3].menu_path, (std::vector<std::string>{"Image", "Adjustments"}));
  EXPECT_EQ(rows[3].predicate, &pred_pixel_or_channel_target);
  EXPECT_FALSE(rows[2].shortcut);
  EXPECT_EQ(rows[2].menu_path, (std::vector<std::string>{"Layer", "New Adjustment Layer"}));
  EXPECT_EQ(rows[2].predicate, &pred_document_open);
  EXPECT_EQ(rows[2].label, "Levels\u2026");
  EXPECT_EQ(rows[21].id, "image.adjustments.invert");
  EXPECT_EQ(rows[21].label, "Invert");
  EXPECT_EQ(rows[21].grammar, "{}");
  EXPECT_EQ(rows[20].grammar,
            "{} + {\"path\":\"work\"|saved path name|{\u2026path}? (the active path: becomes the "
            "vector mask; "
            "else the selection is the layer mask)}");
  std::set<std::string> shortcuts;
  for (const CommandRow& r : rows) {
    EXPECT_TRUE(r.undoable);
    if (r.shortcut) shortcuts.insert(*r.shortcut);
  }
  EXPECT_EQ(shortcuts, (std::set<std::string>{"Cmd+L", "Cmd+M", "Cmd+I", "Cmd+Alt+Shift+B", "Cmd+B",
                                              "Cmd+U"}));
  EXPECT_TRUE(is_adjustment_kind("curves"));
  EXPECT_FALSE(is_adjustment_kind("desaturate"));
}

}  // namespace
}  // namespace av::engine
