// Loading the settings document into the session, and pushing preferences
// out to open documents, the effect cache and the plug-ins folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compose/blend_pixel.h"
#include "compose/fx_cache.h"
#include "core_cmds_util.h"
#include "engine/document/document_presets.h"
#include "engine/prefs/plugin_folder_scan.h"
#include "engine/prefs/prefs_load.h"
#include "engine/prefs/prefs_values.h"
#include "engine/services.h"
#include "engine/settings_revisions.h"

namespace av::engine {
namespace {

using test::J;
using test::run_ok;

const char* kPresetSettings =
    R"({"width":10,"height":10,"resolution":72,"mode":"rgb","depth":8,"background":"white","unit":"px","resolutionUnit":"in"})";

std::string preset(std::string_view name, std::string_view settings = kPresetSettings) {
  return "{\"name\":\"" + std::string(name) + "\",\"settings\":" + std::string(settings) + "}";
}

std::vector<std::string> preset_names(Session& s) {
  std::vector<std::string> out;
  for (const DocumentPreset& p : s.state<DocumentPresetsState>().presets) out.push_back(p.name);
  return out;
}

TEST(PrefsLoad, DocumentInstallsPreferencesAndPresets) {
  Session s;
  const std::string text = R"({"general":{"beepWhenDone":true},"version":1,"presets":{"documents":[)" +
                           preset("  A4 ") + "," + preset("a4") + "," +
                           preset("Gray", R"({"width":1,"height":1,"resolution":72,"mode":"grayscale","depth":8,"background":"white","unit":"px","resolutionUnit":"in"})") +
                           "," + preset("NoUnit", R"({"width":1,"height":1,"resolution":72,"mode":"rgb","depth":8,"background":"white","resolutionUnit":"in"})") +
                           "," + preset("Bad", R"({"width":0,"height":1,"resolution":72,"mode":"rgb","depth":8,"background":"white","unit":"px","resolutionUnit":"in"})") +
                           "," + preset("   ") + "]}}";
  ASSERT_TRUE(load_preferences_document(s, text).ok());
  EXPECT_TRUE(session_prefs(s).general.beep_when_done);
  EXPECT_EQ(preset_names(s), (std::vector<std::string>{"A4", "Gray"}));
  EXPECT_EQ(s.state<DocumentPresetsState>().presets[1].settings.mode, "gray");
  EXPECT_EQ(s.state<SettingsRevisions>().prefs, 1u);
  EXPECT_EQ(s.state<SettingsRevisions>().presets, 1u);
}

TEST(PrefsLoad, RefusedDocumentsChangeNothing) {
  for (const char* text : {R"({"general":{}} x)", "{", R"({"general":{"beepWhenDone":3}})",
                           R"({"performance":{"historyStates":-1},"presets":{"documents":[]}})"}) {
    Session s;
    run_ok(s, "document.presets.save", R"({"name":"Keep","settings":{"width":1,"height":1}})");
    const SettingsRevisions before = s.state<SettingsRevisions>();
    auto r = load_preferences_document(s, text);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_TRUE(r.error().message.starts_with("preferences: ")) << r.error().message;
    EXPECT_EQ(session_prefs(s), preferences_default()) << text;
    EXPECT_EQ(preset_names(s), std::vector<std::string>{"Keep"}) << text;
    EXPECT_EQ(s.state<SettingsRevisions>().prefs, before.prefs) << text;
  }
}

TEST(PrefsLoad, PresetLibraryMembers) {
  struct Case {
    const char* presets;
    std::vector<std::string> names;  // after the load
    std::uint64_t presets_revision;
  } cases[] = {
      {R"({"documents":null})", {"Keep"}, 2},
      {R"({"documents":{}})", {}, 2},
      {R"({"documents":[]})", {}, 2},
      {"5", {"Keep"}, 1},
      // A member that does not read stops the whole library, documents too.
      {R"({"styles":5,"documents":[]})", {"Keep"}, 1},
      {R"({"tool_presets":[{"tool":7}],"documents":[]})", {"Keep"}, 1},
      // By position, a short list leaves the trailing members absent.
      {R"([null,null,null,null,null,null,[],null,null])", {}, 2},
      {R"([null,null,null,null,null,null,[],null,null,null,null])", {"Keep"}, 1},
      {R"([null,null,null,null,null,null,[],null,null,null])", {}, 2},
  };
  for (const Case& c : cases) {
    Session s;
    run_ok(s, "document.presets.save", R"({"name":"Keep","settings":{"width":1,"height":1}})");
    load_persisted_presets(s, J(c.presets));
    EXPECT_EQ(preset_names(s), c.names) << c.presets;
    EXPECT_EQ(s.state<SettingsRevisions>().presets, c.presets_revision) << c.presets;
  }
  // Only the first 256 elements are looked at, valid or not.
  std::string list = "[";
  for (int i = 0; i < 256; ++i) list += "5,";
  list += preset("Late") + "]";
  Session s;
  load_persisted_presets(s, J(R"({"documents":)" + list + "}"));
  EXPECT_TRUE(preset_names(s).empty());
}

struct ScanLog {
  static inline std::vector<std::string> folders;
  static json::Value scan(std::string_view folder) {
    folders.emplace_back(folder);
    return json::Value(json::Object{{"folder", json::Value(folder)}});
  }
};

TEST(PrefsApply, HistoryLimitsCacheBudgetAndPluginFolder) {
  const FamilyServices saved = family_services();
  FamilyServices fake = saved;
  fake.scan_plugin_folder = ScanLog::scan;
  set_family_services(fake);
  plugin_folder_scan_forget();
  ScanLog::folders.clear();

  Session s;
  run_ok(s, "file.new", R"({"width":8,"height":8})");
  ASSERT_TRUE(load_preferences_document(
                  s, R"({"performance":{"historyStates":0,"memoryUsageMb":300,"effectCacheMb":0},
                        "plugIns":{"useAdditionalPluginsFolder":true,"additionalPluginsFolder":"  /opt/plug  "}})")
                  .ok());
  EXPECT_EQ(s.documents[0].history.max_states, 1u);
  EXPECT_EQ(s.documents[0].history.memory_budget, 300ull << 20);
  EXPECT_EQ(compose::effect_cache_budget(), 1ull << 20);
  // Documents added later get the same limits.
  run_ok(s, "file.new", R"({"width":8,"height":8})");
  EXPECT_EQ(s.documents[1].history.max_states, 1u);
  // The same folder is not scanned again; off scans nothing.
  run_ok(s, "prefs.set", R"({"path":"plugIns.additionalPluginsFolder","value":"/opt/plug"})");
  run_ok(s, "prefs.set", R"({"values":{"plugIns.additionalPluginsFolder":"/other",
                                       "plugIns.useAdditionalPluginsFolder":false}})");
  run_ok(s, "prefs.set", R"({"path":"plugIns.additionalPluginsFolder","value":"   "})");
  run_ok(s, "prefs.set", R"({"path":"plugIns.useAdditionalPluginsFolder","value":true})");
  EXPECT_EQ(ScanLog::folders, std::vector<std::string>{"/opt/plug"});
  ASSERT_TRUE(plugin_folder_last_scan());
  EXPECT_EQ(plugin_folder_last_scan()->report, J(R"({"folder":"/opt/plug"})"));

  run_ok(s, "prefs.reset");
  EXPECT_EQ(compose::effect_cache_budget(), 768ull << 20);
  EXPECT_EQ(s.documents[0].history.max_states, 50u);
  plugin_folder_scan_forget();
  set_family_services(saved);
}

}  // namespace
}  // namespace av::engine

namespace av::engine {
namespace {

TEST(PrefsLoad, ColourSettingsOfTheDocument) {
  struct Case {
    const char* text;
    const char* intent;  // after the load
    float gamma;
  } cases[] = {
      {R"({"colorSettings":{"intent":"saturation","blendTextGamma":3.0}})", "saturation", 2.2f},
      {R"({"colorSettings":{"blendTextGamma":0.5}})", "perceptual", 1.0f},
      {R"({"colorSettings":"x"})", "perceptual", 1.45f},
      {R"({"general":{}})", "relative", 1.7f},
  };
  for (const Case& c : cases) {
    Session s;
    test::run_ok(s, "prefs.set",
                 R"({"values":{"colorSettings.intent":"relative","colorSettings.blendTextGamma":1.7}})");
    ASSERT_TRUE(load_preferences_document(s, c.text).ok()) << c.text;
    EXPECT_EQ(test::run_ok(s, "prefs.get", R"({"path":"colorSettings.intent"})"),
              json::Value(c.intent))
        << c.text;
    EXPECT_EQ(compose::text_gamma(), c.gamma) << c.text;
  }
  compose::set_text_gamma(1.45f);
}

}  // namespace
}  // namespace av::engine
