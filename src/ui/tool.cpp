#include "ui/tool.h"

#include "json/value.h"

namespace av::ui {

json::Value tool_name(Tool tool) { return json::Value(json::enum_name(tool)); }

}  // namespace av::ui
