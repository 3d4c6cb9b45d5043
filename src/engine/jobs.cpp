#include "engine/jobs.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>

#include <fmt/format.h>

#include "core/os_error.h"
#include "core/thread_name.h"
#include "doc/document.h"
#include "engine/clock.h"
#include "engine/jobs_internal.h"
#include "engine/runner.h"
#include "json/writer.h"

namespace av::engine {

// ---- progress -----------------------------------------------------------------

void job_progress_report(JobProgress& p, float fraction, std::string_view message) {
  if (std::isfinite(fraction)) {
    const float f = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
    float stored = p.fraction.load();
    while (f > stored && !p.fraction.compare_exchange_weak(stored, f)) {
    }
  }
  if (!message.empty()) {
    std::lock_guard lock(p.mutex);
    if (p.message != message) p.message.assign(message);
  }
}

std::string job_progress_message(JobProgress& p) {
  std::lock_guard lock(p.mutex);
  return p.message;
}

// ---- channel ------------------------------------------------------------------

std::pair<JobSender, JobReceiver> job_channel() {
  auto state = std::make_shared<detail::JobChannelState>();
  return {JobSender(state), JobReceiver(state)};
}

JobSender& JobSender::operator=(JobSender&& other) noexcept {
  if (this != &other) {
    JobSender old(std::move(*this));
    state_ = std::move(other.state_);
  }
  return *this;
}

JobSender::~JobSender() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->sender_gone = true;
  }
  state_->ready.notify_all();
}

void JobSender::send(JobResultMessage message) {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->receiver_gone || state_->message) return;  // dropped (after the lock is released)
    state_->message = std::move(message);
  }
  state_->ready.notify_all();
}

JobReceiver& JobReceiver::operator=(JobReceiver&& other) noexcept {
  if (this != &other) {
    close();
    state_ = std::move(other.state_);
  }
  return *this;
}

JobReceiver::~JobReceiver() {
  close();
}

void JobReceiver::close() noexcept {
  if (!state_) return;
  std::optional<JobResultMessage> dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->receiver_gone = true;
    dropped = std::move(state_->message);
    state_->message.reset();
  }
  state_.reset();
}

JobReceiver::Poll JobReceiver::try_receive(std::optional<JobResultMessage>& out) {
  if (!state_) return Poll::Disconnected;
  std::lock_guard lock(state_->mutex);
  if (state_->message) {
    out = std::move(state_->message);
    state_->message.reset();
    return Poll::Message;
  }
  return state_->sender_gone ? Poll::Disconnected : Poll::Empty;
}

bool JobReceiver::receive(std::optional<JobResultMessage>& out) {
  if (!state_) return false;
  std::unique_lock lock(state_->mutex);
  state_->ready.wait(lock, [&] { return state_->message.has_value() || state_->sender_gone; });
  if (state_->message) {
    out = std::move(state_->message);
    state_->message.reset();
    return true;
  }
  return false;
}

// ---- clock --------------------------------------------------------------------


// ---- threads ------------------------------------------------------------------

namespace {

std::atomic<int> g_forced_start_error{0};

struct ThreadStart {
  std::string label;
  std::shared_ptr<JobProgress> progress;
  JobBody body;
  JobSender sender;
  JobThreadHandle handle;
};

// The body of a job thread: runs the work with failures caught, sends the one
// message and ends.
void run_job_thread(const std::string& label, JobProgress& progress, const JobBody& body,
                    JobSender& sender) {
  JobResultMessage message;
  try {
    message = body(progress);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "job `%s` failed: %s\n", label.c_str(), e.what());
    message = command_panic_error(label);
  } catch (...) {
    std::fprintf(stderr, "job `%s` failed\n", label.c_str());
    message = command_panic_error(label);
  }
  sender.send(std::move(message));
}

void* job_thread_main(void* arg) {
  JobThreadHandle handle;
  {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
    handle = start->handle;
    core::set_current_thread_name(handle->name);
    run_job_thread(start->label, *start->progress, start->body, start->sender);
  }  // label, progress reference, inputs and sender are dropped here
  handle->ended.store(true, std::memory_order_release);
  return nullptr;
}

// Starts the detached thread; 0 or the error number.
int spawn_job_thread(std::unique_ptr<ThreadStart> start) {
  if (int forced = g_forced_start_error.load()) return forced;
  pthread_attr_t attr;
  if (int err = pthread_attr_init(&attr)) return err;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  ThreadStart* raw = start.get();
  const int err = pthread_create(&thread, &attr, job_thread_main, raw);
  pthread_attr_destroy(&attr);
  if (err == 0) start.release();  // the thread owns it now
  return err;
}

}  // namespace

namespace detail {
void force_job_thread_start_error(int error_number) {
  g_forced_start_error.store(error_number);
}
}  // namespace detail

std::string job_thread_os_name(std::string_view full_name) {
  return core::os_thread_name(full_name);
}

// ---- starting -----------------------------------------------------------------

