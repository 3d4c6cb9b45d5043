#pragma once
// Byte-order conversion of PSD layer data and image resources: the
// little-endian layout that layered TIFF files may store them in ("MIB8"
// for "8BIM", every number reversed) to big-endian and back, field by field
// for the layouts that are known. What cannot be converted is kept as
// stored (reading) or left out (writing), with a warning.

#include <string>
#include <vector>

#include "psd/io.h"

namespace av::psd {

struct ByteOrderResult {
  Bytes bytes;
  std::vector<std::string> warnings;
};

// A run of tagged blocks, layer information included.
PsdResult<ByteOrderResult> convert_block_byte_order(ByteView bytes, bool is_psb,
                                                    bool input_little_endian,
                                                    bool target_little_endian);
// A run of image resources.
PsdResult<ByteOrderResult> convert_resource_byte_order(ByteView bytes, bool input_little_endian,
                                                       bool target_little_endian);

}  // namespace av::psd
