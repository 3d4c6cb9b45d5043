// The shared readers of command parameters: JSON array readers (lenient and
// strict), action steps, differences of JSON values and forwarded params.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/action_steps.h"
#include "engine/json_params.h"
#include "engine/param_lists.h"
#include "engine/params.h"
#include "json_test_util.h"

namespace av::engine {
namespace {

using test::J;

const json::Array& items(const json::Value& v) {
  return v.as_array();
}

std::string error_text(const CommandError& e) {
  return command_error_fmt(e);
}

TEST(ParamLists, LenientReadersSkipOtherForms) {
  EXPECT_EQ(json_collect_u64s(items(J(R"([3, -1, 2.0, "4", 5])"))),
            (std::vector<std::uint64_t>{3, 5}));
  EXPECT_EQ(json_collect_f64s(items(J(R"([1, -2, 0.5, null, "3"])"))),
            (std::vector<double>{1.0, -2.0, 0.5}));
  EXPECT_EQ(json_collect_strings(items(J(R"(["a", 1, ["b"], "", "c"])"))),
            (std::vector<std::string>{"a", "", "c"}));
  EXPECT_EQ(param_mode_names(items(J(R"(["GRAY", "Grayscale", "RGB", 7, "gRaY16", "CMYK"])"))),
            (std::vector<std::string>{"grayscale", "grayscale", "rgb", "grayscale16", "cmyk"}));

  const auto points = param_retouch_points(items(J(R"([[5, 6], [7], [8, 9, 0.25], 3, ["a", 1], [1, 2, "p"]])")));
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0], (StrokePoint{5, 6, 0, 1.0f, 0, 0, 0, 1.0f}));
  EXPECT_EQ(points[1], (StrokePoint{8, 9, 0, 0.25f, 0, 0, 0, 1.0f}));
  EXPECT_EQ(points[2].pressure, 1.0f);
}

TEST(ParamLists, GradientStopsTakeANumberAndAReadableColour) {
  using Stop = std::pair<float, Rgba>;
  const auto stops = param_gradient_stops(
      items(J(R"([[0, "#ff0000"], [1], [0.5, "nope"], ["0", "#00ff00"], 7, [1e300, [0, 0, 1e300]],)"
              R"( [1.5, [0, 0.5, 1], "extra"], [-0.25, "#0000ff80"]])")));
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_EQ(stops[0], (Stop{0.0f, {1.0f, 0.0f, 0.0f, 1.0f}}));
  // Positions pass unclamped; three numbers are an opaque colour.
  EXPECT_EQ(stops[1], (Stop{1.5f, {0.0f, 0.5f, 1.0f, 1.0f}}));
  EXPECT_EQ(stops[2].first, -0.25f);
  EXPECT_NEAR(stops[2].second[3], 128.0f / 255.0f, 1e-6f);
  EXPECT_TRUE(param_gradient_stops(items(J("[]"))).empty());
}

TEST(ParamLists, StrictReadersStopAtTheFirstBadElement) {
  auto red = param_red_eye_points(items(J("[[10.9, -0.5], [1e300, -1e300]]")));
  ASSERT_TRUE(red.ok());
  EXPECT_EQ(*red, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                      {10, -1},
                      {std::numeric_limits<std::int32_t>::max(),
                       std::numeric_limits<std::int32_t>::min()}}));
  auto lasso = param_lasso_points(items(J("[[1.5, 2.5]]")));
  ASSERT_TRUE(lasso.ok());
  EXPECT_EQ(*lasso, (std::vector<std::pair<double, double>>{{1.5, 2.5}}));
  auto anchors = param_anchor_refs(items(J("[[0, 3, 9], [2, 1]]")));
  ASSERT_TRUE(anchors.ok());
  EXPECT_EQ(*anchors, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 3}, {2, 1}}));
  auto order = param_color_range_order(items(J(R"(["+", "-", "+"])")));
  ASSERT_TRUE(order.ok());
  EXPECT_EQ(*order, (std::vector<bool>{true, false, true}));

  struct Case {
    std::function<CommandResult<Done>()> read;
    std::string error;
  };
  auto done = [](auto r) -> CommandResult<Done> {
    if (!r.ok()) return core::Err{r.error()};
    return Done{};
  };
  const std::vector<Case> cases = {
      {[&] { return done(param_red_eye_points(items(J("[[1, 2], [1, 2, 3]]")))); },
       "invalid parameters for `paint.redEye`: bad point [1,2,3] (want [x, y])"},
      {[&] { return done(param_red_eye_points(items(J(R"([[1, "a"]])")))); },
       "invalid parameters for `paint.redEye`: bad point [1,\"a\"] (want [x, y])"},
      {[&] { return done(param_lasso_points(items(J("[7]")))); },
       "invalid parameters for `select.magneticLasso`: bad point 7 (want [x, y])"},
      {[&] { return done(param_anchor_refs(items(J("[[0, -1]]")))); },
       "invalid parameters for `path.moveAnchors`: each anchor is [subpath, knot]"},
      {[&] { return done(param_anchor_refs(items(J("[[0]]")))); },
       "invalid parameters for `path.moveAnchors`: each anchor is [subpath, knot]"},
      {[&] { return done(param_color_range_order(items(J(R"(["+", "++"])")))); },
       "invalid parameters for `select.colorRange`: bad entry \"++\" in `order` (want \"+\" or \"-\")"},
  };
  for (const Case& c : cases) {
    auto r = c.read();
    ASSERT_FALSE(r.ok()) << c.error;
    EXPECT_EQ(error_text(r.error()), c.error);
  }
}

