// jobs.list and jobs.cancel: scripts, actions and the control server see and
// stop background jobs.

#include <fmt/format.h>

#include "engine/jobs.h"
#include "engine/jobs_rows.h"

namespace av::engine {

namespace {

CommandResult<json::Value> cmd_jobs_list(Session& s, const json::Value&) {
  json::Array jobs;
  for (const JobStatus& st : list_jobs(s)) jobs.push_back(job_status_to_json(st));
  return json::Value(json::Object{{"jobs", json::Value(std::move(jobs))}});
}

CommandResult<json::Value> cmd_jobs_cancel(Session& s, const json::Value& params) {
  const json::Value* job = params.find("job");
  if (!job || job->is_null()) {
    const std::uint64_t running = s.jobs.size();
    cancel_all_jobs(s);
    return json::Value(json::Object{{"cancelled", json::Value(running)}});
  }
  if (!job->is_u64())
    return core::Err{CommandError::invalid_params("jobs.cancel", "`job` must be a job id")};
  const std::uint64_t id = job->as_u64();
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
                     cmd_jobs_list);
}

CommandRow jobs_cancel_row() {
  return command_row(CommandSpec{.id = "jobs.cancel",
                                 .label = "Cancel Background Job",
                                 .grammar = "{\"job\":u64? (default: every running job)}",
                                 .predicate = pred_always,
                                 .flags = CommandFlags(CommandFlag::BusyExempt)},
                     cmd_jobs_cancel);
}

}  // namespace av::engine
