#pragma once
// The UI side of the control protocol: one control request dispatched on the
// UI thread, with the reply forms, the UI-state snapshot and the screenshot
// reply.

#include <optional>
#include <string>
#include <string_view>

#include "app/editor_app.h"
#include "json/value.h"
#include "ui/toolkit/input.h"

namespace av::app {

// {"ok": true, "result": value} / {"error": text, "ok": false}.
json::Value control_reply_ok(json::Value value);
json::Value control_reply_error(std::string_view text);
json::Value control_reply_from_result(RunResult result);

// The methods a control client may call, in the protocol's order.
std::span<const std::string_view> control_method_names();

ControlOutcome control_dispatch_request(EditorApp& app, ui::Context& ctx,
                                       const automation::ControlRequest& request);

// The complete UI-state object of "ui.inspect".
json::Value ui_state_snapshot(const EditorApp& app, const ui::Context& ctx);

// The reply to a screenshot request once its image arrived.
json::Value screenshot_reply(EditorApp& app, const ui::ColorImage& image,
                             const std::optional<std::string>& path);

}  // namespace av::app
