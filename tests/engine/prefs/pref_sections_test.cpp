// The preference sections as JSON values: the defaults of every key, the
// reader's accepted forms and its error texts, and the round trip of each
// section's full form.

#include <gtest/gtest.h>

#include <string>

#include "engine/prefs/color_settings.h"
#include "engine/prefs/pref_section_codecs.h"
#include "engine/prefs/preferences.h"
#include "engine/prefs/prefs_json.h"
#include "json/codec.h"
#include "json_test_util.h"

namespace av::engine {
namespace {

using test::J;

// Every default, as the plain view writes it.
constexpr const char* kDefaultView = R"json({
  "general": {"colorPicker": "rarev", "imageInterpolation": "bicubicAutomatic",
    "beepWhenDone": false, "exportClipboard": true, "resizeImageDuringPlace": true,
    "alwaysCreateSmartObjectsWhenPlacing": true, "zoomWithScrollWheel": false,
    "animatedZoom": true, "zoomResizesWindows": false, "useLegacyFreeTransform": false,
    "autoShowHomeScreen": true},
  "interface": {"theme": "pro", "canvasColor": "default", "canvasCustomColor": "#282828",
    "canvasBorder": "dropShadow", "uiScale": "auto", "language": "auto", "uiFontSize": "small",
    "showChannelsInColor": false, "dynamicColorSliders": true, "showMenuColors": true,
    "showTooltips": true, "showBoundingBoxWhenDraggingLayer": false, "systemTitleBar": false},
  "workspace": {"autoCollapseIconPanels": false, "autoShowHiddenPanels": true,
    "openDocumentsAsTabs": true, "enableFloatingDocumentWindowDocking": true,
    "largeTabs": false, "enableNarrowOptionsBar": false, "rememberWorkspaceChanges": true},
  "tools": {"showTooltips": true, "useShiftKeyForToolSwitch": false,
    "zoomClickedPointToCenter": false, "enableFlickPanning": true,
    "varyRoundBrushHardnessOnHud": true, "snapVectorToolsAndTransformsToPixelGrid": true,
    "showTransformationValues": true, "overscroll": true,
    "doubleClickLayerMaskLaunchesSelectAndMask": true,
    "rightClickWithPaintingTools": "brushPicker", "useTabletPressure": true},
  "historyLog": {"enabled": false, "destination": "metadata", "filePath": "", "detail": "concise"},
  "fileHandling": {"imagePreviews": "always", "lowercaseExtension": true,
    "saveInBackground": true, "autosave": true, "autosaveMinutes": 10, "recoverOnLaunch": true,
    "ignoreExifProfileTag": false, "askBeforeSavingLayeredTiff": true,
    "maximizePsdCompatibility": "always", "recentFileCount": 20, "recentFiles": []},
  "export": {"quickExportFormat": "png", "quickExportLocation": "ask", "jpegQuality": 85,
    "webpLossless": true, "webpQuality": 85, "metadata": "copyright", "convertToSrgb": true},
  "performance": {"memoryUsageMb": 8192, "historyStates": 50, "cacheLevels": 4,
    "cacheTileSize": 8192, "useGpu": true, "renderingMode": null, "gpuBackend": "auto",
    "lowResolutionPreviews": true, "linuxDisplayServer": "auto", "effectCacheMb": 768,
    "legacyCompositing": false},
  "scratchDisks": {"disks": [{"path": "(system temp)", "enabled": true}]},
  "cursors": {"painting": "normalTip", "showCrosshairInBrushTip": false,
    "showOnlyCrosshairWhilePainting": false, "other": "standard", "brushPreviewColor": "#ff0000"},
  "transparencyAndGamut": {"gridSize": "medium", "gridColors": "light",
    "customLight": "#ffffff", "customDark": "#cccccc", "gamutWarningColor": "#808080",
    "gamutWarningOpacity": 100},
  "unitsAndRulers": {"rulers": "pixels", "typeUnits": "points", "columnWidth": 180.0,
    "gutter": 12.0, "printResolution": 300.0, "screenResolution": 72.0,
    "pointSize": "postScript"},
  "guidesGridAndSlices": {"guideColor": "#4affff", "guideStyle": "lines",
    "smartGuideColor": "#ff00ff", "gridColor": "#8c8c8c", "gridStyle": "lines",
    "gridlineEvery": 1.0, "gridUnit": "inches", "subdivisions": 4, "sliceColor": "#38b5ff",
    "showSliceNumbers": true},
  "plugIns": {"useAdditionalPluginsFolder": false, "additionalPluginsFolder": "",
    "showExtensionPanels": true, "allowScriptsToConnect": false, "generatorEnabled": false},
  "type": {"smartQuotes": true, "missingGlyphProtection": true, "showFontNamesInEnglish": true,
    "useEscToCommit": true, "textEngine": "worldReady", "fontPreview": "medium",
    "fillNewTypeLayersWithPlaceholder": true, "recentFonts": 10},
  "enhancedControls": {"scrubbySliderAcceleration": true, "touchGestures": true,
    "zoomWithTrackpadPinch": true, "rotateViewWithTrackpad": false},
  "rawDefaults": {"colorSpace": "rarevRgb", "bitDepth": "16", "resolution": 300.0,
    "sharpenFor": "none", "openAsSmartObject": false, "applyAutoTone": false,
    "openInCameraRaw": true},
  "integrations": {"allowAgentControl": true, "controlPort": 0},
  "shortcuts": {},
  "menus": {"hidden": [], "colors": {}},
  "toolbar": {"hidden": [], "order": []},
  "userDictionary": [],
  "workspaces": {},
  "workspaceLocked": false,
  "panelLayout": null,
  "dialogs": {},
  "scriptEvents": {"enabled": false, "bindings": []}
})json";

