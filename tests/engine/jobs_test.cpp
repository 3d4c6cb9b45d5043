#include "engine/jobs.h"
#include "engine/jobs_internal.h"
#include "engine/jobs_rows.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "engine/registry.h"
#include "engine/runner.h"
#include "engine/transaction.h"
#include "engine_test_util.h"
#include "json/writer.h"

namespace av::engine {
namespace {

std::atomic<bool> g_release{false};
std::atomic<int> g_applied{0};
std::string g_thread_name;
std::atomic<int> g_live{0};

// Alive while some job still holds its inputs; the fixture waits for none.
struct LiveToken {
  LiveToken() { g_live += 1; }
  ~LiveToken() { g_live -= 1; }
};
struct SlowInput {
  int value = 42;
  std::shared_ptr<LiveToken> token = std::make_shared<LiveToken>();
};

// Waits until released (or cancelled), then yields 42 or its "value".
CommandResult<json::Value> h_job(Session& s, const json::Value& params) {
  const json::Value* v = params.find("value");
  const int value = v && v->is_u64() ? static_cast<int>(v->as_u64()) : 42;
  const bool on_document = params.find("document") != nullptr;
  return start_job(
      s, "Slow Work", on_document ? JobTarget::ActiveDocument : JobTarget::NoDocument,
      SlowInput{value},
      [](SlowInput& input, JobProgress& p) -> CommandResult<int> {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        g_thread_name = name;
        job_progress_report(p, 0.25f, "Working");
        while (!g_release.load() && !p.cancel.load()) std::this_thread::yield();
        if (p.cancel.load()) return core::Err{CommandError::cancelled()};
        return input.value;
      },
      [on_document](Session& session, int output) -> CommandResult<json::Value> {
        g_applied += 1;
        if (on_document) {
          AV_TRY(edit_active_document(
              session, "Slow Work",
              [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
                d.layers[0].opacity = 0.5f;
                return Done{};
              }));
          return json::Value(session.documents[*session.active].document->id);
        }
        return json::Value(output);
      });
}

CommandResult<json::Value> h_two_jobs(Session& s, const json::Value& params) {
  auto first = h_job(s, params);
  if (!first.ok()) return first;
  AV_TRY(start_job(
      s, "Second", JobTarget::NoDocument, 0,
      [](int&, JobProgress&) -> CommandResult<int> { return 1; },
      [](Session&, int) -> CommandResult<json::Value> { return json::Value(); }));
  return first;
}

CommandResult<json::Value> h_job_throws(Session& s, const json::Value&) {
  return start_job(
      s, "Exploding", JobTarget::NoDocument, 0,
      [](int&, JobProgress&) -> CommandResult<int> { throw std::runtime_error("boom"); },
      [](Session&, int) -> CommandResult<json::Value> { return json::Value(); });
}

CommandResult<json::Value> h_job_error(Session& s, const json::Value&) {
  return start_job(
      s, "Erring", JobTarget::NoDocument, 0,
      [](int&, JobProgress&) -> CommandResult<int> {
        return core::Err{CommandError::failed("bad input file")};
      },
      [](Session&, int) -> CommandResult<json::Value> { return json::Value(); });
}

// An edit job: the body counts the snapshot's layers, the commit renames the
// bottom layer through the transaction.
CommandResult<json::Value> h_edit_job(Session& s, const json::Value&) {
  const OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  struct Context {
    std::string label = "Rename";
  };
  return start_edit_job(
      s, "Counting", entry->document, Context{},
      [](DocumentPtr& snapshot, JobProgress&) -> CommandResult<std::size_t> {
        return snapshot->layers.size();
      },
      [](Session& session, Context& context, std::size_t count) -> CommandResult<json::Value> {
        AV_TRY(edit_active_document(
            session, context.label,
            [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
              d.layers[0].name = "counted " + std::to_string(count);
              return Done{};
            }));
        return json::Value(static_cast<std::uint64_t>(count));
      });
}

CommandRow row(std::string id, CommandHandler handler, bool undoable) {
  CommandRow r;
  r.id = std::move(id);
  r.label = r.id;
  r.predicate = pred_always;
  r.handler = handler;
  r.undoable = undoable;
  return r;
}

const CommandRegistry& job_registry() {
  static const CommandRegistry reg([] {
    std::vector<CommandRow> rows{
        row("test.job", h_job, true), row("test.twoJobs", h_two_jobs, true),
        row("test.jobThrows", h_job_throws, false), row("test.jobError", h_job_error, false),
        row("test.editJob", h_edit_job, true)};
    rows.push_back(jobs_list_row());
    rows.push_back(jobs_cancel_row());
    return rows;
  }());
  return reg;
}

json::Value obj(std::initializer_list<json::Member> members) {
  return json::Value(json::Object(members));
}

struct JobsTest : testing::Test {
  Session s = session_new();
  JobsTest() {
    s.registry = &job_registry();
    g_release = false;
    g_applied = 0;
  }
  ~JobsTest() override {
    g_release = true;
    cancel_all_jobs(s);
    // Let every thread end before the next test reuses the globals.
    while (g_live.load() != 0) std::this_thread::yield();
  }
  std::uint64_t start(json::Value params = json::Value()) {
    auto r = run_command(s, "test.job", std::move(params), true);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r->kind, CommandOutcome::Kind::Job);
    return r->job;
  }
  std::vector<JobEvent> poll_until_event() {
    for (;;) {
      auto events = poll_jobs(s);
      if (!events.empty()) return events;
      std::this_thread::yield();
    }
  }
};

TEST(JobProgressReport, FractionOnlyRisesAndEmptyMessagesKeepTheOld) {
  JobProgress p;
  job_progress_report(p, 1.5f, "Reading");
  EXPECT_EQ(p.fraction.load(), 1.0f);
  job_progress_report(p, 0.2f, "");
  EXPECT_EQ(p.fraction.load(), 1.0f);
  EXPECT_EQ(job_progress_message(p), "Reading");
  JobProgress q;
  job_progress_report(q, 0.3f, "A");
  job_progress_report(q, std::nanf(""), "B");
  job_progress_report(q, INFINITY, "");
  EXPECT_EQ(q.fraction.load(), 0.3f);
  EXPECT_EQ(job_progress_message(q), "B");
  job_progress_report(q, -1.0f, "");
  EXPECT_EQ(q.fraction.load(), 0.3f);
}

TEST(JobThreadName, CutToFifteenBytes) {
  EXPECT_EQ(job_thread_os_name("ambervale-job-7"), "ambervale-job-7");
  EXPECT_EQ(job_thread_os_name("ambervale-job-123"), "ambervale-job-1");
}

TEST_F(JobsTest, InlineRunReturnsTheApplyResult) {
  g_release = true;
  auto r = run_command(s, "test.job", obj({{"value", 5}}), false);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->kind, CommandOutcome::Kind::Value);
  EXPECT_EQ(r->value, json::Value(5));
  EXPECT_TRUE(s.jobs.empty());
  EXPECT_EQ(s.last_job_id, 0u);
  EXPECT_EQ(s.command_log.size(), 1u);
}

