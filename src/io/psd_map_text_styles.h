#pragma once
// The attribute maps the PSD import stores for named text styles: a style
// record as a map of its attributes, and the attributes in which a style
// differs from a base. The model's own maps are these (without
// "style_sheet"); the names here are the ones the importer calls them by.

#include "doc/text.h"
#include "doc/text_style.h"
#include "json/value.h"

namespace av::io {

inline json::Object char_style_to_attrs(const doc::CharStyle& style) {
  return doc::char_style_attrs(style);
}
inline json::Object paragraph_style_to_attrs(const doc::ParagraphStyle& style) {
  return doc::paragraph_style_attrs(style);
}
inline json::Object char_style_override_attrs(const doc::CharStyle& style,
                                              const doc::CharStyle& base) {
  return doc::style_attrs_difference(doc::char_style_attrs(style), doc::char_style_attrs(base));
}

}  // namespace av::io
