#include "core/large_buffer.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace av::core {

namespace {

// Below this, the faults cost less than the advice.
constexpr std::size_t kHugePageWorth = std::size_t{16} << 20;

void advise_huge_pages([[maybe_unused]] std::uint8_t* data, [[maybe_unused]] std::size_t bytes) {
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

void resize_large_buffer(std::vector<std::uint8_t>& buffer, std::size_t bytes) {
  if (bytes >= kHugePageWorth && buffer.capacity() < bytes) {
    std::vector<std::uint8_t> fresh;
    fresh.reserve(bytes);
    advise_huge_pages(fresh.data(), bytes);
    fresh.assign(buffer.begin(), buffer.end());
    buffer.swap(fresh);
  }
  buffer.resize(bytes);
}

}  // namespace av::core
