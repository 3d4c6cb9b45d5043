#pragma once
// One step of a recorded action, a droplet, a script-event binding, a script
// given as JSON or a batch run: a command id and the parameters passed to it
// unchanged. Steps are written as "id", [id, params] or
// {"command": id, "params": params} ("id" stands in for "command").

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/command_error.h"
#include "json/value.h"

namespace av::engine {

struct ActionStep {
  std::string id;
  json::Value params;  // an empty object when the step gives none
};

// The step of one element of a steps array; errors are InvalidParams under
// `command_id`, the command that reads the steps.
CommandResult<ActionStep> action_step_from_json(const json::Value& item,
                                                std::string_view command_id);
// The same for "file.automate.batch", whose form message is shorter.
CommandResult<ActionStep> batch_step_from_json(const json::Value& item);

// Every step of the array in order, or the first element's error (nothing is
// kept of a failed read).
CommandResult<std::vector<ActionStep>> action_steps_from_items(std::span<const json::Value> items,
                                                               std::string_view command_id);
CommandResult<std::vector<ActionStep>> batch_steps_from_items(std::span<const json::Value> items);

}  // namespace av::engine
