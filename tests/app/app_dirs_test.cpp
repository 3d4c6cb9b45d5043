#include "app/app_dirs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_env.h"

namespace av::app {
namespace {
namespace fs = std::filesystem;
using testing::fixed_env;
using testing::TempDir;

struct DirCase {
  const char* name;
  bool config_override;
  bool xdg;
  bool home;
  std::vector<std::string> markers;  // files beside the executable ("dir:" a folder)
  bool exe_dir_writable;
  SettingsDirOrigin origin;
  std::string expected_dir;  // relative to the temporary folder; "" none
  std::string marker_in_note;  // "" when no note
};

TEST(ResolveSettingsDir, Table) {
  const DirCase cases[] = {
      {"override wins over a marker", true, true, true, {"portable.txt"}, true,
       SettingsDirOrigin::Override, "override", ""},
      {"xdg folder", false, true, true, {}, true, SettingsDirOrigin::Platform, "xdg/Quillmere", ""},
      {"home folder without xdg", false, false, true, {}, true, SettingsDirOrigin::Platform,
       "home/.config/Quillmere", ""},
      {"nothing at all", false, false, false, {}, true, SettingsDirOrigin::Platform, "", ""},
      {"a folder named like the marker", false, true, false, {"dir:portable.txt"}, true,
       SettingsDirOrigin::Platform, "xdg/Quillmere", ""},
      {"portable", false, true, false, {"Quillmere.portable"}, true, SettingsDirOrigin::Portable,
       "exe/Quillmere Data", ""},
      {"both markers, first named", false, true, false, {"Quillmere.portable", "portable.txt"}, false,
       SettingsDirOrigin::Platform, "xdg/Quillmere", "portable.txt"},
      {"not writable, no user folder", false, false, false, {"portable.txt"}, false,
       SettingsDirOrigin::Platform, "", "portable.txt"},
  };
  for (const DirCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir t;
    const fs::path exe = t.path / "exe";
    fs::create_directories(exe);
    for (const std::string& m : c.markers) {
      if (m.starts_with("dir:")) {
        fs::create_directories(exe / m.substr(4));
      } else {
        testing::write_file(exe / m, "");
      }
    }
    if (!c.exe_dir_writable) {
      // The folder to create is blocked by a file of its name: this fails
      // for root too.
      testing::write_file(exe / "Quillmere Data", "");
    }
    std::map<std::string, std::string> env;
    if (c.config_override) env["AMBERVALE_CONFIG_DIR"] = t.str("override");
    if (c.xdg) env["XDG_CONFIG_HOME"] = t.str("xdg");
    if (c.home) env["HOME"] = t.str("home");
    env["AMBERVALE_UNUSED"] = "";
    SettingsDirInputs in{exe.string(), fixed_env(env), 4242};
    const SettingsDir d = resolve_settings_dir(in);
    EXPECT_EQ(d.origin, c.origin);
    if (c.expected_dir.empty()) {
      EXPECT_FALSE(d.dir);
    } else {
      EXPECT_EQ(d.dir, t.str(c.expected_dir));
    }
    if (c.marker_in_note.empty()) {
      EXPECT_FALSE(d.note);
    } else {
      ASSERT_TRUE(d.note);
      const std::string fallback = d.dir ? *d.dir : "nowhere (no user folder found)";
      EXPECT_EQ(*d.note, "portable mode (" + (exe / c.marker_in_note).string() + " found) but " +
                             (exe / "Quillmere Data").string() +
                             " isn't writable (Not a directory (os error 20)); settings are kept in " +
                             fallback + " instead");
    }
    // No probe file stays behind, and the override left the folder alone.
    EXPECT_FALSE(fs::exists(exe / "Quillmere Data" / ".write-test-4242") &&
                 fs::is_directory(exe / "Quillmere Data"));
    if (c.origin == SettingsDirOrigin::Override) {
      EXPECT_FALSE(fs::exists(exe / "Quillmere Data"));
    }
  }
}

TEST(ResolveSettingsDir, EmptyOverrideCountsAsUnset) {
  TempDir t;
  SettingsDirInputs in{std::nullopt,
                       fixed_env({{"AMBERVALE_CONFIG_DIR", ""}, {"XDG_CONFIG_HOME", t.str()}}), 1};
  const SettingsDir d = resolve_settings_dir(in);
  EXPECT_EQ(d.origin, SettingsDirOrigin::Platform);
  EXPECT_EQ(d.dir, t.str("Quillmere"));
}

TEST(SaveBytesAtomically, WritesOrNamesTheError) {
  TempDir t;
  EXPECT_FALSE(save_bytes_atomically(t.str("a.json"), "{}"));
  EXPECT_EQ(testing::read_file(t.path / "a.json"), "{}");
  // Missing folders are created; a file where a folder should be is an error.
  EXPECT_FALSE(save_bytes_atomically(t.str("missing/a.json"), "{}"));
  ASSERT_FALSE(save_bytes_atomically(t.str("file"), "x"));
  const auto err = save_bytes_atomically(t.str("file/a.json"), "{}");
  ASSERT_TRUE(err);
  EXPECT_NE(err->find("(os error 20)"), std::string::npos) << *err;
}

}  // namespace
}  // namespace av::app
