// Screen colour capture: the budget and scale rules over a stand-in window
// system, the worker thread and its channel, the pointer mapping; and the
// X11 services themselves on a private X server.

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "app/clipboard.h"
#include "codecs/encode.h"
#include "codecs/image.h"
#include "app/screen_capture.h"

namespace av::app {
namespace {

struct FakeMonitor {
  FakeMonitor(std::int32_t x_, std::int32_t y_, std::uint32_t w_, std::uint32_t h_, float s = 1.0f,
              std::optional<std::array<std::uint32_t, 2>> img = std::nullopt)
      : x(x_), y(y_), w(w_), h(h_), scale(s), image(img) {}
  std::int32_t x = 0, y = 0;
  std::uint32_t w = 1, h = 1;
  float scale = 1.0f;
  // The image's size when it differs from the reported one.
  std::optional<std::array<std::uint32_t, 2>> image;
};

struct FakeScreens : ScreenCaptureFacility {
  std::vector<FakeMonitor> monitors;
  std::optional<std::string> capture_error;
  std::atomic<bool>* cancel_on_capture = nullptr;
  int captures = 0;
  core::Result<std::size_t, std::string> monitor_count() override { return monitors.size(); }
  core::Result<std::array<std::uint32_t, 2>, std::string> size(std::size_t i) override {
    return std::array<std::uint32_t, 2>{monitors[i].w, monitors[i].h};
  }
  core::Result<float, std::string> scale_factor(std::size_t i) override { return monitors[i].scale; }
  core::Result<std::array<std::int32_t, 2>, std::string> position(std::size_t i) override {
    return std::array<std::int32_t, 2>{monitors[i].x, monitors[i].y};
  }
  core::Result<Image, std::string> capture(std::size_t i) override {
    ++captures;
    if (capture_error) return core::Err{*capture_error};
    if (cancel_on_capture) cancel_on_capture->store(true);
    const auto [w, h] = monitors[i].image.value_or(std::array<std::uint32_t, 2>{monitors[i].w, monitors[i].h});
    // Sizes here can be huge: the image's pixels are not what is tested.
    return Image{w, h, std::vector<std::uint8_t>(std::min<std::size_t>(std::size_t{w} * h * 4, 64), 0)};
  }
};

std::string failure_of(const ScreenCaptureResult& r) {
  if (const auto* f = std::get_if<ScreenCaptureFailed>(&r)) return f->message;
  if (std::holds_alternative<ScreenCaptureCancelled>(r)) return "cancelled";
  return "screens";
}

TEST(ScreenCapture, BudgetScaleAndMonitorRules) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<FakeMonitor> monitors;
    std::string outcome;
    int captures;
  };
  const FakeMonitor eight_k{0, 0, 7680, 4320};
  const FakeMonitor full_hd{0, 0, 1920, 1080};
  const Case cases[] = {
      {"none", {}, "No supported screen is available", 0},
      {"17 monitors", std::vector<FakeMonitor>(17, full_hd), "No supported screen is available", 0},
      {"16 monitors", std::vector<FakeMonitor>(16, FakeMonitor{0, 0, 100, 100}), "screens", 16},
      {"two 8K", {eight_k, eight_k}, "screens", 2},
      {"two 8K and full HD",
       {eight_k, eight_k, full_hd},
       "Combined displays exceed the screen picker memory budget",
       0},
      {"8192x8193", {{0, 0, 8192, 8193}}, "Screen capture exceeds the 64 MP memory budget", 0},
      {"zero pixels", {{0, 0, 0, 10}}, "Screen capture exceeds the 64 MP memory budget", 0},
      {"scale 16", {{0, 0, 10, 10, 16.0f}}, "screens", 1},
      {"scale 16.5", {{0, 0, 10, 10, 16.5f}}, "Invalid display scale", 0},
      {"scale 0", {{0, 0, 10, 10, 0.0f}}, "Invalid display scale", 0},
      {"scale NaN", {{0, 0, 10, 10, nan}}, "Invalid display scale", 0},
      {"image larger than reported",
       {{0, 0, 10, 10, 1.0f, std::array<std::uint32_t, 2>{8192, 8193}}},
       "Screen capture exceeds the 64 MP memory budget",
       1},
  };
  for (const Case& c : cases) {
    FakeScreens f;
    f.monitors = c.monitors;
    std::atomic<bool> cancel{false};
    EXPECT_EQ(failure_of(capture_screens(f, {}, cancel)), c.outcome) << c.name;
    EXPECT_EQ(f.captures, c.captures) << c.name;
  }
}

TEST(ScreenCapture, ScreensCarryTheirRectAndMonitorIndex) {
  FakeScreens f;
  f.monitors = {{-1920, 0, 1920, 1080, 1.5f}, {0, 0, 800, 600, 1.0f}};
  const std::vector<MonitorRect> rects = {{0, 0, 0, 800, 600}, {1, -1920, 0, 1920, 1080}};
  std::atomic<bool> cancel{false};
  auto r = capture_screens(f, rects, cancel);
  const auto& screens = std::get<std::vector<CapturedScreen>>(r);
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0].monitor_index, 1u);
  EXPECT_EQ(screens[0].rect, (std::array<float, 4>{-1280.0f, 0.0f, 1280.0f, 720.0f}));
  EXPECT_EQ(screens[0].width, 1920u);
  EXPECT_EQ(screens[1].monitor_index, 0u);
  EXPECT_FALSE(screens[0].icc_profile.has_value());

  // A monitor no rectangle matches has no index.
  EXPECT_FALSE(std::get<std::vector<CapturedScreen>>(capture_screens(f, {{0, 5, 5, 800, 600}}, cancel))[1]
                   .monitor_index.has_value());

  f.capture_error = "BadMatch";
  EXPECT_EQ(failure_of(capture_screens(f, rects, cancel)), "Screen capture failed: BadMatch");
}

