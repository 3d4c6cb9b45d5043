#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/schema/lens_records.h"
#include "engine/schema/warp_records.h"
#include "schema_read_util.h"

using namespace av;
using namespace av::engine;
using namespace av::engine::test;
using namespace av::engine::test::reads;
using schema_codec::BezierMeshCodec;
using schema_codec::WarpCodec;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string sixteen_points() {
  std::string s = "[";
  for (int i = 0; i < 16; ++i)
    s += (i ? ",[" : "[") + std::to_string(i % 4) + "," + std::to_string(i / 4) + "]";
  return s + "]";
}

}  // namespace

TEST(WarpRecords, WrittenFormsReadBack) {
  doc::Warp none;
  none.bounds = {0, 0, 100, 50};
  EXPECT_EQ(compact(warp_to_json_value(none)),
            R"({"bend":0.0,"bounds":[0.0,0.0,100.0,50.0],"hDistort":0.0,"mesh":null,)"
            R"("style":"none","vDistort":0.0,"vertical":false})");

  doc::Warp custom;
  custom.style = doc::WarpStyle::ArcLower;
  custom.bend = 12.5;
  custom.h_distort = -3;
  custom.vertical = true;
  custom.bounds = {1, 2, 3, kNaN};
  custom.mesh = doc::BezierMesh{{0, 0.5, 1}, {0, 1}, {{1, 2}, {3, kNaN}, {5.5, 6}}};
  const json::Value written = warp_to_json_value(custom);
  EXPECT_EQ(compact(written),
            R"({"bend":12.5,"bounds":[1.0,2.0,3.0,null],"hDistort":-3.0,)"
            R"("mesh":{"points":[[1.0,2.0],[3.0,null],[5.5,6.0]],"us":[0.0,0.5,1.0],)"
            R"("vs":[0.0,1.0]},"style":"arcLower","vDistort":0.0,"vertical":true})");

  // Finite coordinates come back as written; a null corner does not read.
  custom.bounds[3] = 4;
  custom.mesh->points[1].y = 4;
  auto back = warp_from_json_value(warp_to_json_value(custom));
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(back.value(), custom);
  EXPECT_EQ(warp_from_json_value(written).error().message(), "invalid type: null, expected f64");

  const Plane planes[] = {
      {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, {{{1, 1}, {9, 0}, {10, 11}, {kNaN, 9}}}},
      {{{{2, 2}, {3, 2}, {3, 3}, {2, 3}}}, {{{2, 2}, {3, 2}, {3, 3}, {2, 3}}}}};
  const json::Value list = perspective_planes_to_json_value(planes);
  ASSERT_EQ(list.as_array().size(), 2u);
  EXPECT_EQ(compact(list.as_array()[0]), R"({"dst":[[1.0,1.0],[9.0,0.0],[10.0,11.0],[null,9.0]],)"
                                         R"("src":[[0.0,0.0],[10.0,0.0],[10.0,10.0],[0.0,10.0]]})");
  EXPECT_EQ(compact(perspective_planes_to_json_value({})), "[]");
}

