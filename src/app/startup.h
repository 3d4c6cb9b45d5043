#pragma once
// The process entry's start-up sequence, one straight line on the first
// thread: logger, crash guard, options, settings folder, log file, control
// access, first-run preferences, the window options, the saved UI state
// check, the GPU plan; then the window's run, and after it the GPU marker's
// settling or the CPU compatibility relaunch. The answer is the exit status:
// 0 after a normal end, "--version", a failed control set-up or a started
// relaunch; 1 when the window could not be opened; 2 after option errors.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_dirs.h"
#include "app/gpu_startup.h"
#include "app/options.h"

namespace av::app {

struct IconImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0, height = 0;
};

// What the entry asks of the window toolkit.
struct WindowOptions {
  std::string app_name = "Quillmere";
  std::string title = "Quillmere";
  std::string app_id = "org.quillmere.Quillmere";
  int width = 1440, height = 900;         // initial inner size, in points
  int min_width = 760, min_height = 480;  // minimum inner size
  IconImage icon;
  bool decorations = false;  // the system title bar; else the application draws its own
  bool drag_and_drop = true;
  bool centred = true;
  std::optional<std::string> state_file;  // none: the toolkit's own place
  GpuOptions gpu;
};

// The toolkit's state file in the settings folder.
inline constexpr std::string_view kToolkitStateFileName = "ui-state.json";

// Runs the window until it closes; on_create runs once on this thread when
// the window (and its GPU state) exist.
using WindowRunner =
    std::function<RunOutcome(const WindowOptions&, const std::function<void()>& on_create)>;

struct EntryServices {
  EnvLookup env;
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  std::function<const SettingsDir&()> settings_dir;
  WindowRunner run_window;
  // The system message box of the window-failure report.
  std::function<void(const std::string& title, const std::string& text)> message_box;
  Spawner spawn;
  std::function<std::vector<std::string>(std::string_view failure)> relaunch_environment;
};
// The process's own services (the window runner must still be set).
EntryServices process_entry_services();

// Decodes the embedded application icon; an empty icon after a warning.
IconImage decode_app_icon();

// The window-failure message box's text.
std::string window_failure_text(std::string_view error);

int run_entry(const std::vector<std::string>& args, EntryServices& services);

}  // namespace av::app
