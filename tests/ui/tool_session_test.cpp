// The transform session's JSON form.
#include <gtest/gtest.h>

#include <limits>

#include "json/writer.h"
#include "ui/tool_session.h"

namespace av::ui {
namespace {

TEST(ToolSession, WrittenForm) {
  ToolSession s;
  s.session = 4;
  s.layer = 12;
  s.rect = {0, 0, 10, 20};
  s.quad = {{{0, 0}, {10, 0}, {10, 20}, {0, 20}}};
  s.pivot = {std::numeric_limits<double>::quiet_NaN(), 10};
  s.interpolation = "bicubic";
  EXPECT_EQ(json::to_string(tool_session_to_json(s)),
            R"({"interpolation":"bicubic","layer":12,"made":null,"mode":"free",)"
            R"("pivot":[null,10.0],"quad":[[0.0,0.0],[10.0,0.0],[10.0,20.0],[0.0,20.0]],)"
            R"("rect":[0.0,0.0,10.0,20.0],"selection":false,"session":4,"target":null,"warp":null})");

  s.warp = doc::Warp{};
  s.warp->bend = 50;
  s.made = TransformMade::Place;
  s.mode = TransformMode::Perspective;
  s.selection = true;
  s.target = json::Value("mask");
  const json::Value v = tool_session_to_json(s);
  EXPECT_EQ(json::to_string(*v.find("made")), R"("place")");
  EXPECT_EQ(json::to_string(*v.find("mode")), R"("perspective")");
  EXPECT_EQ(json::to_string(*v.find("target")), R"("mask")");
  EXPECT_EQ(json::to_string(*v.find("warp")->find("bend")), "50.0");
  EXPECT_EQ(v.as_object().size(), 11u);
}

}  // namespace
}  // namespace av::ui
