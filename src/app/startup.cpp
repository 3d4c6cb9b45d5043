#include "app/startup.h"

#include <atomic>
#include <filesystem>
#include <memory>

#include <fmt/format.h>

#include "app/crash_guard.h"
#include "app/logger.h"
#include "app/ui_state.h"
#include "app/version.h"
#include "core/log.h"
#include "engine/prefs/preferences.h"

extern char** environ;

namespace av::app {
namespace {
constexpr std::string_view kEntry = "quillmere";
}  // namespace

EntryServices process_entry_services() {
  EntryServices s;
  s.env = process_environment();
  s.settings_dir = []() -> const SettingsDir& { return settings_dir_lazy(); };
  s.message_box = [](const std::string&, const std::string&) {};
  s.spawn = spawn_detached;
  s.relaunch_environment = [](std::string_view failure) {
    return relaunch_environment(environ, failure);
  };
  return s;
}

std::string window_failure_text(std::string_view error) {
  return fmt::format(
      "La fenêtre n'a pas pu s'ouvrir : {}\nMettre à jour le pilote de la carte graphique règle "
      "généralement le problème.\n\nThe window could not be opened: {}\nUpdating the graphics "
      "driver usually fixes this.",
      error, error);
}

IconImage decode_app_icon() { return {}; }

int run_entry(const std::vector<std::string>& args, EntryServices& sv) {
  // 1-2: the logger, then the internal-error hook around the previous one.
  Logger* logger = install_logger(sv.env(kLogVariable));
  install_crash_guard();

  // 3: environment and command line.
  OptionsRead read = read_startup_options(args, sv.env);
  if (read.version) {
    std::fprintf(sv.out, "ambervale %s\n", build_version_label().c_str());
    std::fflush(sv.out);
    return 0;
  }
  const StartupOptions& options = read.options;
  if (!options.errors.empty()) {
    for (const std::string& e : options.errors) std::fprintf(sv.err, "ambervale: %s\n", e.c_str());
    std::fflush(sv.err);
    return 2;
  }

  // 4-5: the settings folder and the log file in it.
  const SettingsDir& settings = sv.settings_dir();
  const std::string version = build_version_label();
  open_log_file(logger, settings.dir, version);

  // 6: control access, only when a port was given.
  std::optional<ControlServerConfig> control;
  if (options.control_port) {
    control = configure_control_access(options, sv.err);
    if (!control) return 0;
  }

  // 8-9: first-run preferences, then the one preference that shapes the window.
  const engine::Preferences prefs =
      engine::load_startup_preferences(settings.dir, [](std::string_view warning) {
        AV_LOG(core::LogLevel::Warn, kEntry, "{}", warning);
      });
  const bool system_title_bar = prefs.interface.system_title_bar;

  // 10-12: window options and the toolkit's state file.
  WindowOptions window;
  window.icon = decode_app_icon();
  window.decorations = system_title_bar;
  if (settings.dir) {
    window.state_file =
        (std::filesystem::path(*settings.dir) / kToolkitStateFileName).string();
    check_saved_ui_state(*window.state_file);
  }

  // 13: the GPU plan and its marker.
  GpuStartup gpu = plan_gpu_startup(settings.dir, options.safe_gpu, sv.env, version);
  window.gpu = gpu.options;

  // 14-15: the window's run; the creator marks that the application exists.
  auto created = std::make_shared<std::atomic<bool>>(false);
  RunOutcome outcome = sv.run_window(window, [created] { created->store(true); });

  // 16: settle the marker, or relaunch in CPU compatibility mode.
  if (settle_gpu_marker(gpu, outcome, created->load(), args, sv.spawn, sv.relaunch_environment)) {
    return 0;
  }

  // 17: the window-failure report.
  if (!outcome.ok()) {
    const std::string& text = outcome.error().text;
    AV_LOG(core::LogLevel::Error, kEntry, "the window could not be opened: {}", text);
    sv.message_box("Quillmere", window_failure_text(text));
    std::fprintf(sv.err, "ambervale: the window could not be opened: %s\n", text.c_str());
    std::fflush(sv.err);
    return 1;
  }
  return 0;
}

}  // namespace av::app
