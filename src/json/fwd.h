#pragma once
// Declarations that headers of record types need without the whole reading
// machinery (codec.h).

#include <cstdint>

#include "json/enum_traits.h"

namespace av::json {

class Value;
class Object;
class Error;

// Where a value being read comes from: the value tree, or the buffered copy
// of a subtree that an internally tagged (or untagged) reader makes. The two
// differ only in a few texts and accepted forms (see record.h).
enum class Source : std::uint8_t { Tree, Buffered };

// How a type maps onto JSON (codec.h).
template <typename T, typename = void>
struct Codec;

}  // namespace av::json
