// Feeds JSON to every serialised parameter record family, as a value and as
// text. Whatever reads must write, read back and write the same again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "engine/schema/brush_families.h"
#include "engine/schema/color_records.h"
#include "engine/schema/effect_records.h"
#include "engine/schema/gray_tile.h"
#include "engine/schema/schema_family.h"
#include "engine/schema/shape_records.h"
#include "engine/schema/text_records.h"
#include "json/reader.h"
#include "json/value.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// Every topic's list of families.
std::span<const std::span<const av::engine::SchemaFamily>> all_families() {
  using namespace av::engine;
  static const std::span<const SchemaFamily> kAll[] = {
      color_schema_families(), effect_schema_families(),    text_schema_families(),
      shape_schema_families(), gray_tile_schema_families(), brush_schema_families(),
  };
  return kAll;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = av::json::parse(text);
  for (std::span<const av::engine::SchemaFamily> families : all_families()) {
    for (const av::engine::SchemaFamily& f : families) {
      check(f.round_trip_text(text));
      if (parsed.ok()) check(f.round_trip_value(parsed.value()));
    }
  }
  return 0;
}