TEST(PrefSections, DefaultsOfEveryKey) {
  EXPECT_EQ(prefs_to_json_value(preferences_default()), J(kDefaultView));
  // Reading nothing, an empty object or an empty list gives the same record.
  for (const char* text : {"{}", "[]", R"({"General": 5, "colorSettings": 1, "presets": 2})"}) {
    auto p = preferences_from_json_value(J(text));
    ASSERT_TRUE(p.ok()) << text;
    EXPECT_EQ(p.value(), preferences_default()) << text;
  }
}

TEST(PrefSections, ViewsListTheirMembers) {
  const Preferences p = preferences_default();
  const ColorSettings c = color_settings_default();
  EXPECT_EQ(prefs_to_json_value(p).object_if()->size(), 27u);
  const json::Value with = prefs_json_with_colors(p, c);
  EXPECT_EQ(with.object_if()->size(), 28u);
  EXPECT_EQ(*with.find("colorSettings"), color_settings_to_json_value(c));
  const json::Value doc = prefs_color_settings_value(p, c, J(R"({"styles": []})"));
  EXPECT_EQ(doc.object_if()->size(), 30u);
  EXPECT_EQ(*doc.find("version"), J("1"));
  EXPECT_EQ(*doc.find("presets"), J(R"({"styles": []})"));
  // The document reads back as the same record: the extra members are skipped.
  auto back = preferences_from_json_value(doc);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value(), p);
}

TEST(PrefSections, ScriptBindingsWriteEveryKeyInOrder) {
  const ScriptBinding bindings[] = {
      {"saveDocument", "C:/s.txt", std::nullopt, ""},
      {"openDocument", std::nullopt, J(R"([["image.mode.grayscale", {}]])"), "Gray"},
  };
  EXPECT_EQ(script_bindings_to_json_value(bindings),
            J(R"([{"event": "saveDocument", "script": "C:/s.txt", "steps": null, "name": ""},
                  {"event": "openDocument", "script": null,
                   "steps": [["image.mode.grayscale", {}]], "name": "Gray"}])"));
  EXPECT_EQ(script_bindings_to_json_value({}), J("[]"));
}

TEST(PrefSections, CustomShortcut) {
  Preferences p;
  p.shortcuts["edit.undo"] = "";
  EXPECT_EQ(prefs_custom_shortcut(p, "edit.undo"), std::optional<std::string>(""));
  EXPECT_EQ(prefs_custom_shortcut(p, "edit.redo"), std::nullopt);
}

// ---- refusals: the first bad entry in key order gives the error ----

