#include "raster/tile_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

namespace av::raster {

namespace detail {

namespace {

TileBlock* new_block(std::size_t size, bool zero) {
  // calloc lets large zeroed buffers come straight from fresh zero pages.
  void* bytes = size == 0 ? nullptr : (zero ? std::calloc(size, 1) : std::malloc(size));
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
  std::free(block->data);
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
