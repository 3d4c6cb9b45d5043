#pragma once
// The one error of a JSON read: a fixed message and, for errors met while
// reading text, the position (line from 1, column counted in bytes from 0
// before the first byte of the line). Reading from a value gives errors
// without a position.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace av::json {

class Value;

class Error {
 public:
  Error() = default;
  explicit Error(std::string message) : message_(std::move(message)) {}
  Error(std::string message, std::uint32_t line, std::uint32_t column)
      : message_(std::move(message)), line_(line), column_(column), positioned_(true) {}

  // The message without position.
  const std::string& message() const noexcept { return message_; }
  bool has_position() const noexcept { return positioned_; }
  std::uint32_t line() const noexcept { return line_; }
  std::uint32_t column() const noexcept { return column_; }
  // The full text: the message, then " at line L column C" when positioned.
  std::string text() const;

  friend bool operator==(const Error& a, const Error& b) = default;

 private:
  std::string message_;
  std::uint32_t line_ = 0;
  std::uint32_t column_ = 0;
  bool positioned_ = false;
};

// ---- descriptions of what a reader found ----
// "null", "boolean `true`", "integer `42`", "floating point `1.5`",
// "string \"a\\\"b\"", "sequence", "map".
std::string describe(const Value& v);
std::string describe_u64(std::uint64_t v);
std::string describe_i64(std::int64_t v);
std::string describe_f64(double v);
std::string describe_string(std::string_view s);
inline constexpr std::string_view kFoundNull = "null";
inline constexpr std::string_view kFoundSequence = "sequence";
inline constexpr std::string_view kFoundMap = "map";
inline constexpr std::string_view kFoundUnitVariant = "unit variant";

// ---- the error texts of record reading ----
Error invalid_type(std::string_view found, std::string_view expected);
Error invalid_value(std::string_view found, std::string_view expected);
Error invalid_length(std::size_t count, std::string_view expected);
Error missing_field(std::string_view key);
Error duplicate_field(std::string_view key);
Error unknown_variant(std::string_view name, std::span<const std::string_view> names);
Error untagged_mismatch(std::string_view type_name);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"; "there are no variants" when empty.
std::string one_of(std::span<const std::string_view> names);

// Expectation texts shared by many readers.
std::string struct_expectation(std::string_view name);  // "struct X"
std::string struct_len_expectation(std::string_view name,
                                   std::size_t n);   // "struct X with N elements"
std::string in_sequence_expectation(std::size_t n);  // "N elements in sequence"
inline constexpr std::string_view kExpectFewerElements = "fewer elements in array";
inline constexpr std::string_view kExpectSequence = "a sequence";
inline constexpr std::string_view kExpectString = "a string";
inline constexpr std::string_view kExpectBool = "a boolean";
inline constexpr std::string_view kExpectMap = "a map";
inline constexpr std::string_view kExpectStringOrMap = "string or map";
inline constexpr std::string_view kExpectSingleKey = "map with a single key";
inline constexpr std::string_view kExpectUnit = "unit";
inline constexpr std::string_view kExpectUnitVariant = "unit variant";
inline constexpr std::string_view kExpectNewtypeVariant = "newtype variant";
inline constexpr std::string_view kExpectStructVariant = "struct variant";
inline constexpr std::string_view kExpectTupleVariant = "tuple variant";

}  // namespace av::json