struct ErrorCase {
  const char* json;
  const char* message;
};

TEST(PrefSections, ReaderErrorTexts) {
  const ErrorCase cases[] = {
      {"null", "invalid type: null, expected struct Preferences"},
      {R"({"general": null})", "invalid type: null, expected struct General"},
      {"[null]", "invalid type: null, expected struct General"},
      {R"({"type": 5, "general": 5})", "invalid type: integer `5`, expected struct General"},
      {R"({"workspaceLocked": 1, "tools": 1})", "invalid type: integer `1`, expected struct Tools"},
      {R"({"workspaceLocked": "true"})", "invalid type: string \"true\", expected a boolean"},
      {R"({"shortcuts": {"file.revert": 7}})", "invalid type: integer `7`, expected a string"},
      {R"({"shortcuts": []})", "invalid type: sequence, expected a map"},
      {R"({"dialogs": 3})", "invalid type: integer `3`, expected a map"},
      {R"({"userDictionary": ["colour", 1]})", "invalid type: integer `1`, expected a string"},
      {R"({"userDictionary": "colour"})", "invalid type: string \"colour\", expected a sequence"},
      {R"({"general": {"animatedZoom": 1, "zoomResizesWindows": "yes"}})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"interface": {"theme": "StudioLight"}})",
       "unknown variant `StudioLight`, expected one of `pro`, `proMedium`, `studio`, "
       "`studioLight`, `classic`"},
      {R"({"interface": {"theme": {"studioLight": 1}}})", "invalid type: integer `1`, expected unit"},
      {R"({"interface": {"theme": {"studioLight": false}}})",
       "invalid type: boolean `false`, expected unit"},
      {R"({"interface": {"theme": {}}})", "invalid value: map, expected map with a single key"},
      {R"({"interface": {"theme": {"pro": null, "classic": null}}})",
       "invalid value: map, expected map with a single key"},
      {R"({"interface": {"uiScale": 100}})",
       "invalid type: integer `100`, expected string or map"},
      {R"({"interface": {"uiScale": "110"}})",
       "unknown variant `110`, expected one of `auto`, `75`, `100`, `125`, `150`, `175`, `200`, "
       "`250`, `300`"},
      {R"({"interface": {"canvasBorder": "Line"}})",
       "unknown variant `Line`, expected one of `dropShadow`, `line`, `none`"},
      {R"({"interface": {"canvasCustomColor": 5}})", "invalid type: integer `5`, expected a string"},
      {R"({"interface": "pro"})", "invalid type: string \"pro\", expected struct Interface"},
      {R"({"interface": {"uiFontSize": "extraLarge"}})",
       "unknown variant `extraLarge`, expected one of `tiny`, `small`, `medium`, `large`"},
      {R"({"tools": {"rightClickWithPaintingTools": null}})",
       "invalid type: null, expected string or map"},
      {R"({"export": {"quickExportLocation": "folder"}})",
       "unknown variant `folder`, expected `ask` or `sameFolder`"},
      {R"({"export": {"jpegQuality": 100.0}})", "invalid type: floating point `100.0`, expected u32"},
      {R"({"export": {"jpegQuality": 4294967296}})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"export": [1, 2, 3, 4, 5, 6, 7, 8]})", "invalid type: integer `1`, expected string or map"},
      {R"({"export": ["png", "ask", 85, true, 85, "all", true, 8]})",
       "invalid length 8, expected fewer elements in array"},
      {R"({"fileHandling": {"imagePreviews": "Ask"}})",
       "unknown variant `Ask`, expected one of `always`, `never`, `ask`"},
      {R"({"fileHandling": {"maximizePsdCompatibility": true}})",
       "invalid type: boolean `true`, expected string or map"},
      {R"({"fileHandling": {"autosaveMinutes": 2.5}})",
       "invalid type: floating point `2.5`, expected u32"},
      {R"({"fileHandling": {"recentFiles": ["a.png", 3]}})",
       "invalid type: integer `3`, expected a string"},
      {R"({"fileHandling": {"recentFiles": null}})", "invalid type: null, expected a sequence"},
      {R"({"historyLog": {"detail": "verbose"}})",
       "unknown variant `verbose`, expected one of `sessionsOnly`, `concise`, `detailed`"},
      {R"({"historyLog": {"filePath": null}})", "invalid type: null, expected a string"},
      {R"({"historyLog": [true, "both", "", "concise", 1]})",
       "invalid length 5, expected fewer elements in array"},
      {R"({"performance": {"gpuBackend": null}})", "invalid type: null, expected string or map"},
      {R"({"performance": {"gpuBackend": "Vulkan"}})",
       "unknown variant `Vulkan`, expected one of `auto`, `vulkan`, `dx12`, `metal`, `gl`, `cpu`"},
      {R"({"performance": {"renderingMode": "fast"}})",
       "unknown variant `fast`, expected one of `auto`, `gpu`, `cpu`"},
      {R"({"performance": {"linuxDisplayServer": "wayland"}})",
       "unknown variant `wayland`, expected `auto` or `x11`"},
      {R"({"performance": {"historyStates": -1}})", "invalid value: integer `-1`, expected u32"},
      {R"({"performance": {"memoryUsageMb": 2048.0}})",
       "invalid type: floating point `2048.0`, expected u32"},
      {R"({"performance": {"useGpu": 1}})", "invalid type: integer `1`, expected a boolean"},
      {R"({"performance": [1, 2, 3, 4, true, null, "auto", true, "auto", 768, false, 0]})",
       "invalid length 12, expected fewer elements in array"},
      {R"({"scratchDisks": {"disks": {"path": "x"}}})", "invalid type: map, expected a sequence"},
      {R"({"scratchDisks": {"disks": [5]}})", "invalid type: integer `5`, expected struct ScratchDisk"},
      {R"({"scratchDisks": {"disks": [["a", true, 1]]}})",
       "invalid length 3, expected fewer elements in array"},
      {R"({"scratchDisks": [[], 1]})", "invalid length 2, expected fewer elements in array"},
      {R"({"cursors": ["precise", true, false, "standard", "#ff0000", 1]})",
       "invalid length 6, expected fewer elements in array"},
      {R"({"cursors": ["precise", 1, false, "standard", "#ff0000", 1]})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"transparencyAndGamut": {"gridColors": "grey"}})",
       "unknown variant `grey`, expected one of `light`, `medium`, `dark`, `red`, `orange`, "
       "`green`, `blue`, `purple`, `custom`"},
      {R"({"unitsAndRulers": {"pointSize": "pica"}})",
       "unknown variant `pica`, expected `postScript` or `traditional`"},
      {R"({"unitsAndRulers": {"rulers": null}})", "invalid type: null, expected string or map"},
      {R"({"unitsAndRulers": {"columnWidth": "200"}})",
       "invalid type: string \"200\", expected f64"},
      {R"({"guidesGridAndSlices": {"subdivisions": 4.0}})",
       "invalid type: floating point `4.0`, expected u32"},
      {R"({"guidesGridAndSlices": {"gridUnit": "inch"}})",
       "unknown variant `inch`, expected one of `pixels`, `inches`, `cm`, `mm`, `points`, "
       "`picas`, `percent`"},
      {R"({"plugIns": [true, null]})", "invalid type: null, expected a string"},
      {R"({"type": {"textEngine": "x", "recentFonts": -1}})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"type": {"textEngine": "EastAsian"}})",
       "unknown variant `EastAsian`, expected one of `modern`, `eastAsian`, `worldReady`"},
      {R"({"type": {"textEngine": 2}})", "invalid type: integer `2`, expected string or map"},
      {R"({"enhancedControls": [true, true, true, true, true]})",
       "invalid length 5, expected fewer elements in array"},
      {R"({"rawDefaults": {"bitDepth": 16}})", "invalid type: integer `16`, expected string or map"},
      {R"({"rawDefaults": {"bitDepth": "32"}})", "unknown variant `32`, expected `8` or `16`"},
      {R"({"rawDefaults": {"resolution": true}})", "invalid type: boolean `true`, expected f64"},
      {R"({"rawDefaults": {"colorSpace": "sRGB"}})",
       "unknown variant `sRGB`, expected one of `srgb`, `rarevRgb`, `proPhoto`, `displayP3`"},
      {R"({"rawDefaults": {"sharpenFor": {"glossy": 1}}})",
       "invalid type: integer `1`, expected unit"},
      {R"({"integrations": {"allowAgentControl": 0}})",
       "invalid type: integer `0`, expected a boolean"},
      {R"({"integrations": [true, 8765, 1]})", "invalid length 3, expected fewer elements in array"},
      {R"({"menus": {"hidden": "x"}})", "invalid type: string \"x\", expected a sequence"},
      {R"({"menus": {"colors": {"edit.undo": null}}})", "invalid type: null, expected a string"},
      {R"({"menus": 5})", "invalid type: integer `5`, expected struct MenuCustomization"},
      {R"({"toolbar": [[], [], []]})", "invalid length 3, expected fewer elements in array"},
      {R"({"scriptEvents": {"bindings": null}})", "invalid type: null, expected a sequence"},
      {R"({"scriptEvents": {"bindings": [true]}})",
       "invalid type: boolean `true`, expected struct ScriptBinding"},
      {R"({"scriptEvents": {"bindings": [{"name": null}]}})",
       "invalid type: null, expected a string"},
      {R"({"scriptEvents": {"bindings": [{"script": 7}]}})",
       "invalid type: integer `7`, expected a string"},
      {R"({"scriptEvents": {"bindings": [["newDocument", null, null, "n", 5]]}})",
       "invalid length 5, expected fewer elements in array"},
      {R"({"scriptEvents": 1})", "invalid type: integer `1`, expected struct ScriptEvents"},
  };
  for (const ErrorCase& c : cases) {
    auto r = preferences_from_json_value(J(c.json));
    ASSERT_FALSE(r.ok()) << c.json;
    EXPECT_EQ(r.error().message(), c.message) << c.json;
  }
}

