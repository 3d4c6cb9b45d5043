// Feeds JSON to every serialised parameter record family, as a value and as
// text. Whatever reads must write, read back and write the same again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "engine/document/document_preset_records.h"
#include "engine/prefs/pref_schema_families.h"
#include "engine/schema/brush_families.h"
#include "engine/schema/color_records.h"
#include "engine/schema/develop_settings.h"
#include "engine/schema/effect_records.h"
#include "engine/schema/filter_params.h"
#include "engine/schema/gray_tile.h"
#include "engine/schema/lens_records.h"
#include "engine/schema/schema_family.h"
#include "engine/schema/shape_records.h"
#include "engine/schema/status_records.h"
#include "engine/schema/text_records.h"
#include "engine/schema/warp_records.h"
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
      warp_schema_families(),       lens_schema_families(),   develop_schema_families(),
      filter_schema_families(),     status_schema_families(), color_schema_families(),
      effect_schema_families(),     text_schema_families(),   shape_schema_families(),
      gray_tile_schema_families(),  brush_schema_families(),  preference_schema_families(),
      document_preset_schema_families(),
  };
  return kAll;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = av::json::parse(text);
  const auto topics = all_families();
  for (std::span<const av::engine::SchemaFamily> families : topics) {
    for (const av::engine::SchemaFamily& f : families) {
      check(f.round_trip_text(text));
      if (parsed.ok()) check(f.round_trip_value(parsed.value()));
    }
  }
  return 0;
}
