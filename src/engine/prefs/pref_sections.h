#pragma once
// The sections of the user preferences ("preferences.json" and the engine's
// copy of it): one record per section, with the default of every key as the
// member's initialiser, and the enumerations their choices are made of. The
// JSON forms are declared once in pref_section_codecs.h.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/enum_traits.h"
#include "json/value.h"

namespace av::engine {

// ---- enumerations (names in declaration order: pref_section_codecs.h's
// readers, the writers and the lists of allowed values all read them) ----

enum class ColorPickerKind : std::uint8_t { Rarev, System };
enum class ImageInterpolation : std::uint8_t {
  BicubicAutomatic,
  NearestNeighbor,
  Bilinear,
  Bicubic,
  BicubicSmoother,
  BicubicSharper,
  PreserveDetails
};
enum class InterfaceTheme : std::uint8_t { Pro, ProMedium, Studio, StudioLight, Classic };
enum class CanvasColor : std::uint8_t { Default, Black, DarkGray, MediumGray, LightGray, Custom };
enum class CanvasBorder : std::uint8_t { DropShadow, Line, None };
enum class UiScale : std::uint8_t { Auto, P75, P100, P125, P150, P175, P200, P250, P300 };
enum class UiFontSize : std::uint8_t { Tiny, Small, Medium, Large };
enum class RightClickAction : std::uint8_t { BrushPicker, Erase };
enum class HistoryLogDestination : std::uint8_t { Metadata, TextFile, Both };
enum class HistoryLogDetail : std::uint8_t { SessionsOnly, Concise, Detailed };
enum class SavePolicy : std::uint8_t { Always, Never, Ask };
enum class QuickExportFormat : std::uint8_t { Png, Jpg, Gif, Webp };
enum class QuickExportLocation : std::uint8_t { Ask, SameFolder };
enum class ExportMetadata : std::uint8_t { None, Copyright, All };
enum class RenderingMode : std::uint8_t { Auto, Gpu, Cpu };
enum class GpuBackend : std::uint8_t { Auto, Vulkan, Dx12, Metal, Gl, Cpu };
enum class LinuxDisplayServer : std::uint8_t { Auto, X11 };
enum class PaintingCursor : std::uint8_t { Standard, Precise, NormalTip, FullSizeTip };
enum class OtherCursor : std::uint8_t { Standard, Precise };
enum class TransparencyGridSize : std::uint8_t { None, Small, Medium, Large };
enum class TransparencyGridColors : std::uint8_t {
  Light,
  Medium,
  Dark,
  Red,
  Orange,
  Green,
  Blue,
  Purple,
  Custom
};
enum class RulerUnit : std::uint8_t { Pixels, Inches, Cm, Mm, Points, Picas, Percent };
enum class TypeUnit : std::uint8_t { Points, Pixels, Mm };
enum class PointSize : std::uint8_t { PostScript, Traditional };
enum class GuideLineStyle : std::uint8_t { Lines, DashedLines, Dots };
enum class TextEngine : std::uint8_t { Modern, EastAsian, WorldReady };
enum class FontPreviewSize : std::uint8_t { Off, Small, Medium, Large, ExtraLarge, Huge };
enum class RawColorSpace : std::uint8_t { Srgb, RarevRgb, ProPhoto, DisplayP3 };
enum class RawBitDepth : std::uint8_t { Bits8, Bits16 };
enum class SharpenFor : std::uint8_t { None, Screen, Glossy, Matte };

// ---- sections, keys in declaration order (the order of the array form) ----

struct General {
  ColorPickerKind color_picker = ColorPickerKind::Rarev;
  ImageInterpolation image_interpolation = ImageInterpolation::BicubicAutomatic;
  bool beep_when_done = false;
  bool export_clipboard = true;
  bool resize_image_during_place = true;
  bool always_create_smart_objects_when_placing = true;
  bool zoom_with_scroll_wheel = false;
  bool animated_zoom = true;
  bool zoom_resizes_windows = false;
  bool use_legacy_free_transform = false;
  bool auto_show_home_screen = true;
  bool operator==(const General&) const = default;
};

struct Interface {
  InterfaceTheme theme = InterfaceTheme::Pro;
  CanvasColor canvas_color = CanvasColor::Default;
  std::string canvas_custom_color = "#282828";
  CanvasBorder canvas_border = CanvasBorder::DropShadow;
  UiScale ui_scale = UiScale::Auto;
  std::string language = "auto";
  UiFontSize ui_font_size = UiFontSize::Small;
  bool show_channels_in_color = false;
  bool dynamic_color_sliders = true;
  bool show_menu_colors = true;
  bool show_tooltips = true;
  bool show_bounding_box_when_dragging_layer = false;
  bool system_title_bar = false;
  bool operator==(const Interface&) const = default;
};

struct Workspace {
  bool auto_collapse_icon_panels = false;
  bool auto_show_hidden_panels = true;
  bool open_documents_as_tabs = true;
  bool enable_floating_document_window_docking = true;
  bool large_tabs = false;
  bool enable_narrow_options_bar = false;
  bool remember_workspace_changes = true;
  bool operator==(const Workspace&) const = default;
};

struct Tools {
  bool show_tooltips = true;
  bool use_shift_key_for_tool_switch = false;
  bool zoom_clicked_point_to_center = false;
  bool enable_flick_panning = true;
  bool vary_round_brush_hardness_on_hud = true;
  bool snap_vector_tools_and_transforms_to_pixel_grid = true;
  bool show_transformation_values = true;
  bool overscroll = true;
  bool double_click_layer_mask_launches_select_and_mask = true;
  RightClickAction right_click_with_painting_tools = RightClickAction::BrushPicker;
  bool use_tablet_pressure = true;
  bool operator==(const Tools&) const = default;
};

struct HistoryLog {
  bool enabled = false;
  HistoryLogDestination destination = HistoryLogDestination::Metadata;
  std::string file_path;
  HistoryLogDetail detail = HistoryLogDetail::Concise;
  bool operator==(const HistoryLog&) const = default;
};

struct FileHandling {
  SavePolicy image_previews = SavePolicy::Always;
  bool lowercase_extension = true;
  bool save_in_background = true;
  bool autosave = true;
  std::uint32_t autosave_minutes = 10;
  bool recover_on_launch = true;
  bool ignore_exif_profile_tag = false;
  bool ask_before_saving_layered_tiff = true;
  SavePolicy maximize_psd_compatibility = SavePolicy::Always;
  std::uint32_t recent_file_count = 20;
  std::vector<std::string> recent_files;  // most recent first
  bool operator==(const FileHandling&) const = default;
};

struct Export {
  QuickExportFormat quick_export_format = QuickExportFormat::Png;
  QuickExportLocation quick_export_location = QuickExportLocation::Ask;
  std::uint32_t jpeg_quality = 85;
  bool webp_lossless = true;
  std::uint32_t webp_quality = 85;
  ExportMetadata metadata = ExportMetadata::Copyright;
  bool convert_to_srgb = true;
  bool operator==(const Export&) const = default;
};

struct Performance {
  std::uint32_t memory_usage_mb = 8192;
  std::uint32_t history_states = 50;
  std::uint32_t cache_levels = 4;
  std::uint32_t cache_tile_size = 8192;
  bool use_gpu = true;
  // None is a state of its own (written as null), not "auto".
  std::optional<RenderingMode> rendering_mode;
  GpuBackend gpu_backend = GpuBackend::Auto;
  bool low_resolution_previews = true;
  LinuxDisplayServer linux_display_server = LinuxDisplayServer::Auto;
  std::uint32_t effect_cache_mb = 768;
  bool legacy_compositing = false;
  bool operator==(const Performance&) const = default;
};

struct ScratchDisk {
  std::string path;
  bool enabled = false;  // an entry without the key is disabled
  bool operator==(const ScratchDisk&) const = default;
};

inline constexpr std::string_view kSystemTempScratch = "(system temp)";

struct ScratchDisks {
  // Without the key, one enabled entry for the system's temporary folder.
  std::vector<ScratchDisk> disks{ScratchDisk{std::string(kSystemTempScratch), true}};
  bool operator==(const ScratchDisks&) const = default;
};

struct Cursors {
  PaintingCursor painting = PaintingCursor::NormalTip;
  bool show_crosshair_in_brush_tip = false;
  bool show_only_crosshair_while_painting = false;
  OtherCursor other = OtherCursor::Standard;
  std::string brush_preview_color = "#ff0000";
  bool operator==(const Cursors&) const = default;
};

struct TransparencyAndGamut {
  TransparencyGridSize grid_size = TransparencyGridSize::Medium;
  TransparencyGridColors grid_colors = TransparencyGridColors::Light;
  std::string custom_light = "#ffffff";
  std::string custom_dark = "#cccccc";
  std::string gamut_warning_color = "#808080";
  std::uint32_t gamut_warning_opacity = 100;
  bool operator==(const TransparencyAndGamut&) const = default;
};

struct UnitsAndRulers {
  RulerUnit rulers = RulerUnit::Pixels;
  TypeUnit type_units = TypeUnit::Points;
  double column_width = 180.0;
  double gutter = 12.0;
  double print_resolution = 300.0;
  double screen_resolution = 72.0;
  PointSize point_size = PointSize::PostScript;
  bool operator==(const UnitsAndRulers&) const = default;
};

struct GuidesGridAndSlices {
  std::string guide_color = "#4affff";
  GuideLineStyle guide_style = GuideLineStyle::Lines;
  std::string smart_guide_color = "#ff00ff";
  std::string grid_color = "#8c8c8c";
  GuideLineStyle grid_style = GuideLineStyle::Lines;
  double gridline_every = 1.0;
  RulerUnit grid_unit = RulerUnit::Inches;
  std::uint32_t subdivisions = 4;
  std::string slice_color = "#38b5ff";
  bool show_slice_numbers = true;
  bool operator==(const GuidesGridAndSlices&) const = default;
};

struct PlugIns {
  bool use_additional_plugins_folder = false;
  std::string additional_plugins_folder;
  bool show_extension_panels = true;
  bool allow_scripts_to_connect = false;
  bool generator_enabled = false;
  bool operator==(const PlugIns&) const = default;
};

struct TypePrefs {
  bool smart_quotes = true;
  bool missing_glyph_protection = true;
  bool show_font_names_in_english = true;
  bool use_esc_to_commit = true;
  TextEngine text_engine = TextEngine::WorldReady;
  FontPreviewSize font_preview = FontPreviewSize::Medium;
  bool fill_new_type_layers_with_placeholder = true;
  std::uint32_t recent_fonts = 10;
  bool operator==(const TypePrefs&) const = default;
};

struct EnhancedControls {
  bool scrubby_slider_acceleration = true;
  bool touch_gestures = true;
  bool zoom_with_trackpad_pinch = true;
  bool rotate_view_with_trackpad = false;
  bool operator==(const EnhancedControls&) const = default;
};

struct RawDefaults {
  RawColorSpace color_space = RawColorSpace::RarevRgb;
  RawBitDepth bit_depth = RawBitDepth::Bits16;
  double resolution = 300.0;
  SharpenFor sharpen_for = SharpenFor::None;
  bool open_as_smart_object = false;
  bool apply_auto_tone = false;
  bool open_in_camera_raw = true;
  bool operator==(const RawDefaults&) const = default;
};

struct Integrations {
  bool allow_agent_control = true;
  std::uint32_t control_port = 0;
  bool operator==(const Integrations&) const = default;
};

// ---- customisation ----

struct MenuCustomization {
  std::vector<std::string> hidden;                // command ids
  std::map<std::string, std::string> colors;      // command id -> colour name
  bool operator==(const MenuCustomization&) const = default;
};

struct ToolbarCustomization {
  std::vector<std::string> hidden;  // tool names
  std::vector<std::string> order;
  bool operator==(const ToolbarCustomization&) const = default;
};

struct ScriptBinding {
  std::string event;  // not checked on reading
  std::optional<std::string> script;
  std::optional<json::Value> steps;  // kept whole, not examined
  std::string name;
  bool operator==(const ScriptBinding&) const = default;
};

struct ScriptEvents {
  bool enabled = false;
  std::vector<ScriptBinding> bindings;
  bool operator==(const ScriptEvents&) const = default;
};

// The section defaults other code builds on its own.
Interface interface_prefs_default();
ScratchDisks scratch_disks_default();
TransparencyAndGamut transparency_and_gamut_default();
GuidesGridAndSlices guides_grid_and_slices_default();

}  // namespace av::engine

