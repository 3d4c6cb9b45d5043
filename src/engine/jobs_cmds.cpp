// jobs.list and jobs.cancel: scripts, actions and the control server see and
// stop background jobs.

#include <fmt/format.h>

#include "engine/command_params.h"
#include "engine/jobs.h"
#include "engine/jobs_rows.h"

namespace av::engine {

namespace {

CommandResult<json::Value> cmd_jobs_list(Session& s, const NoParams&) {
  json::Array jobs;
  for (const JobStatus& st : list_jobs(s)) jobs.push_back(job_status_to_json(st));
  return json::Value(json::Object{{"jobs", json::Value(std::move(jobs))}});
}

// "job": the job to stop; none (or null) stops every running job.
struct JobsCancelParams {
  std::optional<std::uint64_t> job;
};
const auto kJobsCancel = param_record<JobsCancelParams>(
    param::index("job", &JobsCancelParams::job).refused_with("`{key}` must be a job id"));

CommandResult<json::Value> cmd_jobs_cancel(Session& s, const JobsCancelParams& p) {
  if (!p.job) {
    const std::uint64_t running = s.jobs.size();
    cancel_all_jobs(s);
    return json::Value(json::Object{{"cancelled", json::Value(running)}});
  }
  const std::uint64_t id = *p.job;
  if (!cancel_job(s, id))
    return core::Err{CommandError::failed(fmt::format("no running job {}", id))};
  return json::Value(json::Object{{"cancelled", json::Value(1)}});
}

}  // namespace

CommandRow jobs_list_row() {
  return command_row(CommandSpec{.id = "jobs.list",
                                 .label = "List Background Jobs",
                                 .grammar = "{}",
                                 .predicate = pred_always,
                                 .flags = CommandFlags(CommandFlag::BusyExempt)},
                     kNoParams, cmd_jobs_list);
}

CommandRow jobs_cancel_row() {
  return command_row(CommandSpec{.id = "jobs.cancel",
                                 .label = "Cancel Background Job",
                                 .grammar = "{\"job\":u64? (default: every running job)}",
                                 .predicate = pred_always,
                                 .flags = CommandFlags(CommandFlag::BusyExempt)},
                     kJobsCancel, cmd_jobs_cancel);
}

}  // namespace av::engine
