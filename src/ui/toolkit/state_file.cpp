#include "ui/toolkit/state_file.h"

#include <cstdio>
#include <limits>

#include "json/reader.h"
#include "json/writer.h"

namespace av::ui {
namespace {

// A state file is a few kilobytes; anything far larger is not ours.
constexpr long kMaxStateFileBytes = 16L << 20;

std::optional<std::int32_t> int_field(const json::Value& obj, std::string_view key) {
  const json::Value* v = obj.find(key);
  if (v == nullptr) return std::nullopt;
  if (v->is_u64() && v->as_u64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    return static_cast<std::int32_t>(v->as_u64());
  if (v->is_i64() && v->as_i64() >= std::numeric_limits<std::int32_t>::min())
    return static_cast<std::int32_t>(v->as_i64());
  return std::nullopt;
}

}  // namespace

json::Value state_to_json(const ToolkitState& s) {
  json::Object o;
  o.insert_or_assign("imgui", json::Value(s.imgui_ini));
  o.insert_or_assign("memory", s.memory.to_json());
  if (s.window) {
    json::Object w;
    w.insert_or_assign("x", json::Value(s.window->x));
    w.insert_or_assign("y", json::Value(s.window->y));
    w.insert_or_assign("width", json::Value(s.window->width));
    w.insert_or_assign("height", json::Value(s.window->height));
    w.insert_or_assign("maximized", json::Value(s.window->maximized));
    o.insert_or_assign("window", json::Value(std::move(w)));
  }
  return json::Value(std::move(o));
}

ToolkitState state_from_json(const json::Value& v) {
  ToolkitState s;
  if (const json::Value* ini = v.find("imgui"); ini != nullptr && ini->is_string()) s.imgui_ini = ini->as_string();
  if (const json::Value* mem = v.find("memory")) s.memory = Memory::from_json(*mem);
  if (const json::Value* w = v.find("window"); w != nullptr && w->is_object()) {
    auto x = int_field(*w, "x"), y = int_field(*w, "y");
    auto width = int_field(*w, "width"), height = int_field(*w, "height");
    const json::Value* max = w->find("maximized");
    if (x && y && width && height && *width > 0 && *height > 0) {
      s.window = WindowGeometry{*x, *y, *width, *height, max != nullptr && max->is_bool() && max->as_bool()};
    }
  }
  return s;
}

ToolkitState load_state_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return {};
  std::string text;
  char buf[65536];
  bool too_big = false;
  while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) {
    if (static_cast<long>(text.size() + n) > kMaxStateFileBytes) {
      too_big = true;
      break;
    }
    text.append(buf, n);
  }
  std::fclose(f);
  if (too_big) return {};
  auto v = json::parse(text);
  if (!v.ok()) return {};
  return state_from_json(v.value());
}

core::Result<core::Done, core::IoError> save_state_file(const std::string& path,
                                                               const ToolkitState& s) {
  return core::write_file_atomic(path, json::to_string(state_to_json(s), json::Style::Pretty));
}

}  // namespace av::ui
