// The bundle written as a folder (incremental saves, re-verification, links
// and stale files), the recovery records and the autosave manager, with a
// temporary folder and a clock of the test's own.

#include "format/bundle/autosave.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "format/bundle/bundle.h"
#include "raster/surface.h"

namespace {

using namespace av;
namespace fs = std::filesystem;
using color::ColorMode;
using color::PixelFormat;
using color::SampleDepth;

const PixelFormat kRgba{ColorMode::Rgb, SampleDepth::U8, true};

class TempFolder {
 public:
  TempFolder() {
    static int n = 0;
    path_ = fs::temp_directory_path() /
            ("autosave_test_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_text(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A document with `tiles` distinct tiles in one layer.
doc::Document tiled_document(std::string name, int tiles, float shade = 0.5f) {
  doc::Document d = doc::document_new(std::move(name), 256 * tiles, 256, ColorMode::Rgb,
                                      SampleDepth::U8);
  raster::Surface s = raster::surface_new(kRgba);
  for (int tx = 0; tx < tiles; ++tx) {
    const std::vector<float> px{shade, tx / 16.0f, 0.25f, 1.0f};
    raster::surface_set_pixel_f32(s, tx * 256 + 5, 5, px);
  }
  doc::Layer layer{doc::LayerContent{std::move(s)}};
  layer.name = "Tiles";
  d.layers.push_back(std::move(layer));
  return d;
}

std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  if (!fs::exists(dir)) return names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const raster::Surface& layer_surface(const doc::Document& d) {
  return std::get<raster::Surface>(d.layers.back().content.value);
}

TEST(RecoveryKey, Sanitize) {
  EXPECT_EQ(format::sanitize_key("Portrait été 2024.qlmr"), "Portrait__t__2024_qlmr");
  EXPECT_EQ(format::sanitize_key(""), "untitled");
  EXPECT_EQ(format::sanitize_key("a-b_c"), "a-b_c");
  EXPECT_EQ(format::sanitize_key("../x"), "___x");
}

TEST(BundleFolder, SavesIncrementallyAndOpensLikeAnArchive) {
  TempFolder tmp;
  const std::string dir = (tmp.path() / "doc.amvale").string();
  doc::Document d = tiled_document("Folder", 4);
  format::BundleStore store;

  // Leftovers of another save: a stale tile, an unrelated file, a thumbnail.
  fs::create_directories(fs::path(dir) / "tiles");
  write_text(fs::path(dir) / "tiles" / (std::string(64, 'a') + ".zst"), "stale");
  write_text(fs::path(dir) / "tiles" / "notes.txt", "keep");
  write_text(fs::path(dir) / "thumb.png", "old");

  auto first = format::write_bundle_folder(store, d, dir);
  ASSERT_TRUE(first.ok()) << first.error().text();
  EXPECT_EQ(first.value().tiles, 4u);
  EXPECT_EQ(first.value().tiles_written, 4u);
  EXPECT_EQ(first.value().files_removed, 1u);
  EXPECT_FALSE(fs::exists(fs::path(dir) / "thumb.png"));
  EXPECT_TRUE(fs::exists(fs::path(dir) / "tiles" / "notes.txt"));
  auto opened = format::open_bundle_path(dir);
  ASSERT_TRUE(opened.ok()) << opened.error().text();
  EXPECT_EQ(layer_surface(opened.value()), layer_surface(d));

  // Unchanged: nothing is written, the manifest is the same.
  const std::string manifest = read_text(fs::path(dir) / "manifest.json");
  auto second = format::write_bundle_folder(store, d, dir);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value().tiles_written, 0u);
  EXPECT_EQ(second.value().tiles_reused, 4u);
  EXPECT_EQ(read_text(fs::path(dir) / "manifest.json"), manifest);

  // A tile edited in place between two saves gets a new key; its old file
  // goes, and the copy holds the new pixels.
  const std::vector<float> red{1.0f, 0.0f, 0.0f, 1.0f};
  raster::surface_set_pixel_f32(std::get<raster::Surface>(d.layers.back().content.value), 6, 6,
                                red);
  auto third = format::write_bundle_folder(store, d, dir);
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(third.value().tiles_written, 1u);
  EXPECT_EQ(third.value().files_removed, 1u);
  EXPECT_EQ(files_in(fs::path(dir) / "tiles").size(), 5u);  // 4 tiles and notes.txt
  auto reopened = format::open_bundle_path(dir);
  ASSERT_TRUE(reopened.ok());
  EXPECT_EQ(layer_surface(reopened.value()), layer_surface(d));
}

TEST(BundleFolder, DamagedFilesAreRewrittenAndLinksNeverFollowed) {
  TempFolder tmp;
  const fs::path dir = tmp.path() / "doc.amvale";
  const doc::Document d = tiled_document("Damage", 3);
  struct Case {
    const char* what;
    std::uint64_t budget;
    bool keep_time;  // damage that keeps the size and the time
    std::uint64_t rewritten;
  };
  const Case cases[] = {
      {"time changed", 0, false, 1},
      {"same time, no re-verification", 0, true, 0},
      {"same time, re-verified", 16777216, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    format::BundleStore store;
    store.reverify_budget_bytes = c.budget;
    ASSERT_TRUE(format::write_bundle_folder(store, d, dir.string()).ok());
    const fs::path victim = fs::path(dir) / "tiles" / files_in(dir / "tiles")[1];
    struct stat before {};
    ASSERT_EQ(::stat(victim.c_str(), &before), 0);
    std::string bytes = read_text(victim);
    bytes[bytes.size() / 2] ^= 0x55;
    write_text(victim, bytes);
    if (c.keep_time) {
      const struct timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, victim.c_str(), times, 0), 0);
    }
    auto again = format::write_bundle_folder(store, d, dir.string());
    ASSERT_TRUE(again.ok()) << again.error().text();
    EXPECT_EQ(again.value().tiles_written, c.rewritten);
    EXPECT_EQ(format::open_bundle_path(dir.string()).ok(), c.rewritten == 1);
  }

  // A link in the tiles folder is replaced by a file; its target is untouched.
  fs::remove_all(dir);
  format::BundleStore store;
  ASSERT_TRUE(format::write_bundle_folder(store, d, dir.string()).ok());
  const std::string name = files_in(dir / "tiles")[0];
  const fs::path outside = tmp.path() / "outside";
  write_text(outside, "outside");
  fs::remove(dir / "tiles" / name);
  fs::create_symlink(outside, dir / "tiles" / name);
  format::BundleStore fresh;
  ASSERT_TRUE(format::write_bundle_folder(fresh, d, dir.string()).ok());
  EXPECT_EQ(read_text(outside), "outside");
  EXPECT_FALSE(fs::is_symlink(dir / "tiles" / name));
  EXPECT_TRUE(format::open_bundle_path(dir.string()).ok());
}

// Waits (bounded) until the manager reports the revision.
std::vector<format::AutosaveReport> wait_for(format::AutosaveManager& m, std::uint64_t revision) {
  std::vector<format::AutosaveReport> all;
  for (int i = 0; i < 2000; ++i) {
    for (auto& r : m.poll_autosave_outcomes()) all.push_back(std::move(r));
    if (!all.empty() && all.back().revision == revision) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return all;
}

TEST(Autosave, BurstsCoalesceAndTheCopyReopens) {
  TempFolder tmp;
  const std::string folder = (tmp.path() / "Recovery").string();
  format::AutosaveManager manager(folder, "run1", [] { return std::uint64_t{1000}; });
  const doc::Document d = tiled_document("Coalesce", 8);
  for (std::uint64_t revision = 1; revision <= 4; ++revision) {
    doc::Document copy = d;
    copy.name = "rev " + std::to_string(revision);
    EXPECT_EQ(manager.start_autosave(std::make_shared<const doc::Document>(std::move(copy)),
                                     revision, "/pictures/a.qlmr"),
              std::nullopt);
  }
  const auto reports = wait_for(manager, 4);
  ASSERT_FALSE(reports.empty());
  // The first save may start before the rest arrive; 2 and 3 are never saved.
  EXPECT_LE(reports.size(), 2u);
  for (const auto& r : reports) {
    EXPECT_TRUE(r.revision == 1 || r.revision == 4) << r.revision;
    EXPECT_EQ(r.error, std::nullopt);
    EXPECT_EQ(r.document_id, d.id);
  }
  const std::string key = "doc-run1-" + std::to_string(d.id);
  const auto entries = format::list_recovery_entries(folder);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].info, (format::RecoveryInfo{key, "rev 4", "/pictures/a.qlmr", 1000, 4}));
  EXPECT_EQ(files_in(folder),
            (std::vector<std::string>{key + ".amvale", key + ".json"}));
  EXPECT_FALSE(fs::exists(fs::path(folder) / (key + ".amvale") / "thumb.png"));

