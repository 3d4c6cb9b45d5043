#pragma once
// Recorded actions as the preset store keeps them in "actions.json": a
// version and the list of actions, each a name and its steps (a command id
// and the parameters exactly as given).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/error.h"
#include "json/value.h"

namespace av::engine {

// One command call; written as the pair [id, params].
struct ActionStep {
  std::string command;
  json::Value params;
  friend bool operator==(const ActionStep&, const ActionStep&) = default;
};

struct Action {
  std::string name;
  std::vector<ActionStep> steps;
  friend bool operator==(const Action&, const Action&) = default;
};

struct ActionsFile {
  std::uint32_t version = 1;
  std::vector<Action> actions;
  friend bool operator==(const ActionsFile&, const ActionsFile&) = default;
};

// The list of actions from JSON text. Steps are not looked up: an unknown
// command fails only when the action is played.
core::Result<std::vector<Action>, json::Error> actions_from_json_text(std::string_view text);

// "actions.json" as pretty text, members in declared order (the parameters
// of each step, a value, with their keys in byte order).
std::string write_actions_file(const std::vector<Action>& actions);

}  // namespace av::engine
