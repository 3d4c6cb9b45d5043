#pragma once
// The application object the toolkit drives: it owns the engine session and
// the state of the user interface, runs commands for the UI and for control
// clients, and implements the toolkit's frame (raw-input hook, logic step,
// drawing step).

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/host_services.h"
#include "app/unsaved_guard.h"
#include "automation/control_channel.h"
#include "engine/prefs/pref_sections.h"
#include "engine/session.h"
#include "json/value.h"
#include "raster/surface.h"
#include "ui/panels.h"
#include "ui/view_options.h"
#include "ui/tool.h"
#include "ui/tool_options.h"
#include "ui/toolkit/shell.h"

namespace av::automation {
class ControlServer;
}

namespace av::app {

// What a command run from the UI answers: its JSON value or the error text.
using RunResult = core::Result<json::Value, std::string>;

// The graphics status reported to the user and to control clients.
struct GpuStatus {
  std::string adapter;
  std::string backend;
  std::string device_type;
  std::string driver;
  std::string preference;
  std::string selected;
  std::string canvas = "cpu";
  std::optional<std::string> fallback;
  std::optional<std::string> lost;
};
json::Value gpu_status_to_json(const GpuStatus& status);
// The rendering-mode status lines (About dialog, Graphics preferences).
std::vector<std::string> gpu_status_lines(const GpuStatus& status);
// Fills "adapter", "backend", "deviceType" and "driver".
void record_adapter_info(GpuStatus& status, const ui::AdapterInfo& adapter);

// A dismissible card over the window's bottom-right corner. A notice with a
// dismissal key (the user may hide it for good) outlives ordinary ones when
// the list is full.
struct Notice {
  std::uint64_t id = 0;
  std::string title;
  std::vector<std::string> lines;
  bool error = false;
  std::optional<std::string> dismiss_pref;
  // Values of "{name}" placeholders in the title and lines.
  std::vector<std::pair<std::string, std::string>> args;
};
enum class NoticeKind : std::uint8_t { Plain, Error };
inline constexpr std::size_t kMaxNotices = 3;

// How the dispatcher of a control request ends it.
struct ControlOutcome {
  enum class Kind : std::uint8_t { Reply, Screenshot, AfterInput, WaitJob };
  Kind kind = Kind::Reply;
  json::Value reply;                // Reply
  std::uint64_t id = 0;             // Screenshot id, WaitJob job id
  std::optional<std::string> path;  // Screenshot

  static ControlOutcome of_reply(json::Value r) { return {Kind::Reply, std::move(r), 0, {}}; }
  static ControlOutcome after_input() { return {Kind::AfterInput, {}, 0, {}}; }
  static ControlOutcome wait_job(std::uint64_t job) { return {Kind::WaitJob, {}, job, {}}; }
  static ControlOutcome screenshot(std::uint64_t id, std::optional<std::string> path) {
    return {Kind::Screenshot, {}, id, std::move(path)};
  }
};

// What another start of the program hands to the running one: files to
// open, or the request to close.
struct ExternalOpen {
  std::vector<std::string> paths;
};
struct ExternalClose {};
using ExternalRequest = std::variant<ExternalOpen, ExternalClose>;

struct PerfStats {
  double ui_ms = 0;
  double ui_max_ms = 0;
  double frames_since_max = 0;
  // Named timings in milliseconds ("gpuSentinel"...).
  std::map<std::string, double, std::less<>> spans;
};

struct ScreenshotSlot {
  std::uint64_t id = 0;
  double deadline_ms = 0;
  std::uint32_t frames_seen = 0;
};
struct PendingScreenshot {
  std::optional<std::string> path;
  std::uint64_t id = 0;
  automation::ReplySender reply;
};
struct JobWait {
  std::uint64_t job = 0;
  automation::ReplySender reply;
};

class EditorApp final : public ui::App {
 public:
  EditorApp(engine::Session session, HostServices host);
  ~EditorApp() override;
  EditorApp(const EditorApp&) = delete;
  EditorApp& operator=(const EditorApp&) = delete;

  void raw_input_hook(ui::Context& ctx, ui::RawInput& input) override;
  void logic(ui::Context& ctx) override;
  void ui(ui::Context& ctx) override;
  void on_exit(ui::Context& ctx) override;

  // The control server, when one runs: declared first so that it stops last,
  // after every pending reply and the request receiver are gone.
  std::unique_ptr<automation::ControlServer> control_server;

  // ---- engine and host
  engine::Session session;
  HostServices host;
  bool background_jobs = true;
  bool automation_input_seen = false;
  std::optional<automation::RequestReceiver> control_requests;
  bool custom_title_bar = false;
  // Requests of later starts of the program, taken every frame (optional).
  std::function<std::vector<ExternalRequest>()> external_requests;
  // The monotonic clock deadlines are compared with (tests replace it).
  std::function<automation::SteadyTime()> now = [] { return std::chrono::steady_clock::now(); };

  // ---- preferences as the interface took them over
  std::uint64_t applied_prefs_revision = 0;
  std::optional<json::Value> color_settings_snapshot;
  // The File menu's recent files: the first entries of the preference list.
  std::vector<std::string> recent_files;
  // The document revision last handed to autosave, by document id.
  std::map<std::uint64_t, std::uint64_t> autosave_revisions;