TEST_F(JobsTest, BackgroundJobRunsOnItsOwnNamedThreadAndFinishesOnce) {
  const std::uint64_t id = start(obj({{"value", 7}}));
  EXPECT_EQ(id, 1u);
  ASSERT_EQ(s.jobs.size(), 1u);
  EXPECT_EQ(s.jobs[0].command, "test.job");
  EXPECT_EQ(s.jobs[0].params, obj({{"value", 7}}));
  EXPECT_TRUE(s.jobs[0].undoable);
  EXPECT_EQ(s.jobs[0].thread->name, "ambervale-job-1");
  EXPECT_TRUE(s.command_log.empty());  // logged when the result is applied
  while (!(s.jobs[0].progress->fraction.load() > 0.0f)) std::this_thread::yield();
  EXPECT_EQ(g_thread_name, "ambervale-job-1");
  EXPECT_TRUE(poll_jobs(s).empty());
  auto running = list_jobs(s);
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(running[0].state, "running");
  EXPECT_EQ(running[0].message, "Working");
  EXPECT_EQ(running[0].progress, 0.25f);

  g_release = true;
  auto events = poll_until_event();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, id);
  EXPECT_EQ(events[0].outcome.kind, JobOutcome::Kind::Done);
  EXPECT_EQ(events[0].outcome.value, json::Value(7));
  EXPECT_TRUE(poll_jobs(s).empty());  // each event once
  EXPECT_EQ(g_applied.load(), 1);
  ASSERT_EQ(s.finished_jobs.size(), 1u);
  EXPECT_EQ(s.finished_jobs[0].state, "done");
  EXPECT_EQ(s.finished_jobs[0].progress, 1.0f);
  EXPECT_FALSE(s.finished_jobs[0].error);
  ASSERT_EQ(s.command_log.size(), 1u);
  // Waiting for a finished job answers from the list, twice the same.
  EXPECT_EQ(wait_for_job(s, id).value(), json::Value(7));
  EXPECT_EQ(wait_for_job(s, id).value(), json::Value(7));
}

