#include "core/large_buffer.h"

#include <algorithm>
#include <cstring>

#include "core/parallel.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace av::core {

namespace {

void advise_huge_pages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHuge - 1);
  // Advice is a hint: where it is refused, the buffer works as before.
  if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace

void make_large_storage_resident(void* data, std::size_t bytes) {
  if (bytes == 0) return;
  // On one thread nothing is gained: writing the pages first would write
  // every byte twice, and where memory is fragmented the system may stall
  // that one thread compacting it into huge pages.
  if (pool_concurrency() < 2) return;
  advise_huge_pages(data, bytes);
  // A few huge pages per task: each thread faults in its own stretch.
  constexpr std::size_t kChunk = std::size_t{4} << 20;
  auto* base = static_cast<unsigned char*>(data);
  parallel_for((bytes + kChunk - 1) / kChunk, [&](std::size_t k) {
    const std::size_t at = k * kChunk;
    std::memset(base + at, 0, std::min(kChunk, bytes - at));
  });
}

}  // namespace av::core
