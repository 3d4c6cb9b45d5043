#include "app/startup.h"

#include <atomic>
#include <filesystem>
#include <memory>

#include <fmt/format.h>

#include "app/crash_guard.h"
#include "app/logger.h"
#include "app/ui_state.h"
#include "ui/toolkit/state_file.h"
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

ui::NativeOptions editor_window_options(bool system_title_bar) {
  ui::NativeOptions o;
  o.title = std::string(kAppName);
  o.app_id = std::string(kAppId);
  o.inner_size = {1440, 900};
  o.min_inner_size = {760, 480};
  o.decorated = system_title_bar;
  o.drag_and_drop = true;
  o.centered = true;
  return o;
}

CpuRecovery cpu_recovery_for(const AppCreatorInput& in) {
  CpuRecovery r{in.gpu_marker, std::nullopt, false};
  if (in.relaunched) {
    r.persist_cpu = true;
    if (in.plan.remember) r.remember_backend = in.plan.backend;
  } else if (in.plan.remember) {
    r.remember_backend = in.plan.backend;
    r.persist_cpu = in.plan.backend == GpuBackend::Cpu;
  }
  return r;
}

namespace {

// The frame until the application object exists: empty, and the start is
// confirmed once the first frames are drawn.
class StartupFrame final : public ui::App {
 public:
  StartupFrame(CpuRecovery recovery, GpuBackend current)
      : recovery_(std::move(recovery)), current_(current) {}
  void logic(ui::Context&) override {
    if (confirmed_ || ++frames_ < kFramesBeforeConfirming) return;
    confirmed_ = true;
    remember_cpu_recovery(recovery_, current_, [](std::string_view id, json::Value)
                              -> core::Result<json::Value, std::string> {
      return core::Err{fmt::format("`{}` is not available yet", id)};
    });
  }
  void ui(ui::Context&) override {}

 private:
  static constexpr int kFramesBeforeConfirming = 3;
  CpuRecovery recovery_;
  GpuBackend current_;
  int frames_ = 0;
  bool confirmed_ = false;
};

}  // namespace

core::Result<std::unique_ptr<ui::App>, ui::RunError> app_create(AppCreatorInput input,
                                                               ui::CreationContext&) {
  input.created->store(true);
  return std::unique_ptr<ui::App>(
      std::make_unique<StartupFrame>(cpu_recovery_for(input), input.preferred_backend));
}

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
  ui::NativeOptions window = editor_window_options(system_title_bar);
  if (settings.dir) {
    window.persistence_path =
        (std::filesystem::path(*settings.dir) / ui::kStateFileName).string();
    check_saved_ui_state(*window.persistence_path);
  }

  // 13: the GPU plan and its marker.
  GpuStartup gpu = plan_gpu_startup(settings.dir, options.safe_gpu, sv.env, version);
  window.gpu = gpu.options;

  // 14-15: the window's run with the application creator.
  auto created = std::make_shared<std::atomic<bool>>(false);
  AppCreatorInput input{options,
                        control,
                        gpu.plan,
                        gpu.mode,
                        gpu.preferred,
                        gpu.adapter_note,
                        gpu.marker,
                        gpu.elapsed_ms,
                        !system_title_bar,
                        sv.env(kGpuStartupFailureVariable).has_value(),
                        created};
  RunOutcome outcome =
      sv.run_window(kAppName, std::move(window),
                    [input = std::move(input)](ui::CreationContext& context) mutable {
                      return app_create(std::move(input), context);
                    });

  // 16: settle the marker, or relaunch in CPU compatibility mode.
  if (settle_gpu_marker(gpu, outcome, created->load(), args, sv.spawn, sv.relaunch_environment)) {
    return 0;
  }

  // 17: the window-failure report.
  if (!outcome.ok()) {
    const std::string& text = outcome.error().text();
    AV_LOG(core::LogLevel::Error, kEntry, "the window could not be opened: {}", text);
    sv.message_box("Quillmere", window_failure_text(text));
    std::fprintf(sv.err, "ambervale: the window could not be opened: %s\n", text.c_str());
    std::fflush(sv.err);
    return 1;
  }
  return 0;
}

}  // namespace av::app
