// Opening and saving from the editor without a window: the services the
// host offers or lacks, template names, and saves that fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/file_io.h"
#include "app/host_services.h"
#include "app/startup.h"
#include "engine/document/open_file_job.h"

namespace av::app {
namespace {

std::vector<std::uint8_t> png_1x1() {
  HostServices host = standard_host_services({});
  return host.encode_png_rgba(1, 1, {10, 20, 30, 255}).value();
}

struct App {
  EditorApp app;
  explicit App(HostServices host = standard_host_services({}))
      : app((install_process_hooks(), engine::session_new()), std::move(host)) {
    app.background_jobs = false;
  }
};

TEST(FileIo, OpeningNeedsAnImporterAndNamesTemplates) {
  App bare{HostServices{}};
  const auto png = png_1x1();
  auto refused = app_open_path(bare.app, "a.png", png);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "no importer configured");
  auto brushes = app_open_path(bare.app, "set.ABR", png);
  ASSERT_FALSE(brushes.ok());
  EXPECT_EQ(brushes.error(), "Brush file import is not available yet");

  App a;
  ASSERT_TRUE(app_open_path(a.app, "dir/a.png", png).ok());
  EXPECT_EQ(a.app.status_line, "Opened dir/a.png");
  EXPECT_EQ(open_mode_for_path(a.app, "t.PSDT"), "Untitled-1");
  ASSERT_TRUE(app_open_path(a.app, "t.psdt", png).ok());
  EXPECT_EQ(a.app.session.documents.back().document->name, "Untitled-1");
  EXPECT_EQ(open_mode_for_path(a.app, "t.psdt"), "Untitled-2");
  EXPECT_EQ(open_mode_for_path(a.app, "t.psd"), "t.psd");
  EXPECT_FALSE(a.app.session.documents.back().state<engine::OpenedFileState>().needs_new_path);
}

TEST(FileIo, WritableInPlace) {
  struct Case {
    std::string_view path;
    bool writable;
  };
  for (const Case& c :
       {Case{"a.QLMR", true}, Case{"a.amvale", true}, Case{"d/a.psd", true}, Case{"a.PSB", true},
        Case{"a.png", false}, Case{"psd", false}, Case{"a.psd/b", false}}) {
    EXPECT_EQ(is_writable_in_place(c.path), c.writable) << c.path;
  }
}

TEST(FileIo, AFailedSaveLeavesTheDocumentUnsaved) {
  HostServices host = standard_host_services({});
  host.write_file = [](const std::string& path, std::string_view) -> ServiceResult {
    return core::Err{"cannot save " + std::string(path) +
                     ": disk full; the original file was not changed"};
  };
  App a(host);
  EXPECT_EQ(save_active_document_to(a.app, "x.png", editor_save_options(), false).error(),
            "no document");
  ASSERT_TRUE(app_open_path(a.app, "a.png", png_1x1()).ok());
  engine::OpenDocument& entry = a.app.session.documents[0];
  entry.revision += 1;
  auto failed = save_active_document_to(a.app, "x.png", editor_save_options(), false);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "cannot save x.png: disk full; the original file was not changed");
  EXPECT_NE(entry.saved_revision, entry.revision);
  EXPECT_FALSE(entry.source_path);

  HostServices no_writer = standard_host_services({});
  no_writer.write_file = nullptr;
  App b(no_writer);
  ASSERT_TRUE(app_open_path(b.app, "a.png", png_1x1()).ok());
  EXPECT_EQ(save_active_document_to(b.app, "x.png", editor_save_options(), false).error(),
            "no writer configured");
  b.app.host.save_document = nullptr;
  EXPECT_EQ(save_active_document_to(b.app, "x.png", editor_save_options(), false).error(),
            "no exporter configured");
  EXPECT_EQ(automation_save_document(b.app, std::string("x.png")).error(),
            "no exporter configured");
}

TEST(FileIo, SaveToAPathMarksTheDocumentSaved) {
  const std::string dir = ::testing::TempDir();
  App a;
  ASSERT_TRUE(app_open_path(a.app, "a.png", png_1x1()).ok());
  engine::OpenDocument& entry = a.app.session.documents[0];
  entry.revision += 1;
  const std::string path = dir + "/file_io_saved.qlmr";
  auto saved = save_active_document_to(a.app, path, editor_save_options(), false);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(entry.saved_revision, entry.revision);
  EXPECT_EQ(entry.source_path, path);
  EXPECT_EQ(a.app.status_line, "Saved " + path);
  // A copy leaves the document's own path and state alone.
  entry.revision += 1;
  ASSERT_TRUE(
      save_active_document_to(a.app, dir + "/file_io_copy.pdf", editor_save_options(), true).ok());
  EXPECT_EQ(entry.source_path, path);
  EXPECT_NE(entry.saved_revision, entry.revision);
}

}  // namespace
}  // namespace av::app
