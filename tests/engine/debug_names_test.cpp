// The fixed debug texts of engine values.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cms/icc_profile.h"
#include "doc/blend_mode.h"
#include "doc/fill.h"
#include "doc/shape.h"
#include "engine/command_error.h"
#include "engine/debug_names.h"
#include "json/enum_traits.h"

namespace av::engine {
namespace {

TEST(DebugNames, ValuesWithFields) {
  struct Case {
    std::string got, want;
  };
  using color::ColorMode;
  using color::SampleDepth;
  const std::vector<Case> cases = {
      {layer_id_debug_text(0), "LayerId(0)"},
      {layer_id_debug_text(7, true), "LayerId(\n    7,\n)"},
      {debug_text(color::PixelFormat{ColorMode::Rgb, SampleDepth::U8, true}),
       "PixelFormat { mode: Rgb, sample: U8, alpha: true }"},
      {debug_text(color::PixelFormat{ColorMode::Multichannel, SampleDepth::F32, false}),
       "PixelFormat { mode: Multichannel, sample: F32, alpha: false }"},
      {debug_text(color::PixelFormat{ColorMode::Lab, SampleDepth::U16, true}, true),
       "PixelFormat {\n    mode: Lab,\n    sample: U16,\n    alpha: true,\n}"},
      {debug_text(cms::ProfileClass::DeviceLink), "DeviceLink"},
      {debug_text(cms::ProfileClass::unknown(1234567)), "Unknown(1234567)"},
      {debug_text(cms::ProfileClass::unknown(9), true), "Unknown(\n    9,\n)"},
      {debug_text(cms::ColorSpace::color(6)), "Color(6)"},
      {debug_text(cms::ColorSpace::YCbCr, true), "YCbCr"},
      {debug_text(cms::ColorSpace::unknown(4294967295u)), "Unknown(4294967295)"},
      {command_error_fmt(CommandError::no_such_layer(42)), "no such layer LayerId(42)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(DebugNames, EnumerationNames) {
  EXPECT_EQ(std::string(color::color_mode_name(color::ColorMode::Multichannel)), "Multichannel");
  EXPECT_EQ(std::string(color::sample_depth_name(color::SampleDepth::F32)), "F32");
  EXPECT_EQ(std::string(color::sample_depth_name(color::SampleDepth::U16)), "U16");
  EXPECT_EQ(json::enum_name(doc::StrokeAlign::Center), "Center");
  EXPECT_EQ(json::enum_name(doc::LineCap::Square), "Square");
  EXPECT_EQ(json::enum_name(color::BlendMode::PassThrough), "PassThrough");
  EXPECT_EQ(json::enum_name(color::BlendMode::Luminosity), "Luminosity");
  EXPECT_EQ(json::enum_name(doc::GradientStyle::Diamond), "Diamond");
}

}  // namespace
}  // namespace av::engine
