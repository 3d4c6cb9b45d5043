#pragma once
// The check of the toolkit's saved state file before the window reads it: a
// damaged or absurd number (not finite, beyond a million, a zoom factor
// outside 0.1 to 10) would make the window unusable on every start, so such
// a file is deleted and the toolkit starts from its defaults.
//
// The file is one JSON object. Each member is checked; a member whose value
// is a string holding a JSON text (the toolkit's encoded values) is checked
// as that decoded value, and one whose string is not JSON is skipped. The
// toolkit's own memory sits under "memory"; its options map "options" holds
// the zoom factor "zoom_factor".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.h"

namespace av::app {

inline constexpr std::string_view kToolkitMemoryKey = "memory";
inline constexpr std::string_view kToolkitOptionsKey = "options";
inline constexpr std::string_view kToolkitZoomKey = "zoom_factor";
inline constexpr std::uint32_t kMaxSavedDepth = 64;

// None: accepted; else the reason.
std::optional<std::string> check_saved_value(const json::Value& value, std::uint32_t depth);

// The reason the file's content is refused, none when it is kept (also when
// it is not a JSON object).
std::optional<std::string> saved_ui_state_problem(std::string_view content);

// Reads the file, deletes it when refused; the log tells why.
void check_saved_ui_state(const std::string& path);

// Plain decimal with the fewest digits that read back: 0.05, 12.5,
// 1500000.5; "inf", "-inf", "NaN".
std::string plain_number_text(double v);

}  // namespace av::app
