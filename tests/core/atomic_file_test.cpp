// Atomic file replacement: the new bytes in place, or the old file as it was
// and no temporary left behind.

#include "core/atomic_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace av::core {
namespace {

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "av_atomic_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  int entries() const {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++n;
    return n;
  }
  std::string dir_;
};

TEST_F(AtomicFile, CreatesAndReplaces) {
  const std::string path = dir_ + "/a.json";
  ASSERT_TRUE(write_file_atomic(path, "first").ok());
  EXPECT_EQ(read(path), "first");
  const std::string binary("x\0y", 3);
  ASSERT_TRUE(write_file_atomic(path, binary).ok());
  EXPECT_EQ(read(path), binary);
  ASSERT_TRUE(write_file_atomic(path, "").ok());
  EXPECT_EQ(read(path), "");
  EXPECT_EQ(entries(), 1);
}

TEST_F(AtomicFile, MissingFoldersAreCreated) {
  const std::string path = dir_ + "/no/such/a.json";
  ASSERT_TRUE(write_file_atomic(path, "x").ok());
  EXPECT_EQ(read(path), "x");
}

TEST_F(AtomicFile, AFolderThatCannotBeCreatedFailsBeforeAnyFile) {
  std::ofstream(dir_ + "/plain") << "file";
  auto r = write_file_atomic(dir_ + "/plain/sub/a.json", "x");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().os_error, ENOTDIR);
  EXPECT_EQ(r.error().text(), "cannot create the folder " + dir_ +
                                  "/plain/sub: Not a directory (os error 20)");
  EXPECT_EQ(entries(), 1);
}

TEST_F(AtomicFile, FailedRenameLeavesTheTargetAndNoTemporary) {
  // A folder in the target's place cannot be replaced by a file.
  const std::string path = dir_ + "/target";
  std::filesystem::create_directory(path);
  std::ofstream(path + "/inside") << "kept";
  auto r = write_file_atomic(path, "new");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().text().find("(os error"), std::string::npos);
  EXPECT_EQ(read(path + "/inside"), "kept");
  EXPECT_EQ(entries(), 1);
}

}  // namespace
}  // namespace av::core
