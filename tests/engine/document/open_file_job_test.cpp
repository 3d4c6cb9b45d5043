#include "engine/document/open_file_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/jobs.h"
#include "engine/services.h"
#include "engine_test_util.h"
#include "json/writer.h"

namespace av::engine {
namespace {

std::atomic<int> g_mode{0};  // 0 plain, 1 approximate with warnings, 2 wait for cancel, 3 fail
std::vector<float> g_reported;
std::vector<std::uint8_t> g_bytes_seen;
std::mutex g_bytes_mutex;  // two opening jobs may run at once

core::Result<ImportedDocument, ImportFailure> fake_import(
    std::string_view path, std::span<const std::uint8_t> bytes,
    const std::function<bool()>& cancelled, const std::function<void(float)>& progress) {
  {
    std::lock_guard lock(g_bytes_mutex);
    g_bytes_seen.assign(bytes.begin(), bytes.end());
  }
  progress(0.5f);
  if (g_mode == 2) {
    while (!cancelled()) std::this_thread::yield();
    return core::Err{ImportFailure{true, {}}};
  }
  if (g_mode == 3) return core::Err{ImportFailure{false, "PSD: bad signature"}};
  progress(1.0f);
  ImportedDocument out{test::make_document(1), {}, false};
  out.document.name = std::string(path);
  if (g_mode == 1) {
    out.warnings = {"first", "second"};
    out.approximation = true;
  }
  return out;
}

// One format that claims every file.
std::vector<ImportFormat> fake_formats() {
  return {ImportFormat{"fake", [](std::string_view, std::span<const std::uint8_t>) { return true; },
                       fake_import}};
}

struct OpenFileJobTest : testing::Test {
  Session s = session_new();
  OpenFileJobTest() {
    g_mode = 0;
    install_import_formats(fake_formats());
  }
  ~OpenFileJobTest() override {
    cancel_all_jobs(s);
    while (!s.detached_job_threads.empty()) {
      poll_jobs(s);
      std::this_thread::yield();
    }
    install_import_formats({});
  }
  static OpenSource bytes(std::vector<std::uint8_t> b) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(b));
  }
};

TEST_F(OpenFileJobTest, BytesInMemoryOpenAsANewActiveDocument) {
  g_mode = 1;
  auto started = start_job_open_file(s, "/pics/a.psd", bytes({1, 2, 3}));
  ASSERT_TRUE(started.ok());
  ASSERT_EQ(s.jobs.size(), 1u);
  EXPECT_EQ(s.jobs[0].command, "file.open");
  EXPECT_EQ(s.jobs[0].label, "Opening /pics/a.psd");
  EXPECT_EQ(json::to_string(s.jobs[0].params), R"({"name":"/pics/a.psd"})");
  EXPECT_FALSE(s.jobs[0].undoable);
  EXPECT_FALSE(s.jobs[0].document);
  EXPECT_FALSE(s.jobs_allowed);
  auto r = wait_for_job(s, started->job);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(json::to_string(*r),
            R"({"color":null,"document":0,"name":"/pics/a.psd","warnings":["first","second"]})");
  EXPECT_EQ(g_bytes_seen, (std::vector<std::uint8_t>{1, 2, 3}));
  ASSERT_EQ(s.documents.size(), 1u);
  EXPECT_EQ(s.active, 0u);
  EXPECT_TRUE(s.documents[0].state<OpenedFileState>().approximation);
  EXPECT_TRUE(s.command_log.empty());  // not undoable
}

TEST_F(OpenFileJobTest, ProgressMapsTheImportersFraction) {
  g_mode = 2;  // stays in the importer after reporting 0.5
  auto started = start_job_open_file(s, "b.png", bytes({}));
  ASSERT_TRUE(started.ok());
  while (s.jobs[0].progress->fraction.load() < 0.5f) std::this_thread::yield();
  EXPECT_FLOAT_EQ(s.jobs[0].progress->fraction.load(), 0.51f);
  EXPECT_EQ(job_progress_message(*s.jobs[0].progress), "Decoding");
  EXPECT_TRUE(cancel_job(s, started->job));
  EXPECT_EQ(s.finished_jobs.back().state, "cancelled");
  EXPECT_TRUE(s.documents.empty());
}

TEST_F(OpenFileJobTest, FailuresOfReadingAndDecoding) {
  auto missing =
      start_job_open_file(s, "/nonexistent/dir/c.jpg", std::string("/nonexistent/dir/c.jpg"));
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(command_error_fmt(wait_for_job(s, missing->job).error()),
            "/nonexistent/dir/c.jpg: No such file or directory (os error 2)");
  g_mode = 3;
  auto bad = start_job_open_file(s, "d.psd", bytes({0}));
  EXPECT_EQ(command_error_fmt(wait_for_job(s, bad->job).error()), "PSD: bad signature");
  install_import_formats({});
  auto unknown = start_job_open_file(s, "/x/e.xyz", bytes({0}));
  EXPECT_EQ(command_error_fmt(wait_for_job(s, unknown->job).error()), "unknown file format: e.xyz");
  EXPECT_TRUE(s.documents.empty());
}

TEST_F(OpenFileJobTest, TwoOpeningJobsEachAddTheirDocument) {
  auto a = start_job_open_file(s, "one", bytes({1}));
  auto b = start_job_open_file(s, "two", bytes({2}));
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(a->job, b->job);
  while (s.documents.size() < 2) {
    poll_jobs(s);
    std::this_thread::yield();
  }
  EXPECT_EQ(s.active, 1u);
}

TEST(ReadWholeFile, ReadsEveryByte) {
  const std::string path = testing::TempDir() + "/engine_read_whole_file.bin";
  std::vector<std::uint8_t> data(200000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  auto r = read_whole_file(path);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, data);
  std::remove(path.c_str());
  EXPECT_EQ(read_whole_file(path).error().os_error, ENOENT);
  EXPECT_EQ(read_whole_file(path).error().text(), "No such file or directory (os error 2)");
  EXPECT_EQ(core::not_enough_memory_error(999).text(),
            "not enough memory to read the whole file (999 bytes)");
  EXPECT_EQ(core::not_enough_memory_error(1500000).text(),
            "not enough memory to read the whole file (1.50 MB)");
}

}  // namespace
}  // namespace av::engine
