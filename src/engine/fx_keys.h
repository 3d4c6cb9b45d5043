#pragma once
// The keys every layer effect's JSON object shares: "enabled", "blend" (a
// blend mode's label) and "opacity" (percent). A key that is missing, of
// another JSON type or an unknown name leaves its setting as it is.

#include "doc/effects.h"
#include "json/fwd.h"

namespace av::engine {

void fx_common_apply_json(doc::FxCommon& common, const json::Value& effect);

}  // namespace av::engine
