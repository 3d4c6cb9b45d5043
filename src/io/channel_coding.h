#pragma once
// PSD planes (one big-endian plane per channel, CMYK colour inverted) and
// the document's interleaved native-order pixels converted into each other,
// the work spread over short-lived worker threads; and the split of a count
// into worker ranges with the ordered parallel map that the flat export uses
// too.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "color/pixel_format.h"

namespace av::io {

using WorkerRange = std::pair<std::size_t, std::size_t>;  // [start, end)

// At most 32 contiguous ranges, all but the last of ceil(count / workers)
// items; none for 0.
std::vector<WorkerRange> worker_ranges(std::size_t count);

// f applied to every item, results in item order. With two or more items one
// scoped thread runs per item; all have ended when the map returns, and a
// failure of one is raised on the calling thread after every worker ended.
template <typename Item, typename F>
auto parallel_map_ordered(const std::vector<Item>& items, F&& f) {
  using R = decltype(f(items.front()));
  std::vector<R> results;
  results.reserve(items.size());
  if (items.size() < 2) {
    for (const Item& item : items) results.push_back(f(item));
    return results;
  }
  std::vector<std::optional<R>> slots(items.size());
  std::vector<std::exception_ptr> failures(items.size());
  {
    std::vector<std::jthread> workers;
    workers.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      workers.emplace_back([&, i] {
        try {
          slots[i].emplace(f(items[i]));
        } catch (...) {
          failures[i] = std::current_exception();
        }
      });
    }
  }  // every worker joined here, in start order
  for (const std::exception_ptr& e : failures) {
    if (e) std::rethrow_exception(e);
  }
  for (std::optional<R>& r : slots) results.push_back(std::move(*r));
  return results;
}

// Planes to one interleaved buffer: a plane that is absent or too short for a
// pixel gives that pixel the channel's default bytes (never inverted).
std::vector<std::uint8_t> io_decode_channels_scoped(
    std::span<const std::optional<std::span<const std::uint8_t>>> planes,
    std::span<const std::vector<std::uint8_t>> defaults, std::size_t pixel_count,
    color::SampleDepth depth, std::span<const bool> invert);

// One interleaved buffer of `channels` channels to its planes.
std::vector<std::vector<std::uint8_t>> io_encode_channels_scoped(std::span<const std::uint8_t> data,
                                                                 std::size_t channels,
                                                                 color::SampleDepth depth,
                                                                 std::span<const bool> invert);

// U8 and U16 bitwise NOT, F32 1 - v; `sample` holds one native-order sample.
void invert_sample(std::span<std::uint8_t> sample, color::SampleDepth depth);
// FF, FF FF, or the native bytes of 1.0f.
std::vector<std::uint8_t> full_scale_sample(color::SampleDepth depth);
// The a and b samples of 16-bit Lab pixels between the PSD neutral (32768)
// and the document's (32896).
enum class LabDirection : std::uint8_t { ToDocument, ToPsd };
void lab16_rescale_ab(std::span<std::uint8_t> samples, std::size_t samples_per_pixel,
                      LabDirection direction);
// One sample appended big-endian: U8 and U16 clamped and rounded half up,
// F32 the value's bits unclamped.
void push_sample_be(float value, color::SampleDepth depth, std::vector<std::uint8_t>& out);

}  // namespace av::io
