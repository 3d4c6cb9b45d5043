#include "doc/record_json.h"

#include <utility>

#include "doc/record_codecs.h"

namespace av::doc {

ShapeStroke codec::shape_stroke_json_default() {
  ShapeStroke s;
  s.width = 3.0f;
  s.paint = Fill{Fill::Solid{Color{ColorMode::Rgb, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}}};
  s.opacity = 1.0f;
  s.align = StrokeAlign::Center;
  s.cap = LineCap::Butt;
  s.join = LineJoin::Miter;
  s.miter_limit = 100.0f;
  s.dashes.clear();
  s.dash_offset = 0.0f;
  return s;
}

template <typename T>
json::Value record_to_json_value(const T& record) {
  return json::to_value(record);
}

template <typename T>
JsonResult<T> record_from_json_value(json::Value value) {
  return json::from_value<T>(std::move(value));
}

template <typename T>
std::string record_to_json_text(const T& record) {
  std::string out;
  json::write_json_compact(record, out);
  return out;
}

template <typename T>
JsonResult<T> record_from_json_text(std::string_view text) {
  return json::from_text<T>(text);
}

#define AV_DOC_RECORD_JSON(T)                                    \
  template json::Value record_to_json_value<T>(const T&);        \
  template JsonResult<T> record_from_json_value<T>(json::Value); \
  template std::string record_to_json_text<T>(const T&);         \
  template JsonResult<T> record_from_json_text<T>(std::string_view);

AV_DOC_RECORD_JSON(ShapeStroke)
AV_DOC_RECORD_JSON(LiveShape)
AV_DOC_RECORD_JSON(Locks)
AV_DOC_RECORD_JSON(LabelColor)
AV_DOC_RECORD_JSON(Knockout)
AV_DOC_RECORD_JSON(AdvancedBlending)
AV_DOC_RECORD_JSON(BlendRange)
AV_DOC_RECORD_JSON(BlendIf)
AV_DOC_RECORD_JSON(VectorMask)
AV_DOC_RECORD_JSON(ArtboardBackground)
AV_DOC_RECORD_JSON(Artboard)
AV_DOC_RECORD_JSON(CompAppearance)
AV_DOC_RECORD_JSON(CompState)
AV_DOC_RECORD_JSON(LayerComp)
AV_DOC_RECORD_JSON(Slice)
AV_DOC_RECORD_JSON(Slices)
AV_DOC_RECORD_JSON(Ruler)
AV_DOC_RECORD_JSON(MeasurementScale)
AV_DOC_RECORD_JSON(CountGroup)
AV_DOC_RECORD_JSON(Measurement)
AV_DOC_RECORD_JSON(Note)
AV_DOC_RECORD_JSON(Timeline)
AV_DOC_RECORD_JSON(GlobalLight)
AV_DOC_RECORD_JSON(ClippingPath)
AV_DOC_RECORD_JSON(Guides)
AV_DOC_RECORD_JSON(ColorTable)
AV_DOC_RECORD_JSON(DuotoneInk)
AV_DOC_RECORD_JSON(Duotone)
AV_DOC_RECORD_JSON(NamedPath)
AV_DOC_RECORD_JSON(SmartFilter)
AV_DOC_RECORD_JSON(PsdResource)
AV_DOC_RECORD_JSON(PsdGlobalBlock)
AV_DOC_RECORD_JSON(Metadata)
AV_DOC_RECORD_JSON(VarKind)
AV_DOC_RECORD_JSON(VariableDef)
AV_DOC_RECORD_JSON(DataValue)
AV_DOC_RECORD_JSON(DataSet)
AV_DOC_RECORD_JSON(Variables)

#undef AV_DOC_RECORD_JSON

}  // namespace av::doc
