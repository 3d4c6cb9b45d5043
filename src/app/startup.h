#pragma once
// The process entry's start-up sequence, one straight line on the first
// thread: logger, crash guard, options, settings folder, log file, control
// access, first-run preferences, the window options, the saved UI state
// check, the GPU plan; then the window's run, and after it the GPU marker's
// settling or the CPU compatibility relaunch. The answer is the exit status:
// 0 after a normal end, "--version", a failed control set-up or a started
// relaunch; 1 when the window could not be opened; 2 after option errors.

#include <atomic>
#include <cstdint>
#include <memory>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_dirs.h"
#include "app/gpu_startup.h"
#include "app/options.h"
#include "automation/control_access.h"
#include "ui/toolkit/shell.h"

namespace av::app {

inline constexpr std::string_view kAppName = "Quillmere";
inline constexpr std::string_view kAppId = "org.quillmere.Quillmere";

// The window options of the editor: 1440 x 900 points (760 x 480 at least),
// centred, files may be dropped; the system title bar only when asked for.
ui::NativeOptions editor_window_options(bool system_title_bar);

// Runs the window until it closes (the toolkit's Shell::run in the program).
using WindowRunner =
    std::function<RunOutcome(std::string_view name, ui::NativeOptions, ui::AppCreator)>;

// What the application creator is given.
struct AppCreatorInput {
  StartupOptions options;
  std::optional<automation::ControlServerConfig> control;
  EnvLookup env;
  std::optional<std::string> settings_dir;
  std::optional<std::string> settings_note;  // the portable-mode message
  Plan plan;
  RenderingMode rendering_mode = RenderingMode::Auto;
  GpuBackend preferred_backend = GpuBackend::Auto;
  AdapterNoteSlot adapter_note;
  GpuMarkerSlot gpu_marker;
  double gpu_startup_ms = 0;
  bool custom_title_bar = true;
  bool relaunched = false;  // a CPU compatibility relaunch (its failure variable is set)
  std::shared_ptr<std::atomic<bool>> created;
};
// The CPU-recovery callback's two choices.
CpuRecovery cpu_recovery_for(const AppCreatorInput& input);
// Builds the editor (session, host services, the application object, the
// control server when configured) and marks it created. Never fails: a
// problem becomes a field of the application, a notice or a line on
// standard error.
core::Result<std::unique_ptr<ui::App>, ui::RunError> app_create(AppCreatorInput input,
                                                               ui::CreationContext& context);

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


// The window-failure message box's text.
std::string window_failure_text(std::string_view error);

// Once per process: cms::install_cms_hooks and engine::install_command_table.
void install_process_hooks();

int run_entry(const std::vector<std::string>& args, EntryServices& services);

}  // namespace av::app
