#pragma once
// The engine's whole mutable state (the Session) and one entry of its list of
// open documents (OpenDocument), with the operations that add, close, move,
// undo and redo documents and keep their layer targeting consistent.
//
// The session lives on the UI thread; only that thread touches it. Documents
// are shared immutable versions: an edit installs a new version, never
// changes the installed one.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "color/rect.h"
#include "engine/command_error.h"
#include "engine/history.h"
#include "engine/job_types.h"
#include "engine/state_slots.h"
#include "json/value.h"

namespace av::doc {
struct Document;
struct Layer;
}  // namespace av::doc

namespace av::engine {

class CommandRegistry;
struct FloatingPiece;
struct Session;

// The channel that pixel edits go to (the Channels panel's target).
struct ChannelTarget {
  enum class Kind : std::uint8_t { None = 0, Component = 1, Alpha = 2 };
  Kind kind = Kind::None;
  std::uint32_t index = 0;

  static ChannelTarget none() { return {}; }
  static ChannelTarget component(std::uint32_t i) { return {Kind::Component, i}; }
  static ChannelTarget alpha(std::uint32_t i) { return {Kind::Alpha, i}; }
  friend bool operator==(const ChannelTarget&, const ChannelTarget&) = default;
};

// A floating selection (its lifted pixels in engine/floating_selection.h):
// valid only while `revision` is the document's.
struct FloatingState {
  std::shared_ptr<const FloatingPiece> piece;
  LayerId layer = 0;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::uint64_t revision = 0;
};

struct MaskView {
  enum class Mode : std::uint8_t { Gray = 0, Overlay = 1 };
  LayerId layer = 0;
  Mode mode = Mode::Gray;
};

// The layer whose mask painting goes to.
struct MaskEditTarget {
  LayerId layer = 0;
  std::uint8_t mode = 0;
};

// What the last change touched: none = anything (redraw all); an empty
// rectangle = no pixels.
using ChangedRegion = std::optional<color::Rect>;

struct OpenDocument : StateSlots {
  DocumentPtr document;
  DocHistory history;
  std::vector<LayerId> selected_layers;
  std::optional<std::string> source_path;
  std::optional<std::string> coalesce_key;  // merge key of the newest undo step
  std::vector<bool> component_visibility;   // empty: every component shown
  std::vector<bool> alpha_visibility;
  std::vector<LayerId> isolated_layers;
  std::optional<FloatingState> floating;
  std::optional<LayerId> active_layer;
  std::optional<LayerId> anchor_layer;
  ChannelTarget channel_target;
  std::optional<MaskView> mask_view;
  std::optional<MaskEditTarget> mask_edit_target;
  std::uint64_t revision = 1;
  std::uint64_t saved_revision = 1;
  ChangedRegion changed_region;
};

// A command's success: its JSON result, or the id of the job it started.
struct CommandOutcome {
  enum class Kind : std::uint8_t { Value, Job };
  Kind kind = Kind::Value;
  json::Value value;
  std::uint64_t job = 0;

  static CommandOutcome of_value(json::Value v) {
    return CommandOutcome{Kind::Value, std::move(v), 0};
  }
  static CommandOutcome of_job(std::uint64_t id) { return CommandOutcome{Kind::Job, {}, id}; }
};

// Offered every command before anything else: an answer replaces the run,
// nullopt declines.
using CommandHook = std::function<std::optional<CommandResult<CommandOutcome>>(
    Session&, std::string_view id, const json::Value& params)>;

struct CommandLogEntry {
  std::string command;
  json::Value params;
};

// The last edit Fade may act on.
struct FadeSource {
  std::string label;
  std::uint64_t document = 0;
  std::uint64_t revision = 0;
  LayerId layer = 0;
  bool mask_edited = false;
};

struct SmartObjectLink {
  std::uint64_t child = 0;
  std::uint64_t parent = 0;
  std::uint64_t smart_object = 0;
};

// The preset store as the runner sees it: the store writes its index file and
// its actions list (when they changed) on request.
class PresetStoreSink {
 public:
  virtual ~PresetStoreSink() = default;
  virtual void write_index(Session& session) = 0;
  virtual void write_actions(Session& session) = 0;
};

// The part of the preferences the engine core reads: the history limits
// every document added to the session gets.
struct HistoryPreferences {
  std::uint32_t history_states = 50;
  std::uint32_t memory_usage_mb = 8192;
};

// A check run before every command while the user interface runs one on
// behalf of an automation client: it refuses commands that would reach
// files outside what automation was granted. A plain function, no state.
using AutomationPathCheck = CommandResult<Done> (*)(std::string_view id,
                                                    const json::Value& params);

struct Session : StateSlots {
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  Session(Session&&) noexcept = default;
  Session& operator=(Session&&) noexcept = default;
  ~Session();

