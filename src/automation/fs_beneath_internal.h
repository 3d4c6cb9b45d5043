#pragma once
// Opening names beneath an open folder without ever resolving outside it:
// openat2 with RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS where the kernel has
// it, else a walk of one component at a time that follows no link at all.

#include <string>

namespace av::automation::detail {

enum class BeneathMode { Auto, ComponentWalk };

// Opens `relative` (components joined by "/", "." for the folder itself)
// beneath `dir_fd` with `flags` (O_CLOEXEC is always added). Answers the
// descriptor, or -1 with errno set.
int open_beneath(int dir_fd, const std::string& relative, int flags,
                 BeneathMode mode = BeneathMode::Auto);

bool kernel_has_openat2();

}  // namespace av::automation::detail
