#pragma once
// Scan conversion of path fills into exact-area coverage. A path is first
// prepared as an EdgeList (a sorted table of its non-horizontal edges,
// grouped by combine operation), which can then be rasterised over any
// rectangle, many times and from many threads. Each pixel's value is the
// exact area of the unit square it covers, computed on horizontal strips in
// which no two edges cross; there is no supersampling.

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "color/rect.h"
#include "doc/path.h"

namespace av::vector {

struct ScanEdge {
  double x_top = 0.0;     // x at the upper end
  double y_top = 0.0;     // smaller y
  double y_bottom = 0.0;  // larger y
  double dxdy = 0.0;
  std::int32_t direction = 1;  // +1 downward, -1 upward
  std::int32_t group = 0;
};

struct EdgeGroup {
  std::uint8_t fill_rule = 0;  // 0 NonZero, 1 EvenOdd
  std::uint8_t op = 0;         // 0 Combine, 1 Subtract, 2 Intersect, 3 Exclude
};

struct EdgeList {
  // min x, min y, max x, max y of every finite segment added.
  std::optional<std::array<double, 4>> bounds;
  std::vector<ScanEdge> edges;  // sorted by y_top, stably
  std::vector<EdgeGroup> groups;
  bool inverted = false;
  bool all_combine = true;
};

// Storage for large pixel buffers: big blocks are aligned to 2 MiB and
// offered to the kernel for transparent huge pages, which cuts the page
// faults of first touching a whole-canvas buffer by a factor of 512.
void* buffer_allocate(std::size_t bytes);
void buffer_deallocate(void* p, std::size_t bytes) noexcept;

// An allocator whose default construction leaves values uninitialised: a
// coverage buffer is written completely by the rasteriser, so zeroing it
// first (serially, before the parallel rows start) would only cost time.
template <typename T>
struct NoInitAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = NoInitAllocator<U>;
  };
  NoInitAllocator() = default;
  template <typename U>
  NoInitAllocator(const NoInitAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(buffer_allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { buffer_deallocate(p, n * sizeof(T)); }
  template <typename U>
  friend bool operator==(const NoInitAllocator&, const NoInitAllocator<U>&) noexcept {
    return true;
  }
  template <typename U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// Row-major f32 coverage, one value in 0..1 per pixel of a rectangle:
// pixel (x, y) at (y - y0) * width + (x - x0).
using CoverageBuffer = std::vector<float, NoInitAllocator<float>>;

// The tolerance used by every path fill.
inline constexpr double kFillTolerance = 0.01;

EdgeList path_to_edge_list(const doc::Path& path, double tolerance);

// Appends one group: every polyline of at least two points is closed by an
// edge from its last point back to its first. Segments with a non-finite
// coordinate are skipped.
void edge_list_add_group(EdgeList& list, std::span<const std::vector<doc::Point>> polylines,
                         doc::PathOp op, doc::FillRule fill_rule);

// Coverage over the rectangle (row-major, one f32 per pixel), using the
// data-parallel pool for large areas.
CoverageBuffer edge_list_to_coverage(const EdgeList& list, const color::Rect& rect);

// The same into a caller's buffer of rect.area() values, on the calling
// thread only.
void edge_list_rasterize_rows(const EdgeList& list, const color::Rect& rect, std::span<float> out);

}  // namespace av::vector
