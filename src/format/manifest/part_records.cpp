#include "format/manifest/part_records.h"

#include "format/manifest/part_codecs.h"

namespace av::format {

namespace mcodec::adjust {

A::HueSaturation hue_saturation_start() {
  A::HueSaturation h;
  float low = -45.0f;
  for (doc::HueRange& r : h.ranges) {
    r.bounds = {low, low + 30.0f, low + 60.0f, low + 90.0f};
    low += 60.0f;
  }
  return h;
}

}  // namespace mcodec::adjust

}  // namespace av::format
