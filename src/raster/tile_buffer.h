#pragma once
// The shared byte buffer behind every tile of a surface.
//
// Tiles are shared between surfaces (undo snapshots, document copies, layer
// duplicates) and are only written while nobody else can see them. "Nobody
// else" includes weak references: caches hold tiles weakly and compare them
// by identity, and a cache entry must never observe a buffer changing under
// it. std::shared_ptr cannot report its weak count reliably, so this handle
// keeps its own strong and weak counts and answers "exclusive" only when its
// own reference is the sole reference of either kind.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace av::raster {

namespace detail {
struct TileBlock {
  // Owning handles; the bytes are freed when this reaches zero.
  std::atomic<std::uint64_t> strong;
  // Weak handles, plus one held collectively by the owning handles; the
  // block itself is freed when this reaches zero. kWeakLocked while an
  // exclusivity check runs (new weak handles wait for it to end).
  std::atomic<std::uint64_t> weak;
  std::size_t size;
  std::uint8_t* data;
};
inline constexpr std::uint64_t kWeakLocked = ~std::uint64_t{0};
void tile_block_drop_strong(TileBlock* block) noexcept;
void tile_block_drop_weak(TileBlock* block) noexcept;
}  // namespace detail

class WeakTileBuffer;

// An owning, reference-counted handle to a tile's bytes. A default-made
// handle is null (no buffer).
class TileBuffer {
 public:
  TileBuffer() noexcept = default;
  TileBuffer(const TileBuffer& other) noexcept : block_(other.block_) { retain(); }
  TileBuffer(TileBuffer&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  TileBuffer& operator=(const TileBuffer& other) noexcept {
    TileBuffer copy(other);
    swap(copy);
    return *this;
  }
  TileBuffer& operator=(TileBuffer&& other) noexcept {
    TileBuffer moved(static_cast<TileBuffer&&>(other));
    swap(moved);
    return *this;
  }
  ~TileBuffer() {
    if (block_) detail::tile_block_drop_strong(block_);
  }

  // A new buffer of `size` zero bytes, with one reference.
  static TileBuffer zeroed(std::size_t size);
  // A new buffer holding a copy of `bytes`, with one reference.
  static TileBuffer copy_of(std::span<const std::uint8_t> bytes);

  explicit operator bool() const noexcept { return block_ != nullptr; }
  std::size_t size() const noexcept { return block_ ? block_->size : 0; }
  const std::uint8_t* data() const noexcept { return block_ ? block_->data : nullptr; }
  std::span<const std::uint8_t> bytes() const noexcept { return {data(), size()}; }

  // True when this handle is the only reference, strong or weak, to its
  // buffer: only then may the bytes change in place.
  bool is_exclusive() const noexcept;

  // Writable bytes: the buffer is first replaced by a private copy unless
  // this handle is exclusive (copy-on-write). Other owners keep the old
  // buffer unchanged. A null handle gives an empty span.
  std::span<std::uint8_t> make_mut();

  // Identity of the buffer (not its contents); stable while any strong or
  // weak reference exists.
  const void* identity() const noexcept { return block_; }
  bool same_buffer(const TileBuffer& other) const noexcept { return block_ == other.block_; }

  // Number of owning handles; for tests and diagnostics only (racy).
  std::uint64_t strong_count() const noexcept {
    return block_ ? block_->strong.load(std::memory_order_relaxed) : 0;
  }

  WeakTileBuffer downgrade() const noexcept;

  void swap(TileBuffer& other) noexcept {
    detail::TileBlock* t = block_;
    block_ = other.block_;
    other.block_ = t;
  }

 private:
  friend class WeakTileBuffer;
  explicit TileBuffer(detail::TileBlock* adopted) noexcept : block_(adopted) {}
  void retain() const noexcept {
    if (block_) block_->strong.fetch_add(1, std::memory_order_relaxed);
  }
  detail::TileBlock* block_ = nullptr;
};

// A non-owning handle: keeps the buffer's identity but not its bytes.
class WeakTileBuffer {
 public:
  WeakTileBuffer() noexcept = default;
  WeakTileBuffer(const WeakTileBuffer& other) noexcept;
  WeakTileBuffer(WeakTileBuffer&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  WeakTileBuffer& operator=(const WeakTileBuffer& other) noexcept {
    WeakTileBuffer copy(other);
    swap(copy);
    return *this;
  }
  WeakTileBuffer& operator=(WeakTileBuffer&& other) noexcept {
    WeakTileBuffer moved(static_cast<WeakTileBuffer&&>(other));
    swap(moved);
    return *this;
  }
  ~WeakTileBuffer() {
    if (block_) detail::tile_block_drop_weak(block_);
  }

  // An owning handle, or a null one when the buffer no longer exists.
  TileBuffer lock() const noexcept;
  bool expired() const noexcept {
    return !block_ || block_->strong.load(std::memory_order_acquire) == 0;
  }
  const void* identity() const noexcept { return block_; }
  bool refers_to(const TileBuffer& tile) const noexcept {
    return block_ != nullptr && block_ == tile.block_;
  }

  void swap(WeakTileBuffer& other) noexcept {
    detail::TileBlock* t = block_;
    block_ = other.block_;
    other.block_ = t;
  }

 private:
  friend class TileBuffer;
  detail::TileBlock* block_ = nullptr;
};

}  // namespace av::raster
