// The atomic write's decisions, through a file system that fails on demand:
// taken temporary names, refused renames and their retries, the failure
// texts by kind, and the temporary removed on every failure. The real file
// system writes in a real folder; the fake one only records.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/atomic_file.h"

namespace av::core {
namespace {

// Passes every call to the real file system unless told to fail it.
class ScriptedFiles : public SaveFileSystem {
 public:
  int exists_first = 0;        // write_new_file answers EEXIST this many times
  int write_error = 0;         // then fails with this errno (0: really writes)
  int rename_errors = 0;       // rename fails this many times...
  int rename_error = EACCES;   // ...with this errno
  bool fail_copy = false;
  mutable std::vector<std::string> written, removed, renamed, synced, copied;

  Result<Done, IoError> write_new_file(const std::string& path,
                                       std::string_view bytes) const override {
    written.push_back(path);
    if (exists_left_ > 0 || (exists_left_ == -1 && exists_first > 0)) {
      if (exists_left_ == -1) exists_left_ = exists_first;
      if (exists_left_-- > 0) return Err{IoError::from_errno(EEXIST)};
    }
    if (write_error) return Err{IoError::from_errno(write_error)};
    return real_save_file_system().write_new_file(path, bytes);
  }
  Result<Done, IoError> rename(const std::string& from, const std::string& to) const override {
    renamed.push_back(from);
    if (renames_failed_ < rename_errors) {
      ++renames_failed_;
      return Err{IoError::from_errno(rename_error)};
    }
    return real_save_file_system().rename(from, to);
  }
  Result<Done, IoError> remove_file(const std::string& path) const override {
    removed.push_back(path);
    return real_save_file_system().remove_file(path);
  }
  Result<Done, IoError> sync_folder(const std::string& path) const override {
    synced.push_back(path);
    return Done{};
  }
  Result<Done, IoError> copy_permissions(const std::string& from,
                                         const std::string& to) const override {
    copied.push_back(to);
    if (fail_copy) return Err{IoError::from_errno(EIO)};
    return real_save_file_system().copy_permissions(from, to);
  }

 private:
  mutable int exists_left_ = -1;
  mutable int renames_failed_ = 0;
};

class AtomicSeam : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "av_seam_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::all, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::set<std::string> names() const {
    std::set<std::string> n;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      n.insert(e.path().filename().string());
    return n;
  }
  std::string dir_;
};

TEST(TempFileName, FormAndSequence) {
  const std::string pid = std::to_string(::getpid());
  const std::string a = temp_file_name("photo.qlmr");
  const std::string b = temp_file_name("photo.qlmr");
  const std::string prefix = ".photo.qlmr." + pid + "-";
  ASSERT_EQ(a.rfind(prefix, 0), 0u) << a;
  ASSERT_EQ(a.substr(a.size() - 11), ".avsave.tmp");
  const auto seq = [&](const std::string& s) {
    return std::stoull(s.substr(prefix.size(), s.size() - prefix.size() - 11));
  };
  EXPECT_EQ(seq(b), seq(a) + 1);
  // The first 64 characters, counted as Unicode scalar values.
  const std::string long_name(80, 'n');
  EXPECT_EQ(temp_file_name(long_name).rfind("." + std::string(64, 'n') + "." + pid + "-", 0), 0u);
  const std::string accented = std::string(63, 'a') + "\xc3\xa9" + "zz";
  EXPECT_EQ(temp_file_name(accented).rfind("." + std::string(63, 'a') + "\xc3\xa9." + pid, 0), 0u);
  // Invalid UTF-8 is replaced, never copied.
  EXPECT_EQ(temp_file_name("a\xff").rfind(".a\xef\xbf\xbd.", 0), 0u);
}

TEST_F(AtomicSeam, SevenTakenNamesThenSuccessEightTakenFail) {
  const std::string path = dir_ + "/doc.qlmr";
  ScriptedFiles seven;
  seven.exists_first = 7;
  ASSERT_TRUE(write_file_atomic(seven, 1, 7, path, "body").ok());
  EXPECT_EQ(seven.written.size(), 8u);
  EXPECT_EQ(std::set<std::string>(seven.written.begin(), seven.written.end()).size(), 8u);
  EXPECT_EQ(read(path), "body");
  EXPECT_EQ(seven.synced, std::vector<std::string>{dir_});

  ScriptedFiles eight;
  eight.exists_first = 8;
  auto r = write_file_atomic(eight, 1, 7, path, "other");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().os_error, EEXIST);
  EXPECT_EQ(r.error().text(), dir_ + ": could not create a temporary file");
  EXPECT_EQ(read(path), "body");
  EXPECT_TRUE(eight.renamed.empty());
}

TEST_F(AtomicSeam, WriteFailuresByKind) {
  const std::string path = dir_ + "/doc.qlmr";
  std::ofstream(path) << "old";
  struct Case {
    int error;
    std::string text;
  };
  const std::string note = "; the original file was not changed";
  const Case cases[] = {
      {EACCES, "cannot save " + path + ": the folder " + dir_ +
                   " is not writable (Permission denied (os error 13))" + note},
      {EROFS, "cannot save " + path + ": the folder " + dir_ +
                  " is not writable (Read-only file system (os error 30))" + note},
      {ENOSPC, "cannot save " + path + ": the disk is full (No space left on device (os error 28))" +
                   note},
      {EIO, "cannot save " + path + ": Input/output error (os error 5)" + note},
  };
  for (const Case& c : cases) {
    ScriptedFiles files;
    files.write_error = c.error;
    auto r = write_file_atomic(files, 1, 7, path, "new");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().os_error, c.error);
    EXPECT_EQ(r.error().text(), c.text);
    // The temporary name is removed (its result ignored), the target kept.
    EXPECT_EQ(files.removed, files.written);
    EXPECT_EQ(read(path), "old");
  }
  EXPECT_EQ(names(), std::set<std::string>{"doc.qlmr"});
}

