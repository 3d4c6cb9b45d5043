#include "raster/tile_buffer.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace av::raster {

namespace detail {

namespace {

// Buffers of freed tiles, kept for the next tiles of the same size: a freed
// tile-sized buffer usually goes back to the system, and a new one then
// pays a page fault for every page it touches. Bounded in bytes; never
// destroyed, since tiles can be freed during static destruction.
class SparePool {
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer is to see every use of a freed tile.
  static constexpr bool kEnabled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  static constexpr bool kEnabled = false;
#else
  static constexpr bool kEnabled = true;
#endif
#else
  static constexpr bool kEnabled = true;
#endif

 public:
  static SparePool& get() {
    static SparePool* pool = new SparePool;
    return *pool;
  }
  void* take(std::size_t size) {
    const std::lock_guard lock(mutex_);
    for (std::size_t i = spares_.size(); i-- > 0;) {
      if (spares_[i].first != size) continue;
      void* p = spares_[i].second;
      spares_[i] = spares_.back();
      spares_.pop_back();
      bytes_ -= size;
      return p;
    }
    return nullptr;
  }
  // False when the pool is full (or kept off): the caller frees the buffer.
  bool give(std::size_t size, void* p) noexcept {
    if (!kEnabled || size < kMinBytes || size > kMaxBytes) return false;
    const std::lock_guard lock(mutex_);
    if (bytes_ + size > kCapacity) return false;
    try {
      spares_.emplace_back(size, p);
    } catch (...) {
      return false;
    }
    bytes_ += size;
    return true;
  }

 private:
  static constexpr std::size_t kMinBytes = std::size_t{64} << 10;
  static constexpr std::size_t kMaxBytes = std::size_t{2} << 20;
  static constexpr std::size_t kCapacity = std::size_t{32} << 20;
  std::mutex mutex_;
  std::vector<std::pair<std::size_t, void*>> spares_;
  std::size_t bytes_ = 0;
};

TileBlock* new_block(std::size_t size, bool zero) {
  void* bytes = size == 0 ? nullptr : SparePool::get().take(size);
  if (bytes && zero) std::memset(bytes, 0, size);
  // calloc lets large zeroed buffers come straight from fresh zero pages.
  if (!bytes && size != 0) bytes = zero ? std::calloc(size, 1) : std::malloc(size);
  if (size != 0 && bytes == nullptr) throw std::bad_alloc();
  TileBlock* block;
  try {
    block = new TileBlock;
  } catch (...) {
    std::free(bytes);
    throw;
  }
  block->strong.store(1, std::memory_order_relaxed);
  block->weak.store(1, std::memory_order_relaxed);
  block->size = size;
  block->data = static_cast<std::uint8_t*>(bytes);
  return block;
}

}  // namespace

void tile_block_drop_strong(TileBlock* block) noexcept {
  if (block->strong.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (!block->data || !SparePool::get().give(block->size, block->data)) std::free(block->data);
  block->data = nullptr;
  tile_block_drop_weak(block);
}

void tile_block_drop_weak(TileBlock* block) noexcept {
  if (block->weak.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block;
}

}  // namespace detail

TileBuffer TileBuffer::zeroed(std::size_t size) {
  return TileBuffer(detail::new_block(size, true));
}

TileBuffer TileBuffer::copy_of(std::span<const std::uint8_t> bytes) {
  TileBuffer t(detail::new_block(bytes.size(), false));
  if (!bytes.empty()) std::memcpy(t.block_->data, bytes.data(), bytes.size());
  return t;
}

bool TileBuffer::is_exclusive() const noexcept {
  if (!block_) return false;
  // Lock the weak count while it says "no weak handles", so that no weak
  // handle can be made (only an owner could make one, and we check next
  // that we are the only owner) and none can be upgraded meanwhile.
  std::uint64_t expected = 1;
  if (!block_->weak.compare_exchange_strong(expected, detail::kWeakLocked,
                                            std::memory_order_acquire, std::memory_order_relaxed))
    return false;
  const bool unique = block_->strong.load(std::memory_order_acquire) == 1;
  block_->weak.store(1, std::memory_order_release);
  return unique;
}

std::span<std::uint8_t> TileBuffer::make_mut() {
  if (!block_) return {};
  if (!is_exclusive()) {
    TileBuffer copy = copy_of(bytes());
    swap(copy);
  }
  return {block_->data, block_->size};
}

WeakTileBuffer TileBuffer::downgrade() const noexcept {
  WeakTileBuffer w;
  if (!block_) return w;
  std::uint64_t cur = block_->weak.load(std::memory_order_relaxed);
  for (;;) {
    if (cur == detail::kWeakLocked) {
      // An exclusivity check is running on another thread; it is short.
      std::this_thread::yield();
      cur = block_->weak.load(std::memory_order_relaxed);
      continue;
    }
    if (block_->weak.compare_exchange_weak(cur, cur + 1, std::memory_order_acquire,
                                           std::memory_order_relaxed))
      break;
  }
  w.block_ = block_;
  return w;
}

WeakTileBuffer::WeakTileBuffer(const WeakTileBuffer& other) noexcept : block_(other.block_) {
  // Holding `other` keeps the weak count above one, so it cannot be locked.
  if (block_) block_->weak.fetch_add(1, std::memory_order_relaxed);
}

TileBuffer WeakTileBuffer::lock() const noexcept {
  if (!block_) return {};
  std::uint64_t cur = block_->strong.load(std::memory_order_relaxed);
  while (cur != 0) {
    if (block_->strong.compare_exchange_weak(cur, cur + 1, std::memory_order_acquire,
                                             std::memory_order_relaxed))
      return TileBuffer(block_);
  }
  return {};
}

}  // namespace av::raster
