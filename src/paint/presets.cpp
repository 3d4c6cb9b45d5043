#include "paint/presets.h"

#include "core/ascii.h"

namespace av::paint {

BrushSettings brush_settings_apply_preset(BrushSettings preset, const BrushSettings& current) {
  if (current.protect_texture && current.texture.enabled && preset.texture.enabled) {
    preset.texture.pattern = current.texture.pattern;
    preset.texture.scale = current.texture.scale;
    preset.protect_texture = true;
  }
  BrushSettings out = std::move(preset);
  out.smoothing = current.smoothing;
  const engine::SectionLocks& l = current.locks;
  if (l.shape_dynamics) out.shape_dynamics = current.shape_dynamics;
  if (l.scattering) out.scattering = current.scattering;
  if (l.texture) out.texture = current.texture;
  if (l.dual_brush) out.dual_brush = current.dual_brush;
  if (l.color_dynamics) out.color_dynamics = current.color_dynamics;
  if (l.transfer) out.transfer = current.transfer;
  if (l.pose) out.pose = current.pose;
  if (l.noise) out.noise = current.noise;
  if (l.wet_edges) out.wet_edges = current.wet_edges;
  if (l.build_up) {
    out.build_up = current.build_up;
    out.build_up_rate = current.build_up_rate;
  }
  if (l.protect_texture) out.protect_texture = current.protect_texture;
  out.locks = current.locks;
  return out;
}

const BrushPreset* brush_preset_find_by_name(std::span<const BrushPreset> presets,
                                             std::string_view name) {
  for (const BrushPreset& p : presets) {
    if (core::ascii_iequals(p.name, name)) return &p;
  }
  return nullptr;
}

}  // namespace av::paint
