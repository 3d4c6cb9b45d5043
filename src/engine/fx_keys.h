#pragma once
// The keys every layer effect's JSON object shares: "enabled", "blend" (a
// blend mode's label) and "opacity" (percent). A key that is missing, of
// another JSON type or an unknown name leaves its setting as it is.

#include <optional>
#include <string_view>

#include "doc/effects.h"
#include "json/fwd.h"

namespace av::engine {

void fx_common_apply_json(doc::FxCommon& common, const json::Value& effect);

// "Linear" in any ASCII case, or one of the built-in contours by its exact
// name ("Cone", "Cone (Inverted)", "Domed", "Domed (Inverted)",
// "Diagonal (Descending)"); none for any other name.
std::optional<doc::Contour> contour_from_name(std::string_view name);
// "contour": a known contour name replaces the contour; anything else
// leaves it.
void fx_contour_apply_json(doc::Contour& contour, const json::Value& effect);

}  // namespace av::engine
