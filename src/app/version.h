#pragma once
// The build's version label: "0.4.2 (abc123def, 2025-03-01)", with only the
// part that is known in the parentheses, or "dev build" when neither is.

#include <string>
#include <string_view>

namespace av::app {

inline constexpr std::string_view kVersion = "0.4.2";

// source: the build's source identifier (cut to 9 characters); date: the
// build date; empty when unknown.
std::string version_label(std::string_view source, std::string_view date);
// The label of this build.
std::string build_version_label();

}  // namespace av::app
