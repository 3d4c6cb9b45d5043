#include <gtest/gtest.h>

#include <string>

#include "engine/schema/persisted_presets.h"
#include "engine/schema/preset_codecs.h"
#include "schema_test_util.h"

namespace av::engine {
namespace {

using test::J;
using test::read_value;
using test::ReadErrorCase;
using test::value_error;

constexpr const char* kStyles = R"([{"name": "g", "items": [["Plain", []],
    {"name": "Satin", "blend": "Multiply", "fill_opacity": 0.5,
     "effects": [{"Satin": {"angle": 19.0, "anti_alias": true,
        "color": {"alpha": 1.0, "c": [1.0, 0.5, 0.0, 0.0], "mode": "Rgb"},
        "common": {"blend": "Multiply", "enabled": true, "opacity": 0.75},
        "contour": "Linear", "distance": 11.0, "invert": true, "size": 14.0}}]}]}])";
constexpr const char* kShapes = R"([["s", [{"name": "Heart", "path": {"subpaths": [{"closed": true,
    "knots": [{"anchor": {"x": 10.0, "y": 20.0}, "in_ctrl": [10, 20],
               "out_ctrl": {"x": 15.5, "y": 20.0}, "smooth": true}], "op": "Join"}],
    "fill_rule": "EvenOdd", "inverted": true}}]]])";
constexpr const char* kGradient = R"({"name": "Sunset", "stops": [[0.0, "foreground"],
    [0.25, {"rgb": [1.0, 0.5, 0.0]}], [1.0, "background"]], "opacity": [[0.0, 1.0], [1.0, 0.5]]})";
constexpr const char* kSwatches = R"([["Web", [{"name": "Red", "color": {"model": "rgb",
    "values": [1.0, 0.0, 0.0]}}, ["Ink", ["cmyk", [0, 0.5, 1, 0.25]], "spot"],
    {"name": "Mid", "color": {"model": "gray", "values": 0.5}, "kind": "global"}]]])";

// Every member set, read from the forms the other records give.
Persisted full_presets() {
  Persisted p;
  p.gradient = read_value<GradientPreset>(kGradient);
  p.gradients = std::vector<Group<GradientPreset>>{{"grads", {*p.gradient}}};
  p.styles = read_value<std::vector<Group<StylePreset>>>(kStyles);
  p.shapes = read_value<std::vector<Group<ShapePreset>>>(kShapes);
  p.pattern_groups = std::vector<Group<std::string>>{{"pats", {"a", "b"}}};
  p.tool_presets = std::vector<ToolPreset>{{"Air", "brush", J(R"({"brush": {"size": 5}})")}};
  p.documents = J(R"([{"name": "A4", "b": [1, -2]}])");
  p.custom_shapes = std::vector<CustomShape>{{"Heart", p.shapes->front().items.front().path}};
  p.layer_defaults = std::map<std::string, json::Value>{{"fill", J("[0.5, null]")}};
  p.swatches = read_value<std::vector<Group<Swatch>>>(kSwatches);
  return p;
}

TEST(Persisted, AbsentMembersAreNull) {
  EXPECT_EQ(persisted_to_json_value({}),
            J(R"({"gradients": null, "gradient": null, "styles": null, "shapes": null,
                  "pattern_groups": null, "tool_presets": null, "documents": null,
                  "custom_shapes": null, "layer_defaults": null, "swatches": null})"));
  EXPECT_EQ(read_value<Persisted>("{}"), Persisted{});
  EXPECT_EQ(read_value<Persisted>("[]"), Persisted{});
}

