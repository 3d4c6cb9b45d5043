#include "app/ui_state.h"

#include <gtest/gtest.h>

#include "json/writer.h"
#include "test_env.h"

namespace av::app {
namespace {

std::string nested(int levels, const std::string& inner) {
  std::string s = inner;
  for (int i = 0; i < levels; ++i) s = "[" + s + "]";
  return s;
}

// A state file entry holding an encoded value.
std::string encoded(const std::string& value_text) {
  std::string out;
  json::write_escaped(out, value_text);
  return out;
}

TEST(SavedUiState, Problems) {
  struct Case {
    const char* name;
    std::string content;
    std::optional<std::string> reason;
  };
  const Case cases[] = {
      {"not json", "garbage", {}},
      {"not a map", "[1.0e300]", {}},
      {"fine", R"({"imgui":"[Window][Debug]\nPos=60,60\n","memory":{"options":{"zoom_factor":1.5}}})", {}},
      {"undecodable entry skipped next to valid ones", R"({"a":"{broken","b":{"x":2.5}})", {}},
      {"trailing characters after an encoded value skip it", R"({"a":"1e300 x"})", {}},
      {"large float", R"({"geom":{"w":[1,2,1500000.5]}})", "geom: value 1500000.5"},
      {"large float in an encoded entry", "{\"w\":" + encoded("{\"x\":-2000000.25}") + "}",
       "w: value -2000000.25"},
      {"large integer is fine", R"({"w":5000000})", {}},
      {"a million itself is fine", R"({"w":1000000.0})", {}},
      {"zoom too small", R"({"memory":{"options":{"zoom_factor":0.05}}})", "memory: zoom factor 0.05"},
      {"zoom too large", R"({"memory":{"options":{"zoom_factor":12.5}}})", "memory: zoom factor 12.5"},
      {"zoom bounds pass", R"({"memory":{"options":{"zoom_factor":0.1}},"m":{"options":{"zoom_factor":0.01}}})",
       {}},
      {"zoom ten passes", R"({"memory":{"options":{"zoom_factor":10.0}}})", {}},
      {"integer zoom not checked", R"({"memory":{"options":{"zoom_factor":50}}})", {}},
      {"64 levels accepted", "{\"d\":" + nested(64, "1") + "}", {}},
      {"65 levels refused", "{\"d\":" + nested(65, "1") + "}", "d: nested too deeply"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(saved_ui_state_problem(c.content), c.reason) << c.name;
  }
}

TEST(SavedUiState, NumberText) {
  EXPECT_EQ(plain_number_text(0.05), "0.05");
  EXPECT_EQ(plain_number_text(1500000.5), "1500000.5");
  EXPECT_EQ(plain_number_text(1e21), "1000000000000000000000");
  EXPECT_EQ(plain_number_text(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(plain_number_text(std::numeric_limits<double>::quiet_NaN()), "NaN");
}

TEST(SavedUiState, FileIsDeletedOnlyWhenRefused) {
  testing::TempDir t;
  const auto bad = t.path / "bad.json";
  const auto odd = t.path / "odd.json";
  testing::write_file(bad, R"({"memory":{"options":{"zoom_factor":0.05}}})");
  testing::write_file(odd, "[not a map");
  check_saved_ui_state(bad.string());
  check_saved_ui_state(odd.string());
  check_saved_ui_state(t.str("missing.json"));
  EXPECT_FALSE(std::filesystem::exists(bad));
  EXPECT_TRUE(std::filesystem::exists(odd));
}

}  // namespace
}  // namespace av::app
