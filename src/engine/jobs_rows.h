#pragma once
// The two rows through which scripts, actions and the control server see and
// stop background jobs: jobs.list and jobs.cancel. The command table lists
// them where the table's order puts them.

#include "engine/registry.h"

namespace av::engine {

CommandRow jobs_list_row();
CommandRow jobs_cancel_row();

}  // namespace av::engine
