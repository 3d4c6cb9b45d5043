#include "engine/schema/schema_family.h"

#include <cfloat>
#include <cmath>

#include "json/reader.h"

namespace av::engine::schema_detail {

bool holds_f32_overflow(const json::Value& v) {
  if (v.is_number()) return std::fabs(v.number_to_f64()) > double(FLT_MAX);
  if (const auto* a = v.array_if()) {
    for (const json::Value& e : *a) {
      if (holds_f32_overflow(e)) return true;
    }
  }
  if (const auto* o = v.object_if()) {
    for (const json::Member& m : *o) {
      if (holds_f32_overflow(m.value)) return true;
    }
  }
  return false;
}

bool holds_f32_overflow(std::string_view text) {
  auto parsed = json::parse(text);
  return parsed.ok() && holds_f32_overflow(parsed.value());
}

}  // namespace av::engine::schema_detail