TEST(PrefSections, ListOf28FailsAfterReadingTheFields) {
  std::string list = "[{}";
  for (int i = 1; i < 18; ++i) list += ",{}";
  list += R"(,{},{},{},[],{},false,null,{},{},0])";
  auto r = preferences_from_json_value(J(list));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "invalid length 28, expected fewer elements in array");
}

// ---- accepted forms ----

TEST(PrefSections, AcceptedForms) {
  auto read = [](const char* text) {
    auto r = preferences_from_json_value(J(text));
    EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error().message());
    return r.ok() ? std::move(r).value() : Preferences{};
  };
  EXPECT_EQ(read(R"({"performance": {"renderingMode": {"gpu": null}}})").performance.rendering_mode,
            RenderingMode::Gpu);
  EXPECT_EQ(read(R"({"performance": [1024, 20, 4, 8192, true, null]})").performance.rendering_mode,
            std::nullopt);
  {
    const Performance p = read(R"({"performance": [1024, 20]})").performance;
    EXPECT_EQ(p.memory_usage_mb, 1024u);
    EXPECT_EQ(p.history_states, 20u);
    EXPECT_EQ(p.effect_cache_mb, 768u);
  }
  EXPECT_EQ(read(R"({"performance": {"UseGpu": false}})").performance, Performance{});
  EXPECT_EQ(read(R"({"scratchDisks": {}})").scratch_disks, scratch_disks_default());
  EXPECT_EQ(read(R"({"scratchDisks": []})").scratch_disks, scratch_disks_default());
  EXPECT_TRUE(read(R"({"scratchDisks": {"disks": []}})").scratch_disks.disks.empty());
  {
    const auto disks =
        read(R"({"scratchDisks": {"disks": [{"path": "D:/s", "x": 1}, ["E:/t", true], []]}})")
            .scratch_disks.disks;
    ASSERT_EQ(disks.size(), 3u);
    EXPECT_EQ(disks[0], (ScratchDisk{"D:/s", false}));
    EXPECT_EQ(disks[1], (ScratchDisk{"E:/t", true}));
    EXPECT_EQ(disks[2], (ScratchDisk{"", false}));
  }
  {
    const Cursors c = read(R"({"cursors": ["precise", true]})").cursors;
    EXPECT_EQ(c.painting, PaintingCursor::Precise);
    EXPECT_TRUE(c.show_crosshair_in_brush_tip);
    EXPECT_EQ(c.brush_preview_color, "#ff0000");
  }
  EXPECT_EQ(read(R"({"cursors": {"brushPreviewColor": "red"}})").cursors.brush_preview_color, "red");
  EXPECT_EQ(read(R"({"unitsAndRulers": {"rulers": {"inches": null}}})").units_and_rulers.rulers,
            RulerUnit::Inches);
  EXPECT_EQ(read(R"({"unitsAndRulers": {"columnWidth": 200}})").units_and_rulers.column_width,
            200.0);
  EXPECT_EQ(read(R"({"transparencyAndGamut": {"gamutWarningOpacity": 250}})")
                .transparency_and_gamut.gamut_warning_opacity,
            250u);
  {
    const TransparencyAndGamut t =
        read(R"({"transparencyAndGamut": ["large", "custom", "#101010", "#202020"]})")
            .transparency_and_gamut;
    EXPECT_EQ(t.grid_colors, TransparencyGridColors::Custom);
    EXPECT_EQ(t.custom_dark, "#202020");
    EXPECT_EQ(t.gamut_warning_color, "#808080");
  }
  EXPECT_EQ(read(R"({"rawDefaults": {"bitDepth": "8"}})").raw_defaults.bit_depth,
            RawBitDepth::Bits8);
  EXPECT_EQ(read(R"({"integrations": {"controlPort": 70000}})").integrations.control_port, 70000u);
  {
    const Preferences p = read(R"({"toolbar": [["a", "b"]], "menus": {"colors": {"b": "x", "a": "pink"}}})");
    EXPECT_EQ(p.toolbar.hidden, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(p.toolbar.order.empty());
    EXPECT_EQ(p.menus.colors.begin()->first, "a");
  }
  {
    const ScriptEvents e =
        read(R"({"scriptEvents": {"bindings": [{"event": "openDocument", "script": null},
             {"event": "onLaunch", "steps": [["image.mode.grayscale", {}]], "name": "Gray"},
             {"steps": 42}]}})")
            .script_events;
    EXPECT_FALSE(e.enabled);
    ASSERT_EQ(e.bindings.size(), 3u);
    EXPECT_EQ(e.bindings[0], (ScriptBinding{"openDocument", std::nullopt, std::nullopt, ""}));
    EXPECT_EQ(e.bindings[1].steps, J(R"([["image.mode.grayscale", {}]])"));
    EXPECT_EQ(e.bindings[2].steps, J("42"));
  }
  EXPECT_TRUE(read(R"({"scriptEvents": [true]})").script_events.enabled);
  EXPECT_EQ(read(R"({"panelLayout": {"a": [1, 2.5, "x"]}})").panel_layout,
            J(R"({"a": [1, 2.5, "x"]})"));
  {
    const Preferences p = read(R"({"tools": {"showTooltips": false}})");
    EXPECT_FALSE(p.tools.show_tooltips);
    EXPECT_TRUE(p.interface.show_tooltips);
  }
}

