#include "engine/fx_keys.h"

#include <algorithm>
#include <vector>

#include "core/ascii.h"
#include "core/saturate.h"
#include "doc/blend_mode.h"
#include "json/value.h"

namespace av::engine {

void fx_common_apply_json(doc::FxCommon& common, const json::Value& effect) {
  const json::Object* o = effect.object_if();
  if (!o) return;
  if (const json::Value* v = o->find("enabled"); v && v->is_bool()) common.enabled = v->as_bool();
  if (const json::Value* v = o->find("blend"); v && v->is_string()) {
    if (auto mode = doc::blend_mode_from_label(v->as_string())) common.blend = *mode;
  }
  if (const json::Value* v = o->find("opacity"); v && v->is_number()) {
    common.opacity = core::narrow_to_f32(std::clamp(v->number_to_f64() / 100.0, 0.0, 1.0));
  }
}

std::optional<doc::Contour> contour_from_name(std::string_view name) {
  if (core::ascii_iequals(name, "Linear")) return doc::Contour{};
  struct Builtin {
    std::string_view name;
    std::vector<doc::CurvePoint> points;
  };
  static const Builtin kBuiltins[] = {
      {"Cone", {{0, 0}, {0.5f, 1}, {1, 1}}},
      {"Cone (Inverted)", {{0, 1}, {0.5f, 0}, {1, 0}}},
      {"Domed", {{0, 0}, {0.25f, 1}, {0.75f, 1}, {1, 0}}},
      {"Domed (Inverted)", {{0, 1}, {0.25f, 0}, {0.75f, 0}, {1, 1}}},
      {"Diagonal (Descending)", {{0, 1}, {1, 0}}},
  };
  for (const Builtin& b : kBuiltins) {
    if (b.name == name) return doc::Contour{doc::Contour::Custom{std::string(b.name), b.points}};
  }
  return std::nullopt;
}

void fx_contour_apply_json(doc::Contour& contour, const json::Value& effect) {
  const json::Object* o = effect.object_if();
  const json::Value* v = o ? o->find("contour") : nullptr;
  if (!v || !v->is_string()) return;
  if (auto named = contour_from_name(v->as_string())) contour = std::move(*named);
}

}  // namespace av::engine
