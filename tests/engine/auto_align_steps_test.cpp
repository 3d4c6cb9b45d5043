// The placement rows of Auto-Align and its interpolation parameter.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/auto_align_steps.h"
#include "json_test_util.h"

namespace av::engine {
namespace {

using test::J;

TEST(AutoAlignRows, MatrixAroundTheOrigin) {
  ImagePlacement identity;
  identity.projection = ImagePlacement::Plane;
  identity.cx = 10;
  identity.cy = 20;
  ImagePlacement cylinder = identity;
  cylinder.projection = ImagePlacement::Cylindrical;
  ImagePlacement distorted = identity;
  distorted.k = 0.1;
  ImagePlacement unplaced;
  ImagePlacement scaled = identity;
  scaled.m = {2, 0, 5, 0, 3, 7, 0, 0, 1};
  scaled.m[6] = std::numeric_limits<double>::infinity();
  const std::vector<ImagePlacement> placements = {identity, cylinder, distorted, unplaced, scaled};
  const std::vector<doc::LayerId> layers = {11, 12, 13, 14, 15};
  const std::vector<std::uint64_t> matches = {40, 41, 42, 43, 44};
  const std::vector<std::size_t> indices = {4, 0, 1, 2, 3};
  const auto rows = auto_align_result_rows(indices, placements, layers, "perspective", matches);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], J(R"({"layer":15,"mode":"perspective","matches":44,)"
                       R"("matrix":[2.0,0.0,-15.0,0.0,3.0,-53.0,null,0.0,null]})"));
  EXPECT_EQ(rows[1], J(R"({"layer":11,"mode":"perspective","matches":40,)"
                       R"("matrix":[1.0,0.0,-10.0,0.0,1.0,-20.0,0.0,0.0,1.0]})"));
  EXPECT_EQ(*rows[2].find("matrix"), J("null"));
  EXPECT_EQ(*rows[3].find("matrix"), J("null"));
}

TEST(AutoAlignRows, Interpolation) {
  for (const auto& [params, code] : std::vector<std::pair<const char*, int>>{
           {R"({"interpolation":"nearest"})", 0}, {R"({"interpolation":"nearestNeighbor"})", 0},
           {R"({"interpolation":"bilinear"})", 1}, {R"({"interpolation":"bicubic"})", 2},
           {R"({"interpolation":"Nearest"})", 2}, {R"({"interpolation":1})", 2}, {"{}", 2}}) {
    EXPECT_EQ(auto_align_interpolation(J(params)), code) << params;
  }
}

}  // namespace
}  // namespace av::engine
