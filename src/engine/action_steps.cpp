#include "engine/action_steps.h"

namespace av::engine {

namespace {

CommandResult<ActionStep> step_from_json(const json::Value& item, std::string_view command_id,
                                         std::string_view form_message) {
  auto refuse = [&](std::string_view message) -> CommandResult<ActionStep> {
    return core::Err{CommandError::invalid_params(command_id, message)};
  };
  if (const std::string* id = item.string_if()) return ActionStep{*id, json::Value::object()};
  if (const json::Array* a = item.array_if()) {
    if (a->empty()) return refuse(form_message);
    const std::string* id = (*a)[0].string_if();
    if (!id) return refuse("step id must be a string");
    return ActionStep{*id, a->size() > 1 ? (*a)[1] : json::Value::object()};
  }
  if (const json::Object* o = item.object_if()) {
    const json::Value* id = o->find("command");
    if (!id) id = o->find("id");
    if (!id || !id->is_string()) return refuse("step needs \"command\"");
    const json::Value* params = o->find("params");
    return ActionStep{id->as_string(), params ? *params : json::Value::object()};
  }
  return refuse(form_message);
}

template <typename Read>
CommandResult<std::vector<ActionStep>> collect(std::span<const json::Value> items, Read read) {
  std::vector<ActionStep> steps;
  for (const json::Value& item : items) {
    ActionStep step;
    AV_TRY_ASSIGN(step, read(item));
    steps.push_back(std::move(step));
  }
  return steps;
}

}  // namespace

CommandResult<ActionStep> action_step_from_json(const json::Value& item,
                                                std::string_view command_id) {
  return step_from_json(item, command_id,
                        "each step is [id, params], {\"command\", \"params\"} or an id");
}

CommandResult<ActionStep> batch_step_from_json(const json::Value& item) {
  return step_from_json(item, "file.automate.batch",
                        "each step is [id, params] or {\"command\", \"params\"}");
}

CommandResult<std::vector<ActionStep>> action_steps_from_items(std::span<const json::Value> items,
                                                               std::string_view command_id) {
  return collect(items, [&](const json::Value& v) { return action_step_from_json(v, command_id); });
}

CommandResult<std::vector<ActionStep>> batch_steps_from_items(std::span<const json::Value> items) {
  return collect(items, [](const json::Value& v) { return batch_step_from_json(v); });
}

}  // namespace av::engine
