// Automation roots, path rules and file access beneath the roots, including
// attempts to leave them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "automation/security.h"
#include "automation/security_internal.h"

namespace av::automation {
namespace {

namespace fs = std::filesystem;
using detail::BeneathMode;

TEST(AutomationPath, Rules) {
  const struct {
    const char* path;
    const char* reason;  // nullptr: passes
  } cases[] = {
      {"", "path is empty"},
      {"a\\b:c", "alternate separators are not allowed; use `/`"},
      {"/x.png", "absolute paths are not allowed"},
      {"C:/x.png", "drive, device and stream prefixes are not allowed"},
      {"a.png:stream", "drive, device and stream prefixes are not allowed"},
      {"x/../y.png", "parent traversal is not allowed"},
      {"..", "parent traversal is not allowed"},
      {"x//y.png", "empty path components are not allowed"},
      {"x/", "empty path components are not allowed"},
      {"./x.png", "`.` path components are not allowed"},
      {"notes./a.png", "path components ending in a dot or space are not allowed"},
      {"a /b.png", "path components ending in a dot or space are not allowed"},
      {"a.png ", "path components ending in a dot or space are not allowed"},
      {"...", "path components ending in a dot or space are not allowed"},
      {"con.txt", "reserved device names are not allowed"},
      {"Aux", "reserved device names are not allowed"},
      {"lpt1.tar.gz", "reserved device names are not allowed"},
      {"x/COM9", "reserved device names are not allowed"},
      {"conout$.log", "reserved device names are not allowed"},
      {"com0.txt", nullptr},
      {"conin.txt", nullptr},
      {"console.txt", nullptr},
      {".con", nullptr},
      {".hidden", nullptr},
      {"out/sub/a b.png", nullptr},
  };
  for (const auto& k : cases) {
    auto r = check_automation_path(k.path);
    if (!k.reason) {
      ASSERT_TRUE(r.ok()) << k.path;
      EXPECT_EQ(r.value(), k.path);
    } else {
      ASSERT_FALSE(r.ok()) << k.path;
      EXPECT_EQ(r.error().kind, AutomationErrorKind::Rejected);
      EXPECT_EQ(r.error().message,
                std::string("automation path rejected: ") + k.reason + ": `" + k.path + "`");
    }
  }
}

class AutomationFiles : public ::testing::TestWithParam<BeneathMode> {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "av_roots_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    base_ = tmpl;
    fs::create_directories(base_ + "/root/sub");
    fs::create_directories(base_ + "/outside");
    put("root/a.txt", "inside");
    put("root/sub/b.txt", "deeper");
    put("outside/secret.txt", "secret");
    auto g = configure_automation_grants(base_ + "/root", base_ + "/root");
    ASSERT_TRUE(g.ok());
    grants_ = g.value();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  void put(const std::string& rel, const std::string& content) {
    std::ofstream(base_ + "/" + rel, std::ios::binary) << content;
  }
  std::string get(const std::string& rel) {
    std::ifstream in(base_ + "/" + rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The read's bytes, or its error's display text.
  std::string read(const std::string& path) {
    auto r = detail::read_automation_file_with(grants_.read, path, GetParam());
    if (!r.ok()) return "error: " + automation_error_display(r.error());
    return std::string(r.value().begin(), r.value().end());
  }
  std::string write(const std::string& path, const std::string& bytes) {
    auto r = detail::write_automation_file_with(grants_.write, path, bytes, GetParam(), 0, 0);
    return r.ok() ? "ok" : "error: " + automation_error_display(r.error());
  }
  int entries(const std::string& rel) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(base_ + "/" + rel)) ++n;
    return n;
  }
  std::string base_;
  AutomationGrants grants_;
};

TEST_P(AutomationFiles, ReadsAndWritesBeneathTheRoots) {
  EXPECT_EQ(read("a.txt"), "inside");
  EXPECT_EQ(read("sub/b.txt"), "deeper");
  EXPECT_EQ(write("sub/new.txt", "fresh"), "ok");
  EXPECT_EQ(get("root/sub/new.txt"), "fresh");
  EXPECT_EQ(write("a.txt", "replaced"), "ok");
  EXPECT_EQ(get("root/a.txt"), "replaced");
  EXPECT_EQ(entries("root"), 2);  // no temporary left
  EXPECT_EQ(read("missing.txt"),
            "error: I/O: automation read `missing.txt` failed (NotFound): No such file or "
            "directory (os error 2)");
}

TEST_P(AutomationFiles, RulesComeBeforeTheGrant) {
  AutomationGrants none;
  auto r = read_automation_file(none.read, "../x");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "automation path rejected: parent traversal is not allowed: `../x`");
  r = read_automation_file(none.read, "x");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(automation_error_display(r.error()),
            "automation filesystem access is not granted: read authority is absent");
  auto w = write_automation_file(none.write, "x", "y");
  ASSERT_FALSE(w.ok());
  EXPECT_EQ(automation_error_display(w.error()),
            "automation filesystem access is not granted: write authority is absent");
}

TEST_P(AutomationFiles, LinksLeadingOutsideAreRefused) {
  ASSERT_EQ(::symlink((base_ + "/outside/secret.txt").c_str(), (base_ + "/root/link.txt").c_str()), 0);
  ASSERT_EQ(::symlink((base_ + "/outside").c_str(), (base_ + "/root/out").c_str()), 0);
  ASSERT_EQ(::symlink("../outside", (base_ + "/root/rel").c_str()), 0);
  // The last component a link: not a regular file.
  EXPECT_EQ(read("link.txt"), "error: automation read path is not a regular file: `link.txt`");
  // Through a link to a folder outside, absolute or relative (`..` inside
  // the link): never resolved.
  for (const char* p : {"out/secret.txt", "rel/secret.txt"}) {
    const std::string r = read(p);
    EXPECT_EQ(r.rfind("error: I/O: automation read `", 0), 0u) << r;
    EXPECT_EQ(r.find("secret\""), std::string::npos);
    EXPECT_NE(r, "secret");
    const std::string w = write(std::string(p) + ".2", "x");
    EXPECT_EQ(w.rfind("error: I/O: automation write `", 0), 0u) << w;
  }
  EXPECT_EQ(entries("outside"), 1);
}

TEST_P(AutomationFiles, FifoAndFolderAreRefusedWithoutBlocking) {
  ASSERT_EQ(::mkfifo((base_ + "/root/pipe").c_str(), 0600), 0);
  EXPECT_EQ(read("pipe"), "error: automation read path is not a regular file: `pipe`");
  EXPECT_EQ(read("sub"), "error: automation read path is not a regular file: `sub`");
}

TEST_P(AutomationFiles, WriteIntoMissingFolderLeavesNoTemporary) {
  EXPECT_EQ(write("nope/a.png", "x"),
            "error: I/O: automation write `nope/a.png` failed (NotFound): No such file or "
            "directory (os error 2)");
  EXPECT_EQ(entries("root"), 2);
  // A folder in the target's place: the rename fails, nothing is left.
  fs::create_directories(base_ + "/root/sub/dir");
  put("root/sub/dir/x", "kept");
  const std::string w = write("sub/dir", "y");
  EXPECT_EQ(w.rfind("error: I/O: automation write `sub/dir` failed (IsADirectory)", 0), 0u) << w;
  EXPECT_EQ(entries("root/sub"), 2);
  EXPECT_EQ(get("root/sub/dir/x"), "kept");
}

INSTANTIATE_TEST_SUITE_P(Resolution, AutomationFiles,
                         ::testing::Values(BeneathMode::Auto, BeneathMode::ComponentWalk));

TEST(AutomationRoots, OpeningRoots) {
  auto none = open_automation_root("read", std::nullopt);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none.value(), nullptr);
  auto empty = open_automation_root("write", std::string());
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(automation_error_display(empty.error()), "automation write root is empty");
  auto file = open_automation_root("read", std::string("/proc/self/status"));
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(automation_error_display(file.error()),
            "I/O: cannot open automation read root `/proc/self/status`: Not a directory (os error 20)");
  // The read root fails first; the write root is not looked at.
  auto both = configure_automation_grants(std::string(), std::string());
  ASSERT_FALSE(both.ok());
  EXPECT_EQ(both.error().message, "automation read root is empty");
  // Held open as a close-on-exec anchor.
  auto root = open_automation_root("read", std::string("/tmp"));
  ASSERT_TRUE(root.ok());
  const int flags = ::fcntl(root.value()->fd(), F_GETFD);
  EXPECT_NE(flags & FD_CLOEXEC, 0);
  EXPECT_EQ(::fcntl(root.value()->fd(), F_GETFL) & O_PATH, O_PATH);
}

TEST(AutomationRoots, TemporaryNames) {
  const std::string a = core::temp_file_name("pic.png");
  const std::string b = core::temp_file_name("pic.png");
  EXPECT_NE(a, b);
  const std::string prefix = ".pic.png." + std::to_string(::getpid()) + "-";
  EXPECT_EQ(a.rfind(prefix, 0), 0u);
  EXPECT_TRUE(a.ends_with(".avsave.tmp"));
  // The name is cut to 64 characters (not bytes).
  const std::string long_name = std::string(70, 'x');
  EXPECT_EQ(core::temp_file_name(long_name).rfind("." + std::string(64, 'x') + ".", 0), 0u);
  std::string accents;
  for (int i = 0; i < 70; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(core::temp_file_name(accents).rfind("." + accents.substr(0, 128) + ".", 0), 0u);
}

}  // namespace
}  // namespace av::automation
