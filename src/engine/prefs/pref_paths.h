#pragma once
// Dotted paths into the JSON view of the preferences ("performance.historyStates",
// "colorSettings.workingRgb"). Command ids hold dots themselves, so a path
// into one of the two maps keyed by command id ("shortcuts.<id>",
// "menus.colors.<id>") takes everything after the map's own path as one key.

#include <string>
#include <string_view>

#include "core/result.h"

namespace av::json {
class Value;
}

namespace av::engine {

// A refusal of a preference change or look-up: the plain message the
// preference commands wrap in their invalid-parameters error.
struct PrefError {
  std::string message;
};

template <typename T>
using PrefResult = core::Result<T, PrefError>;

// The value at the path, or null when there is none; "" is the root.
const json::Value* pref_json_lookup(const json::Value& root, std::string_view path);

// Replaces the value at the path. Only a map path may add a member; an
// ordinary path replaces an existing one. On an error the root is unchanged:
// "unknown preference `{path}`", "`{map}` is not a map", "`{path}` is not
// inside a section".
PrefResult<core::Done> pref_json_assign(json::Value& root, std::string_view path,
                                        json::Value value);

}  // namespace av::engine
