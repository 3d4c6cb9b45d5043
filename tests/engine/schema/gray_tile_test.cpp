// Gray tiles: Base64 or number samples in, Base64 out.

#include "engine/schema/gray_tile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema_test_util.h"

namespace av::engine {
namespace {

using test::error_of;
using test::ErrorCase;
using test::J;
using test::text_of;

TEST(GrayTileRecord, ReadsSamplesFromNumbersOrBase64) {
  struct Case {
    std::string_view json;
    std::vector<std::uint16_t> samples;
  };
  const Case cases[] = {
      {R"({"width": 2, "height": 1, "data": [0, 1]})", {0, 65535}},
      {R"({"width": 1, "height": 1, "data": [0.5]})", {32768}},
      {R"({"width": 2, "height": 1, "data": [-3, 7]})", {0, 65535}},
      // 0x00 0x01: one sample, low byte first.
      {R"({"width": 1, "height": 1, "data": "AAE="})", {256}},
      // Five bytes: the odd last one is dropped.
      {R"({"width": 2, "height": 1, "data": "AQIDBAU="})", {0x0201, 0x0403}},
      // Whitespace anywhere in the text is skipped.
      {R"({"width": 2, "height": 1, "data": "AQ\nID\tBA ==", "extra": [1, {}]})", {0x0201, 0x0403}},
      {R"([1, 2, [0, 1]])", {0, 65535}},
  };
  for (const auto& c : cases) {
    auto t = gray_tile_from_json_value(J(c.json));
    ASSERT_TRUE(t.ok()) << c.json << ": " << error_of(t);
    EXPECT_EQ(t->samples, c.samples) << c.json;
  }
}

TEST(GrayTileRecord, Errors) {
  const ErrorCase cases[] = {
      {R"({"width": 0, "height": 1, "data": []})", "tile data has 0 samples, expected 0\u00d71"},
      {R"({"width": 2, "height": 2, "data": [0, 0, 0]})",
       "tile data has 3 samples, expected 2\u00d72"},
      {R"({"width": 4294967295, "height": 4294967295, "data": "AAAA"})",
       "tile data has 1 samples, expected 4294967295\u00d74294967295"},
      {R"({"width": 1, "height": 1, "data": "A*=="})", "invalid base64 in tile data"},
      {R"({"width": 1, "height": 1, "data": "AAE"})", "invalid base64 in tile data"},
      {R"({"width": 1, "height": 1, "data": "AA=E"})", "invalid base64 in tile data"},
      {R"({"width": 1, "height": 1, "data": null})",
       "data did not match any variant of untagged enum DataIn"},
      {R"({"width": 1, "height": 1, "data": [[0]]})",
       "data did not match any variant of untagged enum DataIn"},
      {R"({"height": 1, "data": []})", "missing field `width`"},
      {R"({"width": 1, "height": 1})", "missing field `data`"},
      {R"({"width": -1, "height": 1, "data": []})", "invalid value: integer `-1`, expected u32"},
      {R"({"width": 1.0, "height": 1, "data": []})",
       "invalid type: floating point `1.0`, expected u32"},
      {R"([1, 1])", "invalid length 2, expected struct GrayTileIn with 3 elements"},
      {R"(true)", "invalid type: boolean `true`, expected struct GrayTileIn"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(gray_tile_from_json_value(J(c.json))), c.error) << c.json;
  }
}

TEST(GrayTileRecord, TextErrorsCarryTheirPosition) {
  EXPECT_EQ(error_of(gray_tile_from_json_text(R"({"width": 1, "width": 1})")),
            "duplicate field `width` at line 1 column 20");
  EXPECT_EQ(error_of(gray_tile_from_json_text("{\"width\": 2, \"height\": 1,\n\"data\": [0]}")),
            "tile data has 1 samples, expected 2\u00d71 at line 2 column 12");
  auto t = gray_tile_from_json_text(R"({"width": 1, "height": 1, "data": "AgE="})");
  ASSERT_TRUE(t.ok()) << error_of(t);
  EXPECT_EQ(t->samples, std::vector<std::uint16_t>{0x0102});
}

TEST(GrayTileRecord, WritesBase64UnderItsKey) {
  const GrayTile one{{0x0102}, 1, 1};
  EXPECT_EQ(text_of(gray_tile_to_json_value("sampled", one)),
            R"({"sampled":{"data":"AgE=","height":1,"width":1}})");
  const GrayTile empty{{}, 3, 0};
  EXPECT_EQ(text_of(gray_tile_to_json_value("tile", empty)),
            R"({"tile":{"data":"","height":0,"width":3}})");
  // Every padding length survives the round trip.
  for (std::size_t n = 1; n <= 4; ++n) {
    GrayTile t;
    t.width = static_cast<std::uint32_t>(n);
    t.height = 1;
    for (std::size_t i = 0; i < n; ++i) t.samples.push_back(static_cast<std::uint16_t>(i * 40001));
    const json::Value v = gray_tile_to_json_value("tile", t);
    auto back = gray_tile_from_json_value(*v.as_object().find("tile"));
    ASSERT_TRUE(back.ok()) << error_of(back);
    EXPECT_EQ(back.value(), t) << n;
  }
}

}  // namespace
}  // namespace av::engine
