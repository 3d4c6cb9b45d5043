#pragma once
// Large byte buffers that are filled by many threads at once.
//
// A freshly allocated buffer of hundreds of megabytes costs one page fault
// per 4 KiB page the first time it is written, and std::vector writes every
// byte (its zero fill) on the allocating thread alone: that serial fault
// storm, not the decoding, bounds a parallel image decode. Where the system
// offers transparent huge pages on request, the buffer asks for them, which
// makes the faults 512 times fewer.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace av::core {

// Resizes `buffer` to `bytes` zero bytes, asking the system for huge pages
// first when the buffer is large. Throws std::bad_alloc like resize().
void resize_large_buffer(std::vector<std::uint8_t>& buffer, std::size_t bytes);

}  // namespace av::core
