#pragma once
// Small transformations of the JSON objects that commands exchange: what
// changed between two values, parameters passed on without the keys that
// belong to the engine, and the entry filters of the style commands. JSON
// equality is the value's own: same kind, numbers of the same stored form
// (1 and 1.0 differ; a NaN equals nothing), texts by bytes, arrays and
// objects element by element.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "json/value.h"

namespace av::engine {

// What to set to turn `old_value` into `new_value`: objects member by member
// (keys only in the old object are not reported), anything else whole. None
// when nothing changed.
std::optional<json::Value> json_value_diff(const json::Value& old_value,
                                           const json::Value& new_value);

// Whose keys a command passes on to what it runs.
enum class ReservedKeys {
  // The adjustment commands: the rest are the adjustment's settings
  // ("layer", "channel", "coalesce", "targetChannel").
  Adjustment,
  // plugin.run: the rest are the plug-in's parameters ("id", "layer",
  // "target", "channel").
  Plugin,
};
// A copy of the object without the variant's keys and every key starting
// with two underscores; an empty object for anything but an object.
json::Value params_without_reserved_keys(const json::Value& params, ReservedKeys reserved);

// The entries of `object` whose key `base` lacks or holds another value.
json::Object json_object_changed_entries(json::Object object, const json::Object& base);
// The entries of `object` that `other` holds with an equal value, never
// "style_sheet".
json::Object json_object_common_entries(json::Object object, const json::Object& other);
// The entries of `object` whose key is not in `keys`.
json::Object json_object_entries_not_in(json::Object object,
                                        const std::unordered_set<std::string>& keys);

}  // namespace av::engine
