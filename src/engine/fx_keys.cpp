#include "engine/fx_keys.h"

#include <algorithm>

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

}  // namespace av::engine
