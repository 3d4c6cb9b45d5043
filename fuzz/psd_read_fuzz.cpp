// Whole PSD/PSB files: read, write back what is accepted, and decode every
// layer channel and the merged image against one small budget, as an import
// does. The written file must read back to the same record and write the
// same bytes again (the pad bytes of Pascal names are not kept, so the first
// write may differ from odd input there). A read cancelled at its first poll
// fails with the cancel error exactly when it has a ZIP check to poll in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <string>

#include "psd/file.h"
#include "psd/pixels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace av::psd;
  const ByteView bytes(data, size);
  auto file = read_psd(bytes);
  if (!file.ok()) return 0;
  auto back = write_psd(*file);
  if (!back.ok()) return 0;  // a limit of the writer
  auto again = read_psd(*back);
  if (!again.ok()) std::abort();
  auto twice = write_psd(*again);
  if (!twice.ok() || *twice != *back) std::abort();
  // Only the ZIP check of the merged image polls, and it always does.
  const std::uint16_t code = file->image_data.compression;
  auto cancelled = read_psd(bytes, [] { return true; });
  if (cancelled.ok() != (code != 2 && code != 3)) std::abort();
  if (!cancelled.ok() && cancelled.error().text() != "decompression failed: cancelled")
    std::abort();
  // Small planes only: the decoders' own limits are tested elsewhere.
  DecodeBudget budget(1u << 22);
  if (std::uint64_t(file->header.width) * file->header.height <= (1u << 16))
    (void)psd_merged_rgba8(*file, &budget);
  if (file->layer_info)
    for (const LayerRecord& r : file->layer_info->records) {
      const std::int64_t w = std::int64_t(r.bounds.right) - r.bounds.left;
      const std::int64_t h = std::int64_t(r.bounds.bottom) - r.bounds.top;
      if (w < 0 || h < 0 || w * h > (1 << 16)) continue;
      for (const ChannelData& ch : r.channels)
        (void)layer_channel_pixels(r, ch.id, file->header.depth, file->header.is_psb, &budget);
    }
  if (budget.used() > budget.limit()) std::abort();
  return 0;
}