TEST(WarpRecords, MeshAndPieceErrors) {
  const std::string pts = sixteen_points();
  const doc::BezierMesh mesh =
      read_ok<doc::BezierMesh, BezierMeshCodec>(R"({"us":[0,1],"vs":[0,1],"points":)" + pts + "}");
  EXPECT_EQ(mesh.us, (std::vector<double>{0.0, 1.0}));
  EXPECT_EQ(mesh.points.size(), 16u);
  EXPECT_EQ(mesh.points[5], (doc::Point{1, 1}));
  EXPECT_EQ((read_ok<doc::BezierMesh, BezierMeshCodec>("[[0,1],[0,1]," + pts + "]")), mesh);
  // The reader leaves the shape of the knots to the warp commands.
  EXPECT_EQ(
      (value_error<doc::BezierMesh, BezierMeshCodec>(R"({"us":[0,0.5],"vs":[],"points":[]})")),
      "ok");

  struct Case {
    std::string (*read)(std::string_view);
    std::string_view input;
    std::string_view error;
  };
  const Case cases[] = {
      {value_error<doc::BezierMesh, BezierMeshCodec>, R"({"us":[0,1],"vs":[0,1]})",
       "missing field `points`"},
      {value_error<doc::BezierMesh, BezierMeshCodec>, R"({"points":[]})", "missing field `us`"},
      {value_error<doc::BezierMesh, BezierMeshCodec>, R"({"us":[0,"1"],"vs":[],"points":[]})",
       "invalid type: string \"1\", expected f64"},
      {value_error<doc::BezierMesh, BezierMeshCodec>, "[[0,1]]",
       "invalid length 1, expected struct BezierMesh with 3 elements"},
      {value_error<doc::BezierMesh, BezierMeshCodec>, "[[],[],[],[]]",
       "invalid length 4, expected fewer elements in array"},
      {value_error<doc::BezierMesh, BezierMeshCodec>, "7",
       "invalid type: integer `7`, expected struct BezierMesh"},
      {value_error<doc::BezierMesh, BezierMeshCodec>,
       R"({"us":[],"vs":[],"points":[{"x":1,"y":2}]})",
       "invalid type: map, expected an array of length 2"},
      {value_error<PointXY>, "[1,2,3]", "invalid length 3, expected fewer elements in array"},
      {value_error<PointXY>, "[1]", "invalid length 1, expected an array of length 2"},
      {value_error<PointXY>, R"({"x":3,"y":4})",
       "invalid type: map, expected an array of length 2"},
      {value_error<std::array<double, 4>>, "[0,0,100]",
       "invalid length 3, expected an array of length 4"},
      {value_error<Quad>, "[[0,0],[100,0],[100,80]]",
       "invalid length 3, expected an array of length 4"},
      {value_error<Quad>, "[[0,0],[100,0],[100,80],[0,80],[1,1]]",
       "invalid length 5, expected fewer elements in array"},
      {value_error<Quad>, "[[0,0],[100,0],[100],[0,80]]",
       "invalid length 1, expected an array of length 2"},
      {value_error<std::vector<std::vector<double>>>, R"([[10,"20"]])",
       "invalid type: string \"20\", expected f64"},
      {value_error<std::vector<std::vector<double>>>, "[[1],2]",
       "invalid type: integer `2`, expected a sequence"},
      {value_error<doc::Warp, WarpCodec>,
       R"({"style":{"flag":null},"bend":1,"hDistort":0,"vDistort":0,"vertical":false,"bounds":[0,0,1,1]})",
       "ok"},
      {value_error<doc::Warp, WarpCodec>, R"({"style":"flag","bend":1})",
       "missing field `hDistort`"},
      {text_error<doc::Warp, WarpCodec>, R"({"style":"Flag"})",
       "unknown variant `Flag`, expected one of `none`, `custom`, `arc`, `arcLower`, "
       "`arcUpper`, `arch`, `bulge`, `shellLower`, `shellUpper`, `flag`, `wave`, `fish`, "
       "`rise`, `fisheye`, `inflate`, `squeeze`, `twist` at line 1 column 15"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(c.input), c.error) << c.input;

  const auto lists = read_ok<std::vector<std::vector<double>>>("[[10,20],[12,22,0.5],[5],[]]");
  ASSERT_EQ(lists.size(), 4u);
  EXPECT_EQ(lists[1], (std::vector<double>{12, 22, 0.5}));
}

TEST(LensRecords, ConstraintsAndSettings) {
  const auto one = read_ok<std::vector<Constraint>>(R"([{"a":[10,20],"b":[300,25]}])");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], (Constraint{{10, 20}, {300, 25}, ConstraintOrientation::Free}));
  EXPECT_EQ(read_ok<std::vector<Constraint>>(R"([[[10,20],[300,25],"horizontal"]])")[0].orientation,
            ConstraintOrientation::Horizontal);
  EXPECT_EQ(read_ok<std::vector<Constraint>>(
                R"([{"a":[1,2],"b":[3,4],"orientation":{"vertical":null}}])")[0]
                .orientation,
            ConstraintOrientation::Vertical);
  EXPECT_TRUE(read_ok<std::vector<Constraint>>("[]").empty());

  struct Case {
    std::string_view input;
    std::string_view error;
  };
  const Case cases[] = {
      {R"([{"b":[1,2]}])", "missing field `a`"},
      {R"([{"a":[1,2]}])", "missing field `b`"},
      {R"([{"a":[1,2],"b":[3,4],"orientation":"Vertical"}])",
       "unknown variant `Vertical`, expected one of `free`, `horizontal`, `vertical`"},
      {R"([{"a":[1],"b":[3,4]}])", "invalid length 1, expected an array of length 2"},
      {R"([{"a":[1,2,0],"b":[3,4]}])", "invalid length 3, expected fewer elements in array"},
      {R"([{"a":{"x":1,"y":2},"b":[3,4]}])", "invalid type: map, expected an array of length 2"},
      {R"({"a":[1,2]})", "invalid type: map, expected a sequence"},
      {"[[]]", "invalid length 0, expected struct Constraint with 3 elements"},
      {"[[[1,2]]]", "invalid length 1, expected struct Constraint with 3 elements"},
      {R"([[[1,2],[3,4],"free",0]])", "invalid length 4, expected fewer elements in array"},
      {"[true]", "invalid type: boolean `true`, expected struct Constraint"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(value_error<std::vector<Constraint>>(c.input), c.error) << c.input;

  EXPECT_EQ(value_error<WideAngle>(R"({"model":"Fisheye"})"),
            "unknown variant `Fisheye`, expected one of `auto`, `fisheye`, `perspective`, "
            "`fullSpherical`");
  EXPECT_EQ(read_ok<WideAngle>("{}"), WideAngle{});
  WideAngle w;
  w.model = WideAngleModel::FullSpherical;
  w.focal_length = 8;
  w.constraints = {{{1, 2}, {3, 4}, ConstraintOrientation::Vertical}};
  EXPECT_EQ(compact(wide_angle_to_json_value(w)),
            R"({"constraints":[{"a":[1.0,2.0],"b":[3.0,4.0],"orientation":"vertical"}],)"
            R"("cropFactor":1.0,"focalLength":8.0,"model":"fullSpherical","scale":100.0})");
  EXPECT_EQ(wide_angle_from_json_value(wide_angle_to_json_value(w)).value(), w);
  EXPECT_EQ(read_ok<WideAngle>(R"(["fisheye",8])").focal_length, 8.0);
  EXPECT_EQ(value_error<WideAngle>(R"(["auto",0,1,100,[],0])"),
            "invalid length 6, expected fewer elements in array");
}
