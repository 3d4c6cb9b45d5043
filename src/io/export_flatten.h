#pragma once
// One flat image of the whole document, in the document's depth and with its
// profile and metadata: where every export that cannot keep layers starts.

#include <string>
#include <vector>

#include "io/io_error.h"

namespace av::doc {
struct Document;
}
namespace av::raster {
class Surface;
}
namespace av::codecs {
struct DecodedImage;
}

namespace av::io {

// The surface of the document's only layer when flattening the document is
// the same as copying that layer (one visible, fully opaque, plain Normal or
// Pass Through pixel layer without masks, effects, excluded channels or
// blend-if ranges, stored in the composite mode and the document's depth
// with alpha); else null.
const raster::Surface* single_layer_surface(const doc::Document& document);

// The flattened document; the warnings flattening implies are appended to
// `warnings`.
IoResult<codecs::DecodedImage> flatten_to_image(const doc::Document& document,
                                                std::vector<std::string>& warnings);

}  // namespace av::io
