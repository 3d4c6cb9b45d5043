#include "engine/params.h"

#include <gtest/gtest.h>

#include "engine_test_util.h"

namespace av::engine {
namespace {

json::Value obj(std::initializer_list<json::Member> members) {
  return json::Value(json::Object(members));
}
json::Value arr(std::initializer_list<json::Value> items) {
  return json::Value(json::Array(items));
}

const Rgba kDefault{0.1f, 0.2f, 0.3f, 0.4f};

TEST(ParamColor, HexTextsArraysAndDefaults) {
  struct Case {
    json::Value value;
    Rgba expected;
  };
  const Case cases[] = {
      {json::Value("#00ff00"), {0, 1, 0, 1}},
      {arr({1, 0, 0}), {1, 0, 0, 1}},
      {arr({1, 0, 0, 0.5}), {1, 0, 0, 0.5f}},
      {arr({2, -1, "x"}), {2, -1, 0, 1}},
      {arr({0.5, 0.5, 0.5, 0.5, 9}), {0.5f, 0.5f, 0.5f, 0.5f}},
      {json::Value("green"), kDefault},
      {arr({1, 0}), kDefault},
      {json::Value(7), kDefault},
      {json::Value(), kDefault},
  };
  for (const Case& c : cases)
    EXPECT_EQ(param_color("cmd", obj({{"c", c.value}}), "c", kDefault).value(), c.expected);
  EXPECT_EQ(param_color("cmd", json::Value(), "c", kDefault).value(), kDefault);
  EXPECT_EQ(param_color("cmd", obj({}), "c", kDefault).value(), kDefault);
}

TEST(ParamColor, NumbersThatOverflowF32AreRefused) {
  struct Case {
    json::Value value;
    const char* text;
  };
  const Case cases[] = {
      {arr({1e39, 0, 0}), "[1e39,0,0]"},
      {arr({0, -1e39, 0.5}), "[0,-1e39,0.5]"},
      {arr({0, 0, 0, 4e38}), "[0,0,0,4e38]"},
  };
  for (const Case& c : cases) {
    auto r = param_color_opt("tools.setColors", obj({{"foreground", c.value}}), "foreground");
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(command_error_fmt(r.error()),
              std::string("invalid parameters for `tools.setColors`: `foreground` = ") + c.text +
                  " is outside the 32-bit float range");
  }
  // The largest f32 and elements past the fourth stay accepted.
  EXPECT_TRUE(param_color_opt("c", obj({{"c", arr({3.4028234e38, 0, 0, 1, 1e300})}}), "c").ok());
}

TEST(ParamColor, HexParsing) {
  EXPECT_EQ(parse_hex_color("#ff8000"), (Rgba{1, 128.0f / 255.0f, 0, 1}));
  EXPECT_EQ(parse_hex_color("ff800080"), (Rgba{1, 128.0f / 255.0f, 0, 128.0f / 255.0f}));
  EXPECT_EQ(parse_hex_color("##FF8000"), parse_hex_color("#ff8000"));
  EXPECT_FALSE(parse_hex_color("#fff"));
  EXPECT_FALSE(parse_hex_color("#12345"));
  EXPECT_FALSE(parse_hex_color("#1234567"));
  EXPECT_FALSE(parse_hex_color("#gg0000"));
  EXPECT_FALSE(
      parse_hex_color("#\xc3\xa9"
                      "0000"));
}

TEST(ParamId, AcceptsOnlyUnsigned32BitIntegers) {
  EXPECT_EQ(*param_id_u32("layer.x", "layer", json::Value(0)), 0u);
  EXPECT_EQ(*param_id_u32("layer.x", "layer", json::Value(4294967295u)), 4294967295u);
  const std::pair<json::Value, std::string> bad[] = {{json::Value(4294967296u), "4294967296"},
                                                     {json::Value(-1), "-1"},
                                                     {json::Value(7.0), "7.0"},
                                                     {json::Value("3"), "\"3\""},
                                                     {json::Value(), "null"}};
  for (const auto& [value, text] : bad) {
    auto r = param_id_u32("layer.x", "layer", value);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(command_error_fmt(r.error()), "invalid parameters for `layer.x`: `layer` = " + text +
                                                " is not a valid id (0..=4294967295)");
  }
}

TEST(ParamCoord, RoundsAndRefusesOutsideThirtyTwoBits) {
  auto get = [](json::Value v) {
    return param_i32_coord("select.rect", obj({{"x", std::move(v)}}), "x");
  };
  EXPECT_EQ(**get(json::Value(2.5)), 3);
  EXPECT_EQ(**get(json::Value(-2.5)), -3);
  EXPECT_EQ(**get(json::Value(2147483647)), 2147483647);
  EXPECT_EQ(**get(json::Value(-2147483648LL)), -2147483647 - 1);
  EXPECT_FALSE(*get(json::Value("5")));
  EXPECT_FALSE(*get(json::Value()));
  EXPECT_FALSE(*param_i32_coord("select.rect", obj({}), "x"));
  auto big = get(json::Value(2147483648LL));
  EXPECT_EQ(command_error_fmt(big.error()),
            "invalid parameters for `select.rect`: `x` = 2147483648 is outside the 32-bit "
            "coordinate range");
  EXPECT_FALSE(get(json::Value(18446744073709551615ull)).ok());
  EXPECT_FALSE(get(json::Value(1e300)).ok());
}

TEST(ParamCoord, PixelReader) {
  EXPECT_EQ(*param_pixel_coord(obj({{"x", 3.5}}), "x"), 4);
  EXPECT_EQ(*param_pixel_coord(obj({{"x", -3.5}}), "x"), -4);
  EXPECT_EQ(*param_pixel_coord(obj({{"x", "3"}}), "x"), 0);
  EXPECT_EQ(*param_pixel_coord(obj({}), "x"), 0);
  EXPECT_EQ(command_error_fmt(param_pixel_coord(obj({{"x", 3000000000u}}), "x").error()),
            "invalid parameters for `document.pixel`: x must fit in 32 bits");
}

TEST(ParamMisc, MarginAndMaskTarget) {
  EXPECT_EQ(param_margin(obj({{"margin", -4}})), -4);
  EXPECT_EQ(param_margin(obj({{"margin", 2.5}})), 3);
  EXPECT_EQ(param_margin(obj({{"margin", 18446744073709551615ull}})), INT64_MAX);
  EXPECT_FALSE(param_margin(obj({{"margin", "2"}})));
  EXPECT_FALSE(param_margin(json::Value(3)));
  EXPECT_TRUE(params_target_is_mask(obj({{"target", "mask"}})));
  EXPECT_FALSE(params_target_is_mask(obj({{"target", "Mask"}})));
  EXPECT_FALSE(params_target_is_mask(json::Value()));
}

TEST(EnsureLayerUnlocked, LocksKindsAndTheMaskTarget) {
  doc::Document d = test::make_document(1, 1, 1);
  doc::Layer inner = test::pixel_layer("Inner");
  inner.mask.emplace();
  const LayerId inner_id = inner.id;
  doc::GroupContent g;
  g.children.push_back(std::move(inner));
  doc::Layer group{doc::LayerContent(std::move(g))};
  group.name = "Locked Group";
  group.locks.all = true;
  d.layers.push_back(std::move(group));
  doc::Layer text{doc::LayerContent(doc::TextContent{})};
  const LayerId text_id = text.id;
  d.layers.push_back(std::move(text));

  auto locked = ensure_layer_unlocked(d, inner_id, json::Value());
  EXPECT_EQ(command_error_fmt(locked.error()),
            "Could not complete your request because the layer \"Inner\" is locked");
  auto mask = ensure_layer_unlocked(d, inner_id, obj({{"target", "mask"}}));
  ASSERT_TRUE(mask.ok());
  EXPECT_EQ(*mask, &doc::layer_by_id(d, inner_id)->mask->surface);
  EXPECT_EQ(command_error_fmt(ensure_layer_unlocked(d, text_id, json::Value()).error()),
            "not a pixel layer");
  EXPECT_EQ(command_error_fmt(ensure_layer_unlocked(d, text_id, obj({{"target", "mask"}})).error()),
            "layer has no mask");
  EXPECT_EQ(command_error_fmt(ensure_layer_unlocked(d, 987654321, json::Value()).error()),
            "no such layer LayerId(987654321)");
  auto pixels = ensure_layer_unlocked(d, d.layers[0].id, json::Value());
  ASSERT_TRUE(pixels.ok());
  EXPECT_EQ(*pixels, &std::get<raster::Surface>(d.layers[0].content.value));
}

}  // namespace
}  // namespace av::engine
