#pragma once
// The brush and preset record families, for the round-trip fuzz target and
// tests.

#include <span>

#include "engine/schema/schema_family.h"

namespace av::engine {

std::span<const SchemaFamily> brush_schema_families();

}  // namespace av::engine
