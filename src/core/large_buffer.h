#pragma once
// Large buffers that are filled by many threads at once.
//
// A freshly allocated buffer of hundreds of megabytes costs one page fault
// per 4 KiB page the first time it is written, and std::vector writes every
// byte (its zero fill) on the allocating thread alone: that serial fault
// storm, not the decoding or compositing, bounds a parallel fill. Where the
// system offers transparent huge pages on request, a buffer filled by several
// threads asks for them, which makes the faults 512 times fewer, and the
// pool's threads take those faults (and the system's own zeroing of the
// pages) side by side before the vector's zero fill runs over memory that is
// already resident.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/checked.h"

namespace av::core {

// Below this, the faults cost less than the advice and the threads.
inline constexpr std::size_t kLargeBufferWorth = std::size_t{16} << 20;

// When the pool has several threads, makes `bytes` bytes of fresh storage
// at `data` resident: huge pages asked for, then every page first written
// (with zeros) by the pool's threads. On one thread, does nothing.
void make_large_storage_resident(void* data, std::size_t bytes);

// Resizes `buffer` to `count` elements, the new ones zero, like resize();
// a large buffer that has to grow is first made resident in parallel.
// Throws std::bad_alloc like resize().
template <typename T>
void resize_large_buffer(std::vector<T>& buffer, std::size_t count) {
  static_assert(std::is_trivially_copyable_v<T>, "plain sample storage only");
  if (buffer.capacity() < count && checked_size(count, sizeof(T)) >= kLargeBufferWorth) {
    std::vector<T> fresh;
    fresh.reserve(count);
    make_large_storage_resident(fresh.data(), count * sizeof(T));
    fresh.assign(buffer.begin(), buffer.end());
    buffer.swap(fresh);
  }
  buffer.resize(count);
}

}  // namespace av::core
