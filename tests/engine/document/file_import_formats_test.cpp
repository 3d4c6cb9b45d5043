// The opening job over the import roads of the io module: a real file opens,
// an older project is marked as needing a new path, and the roads' errors
// reach the job.
#include <gtest/gtest.h>

#include <thread>

#include "codecs/encode.h"
#include "codecs/image.h"
#include "engine/document/import_formats.h"
#include "engine/document/open_file_job.h"
#include "engine/jobs.h"
#include "format/zip.h"

namespace av::engine {
namespace {

struct FileImportFormatsTest : testing::Test {
  Session s = session_new();
  FileImportFormatsTest() { install_file_import_formats(); }
  ~FileImportFormatsTest() override {
    cancel_all_jobs(s);
    while (!s.detached_job_threads.empty()) {
      poll_jobs(s);
      std::this_thread::yield();
    }
    install_import_formats({});
  }
  CommandResult<json::Value> open(std::string name, std::vector<std::uint8_t> bytes) {
    auto started = start_job_open_file(
        s, std::move(name), std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
    if (!started.ok()) return core::Err{std::move(started).error()};
    return wait_for_job(s, started->job);
  }
};

TEST_F(FileImportFormatsTest, FilesOpenThroughTheRoads) {
  auto image = codecs::DecodedImage::from_raw(
      3, 2, codecs::ChannelLayout::Rgb, codecs::SampleFormat::U8, std::vector<std::uint8_t>(18, 9));
  auto png = codecs::encode_image(image.value(), codecs::ImageFormat::Png, {});
  auto opened = open("pic.png", png.value());
  ASSERT_TRUE(opened.ok()) << command_error_fmt(opened.error());
  ASSERT_EQ(s.documents.size(), 1u);
  EXPECT_EQ(s.documents[0].document->size.width, 3);
  EXPECT_FALSE(s.documents[0].state<OpenedFileState>().needs_new_path);

  format::ZipWriter w;
  const std::string json = R"({"width":4,"height":4})";
  ASSERT_TRUE(format::zip_add_stored(w, "document.json",
                                     std::vector<std::uint8_t>(json.begin(), json.end()))
                  .ok());
  auto older = open("old.zip", format::zip_finish(std::move(w)).value());
  ASSERT_TRUE(older.ok()) << command_error_fmt(older.error());
  EXPECT_TRUE(s.documents.back().state<OpenedFileState>().needs_new_path);

  auto psd = open("x.psd", {'8', 'B', 'P', 'S', 0, 1});
  ASSERT_FALSE(psd.ok());
  EXPECT_EQ(command_error_fmt(psd.error()), "PSD import is not available yet");
}

}  // namespace
}  // namespace av::engine
