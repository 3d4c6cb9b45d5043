#pragma once
// The JSON form of character and paragraph styles and of the colour, and the
// patch that lays a partial object of style attributes over a style. Errors
// are the reader's (json::Error, whose message is the fixed text).

#include "core/result.h"
#include "doc/fill.h"
#include "doc/text_style.h"
#include "json/error.h"

namespace av::json {
class Value;
class Object;
}  // namespace av::json

namespace av::doc {

json::Value char_style_to_json_value(const CharStyle& style);
json::Value paragraph_style_to_json_value(const ParagraphStyle& style);
core::Result<CharStyle, json::Error> char_style_from_json_value(json::Value value);
core::Result<ParagraphStyle, json::Error> paragraph_style_from_json_value(json::Value value);

// {"mode", "c", "alpha"}; non-finite numbers written as null.
json::Value color_to_json_value(const Color& color);
// Object {"mode", "c", "alpha"} or array [mode, c, alpha], all required; a
// mode named by a one-key object must carry null ("expected unit variant").
core::Result<Color, json::Error> color_from_json_value(json::Value value);

// The base with the patch's attributes replaced whole; "style_sheet" entries
// are skipped, unknown keys fail with "unknown style attribute \"key\"".
core::Result<CharStyle, json::Error> patch_char_style(const CharStyle& base,
                                                      const json::Object& patch);
core::Result<ParagraphStyle, json::Error> patch_paragraph_style(const ParagraphStyle& base,
                                                                const json::Object& patch);

}  // namespace av::doc
