// The headless shell runs an application frame by frame; these tests drive
// ImGui through it to check what the widgets see of the event list.
#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <unistd.h>

#include "json/reader.h"
#include "json/record.h"
#include "ui/toolkit/frame_internal.h"
#include "ui/toolkit/shell.h"

namespace av::ui {
namespace {

// Records what ImGui reports each frame.
struct Probe : App {
  std::function<void(Context&, RawInput&)> hook;
  std::function<void(Context&)> on_logic;
  std::vector<int> clicks;         // frames in which the primary button clicked
  std::vector<int> double_clicks;  // frames with a double click
  std::vector<int> releases;
  std::vector<std::string> keys_pressed;  // "frame:key"
  std::vector<std::size_t> hook_sizes;
  int frame = 0;
  bool exited = false;

  void raw_input_hook(Context& c, RawInput& in) override {
    hook_sizes.push_back(in.events.size());
    if (hook) hook(c, in);
  }
  void logic(Context& c) override {
    if (on_logic) on_logic(c);
  }
  void ui(Context&) override {
    ++frame;
    if (ImGui::IsMouseClicked(0)) clicks.push_back(frame);
    if (ImGui::IsMouseDoubleClicked(0)) double_clicks.push_back(frame);
    if (ImGui::IsMouseReleased(0)) releases.push_back(frame);
    for (const char* name : {"A", "B"}) {
      if (ImGui::IsKeyPressed(key_scancode(*key_from_name(name)), false))
        keys_pressed.push_back(std::to_string(frame) + ":" + name);
    }
    ImGui::Begin("probe");
    ImGui::Text("frame %d", frame);
    ImGui::End();
  }
  void on_exit(Context&) override { exited = true; }
};

struct Fixture {
  Probe* probe = nullptr;
  std::unique_ptr<HeadlessShell> shell;
  explicit Fixture(HeadlessShell::Options o = {}) {
    shell = std::make_unique<HeadlessShell>(o, [this](CreationContext&) -> core::Result<std::unique_ptr<App>, RunError> {
      auto p = std::make_unique<Probe>();
      probe = p.get();
      return std::unique_ptr<App>(std::move(p));
    });
  }
  void frame(double dt = 1.0 / 60.0) {
    shell->advance_time(dt);
    shell->run_frame();
  }
};

PointerButtonEvent button(bool pressed, float x = 10, float y = 10) {
  return PointerButtonEvent{Vec2{x, y}, PointerButton::Primary, pressed, {}};
}
KeyEvent key(const char* name, bool pressed) {
  return KeyEvent{*key_from_name(name), pressed, false, {}};
}

TEST(HeadlessShell, ClickInOneFrameArrivesOnceAndReleasesInTheNext) {
  Fixture f;
  ASSERT_TRUE(f.shell->ok());
  f.frame();
  f.shell->push_event(button(true));
  f.shell->push_event(button(false));
  f.frame();  // frame 2: press; the release is held back
  EXPECT_TRUE(f.shell->context().input_pending());
  EXPECT_TRUE(f.shell->wants_frame());
  f.frame();  // frame 3: release
  EXPECT_FALSE(f.shell->context().input_pending());
  f.frame();
  f.frame();
  EXPECT_EQ(f.probe->clicks, (std::vector<int>{2}));
  EXPECT_EQ(f.probe->releases, (std::vector<int>{3}));
  // The hook saw both events in the frame they arrived in.
  EXPECT_EQ(f.probe->hook_sizes[1], 2u);
  EXPECT_EQ(f.probe->hook_sizes[2], 0u);
}

TEST(HeadlessShell, TwoQuickClicksMakeADoubleClick) {
  Fixture f;
  f.frame();
  for (int i = 0; i < 2; ++i) {
    f.shell->push_event(button(true));
    f.shell->push_event(button(false));
    f.frame();
  }
  while (f.shell->wants_frame()) f.frame();
  f.frame();
  EXPECT_EQ(f.probe->clicks.size(), 2u);
  ASSERT_EQ(f.probe->double_clicks.size(), 1u);
  EXPECT_EQ(f.probe->double_clicks[0], f.probe->clicks[1]);
}

TEST(HeadlessShell, ClicksFarApartInTimeAreNoDoubleClick) {
  Fixture f;
  f.frame();
  for (int i = 0; i < 2; ++i) {
    f.shell->push_event(button(true));
    f.shell->push_event(button(false));
    f.frame();
    f.frame(1.0);
  }
  EXPECT_EQ(f.probe->clicks.size(), 2u);
  EXPECT_TRUE(f.probe->double_clicks.empty());
}

TEST(HeadlessShell, TwoKeystrokesInOneFrameTakeTwoFrames) {
  Fixture f;
  f.frame();
  for (const char* k : {"A", "B"}) {
    f.shell->push_event(key(k, true));
    f.shell->push_event(key(k, false));
  }
  f.frame();  // frame 2: press A (release A held, and all after it)
  f.frame();  // frame 3: release A, press B
  f.frame();  // frame 4: release B
  EXPECT_FALSE(f.shell->wants_frame());
  EXPECT_EQ(f.probe->keys_pressed, (std::vector<std::string>{"2:A", "3:B"}));
  EXPECT_FALSE(ImGui::IsKeyDown(key_scancode(*key_from_name("B"))));
}

TEST(HeadlessShell, SyntheticEventsAppendedByTheHookAreFedLikeRealOnes) {
  Fixture f;
  f.frame();
  f.probe->hook = [](Context&, RawInput& in) {
    in.events.push_back(button(true));
    in.events.push_back(button(false));
  };
  f.frame();
  f.probe->hook = nullptr;
  f.frame();
  EXPECT_EQ(f.probe->clicks, (std::vector<int>{2}));
  EXPECT_EQ(f.probe->releases, (std::vector<int>{3}));
}

TEST(HeadlessShell, CloseRequestCanBeCancelled) {
  Fixture f;
  f.probe->on_logic = [](Context& c) {
    if (c.close_requested()) c.send_viewport_command(viewport::CancelClose{});
  };
  f.shell->request_close();
  f.frame();
  EXPECT_FALSE(f.shell->closed());
  EXPECT_FALSE(f.probe->exited);
  // The application's own close passes through a close request again.
  f.probe->on_logic = [](Context& c) {
    if (c.frame_nr() == 2) c.send_viewport_command(viewport::Close{});
  };
  f.frame();
  EXPECT_FALSE(f.shell->closed());
  EXPECT_TRUE(f.shell->wants_frame());
  f.frame();
  EXPECT_TRUE(f.shell->closed());
  EXPECT_TRUE(f.probe->exited);
}

TEST(HeadlessShell, ScreenshotArrivesAsAnEventOfTheNextFrame) {
  HeadlessShell::Options o;
  o.display_size = Vec2{32, 16};
  Fixture f(o);
  std::vector<std::pair<std::uint64_t, std::shared_ptr<const ColorImage>>> shots;
  f.probe->hook = [&](Context& c, RawInput& in) {
    for (const Event& e : in.events)
      if (auto* s = std::get_if<ScreenshotEvent>(&e)) shots.emplace_back(c.frame_nr(), s->image);
  };
  f.probe->on_logic = [](Context& c) {
    if (c.frame_nr() == 1) c.send_viewport_command(viewport::Screenshot{});
  };
  f.frame();
  EXPECT_TRUE(f.shell->wants_frame());
  f.frame();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].first, 2u);
  EXPECT_EQ(shots[0].second->width, 32u);
  EXPECT_EQ(shots[0].second->rgba.size(), 32u * 16u * 4u);
}

