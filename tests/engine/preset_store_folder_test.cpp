// The preset store's folder: names checked before any file access, files of
// the root and of "tips" listed, reads bounded, atomic writes, removals.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/preset_store_folder.h"

namespace av::engine {
namespace {

namespace fs = std::filesystem;

class StoreFolder : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "av_store_folder_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  void put(const fs::path& rel, std::string_view bytes) {
    fs::create_directories((dir / rel).parent_path());
    std::ofstream(dir / rel, std::ios::binary) << bytes;
  }
  fs::path dir;
};

TEST(TipNames, Rule) {
  const std::string long128(128, 'a'), long129(129, 'a');
  for (const auto& [name, ok] : std::vector<std::pair<std::string, bool>>{
           {"index.json", true}, {"tips/soft.avtip", true}, {"A-b_c 1.x", true},
           {long128, true}, {"tips/" + long128, true}, {long129, false}, {"", false},
           {"tips/", false}, {".hidden", false}, {"tips/.x", false}, {"../x", false},
           {"tips/../x", false}, {"other/x", false}, {"a\\b", false}, {"caf\xc3\xa9", false},
           {"tips/tips/x", false}}) {
    EXPECT_EQ(is_valid_tip_name(name), ok) << name;
  }
}

TEST_F(StoreFolder, ListsRootThenTips) {
  const PresetStoreFolder missing((dir / "absent").string());
  auto none = missing.list();
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());

  put("index.json", "12345");
  put(".hidden", "x");
  put(std::string(129, 'n'), "x");
  const PresetStoreFolder store(dir.string());
  auto root_only = store.list();
  ASSERT_TRUE(root_only.ok());
  EXPECT_EQ(*root_only, (std::vector<std::pair<std::string, std::uint64_t>>{{"index.json", 5}}));

  put("tips/soft.png", "ab");
  fs::create_directories(dir / "tips" / "nested");
  fs::create_symlink(dir / "index.json", dir / "link.json");
  auto both = store.list();
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(*both, (std::vector<std::pair<std::string, std::uint64_t>>{{"index.json", 5},
                                                                       {"tips/soft.png", 2}}));
}

TEST_F(StoreFolder, ReadsWithinTheLimit) {
  put("ten.bin", "0123456789");
  put("eleven.bin", "0123456789A");
  const PresetStoreFolder store(dir.string());
  auto ten = store.read("ten.bin", 10);
  ASSERT_TRUE(ten.ok());
  EXPECT_EQ(ten->size(), 10u);
  auto eleven = store.read("eleven.bin", 10);
  ASSERT_FALSE(eleven.ok());
  EXPECT_EQ(eleven.error().text, "eleven.bin: larger than 10 bytes");
  auto all = store.read("eleven.bin", std::numeric_limits<std::uint64_t>::max());
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all->size(), 11u);
  auto missing = store.read("nothing.json", 10);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text, "nothing.json: not found");

  for (const std::string& name :
       {std::string(".hidden"), std::string(129, 'n'), std::string("../ten.bin"),
        std::string("other/x"), std::string("tips/../ten.bin")}) {
    auto r = store.read(name, 10);
    ASSERT_FALSE(r.ok()) << name;
    EXPECT_EQ(r.error().text, "invalid store file name `" + name + "`");
  }
}

TEST_F(StoreFolder, WritesAndRemoves) {
  const PresetStoreFolder store((dir / "store").string());
  ASSERT_TRUE(store.write("tips/new.avtip", "tip").ok());
  auto back = store.read("tips/new.avtip", 100);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(std::string(back->begin(), back->end()), "tip");
  ASSERT_TRUE(store.write("tips/new.avtip", "again").ok());
  EXPECT_EQ(store.read("tips/new.avtip", 100)->size(), 5u);
  EXPECT_EQ(store.write("../escape", "x").error().text, "invalid store file name `../escape`");
  EXPECT_FALSE(fs::exists(dir / "escape"));

  ASSERT_TRUE(store.remove("tips/new.avtip").ok());
  EXPECT_FALSE(fs::exists(dir / "store" / "tips" / "new.avtip"));
  EXPECT_TRUE(store.remove("tips/new.avtip").ok());  // already gone
  EXPECT_FALSE(store.remove(".x").ok());
}

}  // namespace
}  // namespace av::engine