TEST(ScreenCapture, CancelTakesEffectBeforeTheNextMonitor) {
  FakeScreens f;
  f.monitors = {{0, 0, 10, 10}, {10, 0, 10, 10}};
  std::atomic<bool> cancel{true};
  EXPECT_EQ(failure_of(capture_screens(f, {}, cancel)), "cancelled");
  EXPECT_EQ(f.captures, 0);
  cancel = false;
  f.cancel_on_capture = &cancel;  // set while the first monitor is taken
  EXPECT_EQ(failure_of(capture_screens(f, {}, cancel)), "cancelled");
  EXPECT_EQ(f.captures, 1);
}

template <typename Pred>
bool eventually(Pred pred) {
  for (int i = 0; i < 500; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(ScreenCapture, TheWorkerAnswersOnceOverItsChannel) {
  ScreenAccess access;
  access.enumerate_monitors = [] { return std::vector<MonitorRect>{{0, 0, 0, 4, 3}}; };
  access.open = []() -> core::Result<std::unique_ptr<ScreenCaptureFacility>, std::string> {
    auto f = std::make_unique<FakeScreens>();
    f->monitors = {{0, 0, 4, 3}};
    return std::unique_ptr<ScreenCaptureFacility>(std::move(f));
  };
  ScreenCaptureHandle h = start_screen_color_capture(access, ui::RepaintHandle());
  EXPECT_FALSE(h.cancel->load());
  std::optional<ScreenCaptureResult> got;
  ASSERT_TRUE(eventually([&] { return (got = h.result.poll().value).has_value(); }));
  EXPECT_EQ(std::get<std::vector<CapturedScreen>>(*got)[0].monitor_index, 0u);

  access.open = []() -> core::Result<std::unique_ptr<ScreenCaptureFacility>, std::string> {
    return core::Err{std::string("cannot open the X display :99")};
  };
  ScreenCaptureHandle h2 = start_screen_color_capture(access, ui::RepaintHandle());
  ASSERT_TRUE(eventually([&] { return (got = h2.result.poll().value).has_value(); }));
  EXPECT_EQ(failure_of(*got), "cannot open the X display :99");

  // A receiver dropped before the end: the worker ends quietly.
  { ScreenCaptureHandle dropped = start_screen_color_capture(access, ui::RepaintHandle()); }
}

TEST(ScreenCapture, PointerMappingIsNotClamped) {
  EXPECT_EQ(pointer_in_window({150, 80}, {100, 50}, 1.0f), (ui::Vec2{50, 30}));
  EXPECT_EQ(pointer_in_window({-300, 80}, {100, 50}, 1.0f), (ui::Vec2{-400, 30}));
  EXPECT_EQ(pointer_in_window({400, 200}, {100, 50}, 2.0f), (ui::Vec2{100, 50}));
}

// ---- the X11 services (run on a private X server by ctest)

TEST(X11Desktop, TheRootWindowIsCapturedAtItsSize) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr) GTEST_SKIP() << "no X display";
  ScreenAccess access = x11_screen_access(display);
  const std::vector<MonitorRect> monitors = access.enumerate_monitors();
  ASSERT_FALSE(monitors.empty());
  auto facility = access.open();
  ASSERT_TRUE(facility.ok()) << facility.error();
  std::atomic<bool> cancel{false};
  auto r = capture_screens(*facility.value(), monitors, cancel);
  ASSERT_EQ(failure_of(r), "screens");
  const CapturedScreen& s = std::get<std::vector<CapturedScreen>>(r)[0];
  EXPECT_EQ(s.width, monitors[0].width);
  EXPECT_EQ(s.height, monitors[0].height);
  EXPECT_EQ(s.pixels.size(), s.width * s.height * 4);
  EXPECT_EQ(s.monitor_index, 0u);
  EXPECT_EQ(s.pixels[3], 255);
}

TEST(X11Desktop, AnImageSetOnTheClipboardReadsBack) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr) GTEST_SKIP() << "no X display";
  ClipboardHandle writer([d = std::string(display)] { return open_x11_clipboard(d); });
  ClipboardHandle reader([d = std::string(display)] { return open_x11_clipboard(d); });
  std::vector<std::uint8_t> rgba;
  for (int i = 0; i < 5 * 3; ++i) rgba.insert(rgba.end(), {std::uint8_t(i), 20, 30, 255});
  ASSERT_TRUE(set_clipboard_image(writer, 5, 3, rgba).ok());
  auto back = get_clipboard_image(reader);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, (ClipboardImage{5, 3, rgba}));
  // The writer reads its own image as well.
  EXPECT_EQ(get_clipboard_image(writer), back);

  // An image whose PNG is larger than one transfer goes in pieces.
  std::vector<std::uint8_t> noise(400 * 400 * 4);
  std::uint32_t x = 12345;
  for (std::uint8_t& b : noise) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  {
    auto img = codecs::DecodedImage::from_raw(400, 400, codecs::ChannelLayout::Rgba,
                                              codecs::SampleFormat::U8, noise);
    ASSERT_GT(codecs::encode_image(img.value(), codecs::ImageFormat::Png, {}).value().size(),
              std::size_t{256} << 10);
  }
  ASSERT_TRUE(set_clipboard_image(writer, 400, 400, noise).ok());
  auto big = get_clipboard_image(reader);
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->width, 400u);
  EXPECT_TRUE(big->rgba == noise);
}

}  // namespace
}  // namespace av::app
