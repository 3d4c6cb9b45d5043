#pragma once
// The JSON form of every preference section, declared once: the engine's
// readers from a value, the start-up reader of "preferences.json" (text) and
// the writers all come from these declarations. Every key is defaulted: a
// missing key, or an array form that ends early, keeps the member's default.

#include "engine/prefs/color_settings.h"
#include "engine/prefs/pref_sections.h"
#include "engine/prefs/preferences.h"
#include "json/codec.h"
#include "json/record.h"

namespace av::engine::pref_codec {

using json::defaulted;
using json::optional;

// Every preference record: an array form may stop after any element, the
// optional keys included.
template <typename T, typename... F>
constexpr auto pref_record(std::string_view name, F... fields) {
  return json::record<T>(name, json::kSchemaRules, fields...);
}

inline constexpr auto kGeneral = pref_record<General>(
    "General", defaulted("colorPicker", &General::color_picker),
    defaulted("imageInterpolation", &General::image_interpolation),
    defaulted("beepWhenDone", &General::beep_when_done),
    defaulted("exportClipboard", &General::export_clipboard),
    defaulted("resizeImageDuringPlace", &General::resize_image_during_place),
    defaulted("alwaysCreateSmartObjectsWhenPlacing",
              &General::always_create_smart_objects_when_placing),
    defaulted("zoomWithScrollWheel", &General::zoom_with_scroll_wheel),
    defaulted("animatedZoom", &General::animated_zoom),
    defaulted("zoomResizesWindows", &General::zoom_resizes_windows),
    defaulted("useLegacyFreeTransform", &General::use_legacy_free_transform),
    defaulted("autoShowHomeScreen", &General::auto_show_home_screen));

inline constexpr auto kInterface = pref_record<Interface>(
    "Interface", defaulted("theme", &Interface::theme),
    defaulted("canvasColor", &Interface::canvas_color),
    defaulted("canvasCustomColor", &Interface::canvas_custom_color),
    defaulted("canvasBorder", &Interface::canvas_border),
    defaulted("uiScale", &Interface::ui_scale), defaulted("language", &Interface::language),
    defaulted("uiFontSize", &Interface::ui_font_size),
    defaulted("showChannelsInColor", &Interface::show_channels_in_color),
    defaulted("dynamicColorSliders", &Interface::dynamic_color_sliders),
    defaulted("showMenuColors", &Interface::show_menu_colors),
    defaulted("showTooltips", &Interface::show_tooltips),
    defaulted("showBoundingBoxWhenDraggingLayer",
              &Interface::show_bounding_box_when_dragging_layer),
    defaulted("systemTitleBar", &Interface::system_title_bar));

inline constexpr auto kWorkspace = pref_record<Workspace>(
    "Workspace", defaulted("autoCollapseIconPanels", &Workspace::auto_collapse_icon_panels),
    defaulted("autoShowHiddenPanels", &Workspace::auto_show_hidden_panels),
    defaulted("openDocumentsAsTabs", &Workspace::open_documents_as_tabs),
    defaulted("enableFloatingDocumentWindowDocking",
              &Workspace::enable_floating_document_window_docking),
    defaulted("largeTabs", &Workspace::large_tabs),
    defaulted("enableNarrowOptionsBar", &Workspace::enable_narrow_options_bar),
    defaulted("rememberWorkspaceChanges", &Workspace::remember_workspace_changes));

inline constexpr auto kTools = pref_record<Tools>(
    "Tools", defaulted("showTooltips", &Tools::show_tooltips),
    defaulted("useShiftKeyForToolSwitch", &Tools::use_shift_key_for_tool_switch),
    defaulted("zoomClickedPointToCenter", &Tools::zoom_clicked_point_to_center),
    defaulted("enableFlickPanning", &Tools::enable_flick_panning),
    defaulted("varyRoundBrushHardnessOnHud", &Tools::vary_round_brush_hardness_on_hud),
    defaulted("snapVectorToolsAndTransformsToPixelGrid",
              &Tools::snap_vector_tools_and_transforms_to_pixel_grid),
    defaulted("showTransformationValues", &Tools::show_transformation_values),
    defaulted("overscroll", &Tools::overscroll),
    defaulted("doubleClickLayerMaskLaunchesSelectAndMask",
              &Tools::double_click_layer_mask_launches_select_and_mask),
    defaulted("rightClickWithPaintingTools", &Tools::right_click_with_painting_tools),
    defaulted("useTabletPressure", &Tools::use_tablet_pressure));

inline constexpr auto kHistoryLog = pref_record<HistoryLog>(
    "HistoryLog", defaulted("enabled", &HistoryLog::enabled),
    defaulted("destination", &HistoryLog::destination),
    defaulted("filePath", &HistoryLog::file_path), defaulted("detail", &HistoryLog::detail));

inline constexpr auto kFileHandling = pref_record<FileHandling>(
    "FileHandling", defaulted("imagePreviews", &FileHandling::image_previews),
    defaulted("lowercaseExtension", &FileHandling::lowercase_extension),
    defaulted("saveInBackground", &FileHandling::save_in_background),
    defaulted("autosave", &FileHandling::autosave),
    defaulted("autosaveMinutes", &FileHandling::autosave_minutes),
    defaulted("recoverOnLaunch", &FileHandling::recover_on_launch),
    defaulted("ignoreExifProfileTag", &FileHandling::ignore_exif_profile_tag),
    defaulted("askBeforeSavingLayeredTiff", &FileHandling::ask_before_saving_layered_tiff),
    defaulted("maximizePsdCompatibility", &FileHandling::maximize_psd_compatibility),
    defaulted("recentFileCount", &FileHandling::recent_file_count),
    defaulted("recentFiles", &FileHandling::recent_files));

inline constexpr auto kExport = pref_record<Export>(
    "Export", defaulted("quickExportFormat", &Export::quick_export_format),
    defaulted("quickExportLocation", &Export::quick_export_location),
    defaulted("jpegQuality", &Export::jpeg_quality),
    defaulted("webpLossless", &Export::webp_lossless),
    defaulted("webpQuality", &Export::webp_quality), defaulted("metadata", &Export::metadata),
    defaulted("convertToSrgb", &Export::convert_to_srgb));

inline constexpr auto kPerformance = pref_record<Performance>(
    "Performance", defaulted("memoryUsageMb", &Performance::memory_usage_mb),
    defaulted("historyStates", &Performance::history_states),
    defaulted("cacheLevels", &Performance::cache_levels),
    defaulted("cacheTileSize", &Performance::cache_tile_size),
    defaulted("useGpu", &Performance::use_gpu),
    optional("renderingMode", &Performance::rendering_mode),
    defaulted("gpuBackend", &Performance::gpu_backend),
    defaulted("lowResolutionPreviews", &Performance::low_resolution_previews),
    defaulted("linuxDisplayServer", &Performance::linux_display_server),
    defaulted("effectCacheMb", &Performance::effect_cache_mb),
    defaulted("legacyCompositing", &Performance::legacy_compositing));

inline constexpr auto kScratchDisk =
    pref_record<ScratchDisk>("ScratchDisk", defaulted("path", &ScratchDisk::path),
                        defaulted("enabled", &ScratchDisk::enabled));

inline constexpr auto kScratchDisks =
    pref_record<ScratchDisks>("ScratchDisks", defaulted("disks", &ScratchDisks::disks));

inline constexpr auto kCursors = pref_record<Cursors>(
    "Cursors", defaulted("painting", &Cursors::painting),
    defaulted("showCrosshairInBrushTip", &Cursors::show_crosshair_in_brush_tip),
    defaulted("showOnlyCrosshairWhilePainting", &Cursors::show_only_crosshair_while_painting),
    defaulted("other", &Cursors::other),
    defaulted("brushPreviewColor", &Cursors::brush_preview_color));

inline constexpr auto kTransparencyAndGamut = pref_record<TransparencyAndGamut>(
    "TransparencyAndGamut", defaulted("gridSize", &TransparencyAndGamut::grid_size),
    defaulted("gridColors", &TransparencyAndGamut::grid_colors),
    defaulted("customLight", &TransparencyAndGamut::custom_light),
    defaulted("customDark", &TransparencyAndGamut::custom_dark),
    defaulted("gamutWarningColor", &TransparencyAndGamut::gamut_warning_color),
    defaulted("gamutWarningOpacity", &TransparencyAndGamut::gamut_warning_opacity));

inline constexpr auto kUnitsAndRulers = pref_record<UnitsAndRulers>(
    "UnitsAndRulers", defaulted("rulers", &UnitsAndRulers::rulers),
    defaulted("typeUnits", &UnitsAndRulers::type_units),
    defaulted("columnWidth", &UnitsAndRulers::column_width),
    defaulted("gutter", &UnitsAndRulers::gutter),
    defaulted("printResolution", &UnitsAndRulers::print_resolution),
    defaulted("screenResolution", &UnitsAndRulers::screen_resolution),
    defaulted("pointSize", &UnitsAndRulers::point_size));

inline constexpr auto kGuidesGridAndSlices = pref_record<GuidesGridAndSlices>(
    "GuidesGridAndSlices", defaulted("guideColor", &GuidesGridAndSlices::guide_color),
    defaulted("guideStyle", &GuidesGridAndSlices::guide_style),
    defaulted("smartGuideColor", &GuidesGridAndSlices::smart_guide_color),
    defaulted("gridColor", &GuidesGridAndSlices::grid_color),
    defaulted("gridStyle", &GuidesGridAndSlices::grid_style),
    defaulted("gridlineEvery", &GuidesGridAndSlices::gridline_every),
    defaulted("gridUnit", &GuidesGridAndSlices::grid_unit),
    defaulted("subdivisions", &GuidesGridAndSlices::subdivisions),
    defaulted("sliceColor", &GuidesGridAndSlices::slice_color),
    defaulted("showSliceNumbers", &GuidesGridAndSlices::show_slice_numbers));

inline constexpr auto kPlugIns = pref_record<PlugIns>(
    "PlugIns", defaulted("useAdditionalPluginsFolder", &PlugIns::use_additional_plugins_folder),
    defaulted("additionalPluginsFolder", &PlugIns::additional_plugins_folder),
    defaulted("showExtensionPanels", &PlugIns::show_extension_panels),
    defaulted("allowScriptsToConnect", &PlugIns::allow_scripts_to_connect),
    defaulted("generatorEnabled", &PlugIns::generator_enabled));

inline constexpr auto kTypePrefs = pref_record<TypePrefs>(
    "TypePrefs", defaulted("smartQuotes", &TypePrefs::smart_quotes),
    defaulted("missingGlyphProtection", &TypePrefs::missing_glyph_protection),
    defaulted("showFontNamesInEnglish", &TypePrefs::show_font_names_in_english),
    defaulted("useEscToCommit", &TypePrefs::use_esc_to_commit),
    defaulted("textEngine", &TypePrefs::text_engine),
    defaulted("fontPreview", &TypePrefs::font_preview),
    defaulted("fillNewTypeLayersWithPlaceholder", &TypePrefs::fill_new_type_layers_with_placeholder),
    defaulted("recentFonts", &TypePrefs::recent_fonts));

inline constexpr auto kEnhancedControls = pref_record<EnhancedControls>(
    "EnhancedControls",
    defaulted("scrubbySliderAcceleration", &EnhancedControls::scrubby_slider_acceleration),
    defaulted("touchGestures", &EnhancedControls::touch_gestures),
    defaulted("zoomWithTrackpadPinch", &EnhancedControls::zoom_with_trackpad_pinch),
    defaulted("rotateViewWithTrackpad", &EnhancedControls::rotate_view_with_trackpad));

inline constexpr auto kRawDefaults = pref_record<RawDefaults>(
    "RawDefaults", defaulted("colorSpace", &RawDefaults::color_space),
    defaulted("bitDepth", &RawDefaults::bit_depth),
    defaulted("resolution", &RawDefaults::resolution),
    defaulted("sharpenFor", &RawDefaults::sharpen_for),
    defaulted("openAsSmartObject", &RawDefaults::open_as_smart_object),
    defaulted("applyAutoTone", &RawDefaults::apply_auto_tone),
    defaulted("openInCameraRaw", &RawDefaults::open_in_camera_raw));

inline constexpr auto kIntegrations = pref_record<Integrations>(
    "Integrations", defaulted("allowAgentControl", &Integrations::allow_agent_control),
    defaulted("controlPort", &Integrations::control_port));

inline constexpr auto kMenuCustomization =
    pref_record<MenuCustomization>("MenuCustomization", defaulted("hidden", &MenuCustomization::hidden),
                              defaulted("colors", &MenuCustomization::colors));

inline constexpr auto kToolbarCustomization = pref_record<ToolbarCustomization>(
    "ToolbarCustomization", defaulted("hidden", &ToolbarCustomization::hidden),
    defaulted("order", &ToolbarCustomization::order));

inline constexpr auto kScriptBinding = pref_record<ScriptBinding>(
    "ScriptBinding", defaulted("event", &ScriptBinding::event),
    optional("script", &ScriptBinding::script), optional("steps", &ScriptBinding::steps),
    defaulted("name", &ScriptBinding::name));

inline constexpr auto kScriptEvents =
    pref_record<ScriptEvents>("ScriptEvents", defaulted("enabled", &ScriptEvents::enabled),
                         defaulted("bindings", &ScriptEvents::bindings));

// The whole record, in the order of the array form.
inline constexpr auto kPreferences = pref_record<Preferences>(
    "Preferences", defaulted("general", &Preferences::general),
    defaulted("interface", &Preferences::interface),
    defaulted("workspace", &Preferences::workspace), defaulted("tools", &Preferences::tools),
    defaulted("historyLog", &Preferences::history_log),
    defaulted("fileHandling", &Preferences::file_handling),
    defaulted("export", &Preferences::export_),
    defaulted("performance", &Preferences::performance),
    defaulted("scratchDisks", &Preferences::scratch_disks),
    defaulted("cursors", &Preferences::cursors),
    defaulted("transparencyAndGamut", &Preferences::transparency_and_gamut),
    defaulted("unitsAndRulers", &Preferences::units_and_rulers),
    defaulted("guidesGridAndSlices", &Preferences::guides_grid_and_slices),
    defaulted("plugIns", &Preferences::plug_ins), defaulted("type", &Preferences::type),
    defaulted("enhancedControls", &Preferences::enhanced_controls),
    defaulted("rawDefaults", &Preferences::raw_defaults),
    defaulted("integrations", &Preferences::integrations),
    defaulted("shortcuts", &Preferences::shortcuts), defaulted("menus", &Preferences::menus),
    defaulted("toolbar", &Preferences::toolbar),
    defaulted("userDictionary", &Preferences::user_dictionary),
    defaulted("workspaces", &Preferences::workspaces),
    defaulted("workspaceLocked", &Preferences::workspace_locked),
    defaulted("panelLayout", &Preferences::panel_layout),
    defaulted("dialogs", &Preferences::dialogs),
    defaulted("scriptEvents", &Preferences::script_events));

inline constexpr auto kColorSettings = pref_record<ColorSettings>(
    "ColorSettings", defaulted("workingRgb", &ColorSettings::working_rgb),
    defaulted("workingCmyk", &ColorSettings::working_cmyk),
    defaulted("workingGray", &ColorSettings::working_gray),
    defaulted("policyRgb", &ColorSettings::policy_rgb),
    defaulted("policyCmyk", &ColorSettings::policy_cmyk),
    defaulted("policyGray", &ColorSettings::policy_gray),
    defaulted("askOnMismatch", &ColorSettings::ask_on_mismatch),
    defaulted("askOnPaste", &ColorSettings::ask_on_paste),
    defaulted("askOnMissing", &ColorSettings::ask_on_missing),
    defaulted("intent", &ColorSettings::intent), defaulted("bpc", &ColorSettings::bpc),
    defaulted("dither", &ColorSettings::dither),
    defaulted("blendTextGamma", &ColorSettings::blend_text_gamma),
    defaulted("monitorProfile", &ColorSettings::monitor_profile));

}  // namespace av::engine::pref_codec

