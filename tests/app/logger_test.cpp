#include "app/logger.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/thread_name.h"
#include "test_env.h"

namespace av::app {
namespace {
using testing::TempDir;
using L = LogLevel;

TEST(LogSpec, TextInForce) {
  EXPECT_EQ(log_spec_text(std::nullopt), "warn,ambervale*=info");
  EXPECT_EQ(log_spec_text(std::string(" \t ")), "warn,ambervale*=info");
  EXPECT_EQ(log_spec_text(std::string("info\xff")), "warn,ambervale*=info");
  EXPECT_EQ(log_spec_text(std::string("debug")), "debug");
}

TEST(LogSpec, Parsing) {
  struct Case {
    std::string spec;
    LogSpec expected;
  };
  const Case cases[] = {
      {"warn,ambervale*=info", {LevelFilter::Warn, {{"ambervale*", LevelFilter::Info}}}},
      {"ambervale_gpu=debug", {LevelFilter::Error, {{"ambervale_gpu", LevelFilter::Debug}}}},
      {"info,ambervale_gpu", {LevelFilter::Info, {{"ambervale_gpu", LevelFilter::Trace}}}},
      {"=debug, a=loud ,,", {LevelFilter::Error, {}}},
      {" WARN , Off ", {LevelFilter::Off, {}}},
      {"a = TRACE,b=off", {LevelFilter::Error, {{"a", LevelFilter::Trace}, {"b", LevelFilter::Off}}}},
      {"x=1=2", {LevelFilter::Error, {}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_log_spec(c.spec), c.expected) << c.spec;
}

TEST(LogSpec, Matching) {
  struct Case {
    std::string spec;
    L level;
    std::string target;
    bool passes;
  };
  const Case cases[] = {
      {"warn,ambervale*=info", L::Info, "ambervale_gpu::health", true},
      {"warn,ambervale*=info", L::Info, "quillmere", false},
      {"warn,ambervale*=info", L::Warn, "quillmere", true},
      {"ambervale_gpu=debug", L::Debug, "ambervale_gpu", true},
      {"ambervale_gpu=debug", L::Debug, "ambervale_gpu::health", true},
      {"ambervale_gpu=debug", L::Warn, "ambervale_gpuextra", false},
      {"ambervale_gpu=debug", L::Error, "ambervale_gpuextra", true},
      {"ambervale*=debug,ambervale_gpu=warn", L::Info, "ambervale_gpu::health", false},
      {"ambervale_gpu=warn,ambervale*=debug", L::Info, "ambervale_gpu::health", false},
      {"ambervale*=debug,ambervale_gpu=warn", L::Debug, "ambervale_io", true},
      {"a=warn,a=debug", L::Debug, "a", true},  // equal lengths: the later one
      {"a=debug,a=warn", L::Debug, "a", false},
      {"off", L::Error, "quillmere", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(log_spec_allows(parse_log_spec(c.spec), c.level, c.target), c.passes)
        << c.spec << " " << c.target;
  }
  EXPECT_EQ(log_spec_max_level(parse_log_spec("warn,ambervale*=info")), LevelFilter::Info);
  EXPECT_EQ(log_spec_max_level(parse_log_spec("off")), LevelFilter::Off);
}

TEST(LogLine, Format) {
  using namespace std::chrono;
  const auto t = sys_days{year{2025} / 3 / 1} + hours(9) + minutes(15) + seconds(2) +
                 microseconds(417999);
  EXPECT_EQ(format_log_line(time_point_cast<system_clock::duration>(t), L::Warn, "main",
                            "quillmere::app_dirs", "portable mode\n"),
            "2025-03-01T09:15:02.417Z WARN  [main] quillmere::app_dirs: portable mode\n");
  EXPECT_EQ(format_log_line(system_clock::time_point(seconds(-5)), L::Error, "?", "t", "a\n\n"),
            "1970-01-01T00:00:00.000Z ERROR [?] t: a\n\n");
  EXPECT_EQ(format_log_line(system_clock::time_point(seconds(86399)), L::Trace, "w", "t", ""),
            "1970-01-01T23:59:59.000Z TRACE [w] t: \n");
}

TEST(Logger, PendingLinesDrainWithTheDroppedCount) {
  TempDir t;
  Logger logger(parse_log_spec("trace"), nullptr);
  for (int i = 0; i < 600; ++i) logger.record(L::Info, "t", "line " + std::to_string(i));
  ASSERT_TRUE(logger.open_file(t.str()).ok());
  logger.record(L::Info, "t", "after");
  const std::string text = testing::read_file(t.path / "logs" / "ambervale.log");
  std::vector<std::string> lines;
  for (std::size_t p = 0, q; (q = text.find('\n', p)) != std::string::npos; p = q + 1) {
    lines.push_back(text.substr(p, q - p));
  }
  ASSERT_EQ(lines.size(), 514u);
  EXPECT_TRUE(lines[0].ends_with("[main] t: line 0"));
  EXPECT_TRUE(lines[511].ends_with("t: line 511"));
  EXPECT_EQ(lines[512], "88 earlier log lines were dropped before the log file was opened");
  EXPECT_TRUE(lines[513].ends_with("t: after"));
}

TEST(Logger, RotationKeepsThreeGenerations) {
  TempDir t;
  for (int run = 1; run <= 4; ++run) {
    Logger logger(parse_log_spec("trace"), nullptr);
    logger.record(L::Info, "t", "run " + std::to_string(run));
    ASSERT_TRUE(logger.open_file(t.str()).ok());
  }
  const auto logs = t.path / "logs";
  EXPECT_TRUE(testing::read_file(logs / "ambervale.log").ends_with("run 4\n"));
  EXPECT_TRUE(testing::read_file(logs / "ambervale.1.log").ends_with("run 3\n"));
  EXPECT_TRUE(testing::read_file(logs / "ambervale.2.log").ends_with("run 2\n"));
  EXPECT_FALSE(std::filesystem::exists(logs / "ambervale.3.log"));
  EXPECT_EQ(log_file_name("/l", 2), "/l/ambervale.2.log");
}

TEST(Logger, CapReplacesTheLineThatWouldPassIt) {
  TempDir t;
  Logger logger(parse_log_spec("trace"), nullptr);
  ASSERT_TRUE(logger.open_file(t.str()).ok());
  logger.set_cap_for_test(10);
  logger.write_capped("12345\n");
  logger.write_capped("1234\n");  // 11 bytes would pass the cap
  logger.write_capped("1\n");
  EXPECT_EQ(testing::read_file(t.path / "logs" / "ambervale.log"),
            "12345\nlog file reached 10 bytes; later records go to standard error only\n");
}

TEST(Logger, FolderThatCannotBeMadeIsAnError) {
  TempDir t;
  testing::write_file(t.path / "logs", "a file");
  auto r = Logger(parse_log_spec("trace"), nullptr).open_file(t.str());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().folder, t.str("logs"));
  EXPECT_EQ(r.error().text, "Not a directory (os error 20)");
}

TEST(Logger, StandardErrorCopyAndThreadNames) {
  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  Logger logger(parse_log_spec("info"), err);
  ASSERT_TRUE(logger.enabled(L::Info, "x"));
  EXPECT_FALSE(logger.enabled(L::Debug, "x"));
  logger.record(L::Info, "x", "from main");
  std::thread([&] { logger.record(L::Info, "x", "unnamed"); }).join();
  std::thread([&] {
    core::set_current_thread_name("brush-presets-and-more");
    logger.record(L::Info, "x", "named");
  }).join();
  std::rewind(err);
  std::string text(4096, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), err));
  std::fclose(err);
  EXPECT_NE(text.find("INFO  [main] x: from main\n"), std::string::npos) << text;
  EXPECT_NE(text.find("INFO  [?] x: unnamed\n"), std::string::npos) << text;
  EXPECT_NE(text.find("INFO  [brush-presets-and-more] x: named\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace av::app
