#include "core/float_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace av::core {
namespace {

TEST(FloatDebugText, DoubleForms) {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {
      {1.0, "1.0"},
      {0.8249, "0.8249"},
      {-12.5, "-12.5"},
      {123456.0, "123456.0"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},  // the largest plain value
      {1e16, "1e16"},
      {2.5e16, "2.5e16"},
      {0.0001, "0.0001"},  // the smallest plain magnitude
      {0.00012, "0.00012"},
      {9.9e-5, "9.9e-5"},
      {1e-5, "1e-5"},
      {-1.25e-7, "-1.25e-7"},
      {1e300, "1e300"},
      {5e-324, "5e-324"},
      {0.1, "0.1"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(float_debug_text(c.v), c.text) << c.text;
}

// Single precision has its own shortest digits.
TEST(FloatDebugText, FloatFormsAndLists) {
  EXPECT_EQ(float_debug_text(0.1f), "0.1");
  EXPECT_EQ(float_debug_text(static_cast<double>(0.1f)), "0.10000000149011612");
  EXPECT_EQ(float_debug_text(1e16f), "1e16");
  EXPECT_EQ(float_debug_text(9.999999e15f), "9999999000000000.0");
  EXPECT_EQ(float_debug_text(1e-4f), "0.0001");
  EXPECT_EQ(float_debug_text(3.4028235e38f), "3.4028235e38");
  EXPECT_EQ(float_debug_text(-0.0f), "-0.0");
  EXPECT_EQ(float_debug_text(std::array<float, 3>{1.0f, -0.5f, 1e-5f}), "[1.0, -0.5, 1e-5]");
  EXPECT_EQ(float_debug_text(std::array<double, 3>{0.9642, 1.0, 0.8249}), "[0.9642, 1.0, 0.8249]");
}

}  // namespace
}  // namespace av::core
