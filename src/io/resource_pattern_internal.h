#pragma once
// The decoded-size budget of one pattern reading call: every channel record
// is charged with a whole pattern plane before anything is decoded, so a
// small input cannot make the reader allocate large padded planes.

#include <cstdint>

#include "io/resource_pattern.h"

namespace av::io {

struct PatternBudget {
  std::uint64_t left = 0;
  bool input_derived = false;  // the limit came from the input's size
};
// At most the decoded-size limit, and at most what the input's bytes could
// decode to (64 times their number) plus a small allowance for padding.
PatternBudget pattern_budget_for(std::uint64_t input_bytes);
psd::PsdResult<PsdPattern> read_pattern_within(psd::PsdCursor& cursor, PatternBudget& budget);
psd::PsdResult<std::vector<PsdPattern>> read_pattern_list_within(psd::ByteView bytes,
                                                                 PatternBudget& budget);

}  // namespace av::io