CommandResult<json::Value> start_job_erased(Session& s, std::string label, JobTarget target,
                                            JobBody body, JobApply apply) {
  if (!s.jobs_allowed) {
    JobProgress progress;
    JobResultMessage message = body(progress);
    if (auto* error = std::get_if<CommandError>(&message)) return core::Err{std::move(*error)};
    return apply(s, std::move(std::get<JobOutput>(message)));
  }
  if (s.job_start_slot) {
    return core::Err{CommandError::failed(
        fmt::format("`{}` started a second background job in one command", label))};
  }
  std::optional<std::uint64_t> document;
  std::weak_ptr<const doc::Document> snapshot;
  if (target == JobTarget::ActiveDocument) {
    const OpenDocument* entry = session_active_document(s);
    if (!entry) return core::Err{CommandError::no_active_document()};
    document = entry->document->id;
    snapshot = entry->document;
  }
  auto progress = std::make_shared<JobProgress>();
  auto [tx, rx] = job_channel();
  const std::uint64_t id = ++s.last_job_id;
  auto handle = std::make_shared<JobThreadState>();
  handle->name = fmt::format("ambervale-job-{}", id);
  auto start = std::make_unique<ThreadStart>(
      ThreadStart{label, progress, std::move(body), std::move(tx), handle});
  if (int err = spawn_job_thread(std::move(start))) {
    return core::Err{
        CommandError::failed("could not start a background job: " + core::os_error_text(err))};
  }
  JobRecord record;
  record.started_ms = engine_clock_ms();
  record.coalesce_key = s.coalesce_key;
  record.channel_restriction = s.target_channel;
  record.document = document;
  record.label = std::move(label);
  record.result_rx = std::move(rx);
  record.progress = std::move(progress);
  record.id = id;
  record.snapshot = std::move(snapshot);
  record.apply = std::move(apply);
  record.thread = std::move(handle);
  record.undoable = true;
  s.job_start_slot = std::move(record);
  return json::Value(json::Object{{"job", json::Value(id)}});
}

// ---- finishing ----------------------------------------------------------------

namespace {

JobStatus job_running_info(const JobRecord& r) {
  JobStatus st;
  st.document = r.document;
  st.command = r.command;
  st.label = r.label;
  if (r.progress) {
    st.message = job_progress_message(*r.progress);
    st.progress = r.progress->fraction.load();
  }
  st.state = "running";
  st.id = r.id;
  st.elapsed_ms = engine_clock_ms() - r.started_ms;
  return st;
}

void record_job_state(Session& s, const JobRecord& r, JobOutcome outcome) {
  JobStatus st = job_running_info(r);
  switch (outcome.kind) {
    case JobOutcome::Kind::Done:
      st.state = "done";
      st.result = outcome.value;
      st.progress = 1.0f;
      break;
    case JobOutcome::Kind::Failed:
      st.state = "failed";
      st.error = outcome.text;
      break;
    case JobOutcome::Kind::Cancelled:
      st.state = "cancelled";
      break;
  }
  s.finished_jobs.push_back(std::move(st));
  while (s.finished_jobs.size() > kFinishedJobsKept) s.finished_jobs.pop_front();
  s.job_events.push_back(JobEvent{r.document, r.command, r.label, std::move(outcome), r.id});
}

JobOutcome outcome_of_error(const CommandError& e) {
  if (e.kind == CommandErrorKind::Cancelled) return JobOutcome::cancelled();
  return JobOutcome::failed(command_error_fmt(e));
}

// Puts the running command's context back to rest even if the apply step
// fails unexpectedly.
struct JobContextGuard {
  Session& s;
  ~JobContextGuard() {
    s.coalesce_key.reset();
    s.target_channel.reset();
  }
};

void finish_job(Session& s, JobRecord record, JobResultMessage message) {
  JobApply apply = std::move(record.apply);
  record.apply = nullptr;
  const JobOutcome outcome = [&]() -> JobOutcome {
    if (auto* error = std::get_if<CommandError>(&message)) return outcome_of_error(*error);
    JobOutput output = std::move(std::get<JobOutput>(message));
    if (record.progress && record.progress->cancel.load()) return JobOutcome::cancelled();
    std::optional<std::size_t> target;
    std::optional<std::size_t> previously_active;
    if (record.document) {
      for (std::size_t i = 0; i < s.documents.size(); ++i) {
        if (s.documents[i].document && s.documents[i].document->id == *record.document) {
          target = i;
          break;
        }
      }
      if (!target)
        return JobOutcome::failed(fmt::format("`{}`: the document was closed", record.label));
      if (!document_is_unchanged(s.documents, *target, record.snapshot)) {
        return JobOutcome::failed(fmt::format(
            "`{}`: the document changed while it ran; the result was discarded", record.label));
      }
      previously_active = s.active;
      s.active = *target;
    }
    CommandResult<json::Value> applied =
        core::Err{CommandError::failed("internal error: job applied twice")};
    {
      JobContextGuard guard{s};
      s.coalesce_key = record.coalesce_key;
      s.target_channel = record.channel_restriction;
      if (apply) {
        try {
          applied = apply(s, std::move(output));
        } catch (const std::exception& e) {
          std::fprintf(stderr, "job `%s` apply failed: %s\n", record.label.c_str(), e.what());
          applied = core::Err{command_panic_error(record.label)};
        } catch (...) {
          std::fprintf(stderr, "job `%s` apply failed\n", record.label.c_str());
          applied = core::Err{command_panic_error(record.label)};
        }
      }
    }
    if (applied.ok()) apply_command_outcome(s, record.command, record.params, record.undoable);
    if (target && s.active == target && previously_active &&
        *previously_active < s.documents.size()) {
      s.active = previously_active;
    }
    if (applied.ok()) return JobOutcome::done(std::move(applied).value());
    return outcome_of_error(applied.error());
  }();
  record_job_state(s, record, outcome);
}

}  // namespace

