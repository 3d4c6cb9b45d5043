// Element-wise rules of the command modules and the Custom filter kernel.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/element_ops.h"
#include "json_test_util.h"

namespace av::engine {
namespace {

using test::J;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ElementOps, SamplesAndPalettes) {
  EXPECT_EQ(samples_u8_to_u16(std::vector<std::uint8_t>{0, 128, 255}),
            (std::vector<std::uint16_t>{0, 32896, 65535}));
  EXPECT_EQ(rgb_to_rgba_bytes(std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}),
            (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
  EXPECT_EQ(palette_from_color_fn(0, 1, [](float) { return std::array<float, 3>{1.2f, -0.1f, 0.5f}; }),
            (std::vector<std::uint8_t>{255, 0, 128}));
  // The function sees i / 255.
  const auto ramp = palette_from_color_fn(0, 256, [](float t) { return std::array<float, 3>{t, t, kNaN}; });
  ASSERT_EQ(ramp.size(), 768u);
  EXPECT_EQ(ramp[3 * 51], 51);
  EXPECT_EQ(ramp[3 * 255 + 1], 255);
  EXPECT_TRUE(palette_from_color_fn(5, 5, [](float) { return std::array<float, 3>{}; }).empty());
}

TEST(ElementOps, MasksAndChannels) {
  EXPECT_EQ(mask_and_not(std::vector<std::uint8_t>{1, 1, 0, 0, 1},
                         std::vector<std::uint8_t>{0, 1, 0, 1}),
            (std::vector<std::uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(mask_invert(std::vector<std::uint8_t>{0, 1}), (std::vector<std::uint8_t>{1, 0}));
  const std::vector<float> a = {0.25f, 0.75f, kNaN, 0.3f};
  const std::vector<float> b = {0.75f, 0.25f, 0.5f, kNaN};
  EXPECT_EQ(channel_subtract(a, b), (std::vector<float>{0.0f, 0.5f, 0.0f, 0.0f}));
  EXPECT_EQ(channel_darker(a, b), (std::vector<float>{0.25f, 0.25f, 0.5f, 0.3f}));
  EXPECT_EQ(channel_lighter(a, b), (std::vector<float>{0.75f, 0.75f, 0.5f, 0.3f}));

  const std::vector<float> target = {0.5f, 0.5f, 0.25f};
  const std::vector<float> source = {1.0f, 0.0f, 0.75f};
  using color::BlendMode;
  EXPECT_EQ(channel_blend_apply(target, source, BlendMode::Multiply, 0.0f, std::nullopt), target);
  EXPECT_EQ(channel_blend_apply(target, source, BlendMode::Normal, 1.0f, std::nullopt), source);
  EXPECT_EQ(channel_blend_apply(target, source, BlendMode::Multiply, 1.0f, std::nullopt),
            (std::vector<float>{0.5f, 0.0f, 0.1875f}));
  const std::vector<float> mask = {9, 0.0f, 1.0f, 0.5f};
  EXPECT_EQ(channel_blend_apply(target, source, BlendMode::Normal, 1.0f,
                                std::span<const float>(mask), 1),
            (std::vector<float>{0.5f, 0.0f, 0.5f}));
}

TEST(ElementOps, ExposureAndNumbers) {
  EXPECT_EQ(exposure_factors_from_ev(J(R"([1, -2, "x", 0.5])").as_array()),
            (std::vector<double>{2.0, 0.25, 1.0, std::exp2(0.5)}));
  const auto ev = ev_from_exposure_times(std::vector<double>{1.0 / 60, 1.0 / 15}, 1.0 / 60);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_DOUBLE_EQ(ev[0], 0.0);
  EXPECT_DOUBLE_EQ(ev[1], 2.0);
  EXPECT_EQ(json_numbers_f64_or_zero(J(R"([1, -2, 0.5, "3", null])").as_array()),
            (std::vector<double>{1, -2, 0.5, 0, 0}));
  EXPECT_EQ(json_numbers_f32_or_zero(J(R"([0.1, true])").as_array()),
            (std::vector<float>{0.1f, 0.0f}));
}

TEST(CustomKernel, ReadOrIdentity) {
  std::string thirty = "[";
  for (int i = 0; i < 30; ++i) thirty += (i ? "," : "") + std::to_string(i);
  thirty += "]";
  EXPECT_EQ(custom_kernel_from_json(J(thirty), 25).size(), 25u);
  EXPECT_EQ(custom_kernel_from_json(J(R"([5000, "a", -1000.5])"), 25),
            (std::vector<float>{999, 0, -999}));

  std::vector<float> identity(25, 0.0f);
  identity[12] = 1.0f;
  for (const char* params : {"{}", R"({"kernel":3})", R"({"kernel":"x"})", R"({"kernel":{}})",
                             "null"})
    EXPECT_EQ(custom_kernel_from_params(J(params)), identity) << params;
  EXPECT_TRUE(custom_kernel_from_params(J(R"({"kernel":[]})")).empty());
  EXPECT_EQ(custom_kernel_from_params(J(R"({"kernel":[1,2]})")), (std::vector<float>{1, 2}));
}

TEST(ElementOps, NamesAndFilters) {
  EXPECT_EQ(builtin_profile_names(),
            (std::vector<std::string>{"srgb", "display-p3", "rarev-rgb-compat", "prophoto-compat",
                                      "linear-srgb", "rec2020", "gray-gamma-2.2", "sgray",
                                      "lab-d50", "coated-cmyk"}));
  EXPECT_EQ(fogra_profile_names(),
            (std::vector<std::string>{"fogra39", "fogra29", "fogra47", "fogra28"}));

  const std::vector<IdItem> items = {{1, J(R"({"a":1})")}, {2, std::nullopt}, {3, J("{}")}};
  const auto picked = items_with_ids(items, std::vector<std::uint64_t>{3, 2, 9});
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_EQ(picked[0].id, 2u);
  EXPECT_FALSE(picked[0].data);
  EXPECT_EQ(picked[1].data, J("{}"));

  const std::vector<std::pair<std::string, std::uint64_t>> entries = {
      {"sub/a.avbrushes", 1}, {"b.avbrushes.txt", 2}, {"b.avbrushes", 3}, {"c.avbrushes", 4}};
  EXPECT_EQ(find_brush_file_entry(entries), (std::pair<std::string, std::uint64_t>{"b.avbrushes", 3}));
  EXPECT_FALSE(find_brush_file_entry(std::span(entries).first(2)));

  const std::vector<std::string> names = {"Red", "Gray"};
  const std::vector<std::array<std::uint8_t, 3>> rgb = {{255, 0, 0}, {51, 51, 51}};
  const auto plain = prefixed_swatch_entries(names, rgb, "");
  EXPECT_EQ(plain[0].first, "Red");
  EXPECT_EQ(plain[1].second, (std::array<float, 3>{0.2f, 0.2f, 0.2f}));
  EXPECT_EQ(prefixed_swatch_entries(names, rgb, "Pastel")[1].first, "Pastel Gray");

  doc::Layer layer;
  EXPECT_FALSE(layer_is_hidden(layer));
  layer.visible = false;
  EXPECT_TRUE(layer_is_hidden(layer));
}

}  // namespace
}  // namespace av::engine
