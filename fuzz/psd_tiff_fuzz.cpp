// PSD data as layered TIFF files carry it: the layer-data tag in either byte
// order, written back in both orders; the image-resource tag; the byte-order
// converters run directly on the bytes; smart-filter effects payloads,
// which must read back as written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "psd/byte_order.h"
#include "psd/filter_effects.h"
#include "psd/tiff.h"

namespace {
using namespace av::psd;

void check_layer_data(ByteView bytes) {
  auto d = read_tiff_layer_data(bytes);
  if (!d.ok()) return;
  bool all_big_endian = true;
  for (const TaggedBlock& b : d->blocks)
    all_big_endian = all_big_endian && (b.signature == fourcc("8BIM") || b.signature == fourcc("8B64"));
  for (bool little : {false, true}) {
    auto w = write_tiff_layer_data(*d, little);
    if (!w.ok()) continue;
    auto again = read_tiff_layer_data(w->bytes);
    // Big-endian output of big-endian blocks always reads again.
    if (!little && all_big_endian && !again.ok()) std::abort();
  }
}

void check_filter_effects(ByteView bytes) {
  auto fx = psd_filter_effects_data(bytes);
  if (!fx.ok()) return;
  bool short_ids = true;
  for (const FilterEffectsEntry& e : fx->entries) {
    short_ids = short_ids && e.identifier.size() <= 255;
    (void)filter_effects_mask(e);
  }
  auto again = psd_filter_effects_data(write_filter_effects(*fx));
  if (!again.ok()) std::abort();
  if (short_ids && !(*again == *fx)) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView bytes(data, size);
  check_layer_data(bytes);
  (void)read_tiff_image_resources(bytes);
  const bool psb = size > 0 && (data[size - 1] & 1);
  for (bool in_le : {false, true}) {
    auto once = convert_block_byte_order(bytes, psb, in_le, !in_le);
    if (once.ok()) (void)convert_block_byte_order(once->bytes, psb, !in_le, in_le);
    (void)convert_resource_byte_order(bytes, in_le, !in_le);
  }
  check_filter_effects(bytes);
  return 0;
}
