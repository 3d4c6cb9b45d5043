#include "app/control_dispatch.h"

#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "app/file_io.h"
#include "core/base64.h"
#include "engine/inspect/inspect_cmds.h"
#include "engine/jobs.h"
#include "engine/prefs/prefs_state.h"
#include "engine/prefs/prefs_values.h"
#include "engine/registry.h"
#include "engine/runner.h"
#include "engine/settings_revisions.h"
#include "ui/tool.h"
#include "ui/view_options.h"
#include "ui/toolkit/keys.h"

namespace av::app {

namespace {

using json::Value;

constexpr std::array<std::string_view, 28> kMethods = {
    "engine.execute", "ui.menu.invoke",    "engine.commands",   "jobs.list",
    "jobs.cancel",    "app.open",          "app.save",          "app.quit",
    "ui.focus",       "ui.resize",         "ui.gpu.simulateLoss", "ui.inspect",
    "ui.set",         "ui.key",            "ui.type",           "ui.move",
    "ui.click",       "ui.pointer",        "ui.screenshot",     "ui.menu.list",
    "ui.context.choose", "ui.dialog.open", "ui.dialog.set",     "ui.dialog.apply",
    "ui.dialog.confirm", "ui.dialog.cancel", "ui.window.open",  "ui.window.close"};

constexpr std::uint64_t kMaxClickCount = 256;

// ---- parameter conventions: a value of the wrong type counts as absent.

const std::string* text_param(const Value& params, std::string_view key) {
  const Value* v = params.find(key);
  return v ? v->string_if() : nullptr;
}
std::optional<bool> flag_param(const Value& params, std::string_view key) {
  const Value* v = params.find(key);
  if (!v || !v->is_bool()) return std::nullopt;
  return v->as_bool();
}
std::optional<std::uint64_t> count_param(const Value& params, std::string_view key) {
  const Value* v = params.find(key);
  if (!v || !v->is_u64()) return std::nullopt;
  return v->as_u64();
}
std::optional<float> coord_param(const Value& params, std::string_view key) {
  const Value* v = params.find(key);
  if (!v || !v->is_number()) return std::nullopt;
  return static_cast<float>(v->number_to_f64());
}

ui::Modifiers modifier_flags(const Value& params) {
  const Value* source = &params;
  if (const Value* m = params.find("modifiers")) source = m;
  auto on = [&](std::string_view key) { return flag_param(*source, key).value_or(false); };
  ui::Modifiers mods;
  mods.alt = on("alt");
  mods.ctrl = on("ctrl");
  mods.shift = on("shift");
  mods.command = on("command");
  return mods;
}

ControlOutcome reply_ok(Value v) { return ControlOutcome::of_reply(control_reply_ok(std::move(v))); }
ControlOutcome reply_error(std::string_view text) {
  return ControlOutcome::of_reply(control_reply_error(text));
}
// A method whose serving part of the editor does not exist yet.
ControlOutcome not_available_yet(std::string_view method) {
  return reply_error(fmt::format("`{}` is not available yet", method));
}

// Commands run for a control client never fire the user's script-event
// bindings: the preference is off for the run and restored after it.
class ScriptEventsSuspended {
 public:
  explicit ScriptEventsSuspended(engine::Session& s) : s_(s) {
    auto& prefs = s_.state<engine::PrefsState>().prefs;
    if (!prefs.script_events.enabled) return;
    suspended_ = true;
    prefs.script_events.enabled = false;
    s_.state<engine::SettingsRevisions>().prefs += 1;
    engine::prefs_apply_to_session(s_);
  }
  ~ScriptEventsSuspended() {
    if (!suspended_) return;
    s_.state<engine::PrefsState>().prefs.script_events.enabled = true;
    s_.state<engine::SettingsRevisions>().prefs += 1;
    engine::prefs_apply_to_session(s_);
  }
  ScriptEventsSuspended(const ScriptEventsSuspended&) = delete;
  ScriptEventsSuspended& operator=(const ScriptEventsSuspended&) = delete;

