#pragma once
// Reading JSON text (RFC 8259, UTF-8): into a value, or token by token for
// the typed record readers. Every failure is one error text followed by
// " at line L column C"; the reader never recurses deeper than its nesting
// limit, and whole values of any depth are skipped without recursion.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"
#include "json/error.h"
#include "json/value.h"

namespace av::json {

// The syntax error texts of the reader (followed by the position).
namespace syntax {
inline constexpr std::string_view kEofValue = "EOF while parsing a value";
inline constexpr std::string_view kEofList = "EOF while parsing a list";
inline constexpr std::string_view kEofObject = "EOF while parsing an object";
inline constexpr std::string_view kEofString = "EOF while parsing a string";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedListEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectEnd = "expected `,` or `}`";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
inline constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kKeyMustBeString = "key must be a string";
inline constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kUnexpectedEndOfHex = "unexpected end of hex escape";
inline constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

}  // namespace syntax

// Arrays and objects nested in one another that a text may hold: the 128th
// level is refused with "recursion limit exceeded".
inline constexpr std::uint32_t kDefaultMaxDepth = 127;
// No option may ask for more: it bounds the recursion of parsing and of every
// later walk over the value.
inline constexpr std::uint32_t kMaxDepthCeiling = 4096;

struct ReadOptions {
  std::uint32_t max_depth = kDefaultMaxDepth;
};

// A number token as read: unsigned for integers >= 0 that fit 64 bits,
// signed for negative integers that fit, float for everything else (a
// fraction or exponent, -0, integers beyond both ranges).
struct Number {
  NumberKind kind = NumberKind::U64;
  union {
    std::uint64_t u;
    std::int64_t i;
    double f;
  };
  Number() : u(0) {}
  Value to_value() const noexcept;
};
std::string describe(const Number& n);

// Parses one whole text into a value (whitespace around it allowed).
core::Result<Value, Error> parse(std::string_view text, const ReadOptions& options = {});

class TextReader {
 public:
  explicit TextReader(std::string_view text, ReadOptions options = {});

  // ---- error state: every operation returns false once it failed ----
  bool failed() const noexcept { return failed_; }
  const Error& error() const noexcept { return error_; }
  // Fails with message at the current position (bytes consumed so far).
  bool fail_here(std::string_view message);
  // Fails with message at the position of the next byte (included).
  bool fail_peek(std::string_view message);
  // A data error (invalid type, missing field...) without position gets the
  // current one.
  bool fail(Error e);

  std::size_t offset() const noexcept { return pos_; }
  std::string_view text() const noexcept { return std::string_view(data_, size_); }

  // ---- whole values ----
  bool parse_value(Value& out);
  bool skip_value();
  // Only whitespace may follow, else "trailing characters".
  bool end();

  // ---- tokens ----
  // Skips whitespace; the next byte or -1 at the end of the text.
  int peek() noexcept {
    while (pos_ < size_) {
      const unsigned char c = static_cast<unsigned char>(data_[pos_]);
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
        ++pos_;
        continue;
      }
      return c;
    }
    return -1;
  }
  void eat() noexcept { ++pos_; }

  // Typed scalars: a token of another kind fails with
  // "invalid type: <found>, expected <expected>" after consuming it.
  bool read_bool(bool& out, std::string_view expected);
  bool read_number(Number& out, std::string_view expected);
  bool read_string(std::string& out, std::string_view expected);
  // Consumes "null" when it comes next; was_null tells.
  bool read_null_if_next(bool& was_null);
  // Consumes the token that does not fit and fails with the invalid-type
  // error (or the syntax error met while reading the token).
  bool fail_invalid_type(std::string_view expected);

  // Containers: open_container consumes "[" or "{" (of those accepted,
  // nesting counted) and gives that byte, or 0 after the EOF or invalid
  // type error. next_element gives 1 when an element follows, 0 at "]"
  // (left for end_array), -1 on error; end_array consumes "]" or reports the
  // left-over elements as "trailing comma" / "trailing characters". Objects
  // the same way; next_key reads the key into key.
  int open_container(bool accept_array, bool accept_object, std::string_view expected);
  int next_element(bool& first);
  bool end_array();
  int next_key(bool& first, std::string& key);
  bool object_colon();
  bool end_object();
  // Nesting for containers opened by hand.
  bool enter_nested();
  void leave_nested() noexcept { --depth_; }
  // Reads the rest of an identifier ("ull" after "n"): "expected ident" or
  // "EOF while parsing a value".
  bool parse_ident(const char* rest);
  // After the opening quote: the string's content, escapes decoded.
  bool parse_string_body(std::string& out);
  // At "-" or a digit.
  bool parse_number(Number& out);

 private:
  // The separator before the next entry of a list or object: 0 at close
  // right away, 1 when an entry starts at c (-1 at the end of the text),
  // -1 after the error ("trailing comma", the EOF or expected-end text).
  int entry_separator(bool& first, int close, std::string_view eof, std::string_view expected_end,
                      int& c);
  bool scan_number(Number* out);
  bool parse_escape(std::string* out);
  bool hex4(std::uint32_t& out);

  const char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::uint32_t depth_ = 0;
  std::uint32_t max_depth_;
  bool failed_ = false;
  Error error_;
};

// One value at the reader's position, read recursively; a key repeated in an
// object keeps its last value.
inline bool json_de_parse_value(TextReader& r, Value& out) {
  return r.parse_value(out);
}

}  // namespace av::json
