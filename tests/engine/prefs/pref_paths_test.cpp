#include "engine/prefs/pref_paths.h"

#include <gtest/gtest.h>

#include "json_test_util.h"

namespace av::engine {
namespace {

using test::J;

const char* kRoot = R"({"performance":{"historyStates":50},"interface":{"language":"en"},
  "shortcuts":{"file.open":"Cmd+O"},"menus":{"hidden":[],"colors":{"edit.menus":"red"}}})";

TEST(PrefPaths, LookupFollowsSegmentsAndTakesMapKeysWhole) {
  const json::Value root = J(kRoot);
  struct Case {
    const char* path;
    const char* expected;  // nullptr: none
  } cases[] = {
      {"performance.historyStates", "50"},
      {"shortcuts.file.open", R"("Cmd+O")"},
      {"shortcuts", R"({"file.open":"Cmd+O"})"},
      {"menus.colors", R"({"edit.menus":"red"})"},
      {"menus.colors.edit.menus", R"("red")"},
      {"menus.colors.file.new", nullptr},
      {"shortcuts.", nullptr},
      {"performance.nope", nullptr},
      {"performance..historyStates", nullptr},
      {"interface.language.x", nullptr},
  };
  for (const Case& c : cases) {
    const json::Value* v = pref_json_lookup(root, c.path);
    if (!c.expected) {
      EXPECT_EQ(v, nullptr) << c.path;
    } else {
      ASSERT_NE(v, nullptr) << c.path;
      EXPECT_EQ(*v, J(c.expected)) << c.path;
    }
  }
  EXPECT_EQ(pref_json_lookup(root, ""), &root);
  // The empty key of a map is a key like any other.
  EXPECT_NE(pref_json_lookup(J(R"({"shortcuts":{"":"F1"}})"), "shortcuts."), nullptr);
}

TEST(PrefPaths, AssignAddsOnlyMapKeysAndLeavesTheRootOnErrors) {
  struct Case {
    const char* root;
    const char* path;
    const char* error;  // nullptr: succeeds
  } cases[] = {
      {kRoot, "shortcuts.some.new.id", nullptr},
      {kRoot, "menus.colors.edit.menus", nullptr},
      {kRoot, "performance.historyStates", nullptr},
      {kRoot, "shortcuts", nullptr},
      {kRoot, "performance.noSuchKey", "unknown preference `performance.noSuchKey`"},
      {kRoot, "nope.key", "unknown preference `nope.key`"},
      {kRoot, "", "unknown preference ``"},
      {kRoot, "interface.language.x", "`interface.language.x` is not inside a section"},
      {R"({"shortcuts":3})", "shortcuts.x", "`shortcuts` is not a map"},
      {R"({"menus":{"colors":[]}})", "menus.colors.x", "`menus.colors` is not a map"},
      {R"({"menus":{}})", "menus.colors.x", "unknown preference `menus.colors.x`"},
  };
  for (const Case& c : cases) {
    json::Value root = J(c.root);
    const json::Value before = root;
    auto r = pref_json_assign(root, c.path, json::Value("v"));
    if (!c.error) {
      ASSERT_TRUE(r.ok()) << c.path << ": " << r.error().message;
      const json::Value* v = pref_json_lookup(root, c.path);
      ASSERT_NE(v, nullptr) << c.path;
      EXPECT_EQ(*v, json::Value("v")) << c.path;
    } else {
      ASSERT_FALSE(r.ok()) << c.path;
      EXPECT_EQ(r.error().message, c.error);
      EXPECT_EQ(root, before) << c.path;
    }
  }
}

}  // namespace
}  // namespace av::engine
