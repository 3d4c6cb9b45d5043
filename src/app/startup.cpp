#include "app/startup.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "app/crash_guard.h"
#include "app/editor_app.h"
#include "app/host_services.h"
#include "automation/control_server.h"
#include "cms/cmyk_transforms.h"
#include "core/utf8.h"
#include "engine/document/import_formats.h"
#include "engine/table/command_table.h"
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

void install_process_hooks() {
  static std::once_flag once;
  std::call_once(once, [] {
    cms::install_cms_hooks();
    engine::install_command_table();
    engine::install_file_import_formats();
  });
}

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

constexpr std::string_view kSoftwareAdapterNote =
    "No compatible hardware graphics adapter; using software graphics.";

std::string backend_name(GpuBackend b) { return std::string(json::enum_name(b)); }

void start_control_server(EditorApp& app, const automation::ControlServerConfig& control,
                          ui::CreationContext& context, std::FILE* err) {
  auto [tx, rx] = automation::make_request_channel();
  app.control_requests = std::move(rx);
  auto listener = automation::bind_control_listener(control.port);
  if (!listener.ok()) {
    std::fprintf(err, "ambervale: control server failed to bind 127.0.0.1:%u: %s\n",
                 unsigned{control.port}, listener.error().text().c_str());
    std::fflush(err);
    return;  // the sending end goes: the receiver never yields a request
  }
  const std::uint16_t port = automation::listener_port(listener.value().get());
  std::fprintf(err, "ambervale: control server listening on 127.0.0.1:%u\n", unsigned{port});
  std::fflush(err);
  app.control_server = automation::ControlServer::start(
      std::move(listener).value(), control.token, std::move(tx),
      [repaint = context.repaint] { repaint.request(); });
}

}  // namespace

core::Result<std::unique_ptr<ui::App>, ui::RunError> app_create(AppCreatorInput input,
                                                               ui::CreationContext& context) {
  // 1: the entry learns that the application exists.
  input.created->store(true);
  auto env = [&](std::string_view name) {
    return input.env ? input.env(name) : std::optional<std::string>{};
  };

  // 3, 5: host services, with the automation entries only under a control
  // server.
  // 2: one clipboard handle for both clipboard services, opened on first
  // use on the window's display.
  auto clipboard = std::make_shared<ClipboardHandle>(
      [display = context.x11_display] { return open_x11_clipboard(display); });
  HostServices host = standard_host_services(input.settings_dir, std::move(clipboard));
  if (input.control) add_automation_services(host, input.control->grants);
  host.show_file_dialog = [window = context.native_window](
                              FileDialogRequest request, std::optional<std::uint64_t> parent,
                              DialogReply reply) {
    show_file_dialog(std::move(request), parent ? parent : window, std::move(reply));
  };

  // 6-8: the session and the application object.
  auto app = std::make_unique<EditorApp>(engine::session_new(), std::move(host));
  app->custom_title_bar = input.custom_title_bar;
  app->background_jobs = !env("AMBERVALE_INLINE_JOBS").has_value();

  // 9-11: graphics diagnostics.
  app->gpu_status.preference = backend_name(input.preferred_backend);
  app->gpu_status.selected = input.plan.env ? "env" : backend_name(input.plan.backend);
  std::optional<std::string> adapter_note;
  if (input.adapter_note) {
    std::lock_guard lock(input.adapter_note->mutex);
    adapter_note = input.adapter_note->text;
  }
  std::optional<std::string> gpu_note;
  if (input.plan.reason && adapter_note) {
    gpu_note = *input.plan.reason + ". " + *adapter_note;
  } else if (input.plan.reason) {
    gpu_note = input.plan.reason;
  } else {
    gpu_note = adapter_note;
  }
  std::string renderer = "cpu";

  // 12: the window's adapter. The GPU canvas does not exist yet: the canvas
  // always draws through its CPU path.
  if (context.adapter) {
    record_adapter_info(app->gpu_status, *context.adapter);
    if (context.adapter->device_type == ui::DeviceType::Cpu &&
        input.rendering_mode != RenderingMode::Cpu) {
      gpu_note = std::string(kSoftwareAdapterNote);
    }
  }
  app->gpu_status.canvas = renderer;

  // 13: the text shown after a failed GPU start.
  if (std::optional<std::string> failure = env(kGpuStartupFailureVariable);
      failure && core::is_valid_utf8(*failure)) {
    app->gpu_startup_failure = std::move(failure);
  } else if (renderer == "cpu" && input.rendering_mode != RenderingMode::Cpu && gpu_note) {
    app->gpu_startup_failure = gpu_note;
  }

  // 14-15: the start-up time and the CPU-recovery callback.
  record_perf_stat(*app, "gpuSentinel", input.gpu_startup_ms);
  app->cpu_recovery_callback = [recovery = cpu_recovery_for(input),
                                current = input.preferred_backend](EditorApp& a) {
    remember_cpu_recovery(recovery, current, [&a](std::string_view id, json::Value params) {
      return app_run_command(a, id, std::move(params));
    });
  };

  // 16: the control server.
  if (input.control) start_control_server(*app, *input.control, context, stderr);

  // 17: the screen-colour services: the pointer always, the capture where
  // the window system has a screen to read.
  app->host.read_pointer_position = [probe = context.pointer_probe]() -> std::optional<ui::Vec2> {
    if (!probe) return std::nullopt;
    const std::optional<ui::PointerProbe> p = probe();
    if (!p) return std::nullopt;
    return pointer_in_window(p->cursor_px, p->client_origin, p->pixels_per_point);
  };
  if (context.x11_display) {
    app->host.start_screen_color_capture = [access = x11_screen_access(*context.x11_display),
                                            repaint = context.repaint] {
      return start_screen_color_capture(access, repaint);
    };
  }

  // 18-20: files of the command line and the start-up notices.
  app_open_paths(*app, input.options.open_paths);
  if (!input.options.bad_paths.empty()) {
    std::vector<std::string> lines;
    for (const std::string& p : input.options.bad_paths) {
      lines.push_back(p + ": the path is not valid Unicode; rename the file and open it again.");
    }
    push_notice(*app, "Could not open", std::move(lines), NoticeKind::Error);
  }
  if (input.settings_note) {
    push_notice(*app, "Portable mode is off", {*input.settings_note}, NoticeKind::Plain);
  }
  return std::unique_ptr<ui::App>(std::move(app));
}

int run_entry(const std::vector<std::string>& args, EntryServices& sv) {
  // 1-2: the logger, then the internal-error hook around the previous one.
  Logger* logger = install_logger(sv.env(kLogVariable));
  install_crash_guard();
  // The process-wide hooks: default CMYK transforms and the command table.
  install_process_hooks();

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
  std::optional<automation::ControlServerConfig> control;
  if (options.control_port) {
    auto configured = automation::configure_control_access(
        {*options.control_port, options.control_token, options.control_token_file,
         options.automation_read_root, options.automation_write_root},
        [&sv](const char* name) { return sv.env(name); }, sv.err);
    if (!configured.ok()) return 0;
    control = std::move(configured).value();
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
                        sv.env,
                        settings.dir,
                        settings.note,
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
