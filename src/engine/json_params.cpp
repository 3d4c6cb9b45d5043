#include "engine/json_params.h"

#include <array>
#include <span>

namespace av::engine {

namespace {

template <typename Keep>
json::Object filtered(json::Object object, Keep keep) {
  json::Object out;
  for (json::Member& m : object) {
    if (keep(m)) out.push_back_sorted(std::move(m.key), std::move(m.value));
  }
  return out;
}

}  // namespace

std::optional<json::Value> json_value_diff(const json::Value& old_value,
                                           const json::Value& new_value) {
  const json::Object* o = old_value.object_if();
  const json::Object* n = new_value.object_if();
  if (o && n) {
    json::Object out;
    for (const json::Member& m : *n) {
      const json::Value* before = o->find(m.key);
      if (!before) {
        out.push_back_sorted(m.key, m.value);
      } else if (auto d = json_value_diff(*before, m.value)) {
        out.push_back_sorted(m.key, std::move(*d));
      }
    }
    if (out.empty()) return std::nullopt;
    return json::Value(std::move(out));
  }
  if (old_value == new_value) return std::nullopt;
  return new_value;
}

json::Value params_without_reserved_keys(const json::Value& params, ReservedKeys reserved) {
  static constexpr std::array<std::string_view, 4> kAdjustment = {"layer", "channel", "coalesce",
                                                                  "targetChannel"};
  static constexpr std::array<std::string_view, 4> kPlugin = {"id", "layer", "target", "channel"};
  const std::span<const std::string_view> names =
      reserved == ReservedKeys::Adjustment ? std::span(kAdjustment) : std::span(kPlugin);
  json::Object out;
  if (const json::Object* o = params.object_if()) {
    for (const json::Member& m : *o) {
      if (m.key.starts_with("__")) continue;
      bool named = false;
      for (std::string_view n : names) named = named || m.key == n;
      if (!named) out.push_back_sorted(m.key, m.value);
    }
  }
  return json::Value(std::move(out));
}

json::Object json_object_changed_entries(json::Object object, const json::Object& base) {
  return filtered(std::move(object), [&](const json::Member& m) {
    const json::Value* b = base.find(m.key);
    return !b || !(*b == m.value);
  });
}

json::Object json_object_common_entries(json::Object object, const json::Object& other) {
  return filtered(std::move(object), [&](const json::Member& m) {
    if (m.key == "style_sheet") return false;
    const json::Value* b = other.find(m.key);
    return b && *b == m.value;
  });
}

json::Object json_object_entries_not_in(json::Object object,
                                        const std::unordered_set<std::string>& keys) {
  return filtered(std::move(object),
                  [&](const json::Member& m) { return !keys.contains(m.key); });
}

}  // namespace av::engine
