#include "paint/builtin_presets.h"

#include <utility>

#include "paint/procedural.h"

namespace av::paint {

namespace {

using engine::BrushBlendMode;
using engine::BrushSettings;
using engine::DynamicControl;
using engine::ProceduralStyle;

constexpr DynamicControl kPressure = DynamicControl::PenPressure;
constexpr DynamicControl kDirection = DynamicControl::Direction;

// The common start: spacing 0.25, size not following pressure, no smoothing.
BrushSettings base(float size, float hardness, float spacing) {
  BrushSettings s;
  s.pressure_size = false;
  s.smoothing.amount = 0.0f;
  s.size = size;
  s.hardness = hardness;
  s.spacing = spacing;
  return s;
}

BrushSettings sampled(BrushSettings s, GrayTile tile) {
  s.tip.shape = std::move(tile);
  return s;
}

engine::ProceduralPattern& procedural(BrushSettings& s) {
  return std::get<engine::ProceduralPattern>(s.texture.pattern.source);
}

}  // namespace

engine::BrushPreset brush_preset_new_builtin(std::string name, std::string group,
                                             BrushSettings settings) {
  return engine::BrushPreset{std::move(name), std::move(settings), true, std::move(group)};
}

std::vector<engine::BrushPreset> builtin_brush_presets() {
  std::vector<engine::BrushPreset> out;
  out.reserve(36);
  auto add = [&](const char* group, const char* name, BrushSettings s) {
    out.push_back(brush_preset_new_builtin(name, group, std::move(s)));
  };

  const char* g = "General";
  add(g, "Hard Round", base(30, 1, 0.25f));
  add(g, "Soft Round", base(45, 0, 0.25f));
  add(g, "Hard Round Fine", base(5, 1, 0.1f));
  add(g, "Soft Round Large", base(300, 0, 0.15f));
  for (auto [name, hardness] : {std::pair{"Hard Round Pressure Size", 1.0f},
                                std::pair{"Soft Round Pressure Size", 0.0f}}) {
    BrushSettings s = base(hardness == 1.0f ? 30 : 45, hardness, 0.25f);
    s.shape_dynamics.enabled = true;
    s.shape_dynamics.size.control = kPressure;
    add(g, name, s);
  }
  for (auto [name, hardness] : {std::pair{"Hard Round Pressure Opacity", 1.0f},
                                std::pair{"Soft Round Pressure Opacity", 0.0f}}) {
    BrushSettings s = base(hardness == 1.0f ? 30 : 45, hardness, 0.25f);
    s.transfer.enabled = true;
    s.transfer.opacity.control = kPressure;
    add(g, name, s);
  }
  {
    BrushSettings s = base(30, 0.9f, 0.25f);
    s.transfer.enabled = true;
    s.transfer.opacity.control = kPressure;
    s.transfer.flow.minimum = 0.2f;
    s.transfer.flow.control = kPressure;
    add(g, "Hard Round Pressure Opacity and Flow", s);
  }
  {
    BrushSettings s = base(80, 0, 0.1f);
    s.flow = 0.1f;
    s.build_up = true;
    s.build_up_rate = 25;
    add(g, "Airbrush Soft", s);
  }
  {
    BrushSettings s = base(120, 0, 0.1f);
    s.transfer.enabled = true;
    s.flow = 0.15f;
    s.transfer.flow.control = kPressure;
    s.build_up = true;
    s.build_up_rate = 30;
    add(g, "Airbrush Pressure Flow", s);
  }
  {
    BrushSettings s = base(28, 1, 0.05f);
    s.angle = 45;
    s.roundness = 0.2f;
    add(g, "Calligraphy Flat", s);
  }

  g = "Dry Media";
  {
    BrushSettings s = base(3, 1, 0.1f);
    s.aliased = true;
    add(g, "Hard Pencil", s);
  }
  {
    BrushSettings s = base(6, 0.6f, 0.08f);
    s.shape_dynamics.enabled = s.texture.enabled = s.transfer.enabled = true;
    s.shape_dynamics.size.minimum = 0.4f;
    s.shape_dynamics.size.control = kPressure;
    procedural(s).seed = 21;
    s.texture.scale = 0.5f;
    s.texture.depth = 0.8f;
    s.transfer.opacity.minimum = 0.15f;
    s.transfer.opacity.control = kPressure;
    add(g, "Soft Pencil", s);
  }
  {
    BrushSettings s = sampled(base(40, 1, 0.2f), chalk_tip(64, 7));
    s.shape_dynamics.enabled = s.texture.enabled = true;
    s.shape_dynamics.size.jitter = 0.15f;
    s.shape_dynamics.angle.jitter = 1;
    procedural(s).seed = 3;
    s.texture.depth = 0.6f;
    add(g, "Chalk", s);
  }
  {
    BrushSettings s = sampled(base(45, 1, 0.12f), charcoal_tip(64, 4));
    s.shape_dynamics.enabled = s.texture.enabled = s.transfer.enabled = true;
    s.shape_dynamics.size.minimum = 0.5f;
    s.shape_dynamics.size.control = kPressure;
    s.shape_dynamics.angle.control = kDirection;
    procedural(s).seed = 5;
    s.texture.mode = BrushBlendMode::Subtract;
    s.texture.depth = 0.7f;
    s.transfer.opacity.minimum = 0.3f;
    s.transfer.opacity.control = kPressure;
    add(g, "Charcoal", s);
  }
  {
    BrushSettings s = sampled(base(50, 1, 0.15f), chalk_tip(64, 31));
    s.shape_dynamics.enabled = s.scattering.enabled = s.texture.enabled = true;
    s.shape_dynamics.angle.jitter = 1;
    s.shape_dynamics.roundness.jitter = 0.3f;
    s.shape_dynamics.roundness.minimum = 0.5f;
    s.scattering.scatter.jitter = 0.25f;
    procedural(s) = {ProceduralStyle::Canvas, 64, 2};
    s.texture.mode = BrushBlendMode::Subtract;
    s.texture.depth = 0.55f;
    add(g, "Pastel", s);
  }
  {
    BrushSettings s = base(22, 0.85f, 0.08f);
    s.shape_dynamics.enabled = s.texture.enabled = true;
    s.roundness = 0.7f;
    s.shape_dynamics.angle.control = kDirection;
    procedural(s).seed = 17;
    s.texture.each_tip = true;
    s.texture.mode = BrushBlendMode::HardMix;
    s.texture.depth = 0.9f;
    s.texture.depth_jitter.jitter = 0.3f;
    add(g, "Wax Crayon", s);
  }
  {
    BrushSettings s = sampled(base(50, 1, 0.04f), bristle_tip(64, 5));
    s.shape_dynamics.enabled = s.transfer.enabled = true;
    s.shape_dynamics.angle.control = kDirection;
    s.transfer.flow.fade_steps = 400;
    s.transfer.flow.minimum = 0.1f;
    s.transfer.flow.control = DynamicControl::Fade;
    add(g, "Dry Bristle", s);
  }
  {
    BrushSettings s = sampled(base(60, 1, 0.03f), rake_tip(64, 3, 7));
    s.shape_dynamics.enabled = s.transfer.enabled = true;
    s.shape_dynamics.angle.control = kDirection;
    s.transfer.opacity.minimum = 0.25f;
    s.transfer.opacity.control = kPressure;
    add(g, "Rake", s);
  }

  g = "Wet Media";
  {
    BrushSettings s = base(60, 0.3f, 0.25f);
    s.texture.enabled = true;
    procedural(s).size = 256;
    procedural(s).seed = 9;
    s.texture.scale = 1.5f;
    s.texture.depth = 0.35f;
    s.wet_edges = true;
    add(g, "Watercolor Wet Edges", s);
  }
  {
    BrushSettings s = base(140, 0, 0.12f);
    s.shape_dynamics.enabled = s.texture.enabled = s.transfer.enabled = true;
    s.flow = 0.35f;
    s.shape_dynamics.size.minimum = 0.35f;
    s.shape_dynamics.size.control = kPressure;
    procedural(s).size = 256;
    procedural(s).seed = 13;
    s.texture.scale = 2;
    s.texture.depth = 0.25f;
    s.transfer.flow.jitter = 0.2f;
    s.transfer.flow.control = kPressure;
    s.wet_edges = true;
    add(g, "Watercolor Wash", s);
  }
  {
    BrushSettings s = base(8, 1, 0.05f);
    s.shape_dynamics.enabled = true;
    s.shape_dynamics.size.minimum = 0.15f;
    s.shape_dynamics.size.control = kPressure;
    s.smoothing.amount = 0.35f;
    add(g, "Ink Pen", s);
  }
  {
    BrushSettings s = sampled(base(70, 1, 0.03f), bristle_tip(64, 41));
    s.shape_dynamics.enabled = s.texture.enabled = s.color_dynamics.enabled = true;
    s.shape_dynamics.size.minimum = 0.6f;
    s.shape_dynamics.size.control = kPressure;
    s.shape_dynamics.angle.control = kDirection;
    procedural(s) = {ProceduralStyle::Canvas, 64, 4};
    s.texture.depth = 0.3f;
    s.color_dynamics.per_tip = false;
    s.color_dynamics.fg_bg.jitter = 0.15f;
    s.color_dynamics.brightness_jitter = 0.05f;
    add(g, "Oil Bristle", s);
  }
  {
    BrushSettings s = base(40, 0.9f, 0.05f);
    s.shape_dynamics.enabled = s.transfer.enabled = true;
    s.roundness = 0.35f;
    s.shape_dynamics.angle.control = kDirection;
    s.transfer.flow.fade_steps = 600;
    s.transfer.flow.minimum = 0.35f;
    s.transfer.flow.control = DynamicControl::Fade;
    add(g, "Gouache Flat", s);
  }
  {
    BrushSettings s = sampled(base(70, 1, 0.3f), sponge_tip(96, 8));
    s.shape_dynamics.enabled = true;
    s.flow = 0.6f;
    s.shape_dynamics.size.jitter = 0.2f;
    s.shape_dynamics.angle.jitter = 1;
    s.wet_edges = true;
    add(g, "Ink Wash Sponge", s);
  }

  g = "Special Effects";
  {
    BrushSettings s = sampled(base(60, 1, 0.6f), spatter_tip(64, 11, 14));
    s.shape_dynamics.enabled = s.scattering.enabled = true;
    s.shape_dynamics.size.jitter = 0.6f;
    s.shape_dynamics.size.minimum = 0.2f;
    s.shape_dynamics.angle.jitter = 1;
    s.shape_dynamics.flip_x_jitter = s.shape_dynamics.flip_y_jitter = true;
    s.scattering.scatter.jitter = 1.5f;
    s.scattering.both_axes = true;
    s.scattering.count = 2;
    s.scattering.count_jitter.jitter = 0.5f;
    add(g, "Spatter", s);
  }
  {
    BrushSettings s = sampled(base(40, 1, 0.5f), spatter_tip(64, 77, 40));
    s.shape_dynamics.enabled = s.scattering.enabled = s.transfer.enabled = true;
    s.shape_dynamics.angle.jitter = 1;
    s.shape_dynamics.flip_x_jitter = true;
    s.scattering.scatter.jitter = 0.6f;
    s.scattering.both_axes = true;
    s.transfer.opacity.control = kPressure;
    add(g, "Stipple", s);
  }
  {
    BrushSettings s = base(24, 1, 1.2f);
    s.shape_dynamics.enabled = s.scattering.enabled = s.color_dynamics.enabled = true;
    s.roundness = 0.5f;
    s.shape_dynamics.size.jitter = 0.5f;
    s.shape_dynamics.angle.jitter = 1;
    s.scattering.scatter.jitter = 3;
    s.scattering.both_axes = true;
    s.scattering.count = 3;
    s.color_dynamics.hue_jitter = 1;
    s.color_dynamics.saturation_jitter = 0.2f;
    s.color_dynamics.purity = 0.5f;
    add(g, "Confetti", s);
  }
  {
    BrushSettings s = sampled(base(50, 1, 0.35f), leaf_tip(64));
    s.shape_dynamics.enabled = s.scattering.enabled = s.color_dynamics.enabled = true;
    s.shape_dynamics.size.jitter = 0.5f;
    s.shape_dynamics.size.minimum = 0.3f;
    s.shape_dynamics.angle.jitter = 1;
    s.shape_dynamics.roundness.jitter = 0.4f;
    s.shape_dynamics.roundness.minimum = 0.4f;
    s.shape_dynamics.flip_y_jitter = true;
    s.scattering.scatter.jitter = 1.2f;
    s.scattering.both_axes = true;
    s.scattering.count = 2;
    s.scattering.count_jitter.jitter = 0.5f;
    s.color_dynamics.fg_bg.jitter = 0.6f;
    s.color_dynamics.hue_jitter = 0.04f;
    s.color_dynamics.brightness_jitter = 0.12f;
    add(g, "Foliage", s);
  }
  {
    BrushSettings s = sampled(base(70, 1, 0.25f), grass_tip(96, 6, 11));
    s.shape_dynamics.enabled = s.scattering.enabled = s.color_dynamics.enabled = true;
    s.shape_dynamics.size.jitter = 0.4f;
    s.shape_dynamics.size.minimum = 0.4f;
    s.shape_dynamics.size.control = kPressure;
    s.shape_dynamics.angle.jitter = 0.06f;
    s.shape_dynamics.flip_x_jitter = true;
    s.scattering.scatter.jitter = 0.3f;
    s.color_dynamics.fg_bg.jitter = 0.7f;
    s.color_dynamics.hue_jitter = 0.03f;
    add(g, "Grass", s);
  }
  {
    BrushSettings s = sampled(base(40, 1, 1.5f), sparkle_tip(64));
    s.shape_dynamics.enabled = s.scattering.enabled = s.transfer.enabled = true;
    s.shape_dynamics.size.jitter = 0.8f;
    s.shape_dynamics.size.minimum = 0.15f;
    s.scattering.scatter.jitter = 2.5f;
    s.scattering.both_axes = true;
    s.transfer.opacity.jitter = 0.5f;
    add(g, "Sparkle", s);
  }
  {
    BrushSettings s = sampled(base(60, 1, 0.45f), sponge_tip(64, 19));
    s.shape_dynamics.enabled = s.transfer.enabled = true;
    s.shape_dynamics.angle.jitter = 1;
    s.transfer.opacity.jitter = 0.3f;
    add(g, "Sponge Texture", s);
  }
  {
    BrushSettings s = base(50, 0.8f, 0.25f);
    s.texture.enabled = true;
    procedural(s).style = ProceduralStyle::Canvas;
    procedural(s).size = 64;
    s.texture.mode = BrushBlendMode::Subtract;
    s.texture.depth = 0.7f;
    add(g, "Canvas Texture", s);
  }
  {
    BrushSettings s = base(80, 0.5f, 0.25f);
    s.texture.enabled = true;
    procedural(s).style = ProceduralStyle::Dots;
    procedural(s).size = 64;
    s.texture.mode = BrushBlendMode::HardMix;
    add(g, "Halftone Dots", s);
  }
  {
    BrushSettings s = base(50, 0.6f, 0.25f);
    s.dual_brush.enabled = true;
    s.dual_brush.tip.shape = spatter_tip(48, 23, 20);
    s.dual_brush.size = 30;
    s.dual_brush.spacing = 0.3f;
    s.dual_brush.scatter = 1;
    s.dual_brush.both_axes = true;
    s.dual_brush.count = 2;
    s.dual_brush.flip = true;
    s.noise = true;
    add(g, "Dual Grain", s);
  }
  return out;
}

}  // namespace av::paint
