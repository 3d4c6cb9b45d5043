# Writes a C++ source that holds the bytes of a file as a constant array:
#   cmake -DINPUT=file -DOUTPUT=out.cpp -DNAMESPACE=a::b -DSYMBOL=kName -P embed_binary.cmake
# defines NAMESPACE::SYMBOL (const std::uint8_t[]) and NAMESPACE::SYMBOLSize
# (const std::size_t). A missing input gives an empty array (size 0).
if(EXISTS "${INPUT}")
  file(READ "${INPUT}" hex HEX)
else()
  set(hex "")
endif()
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
if(size EQUAL 0)
  set(body "0")
else()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
endif()
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.
#include <cstddef>
#include <cstdint>

namespace ${NAMESPACE} {
extern const std::uint8_t ${SYMBOL}[];
extern const std::size_t ${SYMBOL}Size;
alignas(16) const std::uint8_t ${SYMBOL}[] = {${body}};
const std::size_t ${SYMBOL}Size = ${size};
}  // namespace ${NAMESPACE}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