  // ---- status line, notices, ids
  std::string status_line;
  bool status_line_is_error = false;
  std::vector<Notice> notices;
  std::uint64_t ui_id_counter = 0;
  ui::Tool active_tool = ui::Tool::Brush;
  // The tool whose brush settings are loaded: the same as the active tool at
  // the start, so the first frame swaps nothing.
  ui::Tool brush_settings_tool = ui::Tool::Brush;
  std::string workspace = "Essentials";
  ui::ToolOptions tool_options;
  ui::Panels panels;
  ui::DockLayout dock_layout;
  ui::DockTabs dock_tabs;
  // The View menu's state, the Show toggles included.
  ui::ViewOptions view;

  // ---- commands
  std::string last_command;
  double command_ms = 0;
  // A job started by the last command run from the UI.
  std::optional<std::uint64_t> started_job;
  bool exit_confirmed = false;
  // The guarded close command waiting for the unsaved-changes prompt.
  std::optional<UnsavedPrompt> unsaved_prompt;

  // ---- frame
  std::uint64_t frame_count = 0;
  bool past_first_frame = false;
  double last_frame_time = 0;
  float fps = 0;
  PerfStats perf;

  // Layer and selection bounds of the snapshots, kept between requests so a
  // snapshot does not grow with the document's pixel count.
  mutable raster::ContentBoundsCache inspect_bounds;

  // ---- diagnostics
  GpuStatus gpu_status;
  std::optional<std::string> gpu_startup_failure;
  // Runs once, when the first frames are drawn (the GPU start is proved).
  std::function<void(EditorApp&)> cpu_recovery_callback;
  bool startup_done = false;

  // ---- control requests and synthetic input
  std::deque<ui::Event> synthetic_queue;
  bool synthetic_input_frame = false;
  std::vector<automation::ReplySender> pending_input_replies;
  std::vector<JobWait> pending_job_waits;
  std::vector<ScreenshotSlot> screenshot_schedule;
  std::vector<PendingScreenshot> pending_screenshots;
  std::vector<ui::Event> delivered_synthetic;  // the last batch, for tests and inspection

 private:
  void drain_control_requests(ui::Context& ctx);
  void answer_screenshots(ui::Context& ctx);
  void poll_jobs();
  void take_external_requests(ui::Context& ctx);
  bool first_frames_done_ = false;
};

// The one-time start-up steps (preferences from the host); later calls do
// nothing.
void app_startup_steps(EditorApp& app);
// The recent files from the preferences: the first min(recentFileCount, 100)
// entries; unchanged when they are already those.
void sync_recent_files(EditorApp& app);
// A file was opened from this path: it moves to the head of the recent
// files (the preference and the menu's copy; a preferences change).
void note_recent_file(EditorApp& app, std::string_view path);
// Empties the list and the preference (a preferences change).
void clear_recent_files(EditorApp& app);
// The active document's id, or "no document".
core::Result<std::uint64_t, std::string> active_document_id(const EditorApp& app);
// Opens each path as a job; the number of jobs started.
std::size_t app_open_paths(EditorApp& app, const std::vector<std::string>& paths);

// Runs a command for the UI: the host's automation check while synthetic
// input drives the editor, the engine run, timing, status line.
RunResult app_run_command(EditorApp& app, std::string_view id, json::Value params);
// app_run_command with the host's automation command guard in the session
// while synthetic input drives the editor (the outermost call installs it).
RunResult run_command_observed(EditorApp& app, std::string_view id, json::Value params);
// The engine's run for the UI: a started background job answers
// {"job": id, "pending": true}; without background jobs it is waited for.
RunResult engine_run_from_ui(EditorApp& app, std::string_view id, json::Value params);

// Appends a notice (ids from the running id counter); while more than three
// are listed, the oldest without a dismissal key goes, or the oldest when
// all have one.
void notices_push(EditorApp& app, std::string title, std::vector<std::string> lines, bool error);
std::uint64_t notices_push_with_action(EditorApp& app, std::string title,
                                       std::vector<std::string> lines, bool error,
                                       std::optional<std::string> dismiss_pref);
void push_notice(EditorApp& app, std::string title, std::vector<std::string> lines,
                 NoticeKind kind);
void record_perf_stat(EditorApp& app, std::string_view key, double ms);

// The window's layout as the preferences keep it under "panelLayout":
// {"workspace", "panels", "dockTabs", "dock"}.
json::Value panel_layout_json(const EditorApp& app);
// Replaces each of the three records that reads from the layout; the others
// stay as they are, without a message.
void panel_layout_restore(EditorApp& app, const json::Value& layout);
// At start-up, while "rememberWorkspaceChanges" is on: the stored layout and
// its workspace name.
void panel_layout_restore_from_prefs(EditorApp& app);
// Each frame, while "rememberWorkspaceChanges" is on and no pointer button is
// held: a changed layout replaces the stored one (a preferences change).
void panel_layout_capture(EditorApp& app, bool pointer_busy);

// The document area's background from the canvas colour preference; the
// "default" choice takes the theme's colour.
std::array<std::uint8_t, 3> canvas_background_color(const engine::Interface& interface,
                                                    std::array<std::uint8_t, 3> theme_color);

// The synthetic events the next frame takes: everything up to and including
// the first key or button release (or the whole queue).
std::vector<ui::Event> synthetic_input_take(EditorApp& app);

}  // namespace av::app