// ---- each section's full form, read and written back unchanged ----

template <typename T>
std::string round_trip_text(std::string_view text) {
  auto r = json::from_text<T>(text);
  if (!r.ok()) return "refused: " + r.error().text();
  return json::to_string(json::to_value(r.value()));
}

struct FullForm {
  std::string (*round_trip)(std::string_view);
  const char* text;  // compact, keys in byte order, no key at its default
};

TEST(PrefSections, FullFormsWriteBackUnchanged) {
  const FullForm forms[] = {
      {round_trip_text<General>,
       R"({"alwaysCreateSmartObjectsWhenPlacing":false,"animatedZoom":false,"autoShowHomeScreen":false,"beepWhenDone":true,"colorPicker":"system","exportClipboard":false,"imageInterpolation":"preserveDetails","resizeImageDuringPlace":false,"useLegacyFreeTransform":true,"zoomResizesWindows":true,"zoomWithScrollWheel":true})"},
      {round_trip_text<Interface>,
       R"({"canvasBorder":"none","canvasColor":"custom","canvasCustomColor":"red","dynamicColorSliders":false,"language":"ja","showBoundingBoxWhenDraggingLayer":true,"showChannelsInColor":true,"showMenuColors":false,"showTooltips":false,"systemTitleBar":true,"theme":"studioLight","uiFontSize":"large","uiScale":"125"})"},
      {round_trip_text<Workspace>,
       R"({"autoCollapseIconPanels":true,"autoShowHiddenPanels":false,"enableFloatingDocumentWindowDocking":false,"enableNarrowOptionsBar":true,"largeTabs":true,"openDocumentsAsTabs":false,"rememberWorkspaceChanges":false})"},
      {round_trip_text<Tools>,
       R"({"doubleClickLayerMaskLaunchesSelectAndMask":false,"enableFlickPanning":false,"overscroll":false,"rightClickWithPaintingTools":"erase","showTooltips":false,"showTransformationValues":false,"snapVectorToolsAndTransformsToPixelGrid":false,"useShiftKeyForToolSwitch":true,"useTabletPressure":false,"varyRoundBrushHardnessOnHud":false,"zoomClickedPointToCenter":true})"},
      {round_trip_text<HistoryLog>,
       R"({"destination":"both","detail":"detailed","enabled":true,"filePath":"C:/logs/edit.txt"})"},
      {round_trip_text<FileHandling>,
       R"({"askBeforeSavingLayeredTiff":false,"autosave":false,"autosaveMinutes":0,"ignoreExifProfileTag":true,"imagePreviews":"ask","lowercaseExtension":false,"maximizePsdCompatibility":"never","recentFileCount":2,"recentFiles":["a","b","c"],"recoverOnLaunch":false,"saveInBackground":false})"},
      {round_trip_text<Export>,
       R"({"convertToSrgb":false,"jpegQuality":500,"metadata":"all","quickExportFormat":"webp","quickExportLocation":"sameFolder","webpLossless":false,"webpQuality":1})"},
      {round_trip_text<Performance>,
       R"({"cacheLevels":8,"cacheTileSize":256,"effectCacheMb":1,"gpuBackend":"dx12","historyStates":0,"legacyCompositing":true,"linuxDisplayServer":"x11","lowResolutionPreviews":false,"memoryUsageMb":4294967295,"renderingMode":"cpu","useGpu":false})"},
      {round_trip_text<ScratchDisks>,
       R"({"disks":[{"enabled":false,"path":"D:/scratch"},{"enabled":true,"path":""}]})"},
      {round_trip_text<Cursors>,
       R"({"brushPreviewColor":"#00ff00","other":"precise","painting":"fullSizeTip","showCrosshairInBrushTip":true,"showOnlyCrosshairWhilePainting":true})"},
      {round_trip_text<TransparencyAndGamut>,
       R"({"customDark":"#000000","customLight":"#eeeeee","gamutWarningColor":"#ff00ff","gamutWarningOpacity":250,"gridColors":"purple","gridSize":"none"})"},
      {round_trip_text<UnitsAndRulers>,
       R"({"columnWidth":-5.0,"gutter":10.5,"pointSize":"traditional","printResolution":240.0,"rulers":"percent","screenResolution":96.0,"typeUnits":"mm"})"},
      {round_trip_text<GuidesGridAndSlices>,
       R"({"gridColor":"#111111","gridStyle":"dots","gridUnit":"cm","gridlineEvery":0.001,"guideColor":"#222222","guideStyle":"dashedLines","showSliceNumbers":false,"sliceColor":"#333333","smartGuideColor":"#444444","subdivisions":0})"},
      {round_trip_text<PlugIns>,
       R"({"additionalPluginsFolder":"/opt/plugins","allowScriptsToConnect":true,"generatorEnabled":true,"showExtensionPanels":false,"useAdditionalPluginsFolder":true})"},
      {round_trip_text<TypePrefs>,
       R"({"fillNewTypeLayersWithPlaceholder":false,"fontPreview":"extraLarge","missingGlyphProtection":false,"recentFonts":100,"showFontNamesInEnglish":false,"smartQuotes":false,"textEngine":"eastAsian","useEscToCommit":false})"},
      {round_trip_text<EnhancedControls>,
       R"({"rotateViewWithTrackpad":true,"scrubbySliderAcceleration":false,"touchGestures":false,"zoomWithTrackpadPinch":false})"},
      {round_trip_text<RawDefaults>,
       R"({"applyAutoTone":true,"bitDepth":"8","colorSpace":"displayP3","openAsSmartObject":true,"openInCameraRaw":false,"resolution":-72.0,"sharpenFor":"matte"})"},
      {round_trip_text<Integrations>, R"({"allowAgentControl":false,"controlPort":70000})"},
      {round_trip_text<MenuCustomization>,
       R"({"colors":{"a":"pink","edit.undo":"red"},"hidden":["x","x"]})"},
      {round_trip_text<ToolbarCustomization>, R"({"hidden":["brush"],"order":["brush","brush"]})"},
      {round_trip_text<ScriptEvents>,
       R"({"bindings":[{"event":"saveDocument","name":"","script":"C:/s.txt","steps":null},{"event":"x","name":"n","script":null,"steps":[["a",{}],1.5]}],"enabled":true})"},
      {round_trip_text<ColorSettings>,
       R"({"askOnMismatch":false,"askOnMissing":true,"askOnPaste":false,"blendTextGamma":2.0,"bpc":false,"dither":false,"intent":"Relative Colorimetric","monitorProfile":"/x.icc","policyCmyk":"off","policyGray":"convert","policyRgb":"convert","workingCmyk":"fogra29","workingGray":"gray-gamma-2.2","workingRgb":"display-p3"})"},
  };
  for (const FullForm& f : forms) {
    EXPECT_EQ(f.round_trip(f.text), f.text);
  }
}

// ---- colour settings ----

TEST(PrefColorSettings, DefaultsReadingAndIntent) {
  const ColorSettings d = color_settings_default();
  EXPECT_EQ(color_settings_to_json_value(d), J(R"({"workingRgb": "srgb", "workingCmyk": "fogra39",
      "workingGray": "sgray", "policyRgb": "preserve", "policyCmyk": "preserve",
      "policyGray": "preserve", "askOnMismatch": true, "askOnPaste": true, "askOnMissing": false,
      "intent": "perceptual", "bpc": true, "dither": true, "blendTextGamma": 1.4500000476837158,
      "monitorProfile": "auto"})"));
  EXPECT_EQ(color_settings_intent(d), 0);

  auto p3 = color_settings_from_json_value(J(R"(["display-p3"])"));
  ASSERT_TRUE(p3.ok());
  EXPECT_EQ(p3.value().working_rgb, "display-p3");
  EXPECT_EQ(p3.value().working_cmyk, "fogra39");

  auto two = color_settings_from_json_value(J(R"({"blendTextGamma": 2, "nope": 1})"));
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(two.value().blend_text_gamma, 2.0f);

  const ErrorCase errors[] = {
      {R"({"policyRgb": "Convert"})",
       "unknown variant `Convert`, expected one of `preserve`, `convert`, `off`"},
      {R"({"blendTextGamma": true})", "invalid type: boolean `true`, expected f32"},
      {R"({"workingRgb": null})", "invalid type: null, expected a string"},
      {R"(["a", "b", "c", "preserve", "preserve", "preserve", true, true, true, "x", true, true, 1, "m", 0])",
       "invalid length 15, expected fewer elements in array"},
      {"7", "invalid type: integer `7`, expected struct ColorSettings"},
  };
  for (const ErrorCase& c : errors) {
    auto r = color_settings_from_json_value(J(c.json));
    ASSERT_FALSE(r.ok()) << c.json;
    EXPECT_EQ(r.error().message(), c.message) << c.json;
  }

  const std::pair<const char*, std::uint8_t> intents[] = {
      {"Relative Colorimetric", 1}, {"colorimetric", 1}, {"saturation", 2},
      {"absolute-colorimetric", 3}, {"3", 3},            {"vivid", 255},
  };
  for (const auto& [text, intent] : intents) {
    ColorSettings c;
    c.intent = text;
    EXPECT_EQ(color_settings_intent(c), intent) << text;
  }
}

}  // namespace
}  // namespace av::engine