std::vector<JobEvent> poll_jobs(Session& s) {
  for (std::size_t i = 0; i < s.jobs.size();) {
    std::optional<JobResultMessage> message;
    const JobReceiver::Poll poll = s.jobs[i].result_rx.try_receive(message);
    if (poll == JobReceiver::Poll::Empty) {
      ++i;
      continue;
    }
    JobRecord record = std::move(s.jobs[i]);
    s.jobs.erase(s.jobs.begin() + static_cast<std::ptrdiff_t>(i));
    if (poll == JobReceiver::Poll::Message) {
      finish_job(s, std::move(record), std::move(*message));
    } else {
      std::string text =
          fmt::format("`{}` stopped unexpectedly; the document is unchanged", record.label);
      finish_job(s, std::move(record), CommandError::failed(std::move(text)));
    }
  }
  std::erase_if(s.detached_job_threads, [](const JobThreadHandle& h) {
    return !h || h->ended.load(std::memory_order_acquire);
  });
  return std::exchange(s.job_events, {});
}

CommandResult<json::Value> wait_for_job(Session& s, std::uint64_t id) {
  auto it =
      std::find_if(s.jobs.begin(), s.jobs.end(), [&](const JobRecord& r) { return r.id == id; });
  if (it != s.jobs.end()) {
    JobRecord record = std::move(*it);
    s.jobs.erase(it);
    std::optional<JobResultMessage> message;
    if (record.result_rx.receive(message)) {
      finish_job(s, std::move(record), std::move(*message));
    } else {
      std::string text = fmt::format("`{}` stopped unexpectedly", record.label);
      finish_job(s, std::move(record), CommandError::failed(std::move(text)));
    }
  }
  for (auto st = s.finished_jobs.rbegin(); st != s.finished_jobs.rend(); ++st) {
    if (st->id != id) continue;
    if (st->state == "done") return st->result ? *st->result : json::Value();
    if (st->state == "cancelled") return core::Err{CommandError::cancelled()};
    return core::Err{CommandError::failed(st->error ? *st->error : std::string("the job failed"))};
  }
  return core::Err{CommandError::failed(fmt::format("no job {}", id))};
}

bool cancel_job(Session& s, std::uint64_t id) {
  auto it =
      std::find_if(s.jobs.begin(), s.jobs.end(), [&](const JobRecord& r) { return r.id == id; });
  if (it == s.jobs.end()) return false;
  JobRecord record = std::move(*it);
  s.jobs.erase(it);
  if (record.progress) record.progress->cancel.store(true);
  record_job_state(s, record, JobOutcome::cancelled());
  if (record.thread) s.detached_job_threads.push_back(std::move(record.thread));
  return true;
}

void cancel_all_jobs(Session& s) {
  std::vector<std::uint64_t> ids;
  ids.reserve(s.jobs.size());
  for (const JobRecord& r : s.jobs) ids.push_back(r.id);
  for (std::uint64_t id : ids) cancel_job(s, id);
}

std::vector<JobStatus> list_running_jobs(const Session& s) {
  std::vector<JobStatus> out;
  out.reserve(s.jobs.size());
  for (const JobRecord& r : s.jobs) out.push_back(job_running_info(r));
  return out;
}

std::vector<JobStatus> list_jobs(const Session& s) {
  std::vector<JobStatus> out(s.finished_jobs.begin(), s.finished_jobs.end());
  for (JobStatus& st : list_running_jobs(s)) out.push_back(std::move(st));
  return out;
}

json::Value job_status_to_json(const JobStatus& st) {
  json::Object o;
  o.insert_or_assign("id", json::Value(st.id));
  o.insert_or_assign("command", json::Value(st.command));
  o.insert_or_assign("label", json::Value(st.label));
  o.insert_or_assign("document", st.document ? json::Value(*st.document) : json::Value());
  o.insert_or_assign("state", json::Value(st.state));
  o.insert_or_assign("progress", json::Value(st.progress));
  o.insert_or_assign("message", json::Value(st.message));
  o.insert_or_assign("elapsedMs", json::Value(st.elapsed_ms));
  if (st.result) o.insert_or_assign("result", *st.result);
  if (st.error) o.insert_or_assign("error", json::Value(*st.error));
  return json::Value(std::move(o));
}

}  // namespace av::engine
