#pragma once
// PSD layer data (TIFF tag 37724) and image resources (tag 34377) as a
// layered TIFF file carries them, in either byte order.

#include <string>
#include <vector>

#include "psd/file.h"

namespace av::psd {

struct TiffLayerData {
  std::vector<TaggedBlock> blocks;  // other than the layer information and "LMsk"
  Bytes trailing;
  std::optional<LayerInfo> layer_info;
  std::optional<Bytes> global_layer_mask;
  FourCC layer_key = fourcc("Layr");
  bool is_psb = false;
  bool little_endian = false;
  std::vector<std::string> warnings;
};

struct TiffLayerBytes {
  Bytes bytes;
  std::vector<std::string> warnings;
};

struct TiffImageResources {
  std::vector<ImageResource> resources;
  std::vector<std::string> warnings;
};

PsdResult<TiffLayerData> read_tiff_layer_data(ByteView tag);
TiffLayerData tiff_layer_data_from_psd(const PsdFile& file);
PsdResult<TiffLayerBytes> write_tiff_layer_data(const TiffLayerData& data, bool little_endian);
PsdResult<TiffImageResources> read_tiff_image_resources(ByteView tag);

}  // namespace av::psd
