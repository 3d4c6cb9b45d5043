// Tool letters and the tools one key cycles through, the gallery stack as
// JSON, grey samples as pixels, GPU error texts.
#include <gtest/gtest.h>

#include "json/writer.h"
#include "ui/tool.h"
#include "ui/toolkit/shell.h"
#include "ui/value_conversions.h"

namespace av::ui {
namespace {

std::vector<Tool> all_tools() {
  std::vector<Tool> tools;
  for (std::size_t i = 0; i < json::EnumTraits<Tool>::names.size(); ++i) tools.push_back(static_cast<Tool>(i));
  return tools;
}

TEST(ToolLetters, ToolsSharingTheCurrentToolsLetter) {
  using T = Tool;
  const std::vector<Tool> tools = all_tools();
  const std::pair<Tool, std::vector<Tool>> cases[] = {
      {T::Healing, {T::SpotHealing, T::Healing, T::Patch, T::ContentAwareMove, T::RedEye}},
      {T::Crop, {T::Crop, T::Slice, T::SliceSelect}},
      {T::Pen, {T::Pen}},
      {T::Rectangle, {T::Rectangle, T::EllipseShape, T::Triangle, T::Polygon, T::Line, T::CustomShape}},
      {T::Blur, {T::Blur, T::Sharpen, T::Smudge}},
      {T::Move, {T::Move}},
  };
  for (const auto& [current, expected] : cases) {
    EXPECT_EQ(tools_sharing_letter(tools, current), expected) << json::enum_name(current);
  }
  EXPECT_TRUE(tools_sharing_letter({}, T::Brush).empty());
  EXPECT_EQ(tool_shortcut_letter(T::Move), 'V');
  EXPECT_EQ(tool_shortcut_letter(T::HistoryBrush), 'Y');
  EXPECT_EQ(tool_shortcut_letter(T::Smudge), 0);
  EXPECT_EQ(tool_shortcut_letter(T::Dodge), 'O');
  EXPECT_EQ(tool_shortcut_letter(T::SliceSelect), 'C');
}

TEST(ValueConversions, GalleryStackAndGreyPixels) {
  EXPECT_EQ(json::to_string(json::Value(gallery_effects_to_json({}))), "[]");
  GalleryEffectEntry sumi{{}, 22, false};
  GalleryEffectEntry glass{{{"distortion", json::Value(5)}, {"a", json::Value(true)}}, 24, true};
  EXPECT_EQ(json::to_string(json::Value(gallery_effects_to_json({sumi, glass}))),
            R"([{"filter":"sumiE","params":{},"visible":false},)"
            R"({"filter":"glass","params":{"a":true,"distortion":5},"visible":true}])");
  EXPECT_EQ(kGalleryEffectIds.back(), "texturizer");

  const auto px = gray_to_rgba({1.5f, -0.25f});
  ASSERT_EQ(px.size(), 2u);
  EXPECT_EQ(px[0], (std::array<float, 4>{1.5f, 1.5f, 1.5f, 1.0f}));
  EXPECT_EQ(px[1], (std::array<float, 4>{-0.25f, -0.25f, -0.25f, 1.0f}));
}

TEST(ValueConversions, GpuErrorTexts) {
  EXPECT_EQ(gpu_error_text({"", GpuError::Kind::DeviceLost}), "GPU device lost");
  EXPECT_EQ(gpu_error_text({"reset", GpuError::Kind::DeviceLost}), "GPU device lost: reset");
  EXPECT_EQ(gpu_error_text({"out of memory", GpuError::Kind::Other}), "GPU error: out of memory");
}

}  // namespace
}  // namespace av::ui