  const auto restorable = manager.scan_recovery_folder();
  ASSERT_EQ(restorable.size(), 1u);
  EXPECT_EQ(restorable[0].document.name, "rev 4");
  EXPECT_EQ(layer_surface(restorable[0].document), layer_surface(d));
}

TEST(Autosave, DiscardLeavesNothingBehind) {
  TempFolder tmp;
  const std::string folder = (tmp.path() / "Recovery").string();
  const doc::Document d = tiled_document("Discard", 16);
  {
    format::AutosaveManager manager(folder, "run2");
    // Discarded right after submission: the save may be running.
    ASSERT_EQ(manager.start_autosave(std::make_shared<const doc::Document>(d), 1, std::nullopt),
              std::nullopt);
    EXPECT_TRUE(manager.discard_autosave(d.id).ok());
    // Discarded after a finished save.
    doc::Document other = tiled_document("Other", 2);
    manager.set_autosave_key(other.id, "");
    ASSERT_EQ(manager.start_autosave(std::make_shared<const doc::Document>(other), 7,
                                     std::nullopt),
              std::nullopt);
    ASSERT_EQ(wait_for(manager, 7).back().revision, 7u);
    EXPECT_TRUE(fs::exists(fs::path(folder) / "untitled.json"));
    EXPECT_TRUE(manager.discard_autosave(other.id).ok());
    // The side record goes at once; the worker removes the rest as it ends.
    EXPECT_FALSE(fs::exists(fs::path(folder) / "untitled.json"));
  }
  // Once every worker has ended, nothing of either document is left.
  EXPECT_TRUE(files_in(folder).empty());
}

TEST(Autosave, ScanRemovesOldOrphansAndListsNewestFirst) {
  TempFolder tmp;
  const fs::path folder = tmp.path();
  const doc::Document d = tiled_document("Scan", 1);
  auto add_copy = [&](const std::string& key, const std::string& record) {
    format::BundleStore store;
    ASSERT_TRUE(format::write_bundle_folder(store, d, (folder / (key + ".amvale")).string()).ok());
    write_text(folder / (key + ".json"), record);
  };
  auto record = [](const std::string& key, int saved_at) {
    return "{\"key\":\"" + key + "\",\"document_name\":\"n\",\"saved_at\":" +
           std::to_string(saved_at) + ",\"revision\":1}";
  };
  add_copy("b", record("b", 50));
  add_copy("a", record("a", 50));
  add_copy("c", record("c", 90));
  add_copy("has space", record("has space", 99));                    // key not clean
  add_copy("d", "{\"key\":\"d\",\"document_name\":\"n\",\"revision\":1}");  // no saved_at
  add_copy("e", "[\"e\", \"n\", null, 10, 2]");                         // array form

  // An orphan (no side record) last written at 1,000,000 s.
  fs::create_directories(folder / "orphan.amvale");
  const struct timespec times[2] = {{1'000'000, 0}, {1'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "orphan.amvale").c_str(), times, 0), 0);

  std::uint64_t now = 1'000'000 + 3600;
  format::AutosaveManager manager(folder.string(), "run3", [&] { return now; });
  auto listed = manager.scan_recovery_folder();
  EXPECT_TRUE(fs::exists(folder / "orphan.amvale"));
  std::vector<std::string> keys;
  for (const auto& r : listed) keys.push_back(r.info.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"c", "a", "b", "e"}));
  EXPECT_EQ(listed.back().info.original_path, std::nullopt);
  EXPECT_EQ(listed.back().info.revision, 2u);

  now += 1;
  manager.scan_recovery_folder();
  EXPECT_FALSE(fs::exists(folder / "orphan.amvale"));
  EXPECT_TRUE(format::list_recovery_entries((folder / "missing").string()).empty());
  // Discarding a key whose bundle is already gone removes the side record.
  fs::remove_all(folder / "a.amvale");
  EXPECT_TRUE(format::discard_recovery(folder.string(), "a").ok());
  EXPECT_FALSE(fs::exists(folder / "a.json"));
}

}  // namespace
