#include "engine/schema/brush_families.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/schema/preset_codecs.h"

namespace av::engine {

std::span<const SchemaFamily> brush_schema_families() {
  static constexpr std::array kFamilies = {
      schema_family<Dynamic>("Dynamic"),
      schema_family<DynamicControl>("DynamicControl"),
      schema_family<BrushBlendMode>("BrushBlendMode"),
      schema_family<ProceduralStyle>("ProceduralStyle"),
      schema_family<BrushTip>("BrushTip"),
      schema_family<Pattern>("Pattern"),
      schema_family<ShapeDynamics>("ShapeDynamics"),
      schema_family<Scattering>("Scattering"),
      schema_family<Texture>("Texture"),
      schema_family<DualBrush>("DualBrush"),
      schema_family<ColorDynamics>("ColorDynamics"),
      schema_family<Transfer>("Transfer"),
      schema_family<Pose>("Pose"),
      schema_family<Smoothing>("Smoothing"),
      schema_family<SectionLocks>("SectionLocks"),
      schema_family<MixerSettings>("MixerSettings"),
      schema_family<BrushSettings>("BrushSettings"),
      schema_family<std::vector<BrushPreset>>("BrushPreset list"),
      schema_family<std::vector<StoredPreset>>("StoredPreset list"),
      schema_family<TipRefs>("TipRefs"),
      schema_family<std::vector<ToolPreset>>("ToolPreset list"),
      schema_family<std::vector<Group<std::string>>>("pattern Group list"),
      schema_family<std::vector<Group<GradientPreset>>>("gradient Group list"),
      schema_family<std::vector<Group<StylePreset>>>("style Group list"),
      schema_family<std::vector<Group<ShapePreset>>>("shape Group list"),
      schema_family<std::optional<std::vector<Group<Swatch>>>>("optional swatch Group list"),
      schema_family<Persisted>("Persisted"),
      schema_family<std::optional<json::Value>>("optional value"),
      schema_family<IndexFile>("IndexFile"),
      schema_family<std::vector<Action>>("Action list"),
      schema_family<ActionsFile>("ActionsFile"),
  };
  return kFamilies;
}

}  // namespace av::engine