TEST(Persisted, WrittenFormsAndReadBack) {
  const Persisted p = full_presets();
  const json::Value v = persisted_to_json_value(p);
  const json::Value& swatches = *v.find("swatches");
  // A process swatch has no "kind"; a spot one does; a gray one a single number.
  EXPECT_EQ(swatches,
            J(R"([{"name": "Web", "items": [
                {"name": "Red", "color": {"model": "rgb", "values": [1.0, 0.0, 0.0]}},
                {"name": "Ink", "color": {"model": "cmyk", "values": [0.0, 0.5, 1.0, 0.25]},
                 "kind": "spot"},
                {"name": "Mid", "color": {"model": "gray", "values": 0.5}, "kind": "global"}]}])"));
  EXPECT_EQ(*v.find("gradient"),
            J(R"({"name": "Sunset", "stops": [[0.0, "foreground"], [0.25, {"rgb": [1.0, 0.5, 0.0]}],
                  [1.0, "background"]], "opacity": [[0.0, 1.0], [1.0, 0.5]]})"));
  const json::Value& plain = *v.find("styles")->as_array()[0].find("items")->as_array()[0].find("name");
  EXPECT_EQ(plain, J(R"("Plain")"));
  EXPECT_EQ(*v.find("styles")->as_array()[0].find("items")->as_array()[0].find("blend"),
            json::Value());
  EXPECT_EQ(*v.find("pattern_groups"), J(R"([{"name": "pats", "items": ["a", "b"]}])"));
  EXPECT_EQ(*v.find("tool_presets"),
            J(R"([{"name": "Air", "tool": "brush", "options": {"brush": {"size": 5}}}])"));
  EXPECT_EQ(*v.find("documents"), J(R"([{"b": [1, -2], "name": "A4"}])"));
  EXPECT_EQ(*v.find("layer_defaults"), J(R"({"fill": [0.5, null]})"));

  auto back = persisted_from_json_value(v);
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(back.value(), p);
}

TEST(Persisted, ListFormByPositionAndNullMembers) {
  Persisted only_gradient;
  only_gradient.gradient = read_value<GradientPreset>(R"(["g", [[0, "foreground"]]])");
  EXPECT_EQ(read_value<Persisted>(R"([null, ["g", [[0, "foreground"]]]])"), only_gradient);
  EXPECT_EQ(read_value<Persisted>(R"({"gradient": ["g", [[0, "foreground"]]], "swatches": null,
                                      "other": 1})"),
            only_gradient);
}

TEST(PresetGroups, ListsOfGroupsByItemKind) {
  EXPECT_EQ(swatch_groups_from_json_value(json::Value()).value(), std::nullopt);
  EXPECT_EQ(swatch_groups_from_json_value(J("[]")).value(),
            std::optional<std::vector<Group<Swatch>>>(std::vector<Group<Swatch>>{}));
  auto swatches = swatch_groups_from_json_value(J(kSwatches));
  ASSERT_TRUE(swatches.ok()) << swatches.error().message();
  ASSERT_EQ((*swatches.value()).front().items.size(), 3u);
  EXPECT_EQ((*swatches.value()).front().items[1].kind, SwatchKind::Spot);
  auto grads = gradient_groups_from_json_value(J(R"([{"name": "g", "items": [["a", []]]}])"));
  ASSERT_TRUE(grads.ok()) << grads.error().message();
  EXPECT_EQ(grads.value().front().items.front().name, "a");
  EXPECT_TRUE(style_groups_from_json_value(J(kStyles)).ok());
  EXPECT_TRUE(shape_groups_from_json_value(J(kShapes)).ok());

  using Swatches = std::optional<std::vector<Group<Swatch>>>;
  using Gradients = std::vector<Group<GradientPreset>>;
  const ReadErrorCase cases[] = {
      {"swatch groups of a number", value_error<Swatches>, "5",
       "invalid type: integer `5`, expected a sequence"},
      {"swatch group without items", value_error<Swatches>, R"([{"name": "Web"}])",
       "missing field `items`"},
      {"swatch group of one", value_error<Swatches>, R"([["Web"]])",
       "invalid length 1, expected struct Group with 2 elements"},
      {"swatch group as string", value_error<Swatches>, R"(["Web"])",
       "invalid type: string \"Web\", expected struct Group"},
      {"swatch item error", value_error<Swatches>, R"([["Web", [{"name": "Red"}]]])",
       "missing field `color`"},
      {"gradient item error", value_error<Gradients>, R"([["g", [{"stops": []}]]])",
       "missing field `name`"},
      {"gradient groups as object", value_error<Gradients>, "{}",
       "invalid type: map, expected a sequence"},
      {"persisted tool presets as object", value_error<Persisted>, R"({"tool_presets": {}})",
       "invalid type: map, expected a sequence"},
      {"persisted of eleven", value_error<Persisted>,
       "[null,null,null,null,null,null,null,null,null,null,null]",
       "invalid length 11, expected fewer elements in array"},
      {"persisted as string", value_error<Persisted>, R"("x")",
       "invalid type: string \"x\", expected struct Persisted"},
  };
  for (const ReadErrorCase& c : cases) EXPECT_EQ(c.read(c.input), c.error) << c.what;
}

}  // namespace
}  // namespace av::engine
