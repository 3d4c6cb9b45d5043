#pragma once
// The preference records as families of the round-trip fuzz target.

#include <span>

#include "engine/schema/schema_family.h"

namespace av::engine {

std::span<const SchemaFamily> preference_schema_families();

}  // namespace av::engine
