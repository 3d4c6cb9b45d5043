#pragma once
// The one normal form of shortcut texts: modifiers "Cmd", "Ctrl", "Alt",
// "Shift" (each at most once, in that order), then the key, joined by "+"
// ("Cmd+Shift+X", "F7", "Shift++"). Stored overrides, default shortcuts and
// conflict checks all compare texts in this form.

#include <optional>
#include <string>
#include <string_view>

namespace av::engine {

// The normal form of a shortcut typed by a user, a script or a file, or none
// when the text is no shortcut (no key, two keys, spaces inside a token).
std::optional<std::string> shortcut_text_normalize(std::string_view text);

}  // namespace av::engine
