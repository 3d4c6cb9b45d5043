#pragma once
// The bounds the import roads read within. Imports use the standard ones;
// the fuzz target passes small ones so that a short input cannot ask for
// gigabytes.

#include <cstdint>
#include <span>
#include <string_view>

#include "codecs/errors.h"
#include "format/tile_store.h"
#include "io/import_dispatch.h"

namespace av::io {

struct ImportLimits {
  codecs::DecodeLimits decode = codecs::kDefaultDecodeLimits;
  // The manifest, each blob, everything decoded; the bundle's stored layer
  // ids are kept.
  format::BundleReadOptions bundle{268435456, 1073741824, 17179869184ull, true};
  int pdf_pages = 30;
  float pdf_max_side = 12000.0f;
  float pdf_max_pixels = 100000000.0f;
};

IoResult<ImportedDocument> import_document_within(std::string_view path,
                                                  std::span<const std::uint8_t> bytes,
                                                  const ImportProgress& progress,
                                                  const ImportLimits& limits);

IoResult<ImportedDocument> import_flat_image_within(std::string_view path,
                                                    std::span<const std::uint8_t> bytes,
                                                    const codecs::DecodeLimits& limits);
IoResult<ImportedDocument> import_pdf_within(std::string_view path,
                                             std::span<const std::uint8_t> bytes,
                                             const ImportProgress& progress,
                                             const ImportLimits& limits);

}  // namespace av::io
