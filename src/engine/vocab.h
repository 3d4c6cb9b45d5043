#pragma once
// Small parameter vocabularies shared by several command families: the edge
// names of the align and distribute commands, the web-export format names,
// the proof-setup kinds, two export options, and the test whether a point
// lies on a type layer's laid-out text. Each reader answers none for a text
// it does not know; the calling command words its own error.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "color/rect.h"

namespace av::json {
class Value;
}

namespace av::engine {

// layer.align.<edge> / layer.distribute.<edge>.
enum class EdgeKind : std::uint8_t {
  TopEdges = 0,
  VerticalCenters = 1,
  BottomEdges = 2,
  LeftEdges = 3,
  HorizontalCenters = 4,
  RightEdges = 5,
};
// Exact, case-sensitive.
std::optional<EdgeKind> edge_from_name(std::string_view text);

enum class WebFormat : std::uint8_t { Gif = 0, Png8 = 1, Png24 = 2, Jpeg = 3, Wbmp = 4 };
// ASCII letters compared without case.
std::optional<WebFormat> web_format_from_name(std::string_view text);

enum class ProofKind : std::uint8_t {
  Profile = 0,
  WorkingPlate = 1,  // one plate of the working CMYK; the caller keeps which
  WorkingCmyPlates = 2,
  LegacyMacintoshRgb = 3,
  ColorBlindnessProtanopia = 4,
  ColorBlindnessDeuteranopia = 5,
};
// Exact.
std::optional<ProofKind> proof_kind_from_name(std::string_view text);

struct ExportOptions {
  std::optional<double> quality;  // a finite number, when given
  bool tiff_layers = false;
};
ExportOptions export_options_from_params(const json::Value& params);

// What the hit test reads of a type layer's layout.
struct TextHitLine {
  float origin_x = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
  float left = 0.0f;   // extent to the left of the origin
  float right = 0.0f;  // extent to the right of the origin
};
struct TextHitLayout {
  // Layout space to document space: (x, y) -> (a x + c y + tx, b x + d y + ty).
  std::array<double, 6> transform{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};  // a, b, c, d, tx, ty
  std::vector<TextHitLine> lines;
  std::uint8_t orientation = 0;         // 1 = vertical
  std::optional<color::Rect> text_box;  // document pixels, bounds inclusive
};
// Whether the document point lies on the laid-out lines (or, failing that,
// inside the text box).
bool text_layer_contains(const TextHitLayout& layout, double x, double y);

}  // namespace av::engine