#define AV_PREF_RECORD_CODEC(Type, Def) \
  template <>                           \
  struct av::json::Codec<av::engine::Type> : av::json::RecordCodec<av::engine::pref_codec::Def> {}

AV_PREF_RECORD_CODEC(General, kGeneral);
AV_PREF_RECORD_CODEC(Interface, kInterface);
AV_PREF_RECORD_CODEC(Workspace, kWorkspace);
AV_PREF_RECORD_CODEC(Tools, kTools);
AV_PREF_RECORD_CODEC(HistoryLog, kHistoryLog);
AV_PREF_RECORD_CODEC(FileHandling, kFileHandling);
AV_PREF_RECORD_CODEC(Export, kExport);
AV_PREF_RECORD_CODEC(Performance, kPerformance);
AV_PREF_RECORD_CODEC(ScratchDisk, kScratchDisk);
AV_PREF_RECORD_CODEC(ScratchDisks, kScratchDisks);
AV_PREF_RECORD_CODEC(Cursors, kCursors);
AV_PREF_RECORD_CODEC(TransparencyAndGamut, kTransparencyAndGamut);
AV_PREF_RECORD_CODEC(UnitsAndRulers, kUnitsAndRulers);
AV_PREF_RECORD_CODEC(GuidesGridAndSlices, kGuidesGridAndSlices);
AV_PREF_RECORD_CODEC(PlugIns, kPlugIns);
AV_PREF_RECORD_CODEC(TypePrefs, kTypePrefs);
AV_PREF_RECORD_CODEC(EnhancedControls, kEnhancedControls);
AV_PREF_RECORD_CODEC(RawDefaults, kRawDefaults);
AV_PREF_RECORD_CODEC(Integrations, kIntegrations);
AV_PREF_RECORD_CODEC(MenuCustomization, kMenuCustomization);
AV_PREF_RECORD_CODEC(ToolbarCustomization, kToolbarCustomization);
AV_PREF_RECORD_CODEC(ScriptBinding, kScriptBinding);
AV_PREF_RECORD_CODEC(ScriptEvents, kScriptEvents);
AV_PREF_RECORD_CODEC(Preferences, kPreferences);
AV_PREF_RECORD_CODEC(ColorSettings, kColorSettings);

#undef AV_PREF_RECORD_CODEC
