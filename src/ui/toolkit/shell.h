#pragma once
// The window shell: runs an application's raw-input hook, logic step and
// drawing step once per frame. `Shell::run` opens a window (SDL2, OpenGL 4.3
// core through libepoxy, Dear ImGui) and blocks until it closes; the loop is
// reactive: it waits for events, repaint requests or a requested time.
// `HeadlessShell` runs the same application interface with no window, a fixed
// display size and a clock the caller moves, for tests.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/input.h"

namespace av::ui {

class App {
 public:
  virtual ~App() = default;
  // Before any widget sees the frame's input; may change it.
  virtual void raw_input_hook(Context&, RawInput&) {}
  virtual void logic(Context&) {}
  // Draws the frame with ImGui.
  virtual void ui(Context&) = 0;
  // Once, after the last frame, before the state file is saved.
  virtual void on_exit(Context&) {}
};

// ---- GPU ----

// An adapter's back end as the GPU interface names it: "noop", "vulkan",
// "metal", "dx12", "gl", "webgpu". Every back end opens the same OpenGL
// context here.
enum class AdapterBackend : std::uint8_t { Noop, Vulkan, Metal, Dx12, Gl, BrowserWebGpu };
std::string_view adapter_backend_name(AdapterBackend b);
enum class DeviceType : std::uint8_t { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };

struct AdapterInfo {
  std::string name;
  std::uint32_t vendor = 0;  // PCI vendor id, 0 when unknown
  DeviceType device_type = DeviceType::Other;
  AdapterBackend backend = AdapterBackend::Gl;
  std::string driver;
  std::string driver_info;
  bool surface_compatible = true;
};

// Classifies the OpenGL renderer from its GL_VENDOR / GL_RENDERER strings:
// Mesa's software rasterisers (llvmpipe, softpipe, swrast) are CPU devices.
AdapterInfo classify_gl_adapter(std::string_view vendor, std::string_view renderer,
                                std::string_view version);

// An error of the GPU interface: the device was lost, or anything else.
struct GpuError {
  enum class Kind : std::uint8_t { Other, DeviceLost };
  std::string message;
  Kind kind = Kind::Other;
};
// "GPU device lost", "GPU device lost: {message}" or "GPU error: {message}".
std::string gpu_error_text(const GpuError& error);

struct GpuOptions {
  // Back ends to offer; empty: the toolkit's default set.
  std::vector<AdapterBackend> backends;
  // Chooses among the adapters found (index into the list); an error fails
  // the start with a GPU error.
  std::function<core::Result<std::size_t, GpuError>(std::span<const AdapterInfo>)> select_adapter;
  // Told the chosen adapter before the device is created.
  std::function<void(const AdapterInfo&)> describe_device;
};

// ---- running ----

struct IconData {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct NativeOptions {
  std::string title;  // empty: the application's name
  std::string app_id;
  Vec2 inner_size{1280, 800};
  Vec2 min_inner_size{0, 0};
  IconData icon;
  bool decorated = true;
  bool drag_and_drop = true;
  bool centered = false;
  bool vsync = true;
  // The toolkit's state file; none: nothing is read or saved.
  std::optional<std::string> persistence_path;
  GpuOptions gpu;
};

struct RunError {
  enum class Kind : std::uint8_t {
    Window,       // the window system failed (no display, no window)
    Gpu,          // creating the GPU adapter, device or surface failed
    AppCreation,  // the application creator failed
  };
  Kind kind = Kind::Window;
  std::string message;
  const std::string& text() const { return message; }
};

// Where the pointer is on the desktop, read outside the frame's input (the
// pointer may be outside the window).
struct PointerProbe {
  std::array<float, 2> cursor_px{};  // desktop pixels
  Vec2 client_origin;                 // the client area's top-left corner, points
  float pixels_per_point = 1.0f;
};

// Given to the application creator.
struct CreationContext {
  Context& context;
  RepaintHandle repaint;
  // The adapter in use; null without GPU rendering (headless).
  const AdapterInfo* adapter = nullptr;
  // None while the window is minimized; empty headless.
  std::function<std::optional<PointerProbe>()> pointer_probe;
  // The X11 display the window runs on and the window's id there (none under
  // another window system and headless).
  std::optional<std::string> x11_display;
  std::optional<std::uint64_t> native_window;
};

using AppCreator =
    std::function<core::Result<std::unique_ptr<App>, RunError>(CreationContext&)>;

class Shell {
 public:
  // Opens the window, calls the creator once, runs frames until the window
  // closes. Errors: RunError::Kind::Window when the window cannot open, Gpu
  // when the OpenGL context or the adapter choice fails (the creator has not
  // run then), AppCreation when the creator fails.
  static core::Result<core::Done, RunError> run(std::string_view name, NativeOptions options,
                                                AppCreator creator);
};

class HeadlessShell {
 public:
  struct Options {
    Vec2 display_size{1440, 900};
    std::optional<std::string> persistence_path;
  };
  // Runs the creator at once; check ok() before running frames.
  HeadlessShell(Options options, AppCreator creator);
  ~HeadlessShell();
  HeadlessShell(const HeadlessShell&) = delete;
  HeadlessShell& operator=(const HeadlessShell&) = delete;

  bool ok() const { return app_ != nullptr; }
  const std::optional<RunError>& creation_error() const { return creation_error_; }
  App& app() { return *app_; }
  Context& context();

  // The clock: seconds since the start. Never goes backwards.
  void advance_time(double seconds);
  double time() const { return time_; }

  // Input for the next frame.
  void push_event(Event e) { pending_.events.push_back(std::move(e)); }
  void drop_file(std::string path) { pending_.dropped_files.push_back(std::move(path)); }
  // As the user closing the window.
  void request_close() { close_pending_ = true; }

  // Runs one frame; returns the viewport commands the application sent in it.
  std::vector<ViewportCommand> run_frame();
  // The window was closed (a close request that was not cancelled).
  bool closed() const { return closed_; }
  // Whether the toolkit wants another frame: asked for one now, input held
  // back, or a repaint time that has come.
  bool wants_frame() const;

  // Ends the run as Shell::run does: the application's exit step, then the
  // state file saved. Also done by the destructor when not done yet.
  void finish();

 private:
  Options options_;
  std::unique_ptr<FrameDriver> driver_;
  std::unique_ptr<App> app_;
  std::optional<RunError> creation_error_;
  RawInput pending_;
  double time_ = 0;
  bool close_pending_ = false;
  bool closed_ = false;
  bool finished_ = false;
  ViewportInfo viewport_;
};

}  // namespace av::ui