 private:
  engine::Session& s_;
  bool suspended_ = false;
};

ControlOutcome control_run_engine_command(EditorApp& app, bool wait, std::string_view id,
                                          Value params) {
  RunResult result = [&] {
    ScriptEventsSuspended suspended(app.session);
    app.started_job.reset();
    return app_run_command(app, id, std::move(params));
  }();
  const std::optional<std::uint64_t> job = std::exchange(app.started_job, std::nullopt);
  if (wait && job && result.ok()) return ControlOutcome::wait_job(*job);
  return ControlOutcome::of_reply(control_reply_from_result(std::move(result)));
}

ControlOutcome engine_execute(EditorApp& app, bool wait, const Value& params) {
  const std::string* id = text_param(params, "command");
  if (!id) id = text_param(params, "id");
  if (!id) return reply_error("missing `command`");
  const Value* given = params.find("params");
  Value command_params = given ? *given : Value::object();
  if (app.host.automation_command_check) {
    auto checked = app.host.automation_command_check(*id, command_params);
    if (!checked.ok()) return reply_error(checked.error());
  }
  // Ids only the menus know would go through the menu dispatcher, which does
  // not exist yet: the command path answers them as unknown commands.
  return control_run_engine_command(app, wait, *id, std::move(command_params));
}

ControlOutcome jobs_list(EditorApp& app) {
  auto r = engine::run_command(app.session, "jobs.list", Value::object(), false);
  if (!r.ok()) return reply_error(engine::command_error_fmt(r.error()));
  engine::CommandOutcome out = std::move(r).value();
  if (out.kind == engine::CommandOutcome::Kind::Value) return reply_ok(std::move(out.value));
  auto waited = engine::wait_for_job(app.session, out.job);
  if (!waited.ok()) return reply_error(engine::command_error_fmt(waited.error()));
  return reply_ok(std::move(waited).value());
}

// Cancels one job as the jobs panel's row does.
void job_row_cancel(EditorApp& app, std::uint64_t id) {
  std::string label;
  for (const engine::JobRecord& r : app.session.jobs) {
    if (r.id == id) label = r.label;
  }
  if (engine::cancel_job(app.session, id)) {
    app.status_line = "Cancelled " + label;
    app.status_line_is_error = false;
  }
}

ControlOutcome jobs_cancel(EditorApp& app, const Value& params) {
  const Value* job = params.find("job");
  if (!job || job->is_null()) {
    std::vector<std::uint64_t> ids;
    for (const engine::JobRecord& r : app.session.jobs) ids.push_back(r.id);
    for (std::uint64_t id : ids) job_row_cancel(app, id);
    json::Object o;
    o.insert_or_assign("cancelled", Value(ids.size()));
    return reply_ok(Value(std::move(o)));
  }
  if (!job->is_u64()) return reply_error("`job` must be a job id");
  const std::uint64_t id = job->as_u64();
  bool running = false;
  for (const engine::JobStatus& s : engine::list_running_jobs(app.session)) {
    if (s.id == id) running = true;
  }
  if (!running) return reply_error(fmt::format("no running job {}", id));
  job_row_cancel(app, id);
  json::Object o;
  o.insert_or_assign("cancelled", Value(1u));
  return reply_ok(Value(std::move(o)));
}

json::Value warnings_json(const Warnings& warnings) {
  Value::Array list;
  for (const std::string& w : warnings) list.emplace_back(w);
  return Value(std::move(list));
}

ControlOutcome app_open(EditorApp& app, const Value& params) {
  const std::string* path = text_param(params, "path");
  if (!path) return reply_error("missing `path`");
  if (!app.host.automation_read) return reply_error("automation read authority is not configured");
  auto read = app.host.automation_read(*path);
  if (!read.ok()) return reply_error(read.error());
  const std::string name = open_mode_for_path(app, read->path);
  auto opened = [&] {
    ScriptEventsSuspended suspended(app.session);
    return automation_open_document(app, name, read->bytes);
  }();
  if (!opened.ok()) return reply_error(opened.error());
  if (!is_resource_file(*path)) app_remember_opened_path(app, *path);
  json::Object o;
  o.insert_or_assign("name", Value(name));
  o.insert_or_assign("path", Value(*path));
  o.insert_or_assign("warnings", warnings_json(opened.value()));
  return reply_ok(Value(std::move(o)));
}

ControlOutcome app_save(EditorApp& app, const Value& params) {
  std::optional<std::string> path;
  if (const std::string* p = text_param(params, "path")) path = *p;
  auto saved = automation_save_document(app, path);
  if (!saved.ok()) return reply_error(saved.error());
  json::Object o;
  o.insert_or_assign("path", Value(saved->path));
  o.insert_or_assign("warnings", warnings_json(saved->warnings));
  return reply_ok(Value(std::move(o)));
}

ControlOutcome gpu_simulate_loss(EditorApp& app, ui::Context& ctx) {
  // No GPU health record exists while the canvas draws on the CPU: nothing
  // is recorded.
  ctx.request_repaint();
  json::Object o;
  o.insert_or_assign("gpuInfo", gpu_status_to_json(app.gpu_status));
  o.insert_or_assign("wasActive", Value(false));
  return reply_ok(Value(std::move(o)));
}

ControlOutcome queue_input(EditorApp& app, ui::Context& ctx, std::vector<ui::Event> events) {
  for (ui::Event& e : events) app.synthetic_queue.push_back(std::move(e));
  ctx.request_repaint();
  return ControlOutcome::after_input();
}

ControlOutcome ui_key(EditorApp& app, ui::Context& ctx, const Value& params) {
  const std::string* name = text_param(params, "key");
  if (!name) return reply_error("missing `key`");
  const std::optional<ui::Key> key = ui::key_from_name(*name);
  if (!key) return reply_error(fmt::format("unknown key `{}`", *name));
  const ui::Modifiers mods = modifier_flags(params);
  return queue_input(app, ctx,
                     {ui::KeyEvent{*key, true, false, mods}, ui::KeyEvent{*key, false, false, mods}});
}

ControlOutcome ui_type(EditorApp& app, ui::Context& ctx, const Value& params) {
  const std::string* text = text_param(params, "text");
  if (!text) return reply_error("missing `text`");
  return queue_input(app, ctx, {ui::TextEvent{*text}});
}

ControlOutcome ui_move_or_click(EditorApp& app, ui::Context& ctx, const Value& params,
                                bool click) {
  const ui::Vec2 pos{coord_param(params, "x").value_or(0.0f), coord_param(params, "y").value_or(0.0f)};
  std::vector<ui::Event> events;
  if (!click) {
    events.emplace_back(std::in_place_type<ui::PointerMovedEvent>, pos);
    return queue_input(app, ctx, std::move(events));
  }
  ui::PointerButton button = ui::PointerButton::Primary;
  if (const std::string* b = text_param(params, "button")) {
    if (*b == "secondary" || *b == "right") button = ui::PointerButton::Secondary;
    if (*b == "middle") button = ui::PointerButton::Middle;
  }
  const std::uint64_t count = count_param(params, "count").value_or(1);
  if (count > kMaxClickCount) {
    return reply_error(fmt::format("`count` must be at most {} (got {})", kMaxClickCount, count));
  }
  events.emplace_back(std::in_place_type<ui::PointerMovedEvent>, pos);
  for (std::uint64_t i = 0; i < count; ++i) {
    events.emplace_back(std::in_place_type<ui::PointerButtonEvent>, pos, button, true,
                        ui::Modifiers{});
    events.emplace_back(std::in_place_type<ui::PointerButtonEvent>, pos, button, false,
                        ui::Modifiers{});
  }
  return queue_input(app, ctx, std::move(events));
}

ControlOutcome ui_screenshot(EditorApp& app, ui::Context& ctx, const Value& params) {
  if (flag_param(params, "focus") != false) ctx.send_viewport_command(ui::viewport::Focus{});
  const std::uint64_t id = app.ui_id_counter++;
  ctx.request_repaint();
  std::optional<std::string> path;
  if (const std::string* p = text_param(params, "path")) path = *p;
  return ControlOutcome::screenshot(id, std::move(path));
}

Value finite_or_null(double v) { return std::isfinite(v) ? Value(v) : Value(); }

Value notice_json(const Notice& n) {
  json::Object o;
  o.insert_or_assign("id", Value(n.id));
  o.insert_or_assign("title", Value(n.title));
  Value::Array lines;
  for (const std::string& l : n.lines) lines.emplace_back(l);
  o.insert_or_assign("lines", Value(std::move(lines)));
  o.insert_or_assign("error", Value(n.error));
  o.insert_or_assign("dismiss_pref", n.dismiss_pref ? Value(*n.dismiss_pref) : Value());
  if (!n.args.empty()) {
    Value::Array args;
    for (const auto& [name, value] : n.args) args.emplace_back(Value::Array{Value(name), Value(value)});
    o.insert_or_assign("args", Value(std::move(args)));
  }
  return Value(std::move(o));
}

Value magnetic_idle_json() {
  json::Object o;
  for (std::string_view key : {"anchors", "live", "path", "trail"}) {
    o.insert_or_assign(std::string(key), Value::array());
  }
  o.insert_or_assign("doc", Value(0u));
  o.insert_or_assign("freehand", Value(false));
  o.insert_or_assign("mode", Value(""));
  return Value(std::move(o));
}

Value perf_json(const EditorApp& app) {
  json::Object t;
  t.insert_or_assign("uiMs", finite_or_null(app.perf.ui_ms));
  t.insert_or_assign("uiMaxMs", finite_or_null(app.perf.ui_max_ms));
  // No canvas refreshes yet: the canvas view's measurements stay at rest.
  t.insert_or_assign("compositeMs", Value(0.0));
  t.insert_or_assign("uploadMs", Value(0.0));
  t.insert_or_assign("lastRefresh", Value(""));
  t.insert_or_assign("lastRefreshPx", Value(0u));
  t.insert_or_assign("gpu", Value(app.gpu_status.canvas == "gpu"));
  t.insert_or_assign("gpuUploads", Value(0u));
  t.insert_or_assign("gpuFallback",
                     app.gpu_status.fallback ? Value(*app.gpu_status.fallback) : Value());
  t.insert_or_assign("gpuInfo", gpu_status_to_json(app.gpu_status));
  t.insert_or_assign("gpuBudgetMb", Value(0u));
  t.insert_or_assign("lastCommand", Value(app.last_command));
  t.insert_or_assign("commandMs", finite_or_null(app.command_ms));
  json::Object spans;
  for (const auto& [name, ms] : app.perf.spans) {
    spans.insert_or_assign(name, finite_or_null(std::round(ms * 100.0) / 100.0));
  }
  t.insert_or_assign("spans", Value(std::move(spans)));
  json::Object perf;
  perf.insert_or_assign("fps", finite_or_null(app.fps));
  perf.insert_or_assign("timings", Value(std::move(t)));
  return Value(std::move(perf));
}

Value jobs_json(const EditorApp& app) {
  Value::Array running;
  for (const engine::JobStatus& s : engine::list_running_jobs(app.session)) {
    running.push_back(engine::job_status_to_json(s));
  }
  json::Object o;
  o.insert_or_assign("jobs", Value(std::move(running)));
  o.insert_or_assign("opening", Value::array());
  return Value(std::move(o));
}

}  // namespace

json::Value control_reply_ok(json::Value value) {
  json::Object o;
  o.insert_or_assign("ok", Value(true));
  o.insert_or_assign("result", std::move(value));
  return Value(std::move(o));
}

json::Value control_reply_error(std::string_view text) {
  json::Object o;
  o.insert_or_assign("error", Value(text));
  o.insert_or_assign("ok", Value(false));
  return Value(std::move(o));
}

json::Value control_reply_from_result(RunResult result) {
  if (result.ok()) return control_reply_ok(std::move(result).value());
  return control_reply_error(result.error());
}

std::span<const std::string_view> control_method_names() { return kMethods; }

ControlOutcome control_dispatch_request(EditorApp& app, ui::Context& ctx,
                                       const automation::ControlRequest& request) {
  const Value& params = request.params;
  const std::string& m = request.method;
  const bool wait = flag_param(params, "wait").value_or(true);

  if (m == "engine.execute") return engine_execute(app, wait, params);
  if (m == "engine.commands") {
    return ControlOutcome::of_reply(
        control_reply_from_result(app_run_command(app, "command.list", Value::object())));
  }
  if (m == "jobs.list") return jobs_list(app);
  if (m == "jobs.cancel") return jobs_cancel(app, params);
  if (m == "app.open") return app_open(app, params);
  if (m == "app.save") return app_save(app, params);
  if (m == "app.quit") {
    app.exit_confirmed = true;
    ctx.send_viewport_command(ui::viewport::Close{});
    return reply_ok(Value());
  }
  if (m == "ui.focus") {
    ctx.send_viewport_command(ui::viewport::Visible{true});
    ctx.send_viewport_command(ui::viewport::Minimized{false});
    ctx.send_viewport_command(ui::viewport::Focus{});
    ctx.request_repaint();
    return reply_ok(Value());
  }
  if (m == "ui.resize") {
    const ui::Vec2 size{coord_param(params, "width").value_or(1280.0f),
                        coord_param(params, "height").value_or(800.0f)};
    ctx.send_viewport_command(ui::viewport::InnerSize{size});
    return reply_ok(Value());
  }
  if (m == "ui.gpu.simulateLoss") return gpu_simulate_loss(app, ctx);
  if (m == "ui.inspect") return reply_ok(ui_state_snapshot(app, ctx));
  if (m == "ui.key") return ui_key(app, ctx, params);
  if (m == "ui.type") return ui_type(app, ctx, params);
  if (m == "ui.move") return ui_move_or_click(app, ctx, params, false);
  if (m == "ui.click") return ui_move_or_click(app, ctx, params, true);
  if (m == "ui.screenshot") return ui_screenshot(app, ctx, params);
  for (std::string_view known : kMethods) {
    if (m == known) return not_available_yet(known);
  }
  return reply_error(fmt::format("unknown method `{}`", m));
}

json::Value ui_state_snapshot(const EditorApp& app, const ui::Context& ctx) {
  json::Object o;
  {
    json::Object w;
    float width = 0, height = 0, ppp = 1;
    if (ImGuiContext* im = ctx.imgui()) {
      ImGuiContext* previous = ImGui::GetCurrentContext();
      ImGui::SetCurrentContext(im);
      const ImGuiIO& io = ImGui::GetIO();
      width = io.DisplaySize.x;
      height = io.DisplaySize.y;
      ppp = io.DisplayFramebufferScale.x;
      ImGui::SetCurrentContext(previous);
    }
    w.insert_or_assign("width", finite_or_null(width));
    w.insert_or_assign("height", finite_or_null(height));
    w.insert_or_assign("pixelsPerPoint", finite_or_null(ppp));
    o.insert_or_assign("window", Value(std::move(w)));
  }
  o.insert_or_assign("tool", ui::tool_name(app.active_tool));
  o.insert_or_assign("toolOptions", ui::tool_options_to_json(app.tool_options));
  o.insert_or_assign("magnetic", magnetic_idle_json());
  for (std::string_view key : {"textEdit", "typeTransform", "layerMenu", "brushPicker",
                               "canvasToolMenu", "gpuFallbackNotice", "cameraRaw"}) {
    o.insert_or_assign(std::string(key), Value());
  }
  o.insert_or_assign("panels", ui::panels_to_json(app.panels));
  o.insert_or_assign("view", ui::view_options_to_json(app.view));
  o.insert_or_assign("views", Value::array());
  o.insert_or_assign("dialogs", Value::array());
  o.insert_or_assign("windows", Value::array());
  o.insert_or_assign("theme", Value("Pro"));
  o.insert_or_assign("status", Value(app.status_line));
  o.insert_or_assign("statusError", Value(app.status_line_is_error));
  Value::Array notices;
  for (const Notice& n : app.notices) notices.push_back(notice_json(n));
  o.insert_or_assign("notices", Value(std::move(notices)));
  o.insert_or_assign("frame", Value(app.frame_count));
  o.insert_or_assign("session", engine::inspect_session(app.session));
  const engine::OpenDocument* active = engine::session_active_document(app.session);
  o.insert_or_assign("document",
                     active ? engine::inspect_document(*active, &app.inspect_bounds) : Value());
  app.inspect_bounds.sweep();
  o.insert_or_assign("perf", perf_json(app));
  {
    // No brush engine yet: the brush state holds no values.
    json::Object b;
    b.insert_or_assign("size", Value());
    b.insert_or_assign("hardness", Value());
    b.insert_or_assign("opacity", Value());
    o.insert_or_assign("brush", Value(std::move(b)));
  }
  o.insert_or_assign("distort", Value::object());
  o.insert_or_assign("jobs", jobs_json(app));
  return Value(std::move(o));
}

json::Value screenshot_reply(EditorApp& app, const ui::ColorImage& image,
                             const std::optional<std::string>& path) {
  if (!app.host.encode_png_rgba) return control_reply_error("no PNG encoder configured");
  auto png = app.host.encode_png_rgba(image.width, image.height, image.rgba);
  if (!png.ok()) return control_reply_error(png.error());
  const std::vector<std::uint8_t>& bytes = png.value();
  json::Object o;
  o.insert_or_assign("width", Value(image.width));
  o.insert_or_assign("height", Value(image.height));
  if (!path) {
    o.insert_or_assign("base64", Value(core::base64_encode(bytes)));
    o.insert_or_assign("mime", Value("image/png"));
    return control_reply_ok(Value(std::move(o)));
  }
  if (!app.host.automation_write) {
    return control_reply_error("automation write authority is not configured");
  }
  auto written = app.host.automation_write(
      *path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!written.ok()) return control_reply_error(written.error());
  o.insert_or_assign("path", Value(*path));
  return control_reply_ok(Value(std::move(o)));
}

}  // namespace av::app
