#pragma once
// The JSON forms of the document records that hold no pixels (see
// doc/record_codecs.h for the forms): shape strokes, live shapes, the layer
// options (locks, advanced blending, blend-if, vector mask), artboards,
// layer comps, slices, measurement, notes, timeline, global light, clipping
// and named paths, guides, palette, duotone, metadata, variables and smart
// filters.
//
// Readers answer the record or the one error of the JSON layer; read from
// text, its text() ends with " at line L column C". Writers never fail: a
// NaN or infinite float is written as null, which the readers then refuse
// ("invalid type: null, expected f32"). Counts are kept as data (a polygon
// may ask for 4294967295 sides); their users bound them.

#include <string>
#include <string_view>

#include "doc/json_forms.h"

namespace av::json {
class Value;
}  // namespace av::json

namespace av::doc {

// T is one of the records listed above (explicitly instantiated).
template <typename T>
json::Value record_to_json_value(const T& record);
template <typename T>
JsonResult<T> record_from_json_value(json::Value value);
// Compact text, members in declaration order.
template <typename T>
std::string record_to_json_text(const T& record);
template <typename T>
JsonResult<T> record_from_json_text(std::string_view text);

}  // namespace av::doc
