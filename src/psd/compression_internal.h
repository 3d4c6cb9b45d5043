#pragma once
// What the file reader uses of the compression code and tests reach.

#include <functional>

#include "psd/compression.h"

namespace av::psd::detail {

// budget->charge(bytes), or nothing to do without a budget.
PsdResult<core::Done> charge_decoded(DecodeBudget* budget, std::uint64_t bytes);

// Streams a zlib stream through fixed buffers (32768 bytes in, 8192 out)
// without keeping the output; fails on a stream error or when the stream
// ends before `expected` bytes. Stops once more than expected + 1 MiB came
// out. `cancelled` (when set) is asked before every chunk; once it answers
// true the check ends with Decompression "cancelled".
PsdResult<core::Done> zlib_check_stream(ByteView stream, std::uint64_t expected,
                                        const std::function<bool()>& cancelled = {});

}  // namespace av::psd::detail
