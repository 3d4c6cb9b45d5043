#pragma once
// The cancel check the long-running algorithms ask between their steps
// (a job's cancel flag; empty: never cancelled). A cancelled algorithm
// stops at its next check and gives no result.

#include <functional>

namespace av::algo {

using CancelCheck = std::function<bool()>;

inline bool is_cancelled(const CancelCheck& cancelled) {
  return cancelled && cancelled();
}

}  // namespace av::algo
