// jobs.list and jobs.cancel: scripts, actions and the control server see and
// stop background jobs.

#include <fmt/format.h>

#include "engine/jobs.h"
#include "engine/registry.h"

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

std::vector<CommandRow> job_command_rows() {
  std::vector<CommandRow> rows(2);
  rows[0].id = "jobs.list";
  rows[0].label = "List Background Jobs";
  rows[0].grammar = "{}";
  rows[0].predicate = pred_always;
  rows[0].handler = cmd_jobs_list;
  rows[0].undoable = false;
  rows[1].id = "jobs.cancel";
  rows[1].label = "Cancel Background Job";
  rows[1].grammar = "{\"job\":u64? (default: every running job)}";
  rows[1].predicate = pred_always;
  rows[1].handler = cmd_jobs_cancel;
  rows[1].undoable = false;
  return rows;
}

}  // namespace av::engine
