#include "engine/prefs/pref_schema_families.h"

#include <array>

#include "engine/prefs/pref_section_codecs.h"

namespace av::engine {

std::span<const SchemaFamily> preference_schema_families() {
  static constexpr std::array kFamilies = {
      schema_family<Preferences>("Preferences"),
      schema_family<General>("General"),
      schema_family<Interface>("Interface"),
      schema_family<Workspace>("Workspace"),
      schema_family<Tools>("Tools"),
      schema_family<HistoryLog>("HistoryLog"),
      schema_family<FileHandling>("FileHandling"),
      schema_family<Export>("Export"),
      schema_family<Performance>("Performance"),
      schema_family<ScratchDisks>("ScratchDisks"),
      schema_family<Cursors>("Cursors"),
      schema_family<TransparencyAndGamut>("TransparencyAndGamut"),
      schema_family<UnitsAndRulers>("UnitsAndRulers"),
      schema_family<GuidesGridAndSlices>("GuidesGridAndSlices"),
      schema_family<PlugIns>("PlugIns"),
      schema_family<TypePrefs>("TypePrefs"),
      schema_family<EnhancedControls>("EnhancedControls"),
      schema_family<RawDefaults>("RawDefaults"),
      schema_family<Integrations>("Integrations"),
      schema_family<MenuCustomization>("MenuCustomization"),
      schema_family<ToolbarCustomization>("ToolbarCustomization"),
      schema_family<ScriptEvents>("ScriptEvents"),
      schema_family<ColorSettings>("ColorSettings"),
  };
  return kFamilies;
}

}  // namespace av::engine
