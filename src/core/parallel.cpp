#include "core/parallel.h"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace av::core {

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body) {
  if (count == 0) return;
  if (count == 1) {
    body(0);
    return;
  }
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, 1),
                    [&](const tbb::blocked_range<std::size_t>& r) {
                      for (std::size_t i = r.begin(); i != r.end(); ++i) body(i);
                    });
}

void parallel_for_chunks(std::size_t count, std::size_t grain,
                         const std::function<void(std::size_t, std::size_t)>& body) {
  if (count == 0) return;
  if (grain == 0) grain = 1;
  const std::size_t chunks = (count + grain - 1) / grain;
  parallel_for(chunks, [&](std::size_t c) {
    const std::size_t b = c * grain;
    const std::size_t e = b + grain < count ? b + grain : count;
    body(b, e);
  });
}

void pool_isolate(const std::function<void()>& work) {
  tbb::this_task_arena::isolate(work);
}

std::size_t pool_concurrency() {
  return tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
}

PoolLimit::PoolLimit(std::size_t threads)
    : control_(new tbb::global_control(tbb::global_control::max_allowed_parallelism,
                                       threads == 0 ? 1 : threads)) {}

PoolLimit::~PoolLimit() {
  delete static_cast<tbb::global_control*>(control_);
}

}  // namespace av::core
