#pragma once
// A profile's way from device values to the connection space and back, as
// stage lists: from its lookup-table tag for the intent when it has one,
// otherwise from its matrix/TRC model, its gray curve or a plain encoding
// step for XYZ and Lab data.

#include <cstdint>

#include "cms/icc_error.h"
#include "cms/icc_profile.h"
#include "cms/pipeline.h"
#include "core/result.h"

namespace av::cms {

struct ProfileStages {
  StageList stages;
  // True when the connection-space end carries float Lab, false for XYZ
  // with white at Y = 1.
  bool pcs_is_lab = false;
};

// `intent` is a rendering intent 0..3.
core::Result<ProfileStages, IccError> device_to_pcs_stages(const IccProfile& profile,
                                                           std::uint8_t intent);
core::Result<ProfileStages, IccError> pcs_to_device_stages(const IccProfile& profile,
                                                           std::uint8_t intent);

// A deep copy of a stage list.
StageList stage_list_clone(const StageList& stages);

}  // namespace av::cms
