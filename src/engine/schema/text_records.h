#pragma once
// Character and paragraph styles and the text warp as the type commands'
// parameter records carry them. The types and their written forms are the
// document model's (doc/text_style_json.h writes the styles); the readers
// here differ from the document's own only in the text of one error: an
// enumeration or a colour mode named by a one-key object whose value is not
// null fails "expected unit" (the document's readers say "expected unit
// variant").

#include <optional>
#include <span>

#include "doc/json_forms.h"
#include "doc/text.h"
#include "doc/text_style.h"
#include "engine/schema/schema_family.h"
#include "json/fwd.h"

namespace av::engine {

using doc::JsonResult;

// Every key may be absent (the default style's value), in the object and in
// the list form alike.
JsonResult<doc::CharStyle> char_style_from_json_value(json::Value value);
JsonResult<doc::ParagraphStyle> paragraph_style_from_json_value(json::Value value);

// null when there is no warp, else all five keys.
json::Value text_warp_to_json_value(const std::optional<doc::TextWarp>& warp);
// null gives no warp; otherwise every key is required.
JsonResult<std::optional<doc::TextWarp>> text_warp_from_json_value(json::Value value);

// Styles, font features and variations, text warps, for the round-trip
// fuzz target.
std::span<const SchemaFamily> text_schema_families();

}  // namespace av::engine
