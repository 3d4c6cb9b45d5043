#pragma once
// The automation file access with its seams for tests: the way names are
// resolved beneath a root, and the rename retries of a write.

#include "automation/fs_beneath_internal.h"
#include "automation/security.h"
#include "core/atomic_file.h"

namespace av::automation::detail {

AutomationResult<std::vector<std::uint8_t>> read_automation_file_with(const GrantPtr& read,
                                                                      std::string_view path,
                                                                      BeneathMode mode);
AutomationResult<core::Done> write_automation_file_with(const GrantPtr& write,
                                                        std::string_view path,
                                                        std::string_view bytes, BeneathMode mode,
                                                        std::uint64_t rename_delay_ms,
                                                        std::uint32_t rename_retries);

}  // namespace av::automation::detail
