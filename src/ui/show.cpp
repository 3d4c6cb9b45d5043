#include "ui/show.h"

#include "json/codec.h"

namespace av::ui {

json::Value show_to_json(const Show& show) { return json::to_value(show); }

}  // namespace av::ui
