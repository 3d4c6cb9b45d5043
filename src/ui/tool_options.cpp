#include "ui/tool_options.h"

#include <utility>

#include "json/codec.h"

namespace av::ui {

ToolOptions tool_options_default() { return ToolOptions{}; }

json::Value tool_options_to_json(const ToolOptions& options) { return json::to_value(options); }

core::Result<ToolOptions, json::Error> tool_options_from_json(json::Value value) {
  return json::from_value<ToolOptions>(std::move(value));
}

}  // namespace av::ui
