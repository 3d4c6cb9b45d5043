#include "engine/prefs/pref_paths.h"

#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "json/value.h"

namespace av::engine {

namespace {

struct MapPath {
  std::string_view map;  // "shortcuts" or "menus.colors"
  std::string_view key;  // the rest, dots included; may be empty
};

std::optional<MapPath> split_map_path(std::string_view path) {
  for (std::string_view map : {std::string_view("shortcuts"), std::string_view("menus.colors")}) {
    if (path.size() > map.size() && path.starts_with(map) && path[map.size()] == '.')
      return MapPath{map, path.substr(map.size() + 1)};
  }
  return std::nullopt;
}

// Every "."-separated segment, empty ones included.
std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t dot = path.find('.');
    out.push_back(path.substr(0, dot));
    if (dot == std::string_view::npos) return out;
    path.remove_prefix(dot + 1);
  }
}

template <typename V>
V* descend(V* at, const std::vector<std::string_view>& segs, std::size_t count) {
  for (std::size_t i = 0; i < count && at; ++i) at = at->is_object() ? at->find(segs[i]) : nullptr;
  return at;
}

PrefError unknown(std::string_view path) {
  return PrefError{fmt::format("unknown preference `{}`", path)};
}

}  // namespace

const json::Value* pref_json_lookup(const json::Value& root, std::string_view path) {
  if (path.empty()) return &root;
  if (auto map = split_map_path(path)) {
    const json::Value* m = pref_json_lookup(root, map->map);
    return m && m->is_object() ? m->find(map->key) : nullptr;
  }
  const auto segs = segments(path);
  return descend(&root, segs, segs.size());
}

PrefResult<core::Done> pref_json_assign(json::Value& root, std::string_view path,
                                        json::Value value) {
  if (auto map = split_map_path(path)) {
    const auto segs = segments(map->map);
    json::Value* m = descend(&root, segs, segs.size());
    if (!m) return core::Err{unknown(path)};
    if (!m->is_object()) return core::Err{PrefError{fmt::format("`{}` is not a map", map->map)}};
    m->as_object().insert_or_assign(std::string(map->key), std::move(value));
    return core::Done{};
  }
  const auto segs = segments(path);
  json::Value* parent = descend(&root, segs, segs.size() - 1);
  if (!parent) return core::Err{unknown(path)};
  if (!parent->is_object())
    return core::Err{PrefError{fmt::format("`{}` is not inside a section", path)}};
  json::Value* member = parent->find(segs.back());
  if (!member) return core::Err{unknown(path)};
  *member = std::move(value);
  return core::Done{};
}

}  // namespace av::engine
