#include "ui/view_options.h"

#include "json/codec.h"

namespace av::ui {

json::Value guide_layout_default() {
  json::Object o;
  o.insert_or_assign("columns", json::Value(std::uint64_t{8}));
  o.insert_or_assign("gutter", json::Value(std::uint64_t{20}));
  o.insert_or_assign("rows", json::Value(std::uint64_t{0}));
  o.insert_or_assign("rowGutter", json::Value(std::uint64_t{0}));
  o.insert_or_assign("margin", json::Value(std::uint64_t{0}));
  o.insert_or_assign("centerColumns", json::Value(false));
  o.insert_or_assign("clearExisting", json::Value(false));
  return json::Value(std::move(o));
}

ViewOptions view_options_default() { return ViewOptions{}; }

json::Value view_options_to_json(const ViewOptions& view) { return json::to_value(view); }

}  // namespace av::ui
