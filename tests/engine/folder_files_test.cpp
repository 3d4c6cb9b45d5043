// The files of a folder chosen by extension.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/folder_files.h"

namespace av::engine {
namespace {

namespace fs = std::filesystem;

class FolderFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "av_folder_files_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    for (const char* name : {"photo.JPG", "scan.Tiff", "archive.tar.gz", "notes.txt", ".psd",
                             "name.", "raw.orf", "raw.rw2", "Frame.PNG", "x.ICM", "x.icc.bak",
                             "doc.qlmr", "noext"})
      std::ofstream(dir / name) << "x";
    fs::create_directory(dir / "sub.png");
    fs::create_symlink(dir / "photo.JPG", dir / "link.png");
    // Not valid UTF-8.
    std::ofstream(dir / std::string("bad\xff.png")) << "x";
  }
  void TearDown() override { fs::remove_all(dir); }

  std::vector<std::string> names(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir;
};

TEST_F(FolderFiles, OpenableFiles) {
  std::error_code ec;
  const auto got = openable_files_in_dir(dir, ec);
  EXPECT_FALSE(ec);
  std::vector<fs::path> paths(got.begin(), got.end());
  EXPECT_EQ(names(paths), (std::vector<std::string>{"Frame.PNG", "doc.qlmr", "photo.JPG",
                                                    "scan.Tiff"}));
  for (const std::string& p : got) EXPECT_EQ(fs::path(p).parent_path(), dir);
}

TEST_F(FolderFiles, FramesAndProfiles) {
  std::error_code ec;
  EXPECT_EQ(names(image_frames_in_folder(dir, ec)),
            (std::vector<std::string>{"Frame.PNG", "doc.qlmr", "link.png", "photo.JPG",
                                      "scan.Tiff", "sub.png"}));
  EXPECT_EQ(names(icc_profiles_in_folder(dir, ec)), (std::vector<std::string>{"x.ICM"}));
}

TEST_F(FolderFiles, MissingFolderIsTheCallersError) {
  std::error_code ec;
  EXPECT_TRUE(openable_files_in_dir(dir / "absent", ec).empty());
  EXPECT_TRUE(ec);
}

TEST(FileNameExtension, Rules) {
  for (const auto& [name, ext] : std::vector<std::pair<std::string, std::string>>{
           {"a.png", "png"}, {"archive.tar.gz", "gz"}, {".psd", ""}, {"name.", ""},
           {"..", ""}, {".", ""}, {"noext", ""}, {"a.b.", ""}, {".x.TIF", "TIF"}}) {
    EXPECT_EQ(file_name_extension(name), ext) << name;
  }
}

}  // namespace
}  // namespace av::engine
