#include "app/editor_app.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "app/control_dispatch.h"
#include "automation/control_server.h"
#include "engine/document/open_file_job.h"
#include "engine/jobs.h"
#include "engine/prefs/pref_rules.h"
#include "engine/prefs/preferences.h"
#include "engine/prefs/prefs_json.h"
#include "engine/prefs/prefs_state.h"
#include "engine/prefs/prefs_values.h"
#include "engine/runner.h"
#include "engine/services.h"
#include "engine/settings_revisions.h"
#include "json/value.h"

namespace av::app {

namespace {

using Clock = std::chrono::steady_clock;

// The duration of widget animations: a screenshot waits for two of them to
// settle (the widget library has no such setting of its own).
constexpr double kAnimationTimeS = 1.0 / 12.0;

std::string_view device_type_text(ui::DeviceType t) {
  switch (t) {
    case ui::DeviceType::IntegratedGpu: return "integratedGpu";
    case ui::DeviceType::DiscreteGpu: return "discreteGpu";
    case ui::DeviceType::VirtualGpu: return "virtualGpu";
    case ui::DeviceType::Cpu: return "cpu";
    case ui::DeviceType::Other: break;
  }
  return "other";
}

}  // namespace

// ---- GPU status ---------------------------------------------------------------

json::Value gpu_status_to_json(const GpuStatus& s) {
  json::Object o;
  o.insert_or_assign("adapter", json::Value(s.adapter));
  o.insert_or_assign("backend", json::Value(s.backend));
  o.insert_or_assign("canvas", json::Value(s.canvas));
  o.insert_or_assign("deviceType", json::Value(s.device_type));
  o.insert_or_assign("driver", json::Value(s.driver));
  o.insert_or_assign("fallback", s.fallback ? json::Value(*s.fallback) : json::Value());
  o.insert_or_assign("lost", s.lost ? json::Value(*s.lost) : json::Value());
  o.insert_or_assign("preference", json::Value(s.preference));
  o.insert_or_assign("selected", json::Value(s.selected));
  return json::Value(std::move(o));
}

std::vector<std::string> gpu_status_lines(const GpuStatus& s) {
  auto or_word = [](const std::string& v, std::string_view word) {
    return v.empty() ? std::string(word) : v;
  };
  std::vector<std::string> lines;
  lines.push_back("Graphics adapter: " + or_word(s.adapter, "unknown"));
  lines.push_back(fmt::format("Backend: {} ({})", or_word(s.backend, "unknown"),
                              or_word(s.device_type, "unknown type")));
  lines.push_back("Driver: " + or_word(s.driver, "unknown"));
  lines.push_back("GPU backend preference: " + or_word(s.preference, "auto"));
  lines.push_back("Selected at launch: " + or_word(s.selected, "auto"));
  lines.push_back(std::string("Image compositor: ") + (s.canvas == "gpu" ? "GPU" : "CPU"));
  const char* renderer = s.device_type == "cpu"   ? "Software adapter"
                         : !s.adapter.empty()     ? "Graphics adapter"
                                                  : "Unknown";
  lines.push_back(std::string("Window renderer: ") + renderer);
  if (s.fallback) lines.push_back("Fallback: " + *s.fallback);
  if (s.lost) lines.push_back("This session: " + *s.lost);
  return lines;
}

void record_adapter_info(GpuStatus& s, const ui::AdapterInfo& a) {
  s.adapter = a.name;
  s.backend = std::string(ui::adapter_backend_name(a.backend));
  s.device_type = std::string(device_type_text(a.device_type));
  std::string driver = a.driver;
  if (!a.driver_info.empty()) driver += driver.empty() ? a.driver_info : " " + a.driver_info;
  s.driver = std::move(driver);
}

// ---- construction ---------------------------------------------------------------

EditorApp::EditorApp(engine::Session s, HostServices h)
    : session(std::move(s)), host(std::move(h)) {
  app_startup_steps(*this);
  // The script bound to the application's start runs (when script events
  // are on and one is bound).
  if (auto fire = engine::family_services().script_events_fire) fire(session, "startApplication");
}

EditorApp::~EditorApp() = default;

namespace {

// Documents left by a run that ended without closing them come back as open
// documents, each still saving to its own recovery files.
void recover_documents(EditorApp& app) {
  const engine::Preferences& prefs = app.session.state<engine::PrefsState>().prefs;
  if (!prefs.file_handling.recover_on_launch || !app.host.list_recovery_entries) return;
  std::size_t recovered = 0;
  for (RecoveryEntry& entry : app.host.list_recovery_entries()) {
    const std::size_t index =
        engine::session_add_document(app.session, std::move(entry.document), std::nullopt);
    const engine::OpenDocument& open = app.session.documents[index];
    const std::uint64_t id = open.document->id;
    app.autosave_revisions[id] = open.revision;
    if (app.host.adopt_recovery_key) app.host.adopt_recovery_key(id, std::move(entry.key));
    ++recovered;
  }
  if (recovered == 0) return;
  app.status_line = fmt::format("Recovered {} document{}", recovered, recovered == 1 ? "" : "s");
}

}  // namespace

void app_startup_steps(EditorApp& app) {
  if (app.startup_done) return;
  app.startup_done = true;
  if (app.host.read_preferences) {
    if (const std::optional<std::string> text = app.host.read_preferences()) {
      auto prefs = engine::read_preferences(*text);
      if (prefs.ok()) {
        app.session.state<engine::PrefsState>().prefs = std::move(prefs).value();
        engine::prefs_apply_to_session(app.session);
      } else {
        app.status_line = "Preferences were reset: " + prefs.error().text();
      }
    }
  }
  panel_layout_restore_from_prefs(app);
  sync_recent_files(app);
  app.applied_prefs_revision = app.session.state<engine::SettingsRevisions>().prefs;
  app.color_settings_snapshot = engine::prefs_color_settings_value(app.session, json::Value());
  recover_documents(app);
}

void sync_recent_files(EditorApp& app) {
  const std::span<const std::string> wanted =
      engine::recent_files_offered(app.session.state<engine::PrefsState>().prefs.file_handling);
  if (std::equal(wanted.begin(), wanted.end(), app.recent_files.begin(), app.recent_files.end())) return;
  app.recent_files.assign(wanted.begin(), wanted.end());
}

void note_recent_file(EditorApp& app, std::string_view path) {
  engine::FileHandling& fh = app.session.state<engine::PrefsState>().prefs.file_handling;
  engine::recent_files_push(fh, path);
  app.recent_files = fh.recent_files;
  ++app.session.state<engine::SettingsRevisions>().prefs;
}

void clear_recent_files(EditorApp& app) {
  app.recent_files.clear();
  ++app.session.state<engine::SettingsRevisions>().prefs;
  app.session.state<engine::PrefsState>().prefs.file_handling.recent_files.clear();
}

json::Value panel_layout_json(const EditorApp& app) {
  json::Object o;
  o.insert_or_assign("workspace", json::Value(app.workspace));
  o.insert_or_assign("panels", ui::panels_to_json(app.panels));
  o.insert_or_assign("dockTabs", ui::dock_tabs_to_json(app.dock_tabs));
  o.insert_or_assign("dock", ui::dock_layout_to_json(app.dock_layout));
  return json::Value(std::move(o));
}

void panel_layout_restore(EditorApp& app, const json::Value& layout) {
  if (const json::Value* v = layout.find("panels")) {
    if (auto r = ui::panels_read(*v); r.ok()) app.panels = std::move(r).value();
  }
  if (const json::Value* v = layout.find("dockTabs")) {
    if (auto r = ui::dock_tabs_from_json(*v); r.ok()) app.dock_tabs = std::move(r).value();
  }
  if (const json::Value* v = layout.find("dock")) {
    if (auto r = ui::dock_layout_from_json(*v); r.ok()) app.dock_layout = std::move(r).value();
  }
}

void panel_layout_restore_from_prefs(EditorApp& app) {
  const engine::Preferences& prefs = app.session.state<engine::PrefsState>().prefs;
  if (!prefs.workspace.remember_workspace_changes) return;
  panel_layout_restore(app, prefs.panel_layout);
  if (const json::Value* w = prefs.panel_layout.find("workspace"); w && w->is_string()) {
    app.workspace = w->as_string();
  }
}

void panel_layout_capture(EditorApp& app, bool pointer_busy) {
  engine::Preferences& prefs = app.session.state<engine::PrefsState>().prefs;
  if (!prefs.workspace.remember_workspace_changes || pointer_busy) return;
  json::Value layout = panel_layout_json(app);
  if (layout == prefs.panel_layout) return;
  prefs.panel_layout = std::move(layout);
  ++app.session.state<engine::SettingsRevisions>().prefs;
}

std::array<std::uint8_t, 3> canvas_background_color(const engine::Interface& interface,
                                                    std::array<std::uint8_t, 3> theme_color) {
  using engine::CanvasColor;
  switch (interface.canvas_color) {
    case CanvasColor::Default:
      return theme_color;
    case CanvasColor::Black:
      return {0x00, 0x00, 0x00};
    case CanvasColor::DarkGray:
      return {0x28, 0x28, 0x28};
    case CanvasColor::MediumGray:
      return {0x53, 0x53, 0x53};
    case CanvasColor::LightGray:
      return {0xB8, 0xB8, 0xB8};
    case CanvasColor::Custom:
      break;
  }
  return engine::engine_parse_hex_rgb(interface.canvas_custom_color)
      .value_or(std::array<std::uint8_t, 3>{0xA0, 0xA0, 0xA0});
}

core::Result<std::uint64_t, std::string> active_document_id(const EditorApp& app) {
  const engine::OpenDocument* active = engine::session_active_document(app.session);
  if (!active || !active->document) return core::Err{std::string("no document")};
  return active->document->id;
}

std::size_t app_open_paths(EditorApp& app, const std::vector<std::string>& paths) {
  std::size_t started = 0;
  for (const std::string& path : paths) {
    auto r = engine::start_job_open_file(app.session, path, path);
    if (r.ok()) {
      ++started;
    } else {
      app.status_line = fmt::format("Couldn't open {}: {}", path, engine::command_error_fmt(r.error()));
      app.status_line_is_error = true;
    }
  }
  return started;
}

std::uint64_t notices_push_with_action(EditorApp& app, std::string title,
                                       std::vector<std::string> lines, bool error,
                                       std::optional<std::string> dismiss_pref) {
  Notice n;
  n.id = app.ui_id_counter++;
  n.title = std::move(title);
  n.lines = std::move(lines);
  n.error = error;
  n.dismiss_pref = std::move(dismiss_pref);
  const std::uint64_t id = n.id;
  app.notices.push_back(std::move(n));
  while (app.notices.size() > kMaxNotices) {
    auto it = std::find_if(app.notices.begin(), app.notices.end(),
                           [](const Notice& x) { return !x.dismiss_pref; });
    app.notices.erase(it == app.notices.end() ? app.notices.begin() : it);
  }
  return id;
}

void notices_push(EditorApp& app, std::string title, std::vector<std::string> lines, bool error) {
  notices_push_with_action(app, std::move(title), std::move(lines), error, std::nullopt);
}

void push_notice(EditorApp& app, std::string title, std::vector<std::string> lines,
                 NoticeKind kind) {
  notices_push(app, std::move(title), std::move(lines), kind == NoticeKind::Error);
}

void record_perf_stat(EditorApp& app, std::string_view key, double ms) {
  app.perf.spans.insert_or_assign(std::string(key), ms);
}

// ---- running commands -------------------------------------------------------------

RunResult engine_run_from_ui(EditorApp& app, std::string_view id, json::Value params) {
  if (app.background_jobs) {
    auto r = engine::run_command(app.session, id, std::move(params), true);
    if (!r.ok()) return core::Err{engine::command_error_fmt(r.error())};
    engine::CommandOutcome out = std::move(r).value();
    if (out.kind == engine::CommandOutcome::Kind::Value) return std::move(out.value);
    app.started_job = out.job;
    app.status_line.clear();
    app.status_line_is_error = false;
    json::Object o;
    o.insert_or_assign("job", json::Value(out.job));
    o.insert_or_assign("pending", json::Value(true));
    return json::Value(std::move(o));
  }
  auto r = engine::run_command(app.session, id, std::move(params), false);
  if (!r.ok()) return core::Err{engine::command_error_fmt(r.error())};
  engine::CommandOutcome out = std::move(r).value();
  if (out.kind == engine::CommandOutcome::Kind::Value) return std::move(out.value);
  auto waited = engine::wait_for_job(app.session, out.job);
  if (!waited.ok()) return core::Err{engine::command_error_fmt(waited.error())};
  return std::move(waited).value();
}

RunResult app_run_command(EditorApp& app, std::string_view id, json::Value params) {
  if (app.automation_input_seen && app.host.automation_command_check) {
    auto checked = app.host.automation_command_check(id, params);
    if (!checked.ok()) return core::Err{std::move(checked).error()};
  }
  const auto start = Clock::now();
  RunResult result = engine_run_from_ui(app, id, std::move(params));
  app.last_command = std::string(id);
  app.command_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (result.ok()) {
    if (app.status_line_is_error) {
      app.status_line.clear();
      app.status_line_is_error = false;
    }
  } else {
    app.status_line = result.error();
    app.status_line_is_error = true;
  }
  return result;
}

RunResult run_command_observed(EditorApp& app, std::string_view id, json::Value params) {
  if (app.session.automation_path_check != nullptr || !app.automation_input_seen ||
      app.host.automation_command_guard == nullptr) {
    return app_run_command(app, id, std::move(params));
  }
  app.session.automation_path_check = app.host.automation_command_guard;
  struct Restore {
    engine::Session& s;
    ~Restore() { s.automation_path_check = nullptr; }
  } restore{app.session};
  return app_run_command(app, id, std::move(params));
}

// ---- synthetic input ----------------------------------------------------------------

std::vector<ui::Event> synthetic_input_take(EditorApp& app) {
  std::vector<ui::Event> batch;
  while (!app.synthetic_queue.empty()) {
    ui::Event e = std::move(app.synthetic_queue.front());
    app.synthetic_queue.pop_front();
    const bool release = ui::is_release(e);
    batch.push_back(std::move(e));
    if (release) break;
  }
  if (!batch.empty()) app.synthetic_input_frame = true;
  return batch;
}

void EditorApp::raw_input_hook(ui::Context&, ui::RawInput& input) {
  std::vector<ui::Event> batch = synthetic_input_take(*this);
  if (batch.empty()) return;
  automation_input_seen = true;
  delivered_synthetic = batch;
  for (ui::Event& e : batch) input.events.push_back(std::move(e));
}

// ---- logic step ----------------------------------------------------------------------

void EditorApp::drain_control_requests(ui::Context& ctx) {
  if (!control_requests) return;
  // Taken out while handlers run, put back on every way out.
  std::optional<automation::RequestReceiver> rx = std::move(control_requests);
  control_requests.reset();
  struct PutBack {
    EditorApp& app;
    std::optional<automation::RequestReceiver>& rx;
    ~PutBack() { app.control_requests = std::move(rx); }
  } put_back{*this, rx};

  while (std::optional<automation::ControlRequest> request = rx->try_recv()) {
    if (request->deadline && now() >= *request->deadline) {
      request->reply.send(control_reply_error("timeout"));
      continue;
    }
    // Every command the request runs, however it is reached, meets the
    // automation guard.
    const engine::AutomationPathCheck previous = session.automation_path_check;
    if (host.automation_command_guard) session.automation_path_check = host.automation_command_guard;
    ControlOutcome outcome;
    try {
      outcome = control_dispatch_request(*this, ctx, *request);
    } catch (...) {
      session.automation_path_check = previous;
      throw;
    }
    session.automation_path_check = previous;
    switch (outcome.kind) {
      case ControlOutcome::Kind::Reply:
        request->reply.send(std::move(outcome.reply));
        break;
      case ControlOutcome::Kind::AfterInput:
        pending_input_replies.push_back(std::move(request->reply));
        break;
      case ControlOutcome::Kind::WaitJob:
        pending_job_waits.push_back(JobWait{outcome.id, std::move(request->reply)});
        break;
      case ControlOutcome::Kind::Screenshot: {
        const double settle_ms = 2000.0 * kAnimationTimeS + 60.0;
        screenshot_schedule.push_back(ScreenshotSlot{outcome.id, ctx.time() * 1000.0 + settle_ms, 0});
        pending_screenshots.push_back(
            PendingScreenshot{std::move(outcome.path), outcome.id, std::move(request->reply)});
        break;
      }
    }
  }
}

void EditorApp::answer_screenshots(ui::Context& ctx) {
  if (!pending_screenshots.empty()) {
    for (const ui::Event& e : ctx.input().events) {
      const auto* shot = std::get_if<ui::ScreenshotEvent>(&e);
      if (!shot || !shot->image) continue;
      auto it = std::find_if(pending_screenshots.begin(), pending_screenshots.end(),
                             [&](const PendingScreenshot& p) { return p.id == shot->user_data; });
      if (it == pending_screenshots.end()) continue;
      PendingScreenshot pending = std::move(*it);
      pending_screenshots.erase(it);
      pending.reply.send(screenshot_reply(*this, *shot->image, pending.path));
    }
  }
  const double now_ms = ctx.time() * 1000.0;
  for (auto it = screenshot_schedule.begin(); it != screenshot_schedule.end();) {
    it->frames_seen += 1;
    if (it->frames_seen >= 3 && now_ms >= it->deadline_ms) {
      ctx.send_viewport_command(ui::viewport::Screenshot{it->id});
      it = screenshot_schedule.erase(it);
    } else {
      ++it;
    }
  }
}

void EditorApp::poll_jobs() {
  std::vector<engine::JobEvent> events = engine::poll_jobs(session);
  for (const engine::JobEvent& ev : events) {
    json::Value body;
    switch (ev.outcome.kind) {
      case engine::JobOutcome::Kind::Done: body = control_reply_ok(ev.outcome.value); break;
      case engine::JobOutcome::Kind::Failed: body = control_reply_error(ev.outcome.text); break;
      case engine::JobOutcome::Kind::Cancelled: body = control_reply_error("cancelled"); break;
    }
    for (auto it = pending_job_waits.begin(); it != pending_job_waits.end();) {
      if (it->job == ev.id) {
        it->reply.send(body);
        it = pending_job_waits.erase(it);
      } else {
        ++it;
      }
    }
  }
}

void EditorApp::take_external_requests(ui::Context& ctx) {
  if (!external_requests) return;
  for (ExternalRequest& r : external_requests()) {
    if (auto* open = std::get_if<ExternalOpen>(&r)) {
      app_open_paths(*this, open->paths);
      ctx.send_viewport_command(ui::viewport::Focus{});
      ctx.request_repaint();
    } else {
      ctx.send_viewport_command(ui::viewport::Close{});
    }
  }
}

void EditorApp::logic(ui::Context& ctx) {
  if (frame_count > 0) past_first_frame = true;
  frame_count += 1;
  const double t = ctx.time();
  const float dt = static_cast<float>(t - last_frame_time);
  if (dt > 0) fps = 0.9f * fps + 0.1f * std::min(1.0f / dt, 240.0f);
  last_frame_time = t;

  drain_control_requests(ctx);
  answer_screenshots(ctx);
  handle_close_request(*this, ctx);
  poll_jobs();
  take_external_requests(ctx);
  inspect_bounds.drop_unshared();
  if (!first_frames_done_ && frame_count >= 3) {
    first_frames_done_ = true;
    if (cpu_recovery_callback) {
      auto callback = std::move(cpu_recovery_callback);
      cpu_recovery_callback = nullptr;
      callback(*this);
    }
  }
  if (!pending_screenshots.empty()) ctx.request_repaint_after(0.016);
}

// ---- drawing step ----------------------------------------------------------------------

void EditorApp::ui(ui::Context& ctx) {
  if (!past_first_frame) {
    ctx.request_repaint();
    synthetic_input_frame = false;
    return;
  }
  const auto t0 = Clock::now();

  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  {
    const ImVec4 theme = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    const auto bg = canvas_background_color(session.state<engine::PrefsState>().prefs.interface,
                                            {byte(theme.x), byte(theme.y), byte(theme.z)});
    ImGui::SetNextWindowBgAlpha(1.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(bg[0], bg[1], bg[2], 255));
  }
  ImGui::Begin("##document-area", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoSavedSettings);
  if (session.documents.empty()) {
    ImGui::TextUnformatted("No document open");
  } else {
    for (std::size_t i = 0; i < session.documents.size(); ++i) {
      const engine::OpenDocument& d = session.documents[i];
      const bool active = session.active && *session.active == i;
      ImGui::Text("%s%s", active ? "* " : "  ", d.document ? d.document->name.c_str() : "");
    }
  }
  ImGui::Separator();
  ImGui::TextUnformatted(status_line.c_str());
  for (const Notice& n : notices) {
    ImGui::Separator();
    ImGui::TextUnformatted(n.title.c_str());
    for (const std::string& line : n.lines) ImGui::TextUnformatted(line.c_str());
  }
  ImGui::End();
  ImGui::PopStyleColor();
  unsaved_prompt_ui(*this, ctx);
  panel_layout_capture(*this, ImGui::IsAnyMouseDown());

  synthetic_input_frame = false;

  const double t = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  perf.ui_ms = perf.ui_ms == 0 ? t : 0.9 * perf.ui_ms + 0.1 * t;
  perf.frames_since_max += 1;
  if (perf.frames_since_max > 60 || t > perf.ui_max_ms) {
    perf.ui_max_ms = t;
    perf.frames_since_max = 0;
  }

  if (!synthetic_queue.empty()) {
    ctx.request_repaint();
  } else if (!pending_input_replies.empty()) {
    std::vector<automation::ReplySender> replies = std::move(pending_input_replies);
    pending_input_replies.clear();
    for (automation::ReplySender& r : replies) r.send(control_reply_ok(json::Value()));
  }
}

void EditorApp::on_exit(ui::Context&) {}

}  // namespace av::app