TEST(HeadlessShell, RepaintRequestsWakeTheLoop) {
  Fixture f;
  f.frame();
  EXPECT_FALSE(f.shell->wants_frame());
  RepaintHandle h = f.shell->context().repaint_handle();
  std::thread([h] { h.request(); }).join();
  EXPECT_TRUE(f.shell->wants_frame());
  f.frame();
  EXPECT_FALSE(f.shell->wants_frame());
  f.probe->on_logic = [](Context& c) { c.request_repaint_after(0.5); };
  f.frame();
  f.probe->on_logic = nullptr;
  EXPECT_FALSE(f.shell->wants_frame());
  f.shell->advance_time(0.5);
  EXPECT_TRUE(f.shell->wants_frame());
}

TEST(HeadlessShell, FailingCreatorIsReported) {
  HeadlessShell shell({}, [](CreationContext&) -> core::Result<std::unique_ptr<App>, RunError> {
    return core::Err{RunError{RunError::Kind::AppCreation, "boom"}};
  });
  EXPECT_FALSE(shell.ok());
  ASSERT_TRUE(shell.creation_error().has_value());
  EXPECT_EQ(shell.creation_error()->message, "boom");
  EXPECT_TRUE(shell.run_frame().empty());
}

struct Point {
  std::int32_t x = 0, y = 0;
};

}  // namespace
}  // namespace av::ui

