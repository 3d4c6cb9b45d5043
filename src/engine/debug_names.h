#pragma once
// The fixed debug texts of engine values that reach results and messages:
// "LayerId(42)", "PixelFormat { mode: Rgb, sample: U8, alpha: true }", a
// profile's class and colour space ("Output", "Color(6)", "Unknown(1234)").
// Enumerations without fields write their names (json::enum_name,
// color::color_mode_name...). The alternate layout puts each field on its own
// line, indented by four spaces and followed by a comma; commands never use it.

#include <string>

#include "color/pixel_format.h"
#include "doc/layer.h"

namespace av::cms {
class ProfileClass;
class ColorSpace;
}  // namespace av::cms

namespace av::engine {

std::string layer_id_debug_text(doc::LayerId id, bool alternate = false);
std::string debug_text(color::PixelFormat format, bool alternate = false);
std::string debug_text(const cms::ProfileClass& profile_class, bool alternate = false);
std::string debug_text(const cms::ColorSpace& space, bool alternate = false);

}  // namespace av::engine