TEST(ActionSteps, ThreeFormsAndTheirErrors) {
  struct Ok {
    const char* steps;
    std::vector<std::pair<std::string, std::string>> want;  // id, params text
  };
  for (const Ok& c : std::vector<Ok>{
           {R"(["file.close"])", {{"file.close", "{}"}}},
           {R"([["layer.new.layer"]])", {{"layer.new.layer", "{}"}}},
           {R"([["layer.new.layer", 5, "extra"]])", {{"layer.new.layer", "5"}}},
           {R"([{"id": "edit.undo"}])", {{"edit.undo", "{}"}}},
           {R"([{"command": "image.imageSize", "params": {"width": 800}, "label": "x"}])",
            {{"image.imageSize", R"({"width":800})"}}},
           {R"(["a", ["b", null]])", {{"a", "{}"}, {"b", "null"}}},
       }) {
    for (bool batch : {false, true}) {
      auto r = batch ? batch_steps_from_items(items(J(c.steps)))
                     : action_steps_from_items(items(J(c.steps)), "actions.play");
      ASSERT_TRUE(r.ok()) << c.steps;
      ASSERT_EQ(r->size(), c.want.size()) << c.steps;
      for (std::size_t i = 0; i < c.want.size(); ++i) {
        EXPECT_EQ((*r)[i].id, c.want[i].first);
        EXPECT_EQ((*r)[i].params, J(c.want[i].second)) << c.steps;
      }
    }
  }
  struct Bad {
    const char* steps;
    std::string general, batch;
  };
  const std::string form = "each step is [id, params], {\"command\", \"params\"} or an id";
  const std::string batch_form = "each step is [id, params] or {\"command\", \"params\"}";
  for (const Bad& c : std::vector<Bad>{
           {"[[]]", form, batch_form},
           {"[null]", form, batch_form},
           {"[true]", form, batch_form},
           {R"(["ok", 3])", form, batch_form},
           {"[[1, {}]]", "step id must be a string", "step id must be a string"},
           {R"([{"command": 7, "id": "edit.undo"}])", "step needs \"command\"",
            "step needs \"command\""},
           {R"([{"params": {}}])", "step needs \"command\"", "step needs \"command\""},
       }) {
    auto g = action_steps_from_items(items(J(c.steps)), "actions.play");
    ASSERT_FALSE(g.ok()) << c.steps;
    EXPECT_EQ(error_text(g.error()), "invalid parameters for `actions.play`: " + c.general);
    auto b = batch_steps_from_items(items(J(c.steps)));
    ASSERT_FALSE(b.ok()) << c.steps;
    EXPECT_EQ(error_text(b.error()), "invalid parameters for `file.automate.batch`: " + c.batch);
  }
}

TEST(JsonParams, ValueDiff) {
  struct Case {
    const char* before;
    const char* after;
    const char* diff;  // nullptr: none
  };
  for (const Case& c : std::vector<Case>{
           {R"({"a":1,"b":{"c":2,"d":3}})", R"({"a":1,"b":{"c":2,"d":4},"e":true})",
            R"({"b":{"d":4},"e":true})"},
           {R"({"a":1,"b":2})", R"({"a":1,"b":2})", nullptr},
           {R"({"a":1,"b":2})", R"({"a":1})", nullptr},
           {"1", "1.0", "1.0"},
           {"[1,2]", "[1,3]", "[1,3]"},
           {"[1,2]", "[1,2]", nullptr},
           {R"({"a":1})", R"("s")", R"("s")"},
           {R"({"a":{"b":1}})", R"({"a":{"b":1,"c":[]}})", R"({"a":{"c":[]}})"},
       }) {
    const auto d = json_value_diff(J(c.before), J(c.after));
    if (!c.diff) {
      EXPECT_FALSE(d) << c.before << " -> " << c.after;
    } else {
      ASSERT_TRUE(d) << c.before << " -> " << c.after;
      EXPECT_EQ(*d, J(c.diff));
    }
  }
}

TEST(JsonParams, ReservedKeys) {
  EXPECT_EQ(params_without_reserved_keys(
                J(R"({"layer":7,"coalesce":"x","__preview":true,"brightness":10,"_x":1,"":2,"__":3})"),
                ReservedKeys::Adjustment),
            J(R"({"_x":1,"brightness":10,"":2})"));
  EXPECT_EQ(params_without_reserved_keys(
                J(R"({"id":"blur","target":"pixels","radius":3,"coalesce":1,"channel":0})"),
                ReservedKeys::Plugin),
            J(R"({"radius":3,"coalesce":1})"));
  EXPECT_EQ(params_without_reserved_keys(J("null"), ReservedKeys::Plugin), J("{}"));
}

TEST(JsonParams, EntryFilters) {
  const json::Object style = J(R"({"size":12,"font":"A","style_sheet":1,"tracking":0})").as_object();
  const json::Object base = J(R"({"size":12.0,"font":"A","style_sheet":1})").as_object();
  EXPECT_EQ(json::Value(json_object_changed_entries(style, base)),
            J(R"({"size":12,"tracking":0})"));
  EXPECT_EQ(json::Value(json_object_common_entries(style, base)), J(R"({"font":"A"})"));
  EXPECT_EQ(json::Value(json_object_entries_not_in(style, {"font", "size"})),
            J(R"({"style_sheet":1,"tracking":0})"));
  EXPECT_EQ(json::Value(json_object_entries_not_in(style, {})), json::Value(style));
}

}  // namespace
}  // namespace av::engine