  // Documents, in tab order.
  std::vector<OpenDocument> documents;
  std::optional<std::size_t> active;

  // The running command (at rest outside run_command).
  std::optional<std::uint32_t> target_channel;
  std::optional<std::string> coalesce_key;
  bool jobs_allowed = false;
  // The running row's label: the name a refused edit reports itself by.
  std::string command_label;
  std::optional<JobRecord> job_start_slot;
  CommandHook command_hook;
  // Set only while a command runs for an automation client (null otherwise).
  AutomationPathCheck automation_path_check = nullptr;

  // Background jobs.
  std::vector<JobRecord> jobs;
  std::vector<JobEvent> job_events;
  std::deque<JobStatus> finished_jobs;  // the newest 16, oldest first
  std::vector<JobThreadHandle> detached_job_threads;
  std::uint64_t last_job_id = 0;

  // Records kept across commands.
  std::vector<CommandLogEntry> command_log;
  std::optional<FadeSource> fade_source;
  std::vector<SmartObjectLink> smart_object_links;
  std::shared_ptr<PresetStoreSink> preset_store;
  std::optional<std::uint64_t> preset_generation_written;  // none: never written
  std::uint64_t preset_generation = 0;

  HistoryPreferences preferences;

  // The tool colours painting and filling use: straight RGBA, 0..1.
  std::array<float, 4> foreground{0.0f, 0.0f, 0.0f, 1.0f};
  std::array<float, 4> background{1.0f, 1.0f, 1.0f, 1.0f};

  // The table commands are looked up in: the process-wide registry unless a
  // scratch session or a test names another.
  const CommandRegistry* registry = nullptr;
};

inline constexpr std::size_t kFinishedJobsKept = 16;

Session session_new();

// The active document's entry, or null when `active` is unset or out of
// range.
OpenDocument* session_active_document(Session& session);
const OpenDocument* session_active_document(const Session& session);

OpenDocument open_document_new(doc::Document document, std::optional<std::string> path);

// Adds and activates; a document whose id an open document already has gets a
// fresh one. Returns the new index.
std::size_t session_add_document(Session& session, doc::Document document,
                                 std::optional<std::string> source_path);
std::optional<OpenDocument> session_close_document(Session& session, std::size_t index);
CommandResult<Done> session_select_layer(Session& session, LayerId layer);
std::optional<std::size_t> session_move_document(Session& session, std::size_t from,
                                                 std::size_t to);
bool session_undo_step(Session& session);
bool session_redo_step(Session& session);

// Layer targeting rules.
void doc_sync_layer_selection(OpenDocument& entry);
void doc_restore_layer_selection(OpenDocument& entry, LayerSelectionState state);
// Clamps the Channels-panel target and eye flags to the document's channels,
// and drops a layer-mask view that is no longer in effect.
void doc_clamp_channel_targets(OpenDocument& entry);
// The layer-mask view while it is in effect: its layer is the active layer,
// still in the tree with a raster mask. Painting without a target then
// paints that mask.
std::optional<MaskView> active_mask_target(const OpenDocument& entry);
// Why the session has no active layer.
enum class ActiveLayerError : std::uint8_t { NoDocument, NoActiveLayer };
// "no document open" / "no active layer".
std::string_view active_layer_error_text(ActiveLayerError error);
// The active layer of the active document.
core::Result<const doc::Layer*, ActiveLayerError> session_active_layer(const Session& session);
std::vector<LayerId> doc_selected_layers_in_tree_order(const OpenDocument& entry);
// The targeting state of an entry.
LayerSelectionState doc_selection_state(const OpenDocument& entry);

// Whether the entry at the index holds the very version the weak reference
// designates.
bool document_is_unchanged(const std::vector<OpenDocument>& documents, std::size_t index,
                           const std::weak_ptr<const doc::Document>& version);

// Adds a document that a file produced: colour policy, fresh id when taken,
// entry appended and activated. Returns the index and the policy report.
std::pair<std::size_t, json::Value> session_add_opened_document(Session& session,
                                                                doc::Document document);

// Process-wide document ids, shared with layer ids.
std::uint64_t next_document_id();

}  // namespace av::engine
