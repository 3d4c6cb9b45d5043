#pragma once
// The tools of the tool box. The value is what the UI stores in one byte and
// compares with fixed values; the JSON form is the variant's name.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "json/enum_traits.h"
#include "json/fwd.h"

namespace av::ui {

enum class Tool : std::uint8_t {
  Move, RectMarquee, EllipseMarquee, Lasso, PolygonLasso, MagneticLasso, MagicWand, Crop,
  Eyedropper, Ruler, Note, Count, Brush, Pencil, MixerBrush, Eraser, BackgroundEraser,
  MagicEraser, Gradient, PaintBucket, Type, VerticalType, Hand, RotateView, Zoom, SpotHealing,
  Healing, Patch, ContentAwareMove, RedEye, CloneStamp, PatternStamp, HistoryBrush, Blur,
  Sharpen, Smudge, Dodge, Burn, Sponge, QuickSelection, ObjectSelection, Pen, PathSelection,
  DirectSelection, Rectangle, EllipseShape, Triangle, Polygon, Line, CustomShape, Slice,
  SliceSelect,
};

}  // namespace av::ui

template <>
struct av::json::EnumTraits<av::ui::Tool> {
  static constexpr std::array<std::string_view, 52> names = {
      "Move", "RectMarquee", "EllipseMarquee", "Lasso", "PolygonLasso", "MagneticLasso",
      "MagicWand", "Crop", "Eyedropper", "Ruler", "Note", "Count", "Brush", "Pencil",
      "MixerBrush", "Eraser", "BackgroundEraser", "MagicEraser", "Gradient", "PaintBucket",
      "Type", "VerticalType", "Hand", "RotateView", "Zoom", "SpotHealing", "Healing", "Patch",
      "ContentAwareMove", "RedEye", "CloneStamp", "PatternStamp", "HistoryBrush", "Blur",
      "Sharpen", "Smudge", "Dodge", "Burn", "Sponge", "QuickSelection", "ObjectSelection", "Pen",
      "PathSelection", "DirectSelection", "Rectangle", "EllipseShape", "Triangle", "Polygon",
      "Line", "CustomShape", "Slice", "SliceSelect"};
};

namespace av::ui {
// The tool's JSON form: its name as a text.
json::Value tool_name(Tool tool);

// The tool's single-key letter (an ASCII capital), 0 for tools without one
// (Blur, Sharpen, Smudge).
char tool_shortcut_letter(Tool tool);
// Every tool of `tools`, in order, whose letter is the current tool's (the
// tools one key cycles through). Tools without a letter share the letter 0.
std::vector<Tool> tools_sharing_letter(std::span<const Tool> tools, Tool current);
}  // namespace av::ui
