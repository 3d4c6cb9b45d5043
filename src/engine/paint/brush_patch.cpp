#include "engine/paint/brush_patch.h"

#include <optional>
#include <utility>

namespace av::engine {

void json_deep_merge(json::Value& target, const json::Value& patch) {
  if (target.is_object() && patch.is_object()) {
    json::Object& t = target.as_object();
    const json::Object& p = patch.as_object();
    if (t.size() == 1 && p.size() == 1 && t.begin()->key != p.begin()->key) {
      target = patch;
      return;
    }
    for (const auto& member : p) {
      json::Value* existing = nullptr;
      if (t.find(member.key)) existing = &t[member.key];
      if (existing && existing->is_object() && member.value.is_object()) {
        json_deep_merge(*existing, member.value);
      } else {
        t.insert_or_assign(member.key, member.value);
      }
    }
    return;
  }
  target = patch;
}

namespace {

bool reaches(const json::Value& patch, std::string_view section, std::string_view member) {
  const json::Value* v = patch.find(section);
  if (!v) return false;
  return !v->is_object() || v->find(member) != nullptr;
}

}  // namespace

CommandResult<BrushSettings> brush_settings_patch(const BrushSettings& base,
                                                  const json::Value& patch, std::string_view id) {
  BrushSettings copy = base;
  std::optional<BrushTip> tip, dual_tip;
  std::optional<Pattern> pattern;
  if (patch.is_object()) {
    if (!patch.find("tip")) tip = std::exchange(copy.tip, BrushTip{});
    if (!reaches(patch, "dualBrush", "tip")) dual_tip = std::exchange(copy.dual_brush.tip, BrushTip{});
    if (!reaches(patch, "texture", "pattern"))
      pattern = std::exchange(copy.texture.pattern, Pattern{});
  }
  json::Value merged = brush_settings_to_json_value(copy);
  json_deep_merge(merged, patch);
  auto read = brush_settings_from_json_value(std::move(merged));
  if (!read.ok())
    return core::Err{CommandError::invalid_params(id, "invalid brush: " + read.error().message())};
  BrushSettings out = std::move(read).value();
  if (tip) out.tip = std::move(*tip);
  if (dual_tip) out.dual_brush.tip = std::move(*dual_tip);
  if (pattern) out.texture.pattern = std::move(*pattern);
  return out;
}

}  // namespace av::engine
