#pragma once
// Background jobs: a command hands long work to a thread of its own, which
// reports progress, can be cancelled and sends one result back; the UI thread
// picks the result up (poll or wait), applies it with the starting command's
// context and records the job's final state.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/job_types.h"
#include "engine/session.h"

namespace av::engine {

// Whether a job works on the active document (and is refused without one).
enum class JobTarget : std::uint8_t { NoDocument = 0, ActiveDocument = 1 };

// The body a job thread runs: the work on its inputs, its output boxed.
using JobBody = std::function<JobResultMessage(JobProgress&)>;

// Starts a job from inside a command handler: inline (work then apply, on the
// calling thread) when the running command may not start jobs; otherwise in
// the start slot with a thread of its own, answering {"job": <id>}.
CommandResult<json::Value> start_job_erased(Session& session, std::string label, JobTarget target,
                                            JobBody body, JobApply apply);

// The typed form: work(inputs&, progress) -> CommandResult<Output> runs on
// the job thread; apply(session, Output) -> CommandResult<json::Value> runs on
// the UI thread.
template <typename Inputs, typename Work, typename Apply>
CommandResult<json::Value> start_job(Session& session, std::string label, JobTarget target,
                                     Inputs inputs, Work work, Apply apply);

// An edit job on the active document: body(input, progress) on the job
// thread, commit(session, context, result) on the UI thread.
template <typename Input, typename Context, typename Body, typename Commit>
CommandResult<json::Value> start_edit_job(Session& session, std::string label, Input input,
                                          Context context, Body body, Commit commit) {
  return start_job(
      session, std::move(label), JobTarget::ActiveDocument, std::move(input), std::move(body),
      [context = std::move(context), commit = std::move(commit)](Session& s, auto result) mutable {
        return commit(s, context, std::move(result));
      });
}

// Per frame: applies the results that arrived, records jobs whose thread
// vanished, releases ended detached threads, and returns the queued events.
std::vector<JobEvent> poll_jobs(Session& session);
// Blocks until the job's result is applied (or answers from the finished
// list).
CommandResult<json::Value> wait_for_job(Session& session, std::uint64_t id);
bool cancel_job(Session& session, std::uint64_t id);
void cancel_all_jobs(Session& session);
std::vector<JobStatus> list_jobs(const Session& session);
std::vector<JobStatus> list_running_jobs(const Session& session);
json::Value job_status_to_json(const JobStatus& status);

namespace detail {
template <typename R>
struct ResultValue;
template <typename T, typename E>
struct ResultValue<core::Result<T, E>> {
  using type = T;
};
}  // namespace detail

template <typename Inputs, typename Work, typename Apply>
CommandResult<json::Value> start_job(Session& session, std::string label, JobTarget target,
                                     Inputs inputs, Work work, Apply apply) {
  using WorkResult = std::decay_t<std::invoke_result_t<Work&, Inputs&, JobProgress&>>;
  using Output = typename detail::ResultValue<WorkResult>::type;
  auto state = std::make_shared<std::pair<Inputs, Work>>(std::move(inputs), std::move(work));
  JobBody body = [state](JobProgress& progress) -> JobResultMessage {
    WorkResult r = state->second(state->first, progress);
    if (!r.ok()) return std::move(r).error();
    return JobOutput::make<Output>(std::move(r).value());
  };
  auto apply_state = std::make_shared<Apply>(std::move(apply));
  JobApply erased = [apply_state](Session& s, JobOutput out) -> CommandResult<json::Value> {
    Output* value = out.get_if<Output>();
    if (!value) return core::Err{CommandError::failed("internal error: job result type mismatch")};
    return (*apply_state)(s, std::move(*value));
  };
  return start_job_erased(session, std::move(label), target, std::move(body), std::move(erased));
}

}  // namespace av::engine
