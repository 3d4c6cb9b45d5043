// The automation command guard, and the runner applying it.

#include <gtest/gtest.h>

#include "automation/security.h"
#include "engine/runner.h"
#include "engine/session.h"
#include "json/reader.h"

namespace av::automation {
namespace {

json::Value params(std::string_view text) { return json::parse(text).value(); }

TEST(AutomationGuard, Decisions) {
  const struct {
    const char* id;
    const char* params;
    bool refused;
  } cases[] = {
      {"file.open", "{}", true},
      {"file.save", "{}", true},
      {"file.place", "{}", true},
      {"file.", "{}", true},
      {"file.new", "{}", false},
      {"file.closeOthers", "{}", false},
      {"file.export.exportPreferences", "{}", false},
      {"File.open", "{}", false},
      {"layer.smartObjects.convertToSmartObject", "{}", false},
      {"layer.smartObjects.relink", "{}", true},
      {"layer.smartObjects.exportContents", "{}", true},
      {"image.mode.rgb", "{}", true},
      {"image.mode.rgb", R"({"profile":"sRGB"})", true},
      {"image.mode.", "{}", true},
      {"image.mode", "{}", false},
      {"plugin.reload", "{}", true},
      {"edit.colorSettings", "{}", true},
      {"layer.videoLayers.replaceFootage", "{}", true},
      {"prefs.set", R"({"path":"general.units","value":1})", false},
      {"prefs.set", R"({"path":"plugIns.folder"})", true},
      {"prefs.set", R"({"path":"plugIns.additionalPluginsFolder"})", true},
      {"prefs.set", R"({"path":".plugIns.x"})", true},
      {"prefs.set", R"({"path":""})", true},
      {"prefs.set", R"({"path":"..."})", true},
      {"prefs.set", R"({"path":"PlugIns.folder"})", false},
      {"prefs.set", R"({"path":"general.units","values":{"scratchDisks.first":1}})", true},
      {"prefs.set", R"({"values":{"general.units":1,"colorSettings":{}}})", true},
      {"prefs.set", R"({"path":5})", false},
      {"prefs.reset", R"({"path":"plugIns"})", false},
      {"plugin.install", R"({"path":"a.wasm","data":"AAA"})", false},
      {"plugin.install", R"({"path":"a.wasm"})", true},
      {"plugin.install", R"({"path":null})", true},
      {"plugin.install", "{}", false},
      {"swatches.import", R"({"path":1})", true},
      {"swatches.export", R"({"path":null,"data":1})", true},
      {"swatches.export", "{}", false},
      {"layer.exportAs", R"({"path":""})", false},
      {"layer.exportAs", R"({"path":"out.png"})", true},
      {"layer.exportAs", R"({"path":5})", false},
      {"image.applyDataSet", R"({"path":""})", false},
      {"image.applyDataSet", R"({"path":"x.png"})", true},
      {"image.adjustments.colorLookup", R"({"file":"a.cube"})", true},
      {"image.adjustments.colorLookup", R"({"file":""})", false},
      {"filter.distort.displace", R"({"mapPath":"m.psd"})", true},
      {"edit.convertToProfile", R"({"profile":"working"})", true},
      {"edit.convertToProfile", R"({"profile":"C:x"})", true},
      {"edit.convertToProfile", R"({"profile":"p.ICM"})", true},
      {"edit.convertToProfile", R"({"profile":"sRGB IEC61966-2.1"})", false},
      {"edit.assignProfile", R"({"profile":"workingCmyk"})", true},
      {"edit.profileInfo", R"({"profile":"dir/x"})", true},
      {"view.gamutWarning", R"({"profile":"working"})", false},
      {"view.gamutWarning", R"({"profile":"a.icc"})", true},
      {"layer.new", "[1]", false},
      {"prefs.set", "[1]", false},
  };
  for (const auto& k : cases) {
    auto r = check_automation_command(k.id, params(k.params));
    EXPECT_EQ(!r.ok(), k.refused) << k.id << " " << k.params;
    if (!r.ok()) {
      EXPECT_EQ(automation_error_display(r.error()),
                std::string("automation command `") + k.id +
                    "` uses ambient filesystem paths and is disabled; use capability-scoped "
                    "document methods");
    }
  }
}

TEST(AutomationGuard, ProtectedPreferencePaths) {
  const struct {
    const char* path;
    bool protected_;
  } cases[] = {{"plugIns", true},       {"..historyLog.x", true}, {"scriptEvents", true},
               {"colorSettings.x", true}, {"", true},             {".", true},
               {"general", false},       {"general.plugIns", false}, {"scratchDisksX", false}};
  for (const auto& k : cases) EXPECT_EQ(is_protected_preference_path(k.path), k.protected_) << k.path;
}

TEST(AutomationGuard, RunnerRefusesBeforeTheCommandRuns) {
  engine::Session s = engine::session_new();
  s.automation_path_check = automation_command_guard;
  auto refused = engine::run_command(s, "file.open", params(R"({"path":"/etc/passwd"})"), false);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(engine::command_error_fmt(refused.error()),
            "automation command `file.open` uses ambient filesystem paths and is disabled; use "
            "capability-scoped document methods");
  // Allowed ids go on to the registry as usual.
  auto unknown = engine::run_command(s, "File.open", json::Value::object(), false);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(engine::command_error_fmt(unknown.error()), "unknown command `File.open`");
}

}  // namespace
}  // namespace av::automation
