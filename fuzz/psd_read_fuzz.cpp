// Whole PSD/PSB files: read, write back what is accepted, and decode every
// layer channel and the merged image. The written file must read back to
// the same record and write the same bytes again (the pad bytes of Pascal
// names are not kept, so the first write may differ from odd input there).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
  // Small planes only: the decoders' own limits are tested elsewhere.
  if (std::uint64_t(file->header.width) * file->header.height <= (1u << 16))
    (void)psd_merged_rgba8(*file);
  if (file->layer_info)
    for (const LayerRecord& r : file->layer_info->records) {
      const std::int64_t w = std::int64_t(r.bounds.right) - r.bounds.left;
      const std::int64_t h = std::int64_t(r.bounds.bottom) - r.bounds.top;
      if (w < 0 || h < 0 || w * h > (1 << 16)) continue;
      for (const ChannelData& ch : r.channels)
        (void)layer_channel_pixels(r, ch.id, file->header.depth, file->header.is_psb);
    }
  return 0;
}
