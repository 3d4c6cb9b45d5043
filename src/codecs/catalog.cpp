#include "codecs/catalog.h"

#include "core/contract.h"

namespace av::codecs {

namespace {

// The fixed test order of identification: signatures at the start of the
// file first, the footer-or-header test of TGA last.
constinit const FormatEntry* const kCatalog[] = {
    &kPngEntry, &kJpegEntry, &kTiffEntry, &kWebPEntry, &kGifEntry, &kQoiEntry, &kOpenExrEntry,
    &kHdrEntry, &kAvifEntry, &kHeifEntry, &kBmpEntry,  &kIcoEntry, &kPnmEntry, &kTgaEntry,
};
static_assert(std::size(kCatalog) == kImageFormatCount);

}  // namespace

std::span<const FormatEntry* const> format_catalog() { return kCatalog; }

const FormatEntry& format_entry(ImageFormat format) {
  for (const FormatEntry* entry : kCatalog) {
    if (entry->format == format) return *entry;
  }
  core::contract_violation("unknown image format value");
}

CodecResult<DecodedImage> decode_not_available(ImageFormat format) {
  return core::Err{
      CodecError::unsupported(format, "decoding is not available for this format")};
}

}  // namespace av::codecs
