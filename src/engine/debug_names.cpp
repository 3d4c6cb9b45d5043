#include "engine/debug_names.h"

#include <fmt/format.h>

#include "cms/icc_profile.h"

namespace av::engine {

namespace {

// A variant with one field: Name(value), or over three lines.
std::string tuple_text(std::string_view name, std::uint64_t value, bool alternate) {
  return alternate ? fmt::format("{}(\n    {},\n)", name, value)
                   : fmt::format("{}({})", name, value);
}

}  // namespace

std::string layer_id_debug_text(doc::LayerId id, bool alternate) {
  return tuple_text("LayerId", id, alternate);
}

std::string debug_text(color::PixelFormat format, bool alternate) {
  const char* mode = color::color_mode_name(format.mode);
  const char* sample = color::sample_depth_name(format.sample);
  const char* alpha = format.alpha ? "true" : "false";
  if (alternate) {
    return fmt::format("PixelFormat {{\n    mode: {},\n    sample: {},\n    alpha: {},\n}}", mode,
                       sample, alpha);
  }
  return fmt::format("PixelFormat {{ mode: {}, sample: {}, alpha: {} }}", mode, sample, alpha);
}

std::string debug_text(const cms::ProfileClass& profile_class, bool alternate) {
  if (alternate && profile_class.kind() == cms::ProfileClass::Kind::Unknown)
    return tuple_text("Unknown", profile_class.raw_signature(), true);
  return cms::to_string(profile_class);
}

std::string debug_text(const cms::ColorSpace& space, bool alternate) {
  if (alternate && space.kind() == cms::ColorSpace::Kind::Color)
    return tuple_text("Color", space.color_channels(), true);
  if (alternate && space.kind() == cms::ColorSpace::Kind::Unknown)
    return tuple_text("Unknown", space.raw_signature(), true);
  return cms::to_string(space);
}

}  // namespace av::engine
