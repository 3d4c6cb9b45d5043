#pragma once
// The global data-parallel pool (oneTBB behind a small interface so that
// headers stay light). Results never depend on the number of threads: callers
// pre-size outputs and reduce in a fixed order.

#include <cstddef>
#include <functional>

namespace av::core {

// Runs body(i) for every i in [0, count), possibly in parallel, and returns
// when all have finished. An exception thrown by a body is rethrown here.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body);

// Runs body(begin, end) over consecutive chunks of at most `grain` items
// covering [0, count).
void parallel_for_chunks(std::size_t count, std::size_t grain,
                         const std::function<void(std::size_t, std::size_t)>& body);

// Runs work so that the calling thread, while waiting inside it, never
// picks up unrelated tasks of the outer pool (whose per-thread state could
// otherwise leak into this work, or the reverse).
void pool_isolate(const std::function<void()>& work);

// Number of threads the pool may use now.
std::size_t pool_concurrency();

// Limits the pool to n threads while the object lives (tests and
// benchmarks compare 1 and many threads).
class PoolLimit {
 public:
  explicit PoolLimit(std::size_t threads);
  ~PoolLimit();
  PoolLimit(const PoolLimit&) = delete;
  PoolLimit& operator=(const PoolLimit&) = delete;

 private:
  void* control_;
};

}  // namespace av::core
