#pragma once
// A text layer's content as the manifest holds it: the text, its base font,
// size and colour, its placement, the cached rendering and raw PSD text data
// (as bundle references), the character and paragraph runs with their full
// styles, and the frame, orientation, anti-aliasing and warp. Run lengths
// count bytes of the UTF-8 text.
//
// The cached rendering is a surface record of the bundle (Surface, read and
// written by the surface codec the content record is declared with).
//
// Light: the form is kTextContentRecord in manifest_text_records.h.

#include <optional>
#include <string>
#include <vector>

#include "doc/text.h"
#include "doc/text_style.h"

namespace av::format {

template <typename Surface>
struct TextContentM {
  std::string text;
  std::string font_family;
  float size_pt = 12.0f;
  color::Color color{color::ColorMode::Rgb, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  doc::Affine transform;
  std::optional<Surface> cache;
  std::optional<std::string> psd_raw;  // blob key
  std::vector<doc::TextRun> runs;
  std::vector<doc::ParagraphRun> paragraphs;
  doc::TextShape shape;
  doc::TextOrientation orientation = doc::TextOrientation::Horizontal;
  doc::TextAntialias antialias = doc::TextAntialias::Smooth;
  std::optional<doc::TextWarp> warp;

  friend bool operator==(const TextContentM&, const TextContentM&) = default;
};

}  // namespace av::format
