// The recent-files list and the start-up renderer choice.

#include "engine/prefs/pref_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace av::engine {
namespace {

using Files = std::vector<std::string>;

TEST(RecentFiles, OpenedFileGoesFirstOnceAndTheListIsCut) {
  FileHandling fh;
  fh.recent_file_count = 3;
  fh.recent_files = {"b", "a", "b", "c"};  // as read: longer than the count, with a repeat
  EXPECT_EQ(Files(recent_files_offered(fh).begin(), recent_files_offered(fh).end()),
            (Files{"b", "a", "b"}));
  recent_files_push(fh, "a");
  EXPECT_EQ(fh.recent_files, (Files{"a", "b", "b"}));
  recent_files_push(fh, "b");
  EXPECT_EQ(fh.recent_files, (Files{"b", "a"}));
  recent_files_push(fh, "B");  // byte for byte: another file
  EXPECT_EQ(fh.recent_files, (Files{"B", "b", "a"}));

  fh.recent_file_count = 0;
  recent_files_push(fh, "z");
  EXPECT_TRUE(fh.recent_files.empty());

  fh.recent_file_count = 4000000000u;  // never more than 100
  for (int i = 0; i < 120; ++i) recent_files_push(fh, std::to_string(i));
  EXPECT_EQ(fh.recent_files.size(), 100u);
  EXPECT_EQ(fh.recent_files.front(), "119");
}

TEST(StartupRenderer, PerformanceKeysDecide) {
  struct Case {
    const char* file;
    RenderingMode renderer;
    std::optional<GpuBackend> backend;
  };
  const Case cases[] = {
      {"", RenderingMode::Auto, std::nullopt},
      {"not json", RenderingMode::Auto, std::nullopt},
      {R"({"interface": {}})", RenderingMode::Auto, std::nullopt},
      {R"({"performance": 5})", RenderingMode::Auto, std::nullopt},
      {R"({"performance": {}})", RenderingMode::Auto, std::nullopt},
      {R"({"performance": {"useGpu": false}})", RenderingMode::Cpu, std::nullopt},
      {R"({"performance": {"useGpu": "no"}})", RenderingMode::Auto, std::nullopt},
      {R"({"performance": {"gpuBackend": "cpu"}})", RenderingMode::Cpu, GpuBackend::Cpu},
      {R"({"performance": {"gpuBackend": "vulkan"}})", RenderingMode::Auto, GpuBackend::Vulkan},
      {R"({"performance": {"gpuBackend": "wayland"}})", RenderingMode::Auto, std::nullopt},
      {R"({"performance": {"renderingMode": "gpu", "useGpu": false}})", RenderingMode::Gpu,
       std::nullopt},
      {R"({"performance": {"renderingMode": null, "useGpu": false}})", RenderingMode::Cpu,
       std::nullopt},
      {R"({"performance": {"renderingMode": "GPU", "gpuBackend": "gl"}})", RenderingMode::Auto,
       GpuBackend::Gl},
      // Not bound by the record's rules: a refused record still gives its choice.
      {R"({"performance": {"renderingMode": "cpu"}, "general": 5})", RenderingMode::Cpu,
       std::nullopt},
  };
  for (const Case& c : cases) {
    const StartupRenderer r = startup_renderer(c.file);
    EXPECT_EQ(r.renderer, c.renderer) << c.file;
    EXPECT_EQ(r.backend, c.backend) << c.file;
  }
}

}  // namespace
}  // namespace av::engine