TEST_F(JobsTest, WaitBlocksUntilTheResultIsApplied) {
  const std::uint64_t id = start();
  std::thread releaser([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    g_release = true;
  });
  auto r = wait_for_job(s, id);
  releaser.join();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, json::Value(42));
  EXPECT_TRUE(s.jobs.empty());
  ASSERT_EQ(s.job_events.size(), 1u);  // waits queue events too
}

TEST_F(JobsTest, SecondJobInOneCommandFailsAndTheFirstStays) {
  auto r = run_command(s, "test.twoJobs", json::Value(), true);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(command_error_fmt(r.error()),
            "`Second` started a second background job in one command");
  // The handler failed, so its first job was dropped with its flag set.
  EXPECT_TRUE(s.jobs.empty());
  EXPECT_EQ(s.last_job_id, 1u);
}

TEST_F(JobsTest, DocumentJobWithoutDocumentFailsBeforeAnyThread) {
  auto r = run_command(s, "test.job", obj({{"document", true}}), true);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, CommandErrorKind::NoActiveDocument);
  EXPECT_EQ(s.last_job_id, 0u);
}

TEST_F(JobsTest, ThreadStartFailureUsesUpTheId) {
  detail::force_job_thread_start_error(EAGAIN);
  auto r = run_command(s, "test.job", json::Value(), true);
  detail::force_job_thread_start_error(0);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(command_error_fmt(r.error()),
            "could not start a background job: Resource temporarily unavailable (os error 11)");
  EXPECT_EQ(s.last_job_id, 1u);
  EXPECT_EQ(start(), 2u);
}

TEST_F(JobsTest, WorkFailuresBecomeTheJobsFailure) {
  auto r = run_command(s, "test.jobThrows", json::Value(), true);
  ASSERT_TRUE(r.ok());
  auto events = poll_until_event();
  EXPECT_EQ(events[0].outcome.kind, JobOutcome::Kind::Failed);
  EXPECT_EQ(events[0].outcome.text,
            "`Exploding` failed with an internal error (logged); the document is unchanged");
  auto waited = wait_for_job(s, r->job);
  EXPECT_EQ(command_error_fmt(waited.error()), events[0].outcome.text);

  auto e = run_command(s, "test.jobError", json::Value(), true);
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(command_error_fmt(wait_for_job(s, e->job).error()), "bad input file");
  EXPECT_EQ(s.finished_jobs.back().state, "failed");
  EXPECT_FALSE(s.finished_jobs.back().result);
}

TEST_F(JobsTest, CancelRecordsAtOnceAndDropsTheLaterOutput) {
  const std::uint64_t id = start();
  while (!(s.jobs[0].progress->fraction.load() > 0.0f)) std::this_thread::yield();
  EXPECT_TRUE(cancel_job(s, id));
  EXPECT_FALSE(cancel_job(s, id));
  EXPECT_TRUE(s.jobs.empty());
  ASSERT_EQ(s.finished_jobs.size(), 1u);
  EXPECT_EQ(s.finished_jobs[0].state, "cancelled");
  EXPECT_EQ(s.finished_jobs[0].progress, 0.25f);
  EXPECT_FALSE(s.finished_jobs[0].result);
  EXPECT_FALSE(s.finished_jobs[0].error);
  ASSERT_EQ(s.detached_job_threads.size(), 1u);
  EXPECT_EQ(wait_for_job(s, id).error().kind, CommandErrorKind::Cancelled);
  auto events = poll_jobs(s);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].outcome.kind, JobOutcome::Kind::Cancelled);
  while (!s.detached_job_threads.empty()) {
    poll_jobs(s);
    std::this_thread::yield();
  }
  EXPECT_EQ(g_applied.load(), 0);
}

