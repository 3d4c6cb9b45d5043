#pragma once
// A flat raster file as a one-layer document: the dispatcher's last road and
// the step every reader that ends with a decoded image shares.

#include <cstdint>
#include <span>
#include <string_view>

#include "io/import_dispatch.h"

namespace av::codecs {
struct DecodedImage;
}

namespace av::io {

// Recognises and decodes the bytes with the raster codecs (general limits,
// orientation applied) and builds the document; "unrecognized image format"
// when no codec knows them.
IoResult<ImportedDocument> import_flat_image(std::string_view path,
                                             std::span<const std::uint8_t> bytes);

// One "Background" pixel layer holding the image (the transparency and
// position locks set when the image has no alpha), the document named after
// the path, with the image's profile, metadata and resolution.
IoResult<ImportedDocument> image_to_document(std::string_view path,
                                             const codecs::DecodedImage& image);

}  // namespace av::io
