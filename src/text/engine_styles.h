#pragma once
// Character and paragraph styles read back from the style dictionaries of
// PSD type-layer engine data (a run's own data over a base sheet).

#include <string>
#include <vector>

#include "doc/text_style.h"
#include "text/engine_data.h"

namespace av::text {

// Keys are looked up in `sheet` (when it is a dictionary), then in `base`.
// Lengths are multiplied by `scale` (72 / resolution) to give points.
doc::CharStyle char_style_from_style_sheet(const EngineValue* base, const EngineValue& sheet,
                                           const std::vector<std::string>& fonts, float scale);
doc::ParagraphStyle paragraph_style_from_properties(const EngineValue* base, const EngineValue& props,
                                                    float scale);

}  // namespace av::text