TEST_F(AtomicSeam, RefusedRenamesAreRetriedWithADoublingDelay) {
  const std::string path = dir_ + "/doc.qlmr";
  std::ofstream(path) << "old";
  ScriptedFiles twice;
  twice.rename_errors = 2;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(write_file_atomic(twice, 10, 7, path, "new").ok());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  EXPECT_EQ(twice.renamed.size(), 3u);
  EXPECT_EQ(read(path), "new");

  // Refused on every one of the 8 attempts: the locked-file text, the old
  // file unchanged and no temporary left.
  ScriptedFiles always;
  always.rename_errors = 100;
  auto r = write_file_atomic(always, 1, 7, path, "newer");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(always.renamed.size(), 8u);
  EXPECT_EQ(r.error().os_error, EACCES);
  EXPECT_EQ(r.error().text(), "cannot save " + path +
                                  ": the file is locked or read-only (Permission denied (os error "
                                  "13)); the original file was not changed");
  EXPECT_EQ(read(path), "new");
  EXPECT_EQ(names(), std::set<std::string>{"doc.qlmr"});
}

TEST_F(AtomicSeam, RenameFailuresByKind) {
  const std::string path = dir_ + "/doc.qlmr";
  const std::string note = "; the original file was not changed";
  struct Case {
    int error;
    std::size_t attempts;
    std::string text;
  };
  const Case cases[] = {
      {EXDEV, 1,
       "cannot save " + path +
           ": the temporary file is on a different volume than the destination (Invalid "
           "cross-device link (os error 18))" +
           note},
      // Error 17 is "file exists" here, not a different volume.
      {EEXIST, 1, "cannot save " + path + ": File exists (os error 17)" + note},
      {EPERM, 4,
       "cannot save " + path + ": the file is locked or read-only (Operation not permitted (os "
                               "error 1))" +
           note},
  };
  for (const Case& c : cases) {
    ScriptedFiles files;
    files.rename_errors = 100;
    files.rename_error = c.error;
    auto r = write_file_atomic(files, 1, 3, path, "x");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(files.renamed.size(), c.attempts) << c.error;
    EXPECT_EQ(r.error().os_error, c.error);
    EXPECT_EQ(r.error().text(), c.text);
    EXPECT_TRUE(names().empty());
  }
}

TEST_F(AtomicSeam, PermissionsOfAnExistingTargetAreCopiedAndAFailedCopyIsIgnored) {
  const std::string path = dir_ + "/doc.qlmr";
  std::ofstream(path) << "old";
  ::chmod(path.c_str(), 0640);
  ScriptedFiles files;
  ASSERT_TRUE(write_file_atomic(files, 1, 7, path, "new").ok());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(files.copied.size(), 1u);

  ScriptedFiles failing;
  failing.fail_copy = true;
  ASSERT_TRUE(write_file_atomic(failing, 1, 7, path, "newer").ok());
  EXPECT_EQ(read(path), "newer");

  // A new target has nothing to copy from.
  ScriptedFiles fresh;
  ASSERT_TRUE(write_file_atomic(fresh, 1, 7, dir_ + "/fresh", "f").ok());
  EXPECT_TRUE(fresh.copied.empty());
}

TEST_F(AtomicSeam, AReadOnlyTargetIsKeptLikeALockedFile) {
  // The real file system refuses to replace a file its owner may not write,
  // even for root, whose rename would otherwise replace it.
  const std::string path = dir_ + "/locked.qlmr";
  std::ofstream(path) << "old";
  ::chmod(path.c_str(), 0444);
  auto r = write_file_atomic(real_save_file_system(), 1, 2, path, "new");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().os_error, EACCES);
  EXPECT_NE(r.error().text().find("the file is locked or read-only"), std::string::npos);
  EXPECT_EQ(read(path), "old");
  EXPECT_EQ(names(), std::set<std::string>{"locked.qlmr"});
}

TEST_F(AtomicSeam, ASymbolicLinkIsReplacedAtItsDestination) {
  const std::string real = dir_ + "/real.qlmr";
  const std::string link = dir_ + "/link.qlmr";
  std::ofstream(real) << "old";
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  ASSERT_TRUE(write_file_atomic(link, "new").ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read(real), "new");
}

TEST_F(AtomicSeam, PathsWithoutAFileNameAndBareNames) {
  for (const std::string& bad : std::vector<std::string>{"/", ".", "", dir_ + "/.."}) {
    auto r = write_file_atomic(bad, "x");
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().os_error, EINVAL);
    EXPECT_EQ(r.error().text(), bad + ": not a file path");
  }
  // A bare name is written through a temporary in ".".
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  ScriptedFiles files;
  auto r = write_file_atomic(files, 1, 7, "bare.qlmr", "b");
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(files.written.size(), 1u);
  EXPECT_EQ(files.written[0].rfind("./.bare.qlmr.", 0), 0u);
  EXPECT_EQ(files.synced, std::vector<std::string>{"."});
  EXPECT_EQ(read(dir_ + "/bare.qlmr"), "b");
}

}  // namespace
}  // namespace av::core
