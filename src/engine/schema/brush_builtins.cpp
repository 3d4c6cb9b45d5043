// The presets that ship with the editor, built in code: a common base brush,
// then per preset its size, hardness and spacing, the sections it turns on
// and the values it changes.

#include <utility>

#include "engine/schema/brush_presets.h"
#include "engine/schema/brush_tips.h"

namespace av::engine {

namespace {

using C = DynamicControl;

BrushSettings base(float size, float hardness, float spacing) {
  BrushSettings b;
  b.spacing = 0.25f;
  b.pressure_size = false;
  b.smoothing.amount = 0.0f;
  b.size = size;
  b.hardness = hardness;
  b.spacing = spacing;
  return b;
}

BrushSettings sampled(GrayTile tip, float size, float hardness, float spacing) {
  BrushSettings b = base(size, hardness, spacing);
  b.tip.shape = std::move(tip);
  return b;
}

ProceduralPattern& procedural(BrushSettings& b) {
  return std::get<ProceduralPattern>(b.texture.pattern.source);
}

}  // namespace

BrushPreset brush_preset_new_builtin(std::string name, std::string group, BrushSettings brush) {
  return BrushPreset{std::move(name), std::move(brush), true, std::move(group)};
}

std::vector<BrushPreset> builtin_brush_presets() {
  std::vector<BrushPreset> out;
  std::string group;
  const auto add = [&](const char* name, BrushSettings b) {
    out.push_back(brush_preset_new_builtin(name, group, std::move(b)));
  };

  group = "General";
  add("Hard Round", base(30, 1, 0.25f));
  add("Soft Round", base(45, 0, 0.25f));
  add("Hard Round Fine", base(5, 1, 0.1f));
  add("Soft Round Large", base(300, 0, 0.15f));
  for (const auto& [name, hardness] :
       {std::pair{"Hard Round Pressure Size", 1.0f}, std::pair{"Soft Round Pressure Size", 0.0f}}) {
    BrushSettings b = base(hardness == 1.0f ? 30 : 45, hardness, 0.25f);
    b.shape_dynamics.enabled = true;
    b.shape_dynamics.size.control = C::PenPressure;
    add(name, std::move(b));
  }
  for (const auto& [name, hardness] : {std::pair{"Hard Round Pressure Opacity", 1.0f},
                                       std::pair{"Soft Round Pressure Opacity", 0.0f}}) {
    BrushSettings b = base(hardness == 1.0f ? 30 : 45, hardness, 0.25f);
    b.transfer.enabled = true;
    b.transfer.opacity.control = C::PenPressure;
    add(name, std::move(b));
  }
  {
    BrushSettings b = base(30, 0.9f, 0.25f);
    b.transfer.enabled = true;
    b.transfer.opacity.control = C::PenPressure;
    b.transfer.flow.minimum = 0.2f;
    b.transfer.flow.control = C::PenPressure;
    add("Hard Round Pressure Opacity and Flow", std::move(b));
  }
  {
    BrushSettings b = base(80, 0, 0.1f);
    b.flow = 0.1f;
    b.build_up = true;
    b.build_up_rate = 25;
    add("Airbrush Soft", std::move(b));
  }
  {
    BrushSettings b = base(120, 0, 0.1f);
    b.transfer.enabled = true;
    b.flow = 0.15f;
    b.transfer.flow.control = C::PenPressure;
    b.build_up = true;
    b.build_up_rate = 30;
    add("Airbrush Pressure Flow", std::move(b));
  }
  {
    BrushSettings b = base(28, 1, 0.05f);
    b.angle = 45;
    b.roundness = 0.2f;
    add("Calligraphy Flat", std::move(b));
  }

  group = "Dry Media";
  {
    BrushSettings b = base(3, 1, 0.1f);
    b.aliased = true;
    add("Hard Pencil", std::move(b));
  }
  {
    BrushSettings b = base(6, 0.6f, 0.08f);
    b.shape_dynamics.enabled = b.texture.enabled = b.transfer.enabled = true;
    b.shape_dynamics.size.minimum = 0.4f;
    b.shape_dynamics.size.control = C::PenPressure;
    procedural(b).seed = 21;
    b.texture.scale = 0.5f;
    b.texture.depth = 0.8f;
    b.transfer.opacity.minimum = 0.15f;
    b.transfer.opacity.control = C::PenPressure;
    add("Soft Pencil", std::move(b));
  }
  {
    BrushSettings b = sampled(chalk_tip(64, 7), 40, 1, 0.2f);
    b.shape_dynamics.enabled = b.texture.enabled = true;
    b.shape_dynamics.size.jitter = 0.15f;
    b.shape_dynamics.angle.jitter = 1;
    procedural(b).seed = 3;
    b.texture.depth = 0.6f;
    add("Chalk", std::move(b));
  }
  {
    BrushSettings b = sampled(charcoal_tip(64, 4), 45, 1, 0.12f);
    b.shape_dynamics.enabled = b.texture.enabled = b.transfer.enabled = true;
    b.shape_dynamics.size.minimum = 0.5f;
    b.shape_dynamics.size.control = C::PenPressure;
    b.shape_dynamics.angle.control = C::Direction;
    procedural(b).seed = 5;
    b.texture.mode = BrushBlendMode::Subtract;
    b.texture.depth = 0.7f;
    b.transfer.opacity.minimum = 0.3f;
    b.transfer.opacity.control = C::PenPressure;
    add("Charcoal", std::move(b));
  }
  {
    BrushSettings b = sampled(chalk_tip(64, 31), 50, 1, 0.15f);
    b.shape_dynamics.enabled = b.scattering.enabled = b.texture.enabled = true;
    b.shape_dynamics.angle.jitter = 1;
    b.shape_dynamics.roundness.jitter = 0.3f;
    b.shape_dynamics.roundness.minimum = 0.5f;
    b.scattering.scatter.jitter = 0.25f;
    procedural(b) = {ProceduralStyle::Canvas, 64, 2};
    b.texture.mode = BrushBlendMode::Subtract;
    b.texture.depth = 0.55f;
    add("Pastel", std::move(b));
  }
  {
    BrushSettings b = base(22, 0.85f, 0.08f);
    b.shape_dynamics.enabled = b.texture.enabled = true;
    b.roundness = 0.7f;
    b.shape_dynamics.angle.control = C::Direction;
    procedural(b).seed = 17;
    b.texture.each_tip = true;
    b.texture.mode = BrushBlendMode::HardMix;
    b.texture.depth = 0.9f;
    b.texture.depth_jitter.jitter = 0.3f;
    add("Wax Crayon", std::move(b));
  }
  {
    BrushSettings b = sampled(bristle_tip(64, 5), 50, 1, 0.04f);
    b.shape_dynamics.enabled = b.transfer.enabled = true;
    b.shape_dynamics.angle.control = C::Direction;
    b.transfer.flow.fade_steps = 400;
    b.transfer.flow.minimum = 0.1f;
    b.transfer.flow.control = C::Fade;
    add("Dry Bristle", std::move(b));
  }
  {
    BrushSettings b = sampled(rake_tip(64, 3, 7), 60, 1, 0.03f);
    b.shape_dynamics.enabled = b.transfer.enabled = true;
    b.shape_dynamics.angle.control = C::Direction;
    b.transfer.opacity.minimum = 0.25f;
    b.transfer.opacity.control = C::PenPressure;
    add("Rake", std::move(b));
  }

  group = "Wet Media";
  {
    BrushSettings b = base(60, 0.3f, 0.25f);
    b.texture.enabled = true;
    procedural(b).size = 256;
    procedural(b).seed = 9;
    b.texture.scale = 1.5f;
    b.texture.depth = 0.35f;
    b.wet_edges = true;
    add("Watercolor Wet Edges", std::move(b));
  }
  {
    BrushSettings b = base(140, 0, 0.12f);
    b.shape_dynamics.enabled = b.texture.enabled = b.transfer.enabled = true;
    b.flow = 0.35f;
    b.shape_dynamics.size.minimum = 0.35f;
    b.shape_dynamics.size.control = C::PenPressure;
    procedural(b).size = 256;
    procedural(b).seed = 13;
    b.texture.scale = 2;
    b.texture.depth = 0.25f;
    b.transfer.flow.jitter = 0.2f;
    b.transfer.flow.control = C::PenPressure;
    b.wet_edges = true;
    add("Watercolor Wash", std::move(b));
  }
  {
    BrushSettings b = base(8, 1, 0.05f);
    b.shape_dynamics.enabled = true;
    b.shape_dynamics.size.minimum = 0.15f;
    b.shape_dynamics.size.control = C::PenPressure;
    b.smoothing.amount = 0.35f;
    add("Ink Pen", std::move(b));
  }
  {
    BrushSettings b = sampled(bristle_tip(64, 41), 70, 1, 0.03f);
    b.shape_dynamics.enabled = b.texture.enabled = b.color_dynamics.enabled = true;
    b.shape_dynamics.size.minimum = 0.6f;
    b.shape_dynamics.size.control = C::PenPressure;
    b.shape_dynamics.angle.control = C::Direction;
    procedural(b) = {ProceduralStyle::Canvas, 64, 4};
    b.texture.depth = 0.3f;
    b.color_dynamics.per_tip = false;
    b.color_dynamics.fg_bg.jitter = 0.15f;
    b.color_dynamics.brightness_jitter = 0.05f;
    add("Oil Bristle", std::move(b));
  }
  {
    BrushSettings b = base(40, 0.9f, 0.05f);
    b.shape_dynamics.enabled = b.transfer.enabled = true;
    b.roundness = 0.35f;
    b.shape_dynamics.angle.control = C::Direction;
    b.transfer.flow.fade_steps = 600;
    b.transfer.flow.minimum = 0.35f;
    b.transfer.flow.control = C::Fade;
    add("Gouache Flat", std::move(b));
  }
  {
    BrushSettings b = sampled(sponge_tip(96, 8), 70, 1, 0.3f);
    b.shape_dynamics.enabled = true;
    b.flow = 0.6f;
    b.shape_dynamics.size.jitter = 0.2f;
    b.shape_dynamics.angle.jitter = 1;
    b.wet_edges = true;
    add("Ink Wash Sponge", std::move(b));
  }

  group = "Special Effects";
  {
    BrushSettings b = sampled(spatter_tip(64, 11, 14), 60, 1, 0.6f);
    b.shape_dynamics.enabled = b.scattering.enabled = true;
    b.shape_dynamics.size.jitter = 0.6f;
    b.shape_dynamics.size.minimum = 0.2f;
    b.shape_dynamics.angle.jitter = 1;
    b.shape_dynamics.flip_x_jitter = b.shape_dynamics.flip_y_jitter = true;
    b.scattering.scatter.jitter = 1.5f;
    b.scattering.both_axes = true;
    b.scattering.count = 2;
    b.scattering.count_jitter.jitter = 0.5f;
    add("Spatter", std::move(b));
  }
  {
    BrushSettings b = sampled(spatter_tip(64, 77, 40), 40, 1, 0.5f);
    b.shape_dynamics.enabled = b.scattering.enabled = b.transfer.enabled = true;
    b.shape_dynamics.angle.jitter = 1;
    b.shape_dynamics.flip_x_jitter = true;
    b.scattering.scatter.jitter = 0.6f;
    b.scattering.both_axes = true;
    b.transfer.opacity.control = C::PenPressure;
    add("Stipple", std::move(b));
  }
  {
    BrushSettings b = base(24, 1, 1.2f);
    b.shape_dynamics.enabled = b.scattering.enabled = b.color_dynamics.enabled = true;
    b.roundness = 0.5f;
    b.shape_dynamics.size.jitter = 0.5f;
    b.shape_dynamics.angle.jitter = 1;
    b.scattering.scatter.jitter = 3;
    b.scattering.both_axes = true;
    b.scattering.count = 3;
    b.color_dynamics.hue_jitter = 1;
    b.color_dynamics.saturation_jitter = 0.2f;
    b.color_dynamics.purity = 0.5f;
    add("Confetti", std::move(b));
  }
  {
    BrushSettings b = sampled(leaf_tip(64), 50, 1, 0.35f);
    b.shape_dynamics.enabled = b.scattering.enabled = b.color_dynamics.enabled = true;
    b.shape_dynamics.size.jitter = 0.5f;
    b.shape_dynamics.size.minimum = 0.3f;
    b.shape_dynamics.angle.jitter = 1;
    b.shape_dynamics.roundness.jitter = 0.4f;
    b.shape_dynamics.roundness.minimum = 0.4f;
    b.shape_dynamics.flip_y_jitter = true;
    b.scattering.scatter.jitter = 1.2f;
    b.scattering.both_axes = true;
    b.scattering.count = 2;
    b.scattering.count_jitter.jitter = 0.5f;
    b.color_dynamics.fg_bg.jitter = 0.6f;
    b.color_dynamics.hue_jitter = 0.04f;
    b.color_dynamics.brightness_jitter = 0.12f;
    add("Foliage", std::move(b));
  }
  {
    BrushSettings b = sampled(grass_tip(96, 6, 11), 70, 1, 0.25f);
    b.shape_dynamics.enabled = b.scattering.enabled = b.color_dynamics.enabled = true;
    b.shape_dynamics.size.jitter = 0.4f;
    b.shape_dynamics.size.minimum = 0.4f;
    b.shape_dynamics.size.control = C::PenPressure;
    b.shape_dynamics.angle.jitter = 0.06f;
    b.shape_dynamics.flip_x_jitter = true;
    b.scattering.scatter.jitter = 0.3f;
    b.color_dynamics.fg_bg.jitter = 0.7f;
    b.color_dynamics.hue_jitter = 0.03f;
    add("Grass", std::move(b));
  }
  {
    BrushSettings b = sampled(sparkle_tip(64), 40, 1, 1.5f);
    b.shape_dynamics.enabled = b.scattering.enabled = b.transfer.enabled = true;
    b.shape_dynamics.size.jitter = 0.8f;
    b.shape_dynamics.size.minimum = 0.15f;
    b.scattering.scatter.jitter = 2.5f;
    b.scattering.both_axes = true;
    b.transfer.opacity.jitter = 0.5f;
    add("Sparkle", std::move(b));
  }
  {
    BrushSettings b = sampled(sponge_tip(64, 19), 60, 1, 0.45f);
    b.shape_dynamics.enabled = b.transfer.enabled = true;
    b.shape_dynamics.angle.jitter = 1;
    b.transfer.opacity.jitter = 0.3f;
    add("Sponge Texture", std::move(b));
  }
  {
    BrushSettings b = base(50, 0.8f, 0.25f);
    b.texture.enabled = true;
    procedural(b).style = ProceduralStyle::Canvas;
    procedural(b).size = 64;
    b.texture.mode = BrushBlendMode::Subtract;
    b.texture.depth = 0.7f;
    add("Canvas Texture", std::move(b));
  }
  {
    BrushSettings b = base(80, 0.5f, 0.25f);
    b.texture.enabled = true;
    procedural(b).style = ProceduralStyle::Dots;
    procedural(b).size = 64;
    b.texture.mode = BrushBlendMode::HardMix;
    add("Halftone Dots", std::move(b));
  }
  {
    BrushSettings b = base(50, 0.6f, 0.25f);
    b.dual_brush.enabled = true;
    b.dual_brush.tip.shape = spatter_tip(48, 23, 20);
    b.dual_brush.size = 30;
    b.dual_brush.spacing = 0.3f;
    b.dual_brush.scatter = 1;
    b.dual_brush.both_axes = true;
    b.dual_brush.count = 2;
    b.dual_brush.flip = true;
    b.noise = true;
    add("Dual Grain", std::move(b));
  }
  return out;
}

const std::vector<std::string>& builtin_brush_preset_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (BrushPreset& p : builtin_brush_presets()) out.push_back(std::move(p.name));
    return out;
  }();
  return names;
}

}  // namespace av::engine
