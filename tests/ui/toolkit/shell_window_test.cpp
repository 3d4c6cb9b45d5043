// The real window, on an X server (tools/xvfb-run.sh gives one; ctest runs
// this file's tests through it). Without a display the tests are skipped.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "ui/toolkit/shell.h"
#include "ui/toolkit/state_file.h"

namespace av::ui {
namespace {

bool have_display() {
  const char* d = std::getenv("DISPLAY");
  return d != nullptr && *d != '\0';
}

struct Closer : App {
  int frames = 0;
  // Outlives the application, which the shell destroys before it returns.
  std::shared_ptr<const ColorImage>& shot;
  explicit Closer(std::shared_ptr<const ColorImage>& s) : shot(s) {}
  void logic(Context& c) override {
    for (const Event& e : c.input().events)
      if (auto* s = std::get_if<ScreenshotEvent>(&e)) shot = s->image;
    if (frames == 1) c.send_viewport_command(viewport::Screenshot{});
    if (shot) c.send_viewport_command(viewport::Close{});
    c.request_repaint();
  }
  void ui(Context&) override {
    ++frames;
    ImGui::Begin("hello");
    ImGui::Text("Quillmere");
    ImGui::End();
  }
};

TEST(ShellWindow, OpensDrawsTakesAScreenshotAndCloses) {
  if (!have_display()) GTEST_SKIP() << "no X display: run through tools/xvfb-run.sh";
  auto dir = std::filesystem::temp_directory_path() / ("av_shell_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  NativeOptions o;
  o.inner_size = Vec2{320, 200};
  o.min_inner_size = Vec2{100, 100};
  o.persistence_path = (dir / kStateFileName).string();
  std::vector<AdapterInfo> seen;
  bool described = false;
  o.gpu.select_adapter = [&](std::span<const AdapterInfo> a) -> core::Result<std::size_t, GpuError> {
    seen.assign(a.begin(), a.end());
    return std::size_t{0};
  };
  o.gpu.describe_device = [&](const AdapterInfo&) { described = true; };
  std::shared_ptr<const ColorImage> shot;
  bool adapter_given = false;
  auto r = Shell::run("Quillmere", o, [&](CreationContext& cc) -> core::Result<std::unique_ptr<App>, RunError> {
    adapter_given = cc.adapter != nullptr;
    return std::unique_ptr<App>(std::make_unique<Closer>(shot));
  });
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->width, 320u);
  EXPECT_EQ(shot->height, 200u);
  ASSERT_EQ(shot->rgba.size(), 320u * 200u * 4u);
  // The background is cleared to an opaque dark grey (bottom right, first
  // row of the image is the top); the ImGui window draws white text.
  const auto& px = shot->rgba;
  EXPECT_EQ(px[(199 * 320 + 319) * 4 + 3], 255);
  EXPECT_NEAR(px[(199 * 320 + 319) * 4], 31, 2);
  int white = 0;
  for (std::size_t i = 0; i < px.size(); i += 4) white += px[i] > 200 && px[i + 1] > 200;
  EXPECT_GT(white, 10);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(described);
  EXPECT_TRUE(adapter_given);
  if (seen[0].name.find("llvmpipe") != std::string::npos) {
    EXPECT_EQ(seen[0].device_type, DeviceType::Cpu);
  }
  EXPECT_TRUE(std::filesystem::exists(dir / kStateFileName));
  ToolkitState s = load_state_file((dir / kStateFileName).string());
  ASSERT_TRUE(s.window.has_value());
  EXPECT_EQ(s.window->width, 320);
  std::filesystem::remove_all(dir);
}

TEST(ShellWindow, AdapterRefusalIsAGpuErrorAndTheCreatorNeverRuns) {
  if (!have_display()) GTEST_SKIP() << "no X display: run through tools/xvfb-run.sh";
  NativeOptions o;
  o.gpu.select_adapter = [](std::span<const AdapterInfo>) -> core::Result<std::size_t, GpuError> {
    return core::Err{GpuError{"no graphics adapter found"}};
  };
  bool created = false;
  auto r = Shell::run("Quillmere", o, [&](CreationContext&) -> core::Result<std::unique_ptr<App>, RunError> {
    created = true;
    return core::Err{RunError{RunError::Kind::AppCreation, "unexpected"}};
  });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, RunError::Kind::Gpu);
  EXPECT_EQ(r.error().message, "no graphics adapter found");
  EXPECT_FALSE(created);
}

TEST(ShellWindow, NoDisplayIsAWindowError) {
  const char* d = std::getenv("DISPLAY");
  std::string saved = d ? d : "";
  const char* v = std::getenv("SDL_VIDEODRIVER");
  std::string saved_driver = v ? v : "";
  ::setenv("DISPLAY", ":9999", 1);  // nothing listens there
  ::unsetenv("SDL_VIDEODRIVER");
  ::unsetenv("WAYLAND_DISPLAY");
  auto r = Shell::run("Quillmere", {}, [](CreationContext&) -> core::Result<std::unique_ptr<App>, RunError> {
    return core::Err{RunError{RunError::Kind::AppCreation, "unexpected"}};
  });
  if (d) ::setenv("DISPLAY", saved.c_str(), 1); else ::unsetenv("DISPLAY");
  if (v) ::setenv("SDL_VIDEODRIVER", saved_driver.c_str(), 1);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, RunError::Kind::Window);
  EXPECT_EQ(r.error().message.rfind("could not start the window system: ", 0), 0u) << r.error().message;
}

}  // namespace
}  // namespace av::ui
