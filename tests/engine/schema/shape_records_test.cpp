// Shape presets and custom shapes: named paths.

#include "engine/schema/shape_records.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "schema_test_util.h"

namespace av::engine {
namespace {

using test::error_of;
using test::ErrorCase;
using test::J;
using test::text_of;

doc::Path sample_path() {
  doc::Path p;
  doc::Subpath a;
  a.closed = true;
  a.knots = {doc::Knot{{10, 20}, {10, 20}, {15.5, 20}, true},
             doc::Knot{{0.1, std::numeric_limits<double>::quiet_NaN()}, {0, 0}, {0, 0}, false}};
  doc::Subpath b;
  b.op = doc::PathOp::Join;
  p.subpaths = {a, b};
  p.fill_rule = doc::FillRule::EvenOdd;
  p.inverted = true;
  return p;
}

TEST(ShapeRecords, CustomShapesWriteEveryKeyOfThePath) {
  const std::vector<CustomShape> shapes = {{"Heart", sample_path()}};
  EXPECT_EQ(
      text_of(custom_shapes_to_json_value(shapes)),
      R"([{"name":"Heart","path":{"fill_rule":"EvenOdd","inverted":true,"subpaths":[)"
      R"({"closed":true,"knots":[{"anchor":{"x":10.0,"y":20.0},"in_ctrl":{"x":10.0,"y":20.0},)"
      R"("out_ctrl":{"x":15.5,"y":20.0},"smooth":true},{"anchor":{"x":0.1,"y":null},)"
      R"("in_ctrl":{"x":0.0,"y":0.0},"out_ctrl":{"x":0.0,"y":0.0},"smooth":false}],)"
      R"("op":"Combine"},{"closed":false,"knots":[],"op":"Join"}]}}])");
}

TEST(ShapeRecords, ReadBothFormsInOrder) {
  doc::Path finite = sample_path();
  finite.subpaths[0].knots.pop_back();
  const std::vector<ShapePreset> presets = {{"Heart", finite}, {"Heart", doc::Path{}}};
  auto back = shape_presets_from_json_value(shape_presets_to_json_value(presets));
  ASSERT_TRUE(back.ok()) << error_of(back);
  EXPECT_EQ(back.value(), presets);

  auto mixed = custom_shapes_from_json_value(J(
      R"([{"name": "A", "path": {"subpaths": []}, "extra": 1}, ["B", [[{"closed": true, "knots": [[[10, 20], [10, 20], [15, 20]]]}], "EvenOdd"]]])"));
  ASSERT_TRUE(mixed.ok()) << error_of(mixed);
  ASSERT_EQ(mixed->size(), 2u);
  EXPECT_EQ((*mixed)[1].name, "B");
  EXPECT_EQ((*mixed)[1].path.fill_rule, doc::FillRule::EvenOdd);
  EXPECT_EQ((*mixed)[1].path.subpaths[0].knots[0].out_ctrl, (doc::Point{15, 20}));
  EXPECT_FALSE((*mixed)[1].path.subpaths[0].knots[0].smooth);
}

TEST(ShapeRecords, Errors) {
  const ErrorCase presets[] = {
      {R"({"name": "Heart", "path": {"subpaths": []}})", "invalid type: map, expected a sequence"},
      {R"([{"name": "Heart"}])", "missing field `path`"},
      {R"([{}])", "missing field `name`"},
      {R"([["Heart"]])", "invalid length 1, expected struct ShapePreset with 2 elements"},
      {R"([["Heart", {"subpaths": []}, 1]])", "invalid length 3, expected fewer elements in array"},
      {R"([{"name": 7, "path": {"subpaths": []}}])",
       "invalid type: integer `7`, expected a string"},
      {R"([{"name": "Heart", "path": {}}])", "missing field `subpaths`"},
      {R"([{"name": "H", "path": {"subpaths": [{"knots": []}]}}])", "missing field `closed`"},
      {R"([{"name": "H", "path": {"subpaths": [], "fill_rule": "evenodd"}}])",
       "unknown variant `evenodd`, expected `NonZero` or `EvenOdd`"},
      {R"([{"name": "H", "path": {"subpaths": [{"closed": true, "knots": [], "op": "Union"}]}}])",
       "unknown variant `Union`, expected one of `Combine`, `Subtract`, `Intersect`, `Exclude`, "
       "`Join`"},
      {R"([{"name": "H", "path": {"subpaths": [{"closed": true, "knots": [[[1, 2], [1, 2]]]}]}}])",
       "invalid length 2, expected struct Knot with 4 elements"},
      {R"([{"name": "H", "path": {"subpaths": [{"closed": true, "knots": [[{"x": "1", "y": 2}, [1, 2], [1, 2]]]}]}}])",
       R"(invalid type: string "1", expected f64)"},
      {R"([3])", "invalid type: integer `3`, expected struct ShapePreset"},
  };
  for (const auto& c : presets) {
    EXPECT_EQ(error_of(shape_presets_from_json_value(J(c.json))), c.error) << c.json;
  }
  const ErrorCase shapes[] = {
      {R"([["A"]])", "invalid length 1, expected struct CustomShape with 2 elements"},
      {R"([{"name": "A", "path": {"subpaths": []}}, {"name": 1}])",
       "invalid type: integer `1`, expected a string"},
      {R"(["A"])", R"(invalid type: string "A", expected struct CustomShape)"},
  };
  for (const auto& c : shapes) {
    EXPECT_EQ(error_of(custom_shapes_from_json_value(J(c.json))), c.error) << c.json;
  }
}

}  // namespace
}  // namespace av::engine
