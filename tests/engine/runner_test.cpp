#include "engine/runner.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/contract.h"
#include "engine/floating_selection.h"
#include "engine/jobs.h"
#include "engine/jobs_rows.h"
#include "engine/registry.h"
#include "engine/services.h"
#include "engine/transaction.h"
#include "engine_test_util.h"
#include "json/writer.h"

namespace av::engine {
namespace {

// What the test handlers saw.
struct Seen {
  int calls = 0;
  json::Value params;
  std::optional<std::string> coalesce_key;
  std::optional<std::uint32_t> target_channel;
  bool jobs_allowed = false;
  int floating_commits = 0;
} g_seen;

void remember(Session& s, const json::Value& params) {
  g_seen.calls += 1;
  g_seen.params = params;
  g_seen.coalesce_key = s.coalesce_key;
  g_seen.target_channel = s.target_channel;
  g_seen.jobs_allowed = s.jobs_allowed;
}

CommandResult<json::Value> h_echo(Session& s, const json::Value& params) {
  remember(s, params);
  return json::Value("echo");
}

// Sets the active layer's opacity from "opacity" as one undoable step.
CommandResult<json::Value> h_opacity(Session& s, const json::Value& params) {
  remember(s, params);
  const json::Value* v = params.find("opacity");
  const float opacity = v && v->is_number() ? static_cast<float>(v->number_to_f64()) : 0.5f;
  AV_TRY(edit_active_document(
      s, "Layer Properties",
      [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<Done> {
        doc::Layer* layer = active ? doc::layer_by_id(d, *active) : nullptr;
        if (!layer) return core::Err{failed_no_active_layer()};
        layer->opacity = opacity;
        return Done{};
      }));
  return json::Value();
}

// Changes the copy, then fails unexpectedly.
CommandResult<json::Value> h_throw(Session& s, const json::Value& params) {
  remember(s, params);
  auto r = edit_active_document(
      s, "Boom", [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
        d.layers.clear();
        core::contract_violation("index out of range");
      });
  return json::Value();
}

CommandResult<json::Value> h_invalid(Session& s, const json::Value& params) {
  remember(s, params);
  return core::Err{CommandError::invalid_params("test.invalid", "`x` must be a number")};
}

// Starts a job whose work waits for the cancel flag, then fails.
CommandResult<json::Value> h_job_then_fail(Session& s, const json::Value& params) {
  remember(s, params);
  auto started = start_job(
      s, "Slow", JobTarget::NoDocument, 0,
      [](int&, JobProgress& p) -> CommandResult<int> {
        while (!p.cancel.load()) std::this_thread::yield();
        return core::Err{CommandError::cancelled()};
      },
      [](Session&, int) -> CommandResult<json::Value> { return json::Value(); });
  if (!started.ok()) return started;
  return core::Err{CommandError::failed("handler gave up")};
}

Refusal pred_named_sf(const Session& s) {
  auto layer = session_active_layer(s);
  if (!layer.ok()) return std::string(active_layer_error_text(layer.error()));
  if ((*layer)->name != "SF") return std::string("not the smart filter layer");
  return std::nullopt;
}

CommandRow row(std::string id, CommandHandler handler, bool undoable,
               CommandPredicate pred = pred_always, CommandFlags flags = 0,
               std::string_view script_event = {}) {
  CommandRow r;
  r.id = std::move(id);
  r.label = r.id;
  r.predicate = pred;
  r.handler = handler;
  r.undoable = undoable;
  r.flags = flags;
  r.script_event = script_event;
  return r;
}

const CommandRegistry& test_registry() {
  static const CommandRegistry reg([] {
    std::vector<CommandRow> rows;
    rows.push_back(row("test.echo", h_echo, false));
    rows.push_back(row("test.undoableEcho", h_echo, true));
    rows.push_back(row("test.opacity", h_opacity, true, pred_active_layer));
    rows.push_back(row("test.throw", h_throw, true));
    rows.push_back(row("test.invalid", h_invalid, true));
    rows.push_back(row("test.jobThenFail", h_job_then_fail, true));
    // The runner treats these rows by their flags alone, whatever their ids.
    rows.push_back(row("test.adjustInPlace", h_echo, true, pred_pixel_or_channel_target,
                       CommandFlag::Fadeable | CommandFlag::MaskTarget));
    rows.push_back(row("test.smartFilter", h_echo, true, pred_named_sf,
                       CommandFlags(CommandFlag::LayerParamTarget)));
    rows.push_back(row("test.namedLayerOnly", h_echo, true, pred_named_sf));
    rows.push_back(row("test.view", h_echo, true, pred_always,
                       CommandFlag::KeepsFloating | CommandFlag::BusyExempt));
    rows.push_back(
        row("test.undo", h_echo, true, pred_can_undo, CommandFlags(CommandFlag::ReturnsFloating)));
    rows.push_back(row("test.close", h_echo, true, pred_always,
                       CommandFlags(CommandFlag::BusyExempt), "closeDocument"));
    rows.push_back(row("test.filter", h_opacity, true, pred_pixel_layer,
                       CommandFlag::Fadeable | CommandFlag::MaskTarget));
    rows.push_back(row("test.new", h_echo, true, pred_always, CommandFlags(CommandFlag::BusyExempt),
                       "newDocument"));
    rows.push_back(jobs_list_row());
    rows.push_back(jobs_cancel_row());
    return rows;
  }());
  return reg;
}

json::Value obj(std::initializer_list<json::Member> members) {
  return json::Value(json::Object(members));
}

struct RunnerTest : testing::Test {
  Session s = session_new();
  FamilyServices saved = family_services();

  RunnerTest() {
    s.registry = &test_registry();
    g_seen = Seen{};
  }
  ~RunnerTest() override {
    set_family_services(saved);
    cancel_all_jobs(s);
  }
  OpenDocument& open(int layers = 2) {
    session_add_document(s, test::make_document(layers, 1, 1), std::nullopt);
    return s.documents.back();
  }
  void expect_at_rest() {
    EXPECT_FALSE(s.coalesce_key);
    EXPECT_FALSE(s.target_channel);
    EXPECT_FALSE(s.jobs_allowed);
    EXPECT_FALSE(s.job_start_slot);
  }
  std::string error_text(const CommandResult<CommandOutcome>& r) {
    return r.ok() ? std::string("ok") : command_error_fmt(r.error());
  }
};

TEST_F(RunnerTest, UnknownIdIsReportedBeforeTheParameters) {
  auto r = run_command(s, "test.nope", json::Value(json::Array{}), true);
  EXPECT_EQ(error_text(r), "unknown command `test.nope`");
}

TEST_F(RunnerTest, ParametersMustBeNullOrAnObject) {
  for (json::Value bad :
       {json::Value(json::Array{}), json::Value(true), json::Value(3), json::Value("x")}) {
    auto r = run_command(s, "test.echo", bad, true);
    EXPECT_EQ(error_text(r), "invalid parameters for `test.echo`: params must be a JSON object");
  }
  EXPECT_TRUE(run_command(s, "test.echo", json::Value(), true).ok());
  EXPECT_TRUE(run_command(s, "test.echo", json::Value::object(), true).ok());
  EXPECT_EQ(g_seen.calls, 2);
}

TEST_F(RunnerTest, HookAnswersInPlaceOfTheEngineOrDeclines) {
  OpenDocument& e = open();
  e.floating = FloatingState{std::make_shared<FloatingPiece>(), 0, 1, 1, e.revision};
  s.command_hook = [](Session&, std::string_view id,
                      const json::Value&) -> std::optional<CommandResult<CommandOutcome>> {
    if (id == "test.echo")
      return CommandResult<CommandOutcome>(CommandOutcome::of_value(json::Value("hooked")));
    return std::nullopt;
  };
  auto answered = run_command(s, "test.echo", json::Value(), true);
  ASSERT_TRUE(answered.ok());
  EXPECT_EQ(answered->value, json::Value("hooked"));
  EXPECT_EQ(g_seen.calls, 0);
  EXPECT_TRUE(e.floating);  // nothing else happened
  auto declined = run_command(s, "test.undoableEcho", json::Value(), true);
  ASSERT_TRUE(declined.ok());
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_TRUE(s.command_hook);  // the runner never changes the hook
}

TEST_F(RunnerTest, ParametersReachTheHandlerAsTheCallerGaveThem) {
  open();
  // Nothing is injected: what a row binds (an adjustment kind) its handler
  // holds itself.
  ASSERT_TRUE(
      run_command(s, "test.adjustInPlace", obj({{"__kind", "levels"}, {"x", 1}}), true).ok());
  EXPECT_EQ(g_seen.params, obj({{"__kind", "levels"}, {"x", 1}}));
  ASSERT_TRUE(run_command(s, "test.adjustInPlace", json::Value(), true).ok());
  EXPECT_EQ(g_seen.params, json::Value());
  // The log keeps the caller's parameters.
  ASSERT_EQ(s.command_log.size(), 2u);
  EXPECT_EQ(s.command_log[0].params, obj({{"__kind", "levels"}, {"x", 1}}));
  EXPECT_EQ(s.command_log[1].params, json::Value());
}

TEST_F(RunnerTest, PredicateRefusalIsNotAvailable) {
  auto r = run_command(s, "test.opacity", json::Value(), true);
  EXPECT_EQ(error_text(r), "command `test.opacity` is not available right now: no document open");
  EXPECT_EQ(g_seen.calls, 0);
}

TEST_F(RunnerTest, MaskTargetReplacesThePredicateOfMaskTargetRows) {
  doc::Document d = test::make_document(1, 1, 1);
  doc::Layer group{doc::LayerContent(doc::GroupContent{})};
  d.layers.push_back(std::move(group));
  session_add_document(s, std::move(d), std::nullopt);
  auto r = run_command(s, "test.adjustInPlace", obj({{"target", "mask"}}), true);
  EXPECT_EQ(error_text(r),
            "command `test.adjustInPlace` is not available right now: the active layer has "
            "no layer mask");
  EXPECT_EQ(check_command_available(s, "test.adjustInPlace", json::Value()),
            "active layer is a Group layer, not a pixel layer");
  // With a mask on the group the mask target is enough.
  doc::Document masked = *s.documents[0].document;
  masked.layers[1].mask.emplace();
  s.documents[0].document = std::make_shared<const doc::Document>(std::move(masked));
  EXPECT_TRUE(run_command(s, "test.adjustInPlace", obj({{"target", "mask"}}), true).ok());
  EXPECT_FALSE(check_command_available(s, "test.filter", obj({{"target", "mask"}})));
  EXPECT_TRUE(check_command_available(s, "test.filter", json::Value()));
  // A row without the flag keeps its own predicate whatever "target" says.
  EXPECT_EQ(check_command_available(s, "test.opacity", obj({{"target", "mask"}})), std::nullopt);
  s.documents[0].active_layer.reset();
  EXPECT_EQ(check_command_available(s, "test.opacity", obj({{"target", "mask"}})),
            "no active layer");
}

TEST_F(RunnerTest, SmartFilterPredicateRunsWithTheNamedLayerActive) {
  doc::Document d = test::make_document(2);
  d.layers[0].name = "SF";
  const LayerId sf = d.layers[0].id;
  session_add_document(s, std::move(d), std::nullopt);
  const auto active = s.documents[0].active_layer;
  EXPECT_TRUE(run_command(s, "test.smartFilter", obj({{"layer", sf}}), true).ok());
  EXPECT_EQ(s.documents[0].active_layer, active);  // put back
  auto refused = run_command(s, "test.smartFilter", json::Value(), true);
  EXPECT_EQ(error_text(refused),
            "command `test.smartFilter` is not available right now: not the smart filter layer");
  // Without the flag "layer" does not move the predicate.
  EXPECT_EQ(error_text(run_command(s, "test.namedLayerOnly", obj({{"layer", sf}}), true)),
            "command `test.namedLayerOnly` is not available right now: not the smart filter layer");
}

TEST_F(RunnerTest, RunningCommandStateIsSetForTheHandlerAndPutBack) {
  FamilyServices f = saved;
  f.target_channel_restriction = [](const Session&, std::string_view id,
                                    const json::Value&) -> std::optional<std::uint32_t> {
    return id == "test.echo" ? std::optional<std::uint32_t>(2) : std::nullopt;
  };
  set_family_services(f);
  ASSERT_TRUE(run_command(s, "test.echo", obj({{"coalesce", "drag-1"}}), true).ok());
  EXPECT_EQ(g_seen.coalesce_key, "drag-1");
  EXPECT_EQ(g_seen.target_channel, 2u);
  EXPECT_TRUE(g_seen.jobs_allowed);
  expect_at_rest();
  ASSERT_TRUE(run_command(s, "test.echo", obj({{"coalesce", 7}}), false).ok());
  EXPECT_FALSE(g_seen.coalesce_key);  // not a string
  EXPECT_FALSE(g_seen.jobs_allowed);
  expect_at_rest();
}

TEST_F(RunnerTest, HandlerFailureIsCaughtAndTheDocumentUnchanged) {
  OpenDocument& e = open();
  const DocumentPtr before = e.document;
  const std::uint64_t revision = e.revision;
  auto r = run_command(s, "test.throw", obj({{"coalesce", "k"}}), true);
  EXPECT_EQ(error_text(r),
            "`test.throw` failed with an internal error (logged); the document is unchanged");
  EXPECT_EQ(e.document.get(), before.get());
  EXPECT_EQ(e.document->layers.size(), 2u);
  EXPECT_EQ(e.revision, revision);
  EXPECT_TRUE(e.history.undo.empty());
  EXPECT_TRUE(s.command_log.empty());
  expect_at_rest();
  // The next command runs normally.
  ASSERT_TRUE(run_command(s, "test.opacity", obj({{"opacity", 0.25}}), true).ok());
  EXPECT_EQ(e.document->layers[1].opacity, 0.25f);
}

TEST_F(RunnerTest, HandlerErrorIsTheResultAndNothingIsLogged) {
  auto r = run_command(s, "test.invalid", json::Value(), true);
  EXPECT_EQ(error_text(r), "invalid parameters for `test.invalid`: `x` must be a number");
  EXPECT_TRUE(s.command_log.empty());
  expect_at_rest();
}

TEST_F(RunnerTest, JobStartedByAFailingHandlerIsDroppedAndCancelled) {
  auto r = run_command(s, "test.jobThenFail", json::Value(), true);
  EXPECT_EQ(error_text(r), "handler gave up");
  EXPECT_TRUE(s.jobs.empty());
  EXPECT_EQ(s.last_job_id, 1u);
  expect_at_rest();
  EXPECT_TRUE(poll_jobs(s).empty());  // it never reaches the list
}

TEST_F(RunnerTest, SuccessfulUndoableCommandsAreLogged) {
  open();
  ASSERT_TRUE(run_command(s, "test.echo", obj({{"a", 1}}), true).ok());
  EXPECT_TRUE(s.command_log.empty());  // not undoable
  ASSERT_TRUE(run_command(s, "test.opacity", obj({{"opacity", 0.5}}), true).ok());
  ASSERT_EQ(s.command_log.size(), 1u);
  EXPECT_EQ(s.command_log[0].command, "test.opacity");
  EXPECT_EQ(s.command_log[0].params, obj({{"opacity", 0.5}}));
}

TEST_F(RunnerTest, BrushLogMergeIsAskedBeforeLogging) {
  FamilyServices f = saved;
  f.merge_brush_log_step = [](Session&, std::string_view id, const json::Value&) {
    return id == "test.undoableEcho";
  };
  set_family_services(f);
  ASSERT_TRUE(run_command(s, "test.undoableEcho", json::Value(), true).ok());
  EXPECT_TRUE(s.command_log.empty());
}

TEST_F(RunnerTest, HiddenTargetRefusal) {
  FamilyServices f = saved;
  f.refuse_paint_on_hidden_target = [](const Session&, std::string_view,
                                       const json::Value&) -> std::optional<std::string> {
    return std::string("hidden");
  };
  set_family_services(f);
  auto r = run_command(s, "test.undoableEcho", json::Value(), true);
  EXPECT_EQ(error_text(r), "Could not complete your request because the target layer is hidden.");
  EXPECT_EQ(g_seen.calls, 0);
}

// ---- floating selection ----

struct FloatingTest : RunnerTest {
  OpenDocument* e = nullptr;
  FloatingTest() {
    e = &open();
    doc::Document d = *e->document;
    d.selection.emplace(
        color::PixelFormat{color::ColorMode::Grayscale, color::SampleDepth::U8, false});
    e->document = std::make_shared<const doc::Document>(std::move(d));
    e->floating = FloatingState{std::make_shared<FloatingPiece>(), e->document->layers[0].id, 3, 0,
                                e->revision};
    FamilyServices f = saved;
    f.commit_floating_selection = [](Session& session) -> CommandResult<json::Value> {
      g_seen.floating_commits += 1;
      session_active_document(session)->floating.reset();
      return json::Value();
    };
    set_family_services(f);
  }
};

TEST_F(FloatingTest, UndoReturnsTheFloatingPieceWithoutUndoing) {
  auto r = run_command(s, "test.undo", json::Value(), true);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(json::to_string(r->value), R"({"floating":"returned"})");
  EXPECT_FALSE(e->floating);
  EXPECT_EQ(g_seen.calls, 0);
  EXPECT_EQ(g_seen.floating_commits, 0);
}

TEST_F(FloatingTest, ViewAndReadOnlyCommandsLeaveItFloating) {
  ASSERT_TRUE(run_command(s, "test.view", json::Value(), true).ok());
  ASSERT_TRUE(run_command(s, "test.echo", json::Value(), true).ok());  // changes no document
  ASSERT_TRUE(run_command(s, "jobs.list", json::Value(), true).ok());
  EXPECT_TRUE(e->floating);
  EXPECT_EQ(g_seen.floating_commits, 0);
  EXPECT_TRUE(e->history.undo.empty());
}

TEST_F(FloatingTest, DocumentCommandsCommitItFirst) {
  ASSERT_TRUE(run_command(s, "test.opacity", json::Value(), true).ok());
  EXPECT_EQ(g_seen.floating_commits, 1);
  EXPECT_FALSE(e->floating);
}

TEST_F(FloatingTest, StaleFloatingSelectionIsDroppedSilently) {
  e->revision += 1;
  ASSERT_TRUE(run_command(s, "test.opacity", json::Value(), true).ok());
  EXPECT_EQ(g_seen.floating_commits, 0);
  EXPECT_FALSE(e->floating);
}

TEST_F(FloatingTest, FailedCommitIsTheResult) {
  FamilyServices f = saved;
  f.commit_floating_selection = [](Session&) -> CommandResult<json::Value> {
    return core::Err{CommandError::failed("cannot drop")};
  };
  set_family_services(f);
  EXPECT_EQ(error_text(run_command(s, "test.opacity", json::Value(), true)), "cannot drop");
  EXPECT_EQ(g_seen.calls, 0);
}

// ---- after-command steps ----

struct RecordingStore : PresetStoreSink {
  int index_writes = 0;
  int action_writes = 0;
  void write_index(Session&) override { ++index_writes; }
  void write_actions(Session&) override { ++action_writes; }
};

TEST_F(RunnerTest, PresetStoreWritesItsIndexOnlyWhenTheGenerationChanged) {
  auto store = std::make_shared<RecordingStore>();
  s.preset_store = store;
  ASSERT_TRUE(run_command(s, "test.echo", json::Value(), true).ok());
  ASSERT_TRUE(run_command(s, "test.echo", json::Value(), true).ok());
  EXPECT_EQ(store->index_writes, 1);
  s.preset_generation += 1;
  ASSERT_TRUE(run_command(s, "test.echo", json::Value(), true).ok());
  EXPECT_EQ(store->index_writes, 2);
  EXPECT_EQ(store->action_writes, 3);
}

TEST_F(RunnerTest, ScriptEventsAfterNewAndClose) {
  static std::vector<std::string> events;
  events.clear();
  FamilyServices f = saved;
  f.script_events_fire = [](Session&, std::string_view event) { events.emplace_back(event); };
  set_family_services(f);
  ASSERT_TRUE(run_command(s, "test.new", json::Value(), true).ok());
  ASSERT_TRUE(run_command(s, "test.close", json::Value(), true).ok());
  ASSERT_TRUE(run_command(s, "test.echo", json::Value(), true).ok());
  EXPECT_EQ(events, (std::vector<std::string>{"newDocument", "closeDocument"}));
}

TEST_F(RunnerTest, FadeSourceNamesTheLastFadeableEdit) {
  OpenDocument& e = open();
  ASSERT_TRUE(run_command(s, "test.filter", obj({{"opacity", 0.3}}), true).ok());
  ASSERT_TRUE(s.fade_source);
  EXPECT_EQ(s.fade_source->label, "Layer Properties");
  EXPECT_EQ(s.fade_source->document, e.document->id);
  EXPECT_EQ(s.fade_source->revision, e.revision);
  EXPECT_EQ(s.fade_source->layer, *e.active_layer);
  EXPECT_FALSE(s.fade_source->mask_edited);
  const FadeSource kept = *s.fade_source;
  ASSERT_TRUE(run_command(s, "test.opacity", json::Value(), true).ok());  // not fadeable
  EXPECT_EQ(s.fade_source->revision, kept.revision);
}

TEST_F(RunnerTest, MaskEditTargetFollowsTheActiveLayer) {
  OpenDocument& e = open();
  e.mask_edit_target = MaskEditTarget{*e.active_layer, 0};
  ASSERT_TRUE(run_command(s, "test.echo", json::Value(), true).ok());
  EXPECT_FALSE(e.mask_edit_target);  // the layer has no mask
}

// ---- busy guard ----

TEST_F(RunnerTest, BusyGuardRefusesDocumentChangesWhileAJobRuns) {
  OpenDocument& e = open();
  JobRecord job;
  job.document = e.document->id;
  job.label = "Content-Aware Scale";
  job.id = 9;
  job.progress = std::make_shared<JobProgress>();
  s.jobs.push_back(std::move(job));
  auto r = run_command(s, "test.opacity", json::Value(), true);
  EXPECT_EQ(error_text(r),
            "command `test.opacity` is not available right now: \u201c"
            "Content-Aware Scale"
            "\u201d is still running on this document; wait for it to finish or cancel it (Esc)");
  EXPECT_TRUE(run_command(s, "test.close", json::Value(), true).ok());
  EXPECT_TRUE(run_command(s, "test.view", json::Value(), true).ok());
  EXPECT_TRUE(run_command(s, "test.echo", json::Value(), true).ok());
  EXPECT_FALSE(session_undo_step(s));
  // Busy-exempt rows and rows that change no document pass; the flag, not
  // the id, decides.
  const CommandRow exempt =
      row("file.closeOthers", h_echo, true, pred_always, CommandFlags(CommandFlag::BusyExempt));
  const CommandRow guarded = row("file.new", h_echo, true);
  const CommandRow read_only = row("test.readOnly", h_echo, false);
  EXPECT_FALSE(check_not_busy(s, exempt));
  EXPECT_TRUE(check_not_busy(s, guarded));
  EXPECT_FALSE(check_not_busy(s, read_only));
  s.jobs.clear();
}

TEST_F(RunnerTest, AvailabilityQueries) {
  EXPECT_EQ(check_command_available(s, "nope", json::Value()), "unknown command `nope`");
  EXPECT_FALSE(is_command_available(s, "test.opacity"));
  open();
  EXPECT_TRUE(is_command_available(s, "test.opacity"));
  EXPECT_TRUE(is_command_available_with(s, "test.echo", obj({{"x", 1}})));
}

TEST_F(RunnerTest, BlockingRunWaitsForTheJob) {
  // jobs are not allowed in a blocking run: the job-starting handler runs
  // inline and its apply result is the answer.
  auto r = run_command_blocking(s, "jobs.list", json::Value());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(json::to_string(r->value), R"({"jobs":[]})");
}

}  // namespace
}  // namespace av::engine