TEST_F(JobsTest, VanishedThreadIsReportedByPollAndByWait) {
  for (bool by_wait : {false, true}) {
    auto [tx, rx] = job_channel();
    JobRecord r;
    r.id = by_wait ? 101 : 100;
    r.label = "Lost";
    r.result_rx = std::move(rx);
    r.progress = std::make_shared<JobProgress>();
    r.apply = [](Session&, JobOutput) -> CommandResult<json::Value> { return json::Value(); };
    s.jobs.push_back(std::move(r));
    { JobSender gone = std::move(tx); }
    if (by_wait) {
      EXPECT_EQ(command_error_fmt(wait_for_job(s, 101).error()), "`Lost` stopped unexpectedly");
    } else {
      auto events = poll_jobs(s);
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].outcome.text, "`Lost` stopped unexpectedly; the document is unchanged");
    }
  }
}

TEST_F(JobsTest, ApplyStepChecksTheOutputTypeAndRunsOnce) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto [tx, rx] = job_channel();
    JobRecord r;
    r.id = 200 + static_cast<std::uint64_t>(attempt);
    r.label = "Typed";
    r.result_rx = std::move(rx);
    r.progress = std::make_shared<JobProgress>();
    if (attempt == 0) {
      r.apply = [](Session&, JobOutput out) -> CommandResult<json::Value> {
        if (!out.get_if<int>())
          return core::Err{CommandError::failed("internal error: job result type mismatch")};
        return json::Value();
      };
    }
    s.jobs.push_back(std::move(r));
    tx.send(JobOutput::make<std::string>("not an int"));
  }
  poll_jobs(s);
  ASSERT_EQ(s.finished_jobs.size(), 2u);
  EXPECT_EQ(s.finished_jobs[0].error, "internal error: job result type mismatch");
  EXPECT_EQ(s.finished_jobs[1].error, "internal error: job applied twice");
}

TEST_F(JobsTest, ClosingTheDocumentCancelsItsJobs) {
  session_add_document(s, test::make_document(1), std::nullopt);
  const std::uint64_t id = start(obj({{"document", true}}));
  EXPECT_EQ(s.jobs[0].document, s.documents[0].document->id);
  // The busy guard and the undo step refuse while it runs.
  EXPECT_EQ(run_command(s, "test.job", obj({{"document", true}}), true).error().kind,
            CommandErrorKind::NotAvailable);
  EXPECT_FALSE(session_undo_step(s));
  ASSERT_TRUE(session_close_document(s, 0));
  ASSERT_EQ(s.finished_jobs.size(), 1u);
  EXPECT_EQ(s.finished_jobs[0].id, id);
  EXPECT_EQ(s.finished_jobs[0].state, "cancelled");
}

TEST_F(JobsTest, ResultForAClosedOrChangedDocumentIsDiscarded) {
  session_add_document(s, test::make_document(1), std::nullopt);
  start(obj({{"document", true}}));
  // Removed without going through the session: nothing cancelled the job.
  OpenDocument gone = std::move(s.documents[0]);
  s.documents.clear();
  s.active.reset();
  g_release = true;
  auto events = poll_until_event();
  EXPECT_EQ(events[0].outcome.text, "`Slow Work`: the document was closed");

  g_release = false;
  session_add_document(s, test::make_document(1), std::nullopt);
  start(obj({{"document", true}}));
  // A new version installed while the job runs (the guard lets "file.close"-like
  // commands through; here the version is replaced directly).
  const DocumentPtr newer = std::make_shared<const doc::Document>(*s.documents[0].document);
  s.documents[0].document = newer;
  g_release = true;
  events = poll_until_event();
  EXPECT_EQ(events[0].outcome.text,
            "`Slow Work`: the document changed while it ran; the result was discarded");
  EXPECT_EQ(s.documents[0].document.get(), newer.get());
  EXPECT_EQ(g_applied.load(), 0);
}

TEST_F(JobsTest, ResultIsAppliedToItsDocumentWhileAnotherIsActive) {
  session_add_document(s, test::make_document(1), std::nullopt);
  const std::uint64_t a = s.documents[0].document->id;
  start(obj({{"document", true}, {"coalesce", "job-key"}}));
  session_add_document(s, test::make_document(1), std::nullopt);  // B active
  EXPECT_EQ(s.active, 1u);
  g_release = true;
  auto events = poll_until_event();
  ASSERT_EQ(events[0].outcome.kind, JobOutcome::Kind::Done);
  EXPECT_EQ(events[0].outcome.value, json::Value(a));  // applied with A active
  EXPECT_EQ(s.active, 1u);                             // B again
  EXPECT_EQ(s.documents[0].document->layers[0].opacity, 0.5f);
  EXPECT_EQ(s.documents[0].history.undo.size(), 1u);
  EXPECT_EQ(s.documents[0].coalesce_key, "job-key");  // the step merges as the command asked
  EXPECT_FALSE(s.coalesce_key);
}