// ---- names ----

#define AV_PREF_ENUM_NAMES(E, ...)                                        \
  template <>                                                             \
  struct av::json::EnumTraits<av::engine::E> {                            \
    static constexpr std::array names = std::to_array<std::string_view>({__VA_ARGS__}); \
  }

AV_PREF_ENUM_NAMES(ColorPickerKind, "rarev", "system");
AV_PREF_ENUM_NAMES(ImageInterpolation, "bicubicAutomatic", "nearestNeighbor", "bilinear",
                   "bicubic", "bicubicSmoother", "bicubicSharper", "preserveDetails");
AV_PREF_ENUM_NAMES(InterfaceTheme, "pro", "proMedium", "studio", "studioLight", "classic");
AV_PREF_ENUM_NAMES(CanvasColor, "default", "black", "darkGray", "mediumGray", "lightGray",
                   "custom");
AV_PREF_ENUM_NAMES(CanvasBorder, "dropShadow", "line", "none");
AV_PREF_ENUM_NAMES(UiScale, "auto", "75", "100", "125", "150", "175", "200", "250", "300");
AV_PREF_ENUM_NAMES(UiFontSize, "tiny", "small", "medium", "large");
AV_PREF_ENUM_NAMES(RightClickAction, "brushPicker", "erase");
AV_PREF_ENUM_NAMES(HistoryLogDestination, "metadata", "textFile", "both");
AV_PREF_ENUM_NAMES(HistoryLogDetail, "sessionsOnly", "concise", "detailed");
AV_PREF_ENUM_NAMES(SavePolicy, "always", "never", "ask");
AV_PREF_ENUM_NAMES(QuickExportFormat, "png", "jpg", "gif", "webp");
AV_PREF_ENUM_NAMES(QuickExportLocation, "ask", "sameFolder");
AV_PREF_ENUM_NAMES(ExportMetadata, "none", "copyright", "all");
AV_PREF_ENUM_NAMES(RenderingMode, "auto", "gpu", "cpu");
AV_PREF_ENUM_NAMES(GpuBackend, "auto", "vulkan", "dx12", "metal", "gl", "cpu");
AV_PREF_ENUM_NAMES(LinuxDisplayServer, "auto", "x11");
AV_PREF_ENUM_NAMES(PaintingCursor, "standard", "precise", "normalTip", "fullSizeTip");
AV_PREF_ENUM_NAMES(OtherCursor, "standard", "precise");
AV_PREF_ENUM_NAMES(TransparencyGridSize, "none", "small", "medium", "large");
AV_PREF_ENUM_NAMES(TransparencyGridColors, "light", "medium", "dark", "red", "orange", "green",
                   "blue", "purple", "custom");
AV_PREF_ENUM_NAMES(RulerUnit, "pixels", "inches", "cm", "mm", "points", "picas", "percent");
AV_PREF_ENUM_NAMES(TypeUnit, "points", "pixels", "mm");
AV_PREF_ENUM_NAMES(PointSize, "postScript", "traditional");
AV_PREF_ENUM_NAMES(GuideLineStyle, "lines", "dashedLines", "dots");
AV_PREF_ENUM_NAMES(TextEngine, "modern", "eastAsian", "worldReady");
AV_PREF_ENUM_NAMES(FontPreviewSize, "off", "small", "medium", "large", "extraLarge", "huge");
AV_PREF_ENUM_NAMES(RawColorSpace, "srgb", "rarevRgb", "proPhoto", "displayP3");
AV_PREF_ENUM_NAMES(RawBitDepth, "8", "16");
AV_PREF_ENUM_NAMES(SharpenFor, "none", "screen", "glossy", "matte");

#undef AV_PREF_ENUM_NAMES