inline constexpr auto kPointRecord =
    av::json::record<av::ui::Point>("Point", av::json::required("x", &av::ui::Point::x),
                                    av::json::required("y", &av::ui::Point::y));
template <>
struct av::json::Codec<av::ui::Point> : av::json::RecordCodec<kPointRecord> {};

namespace av::ui {
namespace {

class StateFileTest : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  std::string path;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("av_toolkit_state_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    path = (dir / kStateFileName).string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  json::Value read_json() {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto v = json::parse(text);
    EXPECT_TRUE(v.ok()) << text;
    return v.ok() ? v.value() : json::Value();
  }
};

TEST_F(StateFileTest, SavedEveryThirtySecondsAndAtExitAndReadBack) {
  const Id id = make_id("panel.position");
  {
    HeadlessShell::Options o;
    o.persistence_path = path;
    Fixture f(o);
    f.probe->on_logic = [id](Context& c) {
      c.memory().insert_persisted(id, Point{3, -4});
      c.memory().insert_temp(make_id("scratch"), 7);
      c.set_zoom_factor(1.5f);
    };
    f.frame(1.0);
    EXPECT_FALSE(std::filesystem::exists(path));
    f.frame(29.5);  // t = 30.5
    ASSERT_TRUE(std::filesystem::exists(path));
    json::Value v = read_json();
    ASSERT_NE(v.find("imgui"), nullptr);
    EXPECT_NE(v.find("imgui")->as_string().find("[Window][probe]"), std::string::npos);
    const json::Value* mem = v.find("memory");
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(*mem->find("options")->find("zoom_factor"), json::Value(1.5));
    // Only the persisted value is written.
    EXPECT_EQ(mem->find("data")->as_object().size(), 1u);
    std::filesystem::remove(path);
    f.probe->on_logic = nullptr;
    f.frame(1.0);
    EXPECT_FALSE(std::filesystem::exists(path));  // next save at t = 60.5
    f.shell->finish();
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  HeadlessShell::Options o;
  o.persistence_path = path;
  Fixture f(o);
  EXPECT_EQ(f.shell->context().zoom_factor(), 1.5f);
  std::optional<Point> p = f.shell->context().memory().get_persisted<Point>(id);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->x, 3);
  EXPECT_EQ(p->y, -4);
  EXPECT_FALSE(f.shell->context().memory().get_persisted<Point>(make_id("scratch")).has_value());
}

TEST_F(StateFileTest, DamagedOrForeignFilesGiveDefaults) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"not json", "{\"imgui\": "},
      {"not an object", "[1, 2, 3]"},
      {"wrong kinds", R"({"imgui": 5, "memory": [], "window": {"x": 1.5, "y": 0, "width": 10, "height": 10}})"},
      {"absurd zoom", R"({"memory": {"options": {"zoom_factor": 0.001}}})"},
      {"bad window size", R"({"window": {"x": 0, "y": 0, "width": -5, "height": 10}})"},
      {"bad ids", R"({"memory": {"data": {"xyz": 1, "00000000000000aG": 2}}})"},
  };
  for (const Case& c : cases) {
    {
      std::ofstream out(path, std::ios::trunc);
      out << c.text;
    }
    ToolkitState s = load_state_file(path);
    EXPECT_TRUE(s.imgui_ini.empty()) << c.name;
    EXPECT_FALSE(s.window.has_value()) << c.name;
    EXPECT_EQ(s.memory.options.zoom_factor, 1.0f) << c.name;
    EXPECT_EQ(s.memory.to_json().find("data")->as_object().size(), 0u) << c.name;
  }
}

TEST_F(StateFileTest, RoundTrip) {
  ToolkitState s;
  s.imgui_ini = "[Window][Layers]\nPos=10,20\n";
  s.window = WindowGeometry{-20, 40, 1440, 900, true};
  s.memory.options.zoom_factor = 2.0f;
  s.memory.insert_persisted(make_id("a"), Point{1, 2});
  s.memory.insert_persisted(make_id("b"), std::string("text"));
  ASSERT_TRUE(save_state_file(path, s).ok());
  ToolkitState r = load_state_file(path);
  EXPECT_EQ(r.imgui_ini, s.imgui_ini);
  EXPECT_EQ(r.window, s.window);
  EXPECT_EQ(state_to_json(r), state_to_json(s));
  // A value read back as another type than it was saved as is not there.
  EXPECT_FALSE(r.memory.get_persisted<Point>(make_id("b")).has_value());
  EXPECT_EQ(r.memory.get_persisted<std::string>(make_id("b")), std::string("text"));
}

}  // namespace
}  // namespace av::ui