TEST_F(JobsTest, EditJobRunsInlineOrInTheBackground) {
  session_add_document(s, test::make_document(3), std::nullopt);
  auto inline_run = run_command(s, "test.editJob", json::Value(), false);
  ASSERT_TRUE(inline_run.ok());
  EXPECT_EQ(inline_run->value, json::Value(3));  // the commit's JSON, no "job" key
  EXPECT_TRUE(s.jobs.empty());
  EXPECT_EQ(s.documents[0].document->layers[0].name, "counted 3");
  EXPECT_EQ(s.documents[0].history.label, "Rename");

  auto background = run_command(s, "test.editJob", json::Value(), true);
  ASSERT_TRUE(background.ok());
  ASSERT_EQ(background->kind, CommandOutcome::Kind::Job);
  EXPECT_EQ(s.jobs[0].document, s.documents[0].document->id);
  EXPECT_EQ(wait_for_job(s, background->job).value(), json::Value(3));
  EXPECT_EQ(s.documents[0].history.undo.size(), 2u);
}

TEST_F(JobsTest, FinishedListKeepsTheNewestSixteen) {
  g_release = true;
  for (int i = 0; i < 17; ++i) {
    const std::uint64_t id = start();
    ASSERT_TRUE(wait_for_job(s, id).ok());
  }
  ASSERT_EQ(s.finished_jobs.size(), 16u);
  EXPECT_EQ(s.finished_jobs.front().id, 2u);
  EXPECT_EQ(s.finished_jobs.back().id, 17u);
  EXPECT_EQ(command_error_fmt(wait_for_job(s, 1).error()), "no job 1");
}

TEST_F(JobsTest, JobCommands) {
  auto listed = run_command(s, "jobs.list", json::Value(), true);
  EXPECT_EQ(json::to_string(listed->value), R"({"jobs":[]})");
  auto none = run_command(s, "jobs.cancel", obj({{"job", nullptr}}), true);
  EXPECT_EQ(json::to_string(none->value), R"({"cancelled":0})");
  none = run_command(s, "jobs.cancel", json::Value::object(), true);
  EXPECT_EQ(json::to_string(none->value), R"({"cancelled":0})");

  const std::uint64_t id = start();
  for (json::Value bad : {json::Value(static_cast<double>(id)), json::Value("1"), json::Value(-1),
                          json::Value(true)}) {
    auto r = run_command(s, "jobs.cancel", obj({{"job", bad}}), true);
    EXPECT_EQ(command_error_fmt(r.error()),
              "invalid parameters for `jobs.cancel`: `job` must be a job id");
  }
  EXPECT_EQ(command_error_fmt(run_command(s, "jobs.cancel", obj({{"job", 5}}), true).error()),
            "no running job 5");
  auto one = run_command(s, "jobs.cancel", obj({{"job", id}}), true);
  EXPECT_EQ(json::to_string(one->value), R"({"cancelled":1})");

  listed = run_command(s, "jobs.list", json::Value(), true);
  const json::Value& job = listed->value.find("jobs")->as_array().at(0);
  EXPECT_EQ(*job.find("state"), json::Value("cancelled"));
  EXPECT_EQ(*job.find("command"), json::Value("test.job"));
  EXPECT_EQ(*job.find("label"), json::Value("Slow Work"));
  EXPECT_EQ(*job.find("document"), json::Value());
  EXPECT_EQ(*job.find("id"), json::Value(id));
  EXPECT_TRUE(job.find("elapsedMs")->is_f64() || job.find("elapsedMs")->is_u64());
  EXPECT_FALSE(job.find("result"));
  EXPECT_FALSE(job.find("error"));

  g_release = true;
  const std::uint64_t done = start();
  ASSERT_TRUE(wait_for_job(s, done).ok());
  const json::Value form = job_status_to_json(s.finished_jobs.back());
  EXPECT_EQ(*form.find("progress"), json::Value(1.0));
  EXPECT_EQ(*form.find("result"), json::Value(42));
  std::vector<std::string> keys;
  for (const auto& m : form.as_object()) keys.push_back(m.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"command", "document", "elapsedMs", "id", "label",
                                            "message", "progress", "result", "state"}));
}

}  // namespace
}  // namespace av::engine
