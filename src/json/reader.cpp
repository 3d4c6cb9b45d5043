#include "json/reader.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "core/contract.h"
#include "core/utf8.h"

namespace av::json {

namespace {

using namespace syntax;

inline bool is_digit(int c) noexcept {
  return c >= '0' && c <= '9';
}

// True when one of the 8 bytes is '"', '\\', below 0x20 or above 0x7F.
inline bool needs_attention(std::uint64_t w) noexcept {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  const std::uint64_t quote = w ^ (ones * '"');
  const std::uint64_t slash = w ^ (ones * '\\');
  const std::uint64_t has_quote = (quote - ones) & ~quote;
  const std::uint64_t has_slash = (slash - ones) & ~slash;
  const std::uint64_t has_ctrl = (w - ones * 0x20) & ~w;
  return ((has_quote | has_slash | has_ctrl) & highs) != 0 || (w & highs) != 0;
}

}  // namespace

// ---- Number ----

Value Number::to_value() const noexcept {
  switch (kind) {
    case NumberKind::U64:
      return Value(u);
    case NumberKind::I64:
      return Value(i);
    case NumberKind::F64:
      break;
  }
  return Value(f);
}

std::string describe(const Number& n) {
  switch (n.kind) {
    case NumberKind::U64:
      return describe_u64(n.u);
    case NumberKind::I64:
      return describe_i64(n.i);
    case NumberKind::F64:
      break;
  }
  return describe_f64(n.f);
}

// ---- TextReader ----

TextReader::TextReader(std::string_view text, ReadOptions options)
    : data_(text.data()), size_(text.size()), max_depth_(options.max_depth) {
  core::require(options.max_depth <= kMaxDepthCeiling, "JSON nesting limit above its ceiling");
}

namespace {
Error positioned(std::string message, const char* data, std::size_t offset) {
  std::uint32_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (data[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return Error(std::move(message), line, static_cast<std::uint32_t>(offset - line_start));
}
}  // namespace

bool TextReader::fail_here(std::string_view message) {
  if (!failed_) {
    error_ = positioned(std::string(message), data_, pos_);
    failed_ = true;
  }
  return false;
}

bool TextReader::fail_peek(std::string_view message) {
  if (!failed_) {
    error_ = positioned(std::string(message), data_, pos_ < size_ ? pos_ + 1 : size_);
    failed_ = true;
  }
  return false;
}

bool TextReader::fail(Error e) {
  if (!failed_) {
    error_ = e.has_position() ? std::move(e) : positioned(e.message(), data_, pos_);
    failed_ = true;
  }
  return false;
}

bool TextReader::enter_nested() {
  if (depth_ >= max_depth_) return fail_peek(kRecursionLimit);
  ++depth_;
  return true;
}

bool TextReader::parse_ident(const char* rest) {
  for (; *rest; ++rest) {
    if (pos_ >= size_) return fail_here(kEofValue);
    const char c = data_[pos_++];
    if (c != *rest) return fail_here(kExpectedIdent);
  }
  return true;
}

bool TextReader::hex4(std::uint32_t& out) {
  if (size_ - pos_ < 4) {
    pos_ = size_;
    return fail_here(kEofString);
  }
  std::uint32_t v = 0;
  bool ok = true;
  for (int k = 0; k < 4; ++k) {
    const char c = data_[pos_ + static_cast<std::size_t>(k)];
    std::uint32_t d;
    if (c >= '0' && c <= '9') {
      d = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      ok = false;
      d = 0;
    }
    v = (v << 4) | d;
  }
  pos_ += 4;
  if (!ok) return fail_here(kInvalidEscape);
  out = v;
  return true;
}

// After the backslash. out may be null when the string is only skipped.
bool TextReader::parse_escape(std::string* out) {
  if (pos_ >= size_) return fail_here(kEofString);
  const char c = data_[pos_++];
  char plain;
  switch (c) {
    case '"':
      plain = '"';
      break;
    case '\\':
      plain = '\\';
      break;
    case '/':
      plain = '/';
      break;
    case 'b':
      plain = '\b';
      break;
    case 'f':
      plain = '\f';
      break;
    case 'n':
      plain = '\n';
      break;
    case 'r':
      plain = '\r';
      break;
    case 't':
      plain = '\t';
      break;
    case 'u': {
      std::uint32_t n;
      if (!hex4(n)) return false;
      if (n >= 0xDC00 && n <= 0xDFFF) return fail_here(kLoneSurrogate);
      if (n < 0xD800 || n > 0xDBFF) {
        if (out) core::append_utf8(*out, n);
        return true;
      }
      // A leading surrogate must be followed by \u and a trailing one.
      if (pos_ >= size_) return fail_here(kEofString);
      if (data_[pos_] != '\\') {
        ++pos_;
        return fail_here(kUnexpectedEndOfHex);
      }
      ++pos_;
      if (pos_ >= size_) return fail_here(kEofString);
      if (data_[pos_] != 'u') {
        ++pos_;
        return fail_here(kUnexpectedEndOfHex);
      }
      ++pos_;
      std::uint32_t n2;
      if (!hex4(n2)) return false;
      if (n2 < 0xDC00 || n2 > 0xDFFF) return fail_here(kLoneSurrogate);
      if (out) core::append_utf8(*out, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
      return true;
    }
    default:
      return fail_here(kInvalidEscape);
  }
  if (out) out->push_back(plain);
  return true;
}

bool TextReader::parse_string_body(std::string& out) {
  out.clear();
  const auto* base = reinterpret_cast<const unsigned char*>(data_);
  const unsigned char* end = base + size_;
  const unsigned char* p = base + pos_;
  bool bad_utf8 = false;
  for (;;) {
    const unsigned char* start = p;
    // Plain ASCII runs, eight bytes at a time.
    while (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      if (needs_attention(w)) break;
      p += 8;
    }
    while (p < end) {
      const unsigned char c = *p;
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++p;
    }
    out.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start));
    if (p == end) {
      pos_ = size_;
      return fail_here(kEofString);
    }
    const unsigned char c = *p;
    if (c == '"') {
      pos_ = static_cast<std::size_t>(p + 1 - base);
      // Like a decoder that checks the whole string once it is complete.
      if (bad_utf8) return fail_here(kInvalidCodePoint);
      return true;
    }
    if (c == '\\') {
      pos_ = static_cast<std::size_t>(p + 1 - base);
      if (!parse_escape(&out)) return false;
      p = base + pos_;
      continue;
    }
    if (c < 0x20) {
      pos_ = static_cast<std::size_t>(p + 1 - base);
      return fail_here(kControlCharacter);
    }
    const core::Utf8Step step = core::utf8_step(p, end);
    const std::size_t n = step.length;
    if (!step.valid) {
      bad_utf8 = true;
      out.push_back(static_cast<char>(c));
      ++p;
    } else {
      out.append(reinterpret_cast<const char*>(p), n);
      p += n;
    }
  }
}

bool TextReader::parse_number(Number& out) {
  return scan_number(&out);
}

// Reads a number token at "-" or a digit. out null: syntax only (values that
// are skipped are never converted, so their range is not checked).
bool TextReader::scan_number(Number* out) {
  const std::size_t start = pos_;
  bool negative = false;
  if (data_[pos_] == '-') {
    negative = true;
    ++pos_;
  }
  if (pos_ >= size_) return fail_here(kEofValue);
  const char first = data_[pos_++];
  std::uint64_t sig = 0;
  bool big = false;  // the integer part overflows 64 bits
  if (first == '0') {
    if (pos_ < size_ && is_digit(data_[pos_])) return fail_peek(kInvalidNumber);
  } else if (first >= '1' && first <= '9') {
    sig = static_cast<std::uint64_t>(first - '0');
    while (pos_ < size_ && is_digit(data_[pos_])) {
      const auto d = static_cast<std::uint64_t>(data_[pos_] - '0');
      if (!big && (sig > (UINT64_MAX - d) / 10)) big = true;
      if (!big) sig = sig * 10 + d;
      ++pos_;
    }
  } else {
    return fail_here(kInvalidNumber);
  }
  bool is_float = big;
  if (pos_ < size_ && data_[pos_] == '.') {
    ++pos_;
    if (pos_ >= size_) return fail_peek(kEofValue);
    if (!is_digit(data_[pos_])) return fail_peek(kInvalidNumber);
    while (pos_ < size_ && is_digit(data_[pos_])) ++pos_;
    is_float = true;
  }
  if (pos_ < size_ && (data_[pos_] == 'e' || data_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < size_ && (data_[pos_] == '+' || data_[pos_] == '-')) ++pos_;
    if (pos_ >= size_) return fail_here(kEofValue);
    if (!is_digit(data_[pos_++])) return fail_here(kInvalidNumber);
    while (pos_ < size_ && is_digit(data_[pos_])) ++pos_;
    is_float = true;
  }
  if (!out) return true;
  if (!is_float) {
    if (!negative) {
      out->kind = NumberKind::U64;
      out->u = sig;
    } else if (sig == 0) {
      // -0 is not a negative integer: it is the float -0.0.
      out->kind = NumberKind::F64;
      out->f = -0.0;
    } else if (sig <= (std::uint64_t(1) << 63)) {
      out->kind = NumberKind::I64;
      out->i = static_cast<std::int64_t>(0 - sig);
    } else {
      out->kind = NumberKind::F64;
      out->f = -static_cast<double>(sig);
    }
    return true;
  }
  double v = 0.0;
  const char* first_char = data_ + start;
  const char* last_char = data_ + pos_;
  const auto res = std::from_chars(first_char, last_char, v);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow is an error; underflow reads as zero. Decide by the decimal
    // exponent of the first significant digit.
    const char* q = first_char + (negative ? 1 : 0);
    long long lead = 0;       // exponent of the first significant digit
    bool seen_digit = false;  // a non-zero digit was seen
    long long int_digits = 0;
    bool in_fraction = false;
    long long frac_pos = 0;
    for (; q < last_char && *q != 'e' && *q != 'E'; ++q) {
      if (*q == '.') {
        in_fraction = true;
        continue;
      }
      if (!in_fraction) {
        if (seen_digit || *q != '0') {
          if (!seen_digit) seen_digit = true;
          ++int_digits;
        }
      } else {
        ++frac_pos;
        if (!seen_digit && *q != '0') {
          seen_digit = true;
          lead = -frac_pos;
        }
      }
    }
    if (int_digits > 0) lead = int_digits - 1;
    long long exp = 0;
    bool exp_negative = false;
    if (q < last_char) {
      ++q;
      if (*q == '+' || *q == '-') exp_negative = (*q++ == '-');
      for (; q < last_char; ++q) {
        if (exp < 100000000) exp = exp * 10 + (*q - '0');
      }
    }
    const long long e10 = lead + (exp_negative ? -exp : exp);
    if (seen_digit && e10 >= 0) return fail_here(kNumberOutOfRange);
    v = negative ? -0.0 : 0.0;
  }
  out->kind = NumberKind::F64;
  out->f = v;
  return true;
}

bool TextReader::parse_value(Value& out) {
  const int c = peek();
  switch (c) {
    case -1:
      return fail_peek(kEofValue);
    case 'n':
      eat();
      if (!parse_ident("ull")) return false;
      out = Value();
      return true;
    case 't':
      eat();
      if (!parse_ident("rue")) return false;
      out = Value(true);
      return true;
    case 'f':
      eat();
      if (!parse_ident("alse")) return false;
      out = Value(false);
      return true;
    case '"': {
      eat();
      std::string s;
      if (!parse_string_body(s)) return false;
      out = Value(std::move(s));
      return true;
    }
    case '[': {
      if (!enter_nested()) return false;
      eat();
      Array items;
      bool first = true;
      for (;;) {
        const int r = next_element(first);
        if (r < 0) return false;
        if (r == 0) break;
        items.emplace_back();
        if (!parse_value(items.back())) return false;
      }
      if (!end_array()) return false;
      leave_nested();
      out = Value(std::move(items));
      return true;
    }
    case '{': {
      if (!enter_nested()) return false;
      eat();
      Object::Members members;
      bool first = true;
      std::string key;
      for (;;) {
        const int r = next_key(first, key);
        if (r < 0) return false;
        if (r == 0) break;
        if (!object_colon()) return false;
        members.push_back(Member{std::move(key), Value()});
        if (!parse_value(members.back().value)) return false;
      }
      if (!end_object()) return false;
      leave_nested();
      out = Value(Object::from_unsorted(std::move(members)));
      return true;
    }
    default:
      if (c == '-' || is_digit(c)) {
        Number n;
        if (!scan_number(&n)) return false;
        out = n.to_value();
        return true;
      }
      return fail_peek(kExpectedValue);
  }
}

bool TextReader::skip_value() {
  // Explicit stack of open containers: a skipped value may nest to any depth.
  std::vector<char> open;
  std::string scratch;
  for (;;) {
    // One value.
    const int c = peek();
    switch (c) {
      case -1:
        return fail_peek(kEofValue);
      case 'n':
        eat();
        if (!parse_ident("ull")) return false;
        break;
      case 't':
        eat();
        if (!parse_ident("rue")) return false;
        break;
      case 'f':
        eat();
        if (!parse_ident("alse")) return false;
        break;
      case '"':
        eat();
        if (!parse_string_body(scratch)) return false;
        break;
      case '[':
      case '{':
        eat();
        open.push_back(static_cast<char>(c));
        break;
      default:
        if (c == '-' || is_digit(c)) {
          if (!scan_number(nullptr)) return false;
          break;
        }
        return fail_peek(kExpectedValue);
    }
    // After an opening bracket: an empty container closes at once, else
    // the first element (or key) follows.
    bool just_opened = (c == '[' || c == '{');
    for (;;) {
      if (open.empty()) return true;
      const char frame = open.back();
      const int d = peek();
      if (just_opened) {
        just_opened = false;
        if (frame == '[') {
          if (d == ']') {
            eat();
            open.pop_back();
            continue;
          }
          if (d == -1) return fail_peek(kEofList);
          break;  // first element
        }
        if (d == '}') {
          eat();
          open.pop_back();
          continue;
        }
        if (d == '"') {
          eat();
          if (!parse_string_body(scratch)) return false;
          if (!object_colon()) return false;
          break;  // the member's value
        }
        if (d == -1) return fail_peek(kEofObject);
        return fail_peek(kKeyMustBeString);
      }
      // After a complete element or member value.
      if (frame == '[') {
        if (d == ']') {
          eat();
          open.pop_back();
          continue;
        }
        if (d == ',') {
          eat();
          const int e = peek();
          if (e == ']') return fail_peek(kTrailingComma);
          if (e == -1) return fail_peek(kEofValue);
          break;
        }
        if (d == -1) return fail_peek(kEofList);
        return fail_peek(kExpectedListEnd);
      }
      if (d == '}') {
        eat();
        open.pop_back();
        continue;
      }
      if (d == ',') {
        eat();
        const int e = peek();
        if (e == '"') {
          eat();
          if (!parse_string_body(scratch)) return false;
          if (!object_colon()) return false;
          break;
        }
        if (e == '}') return fail_peek(kTrailingComma);
        if (e == -1) return fail_peek(kEofValue);
        return fail_peek(kKeyMustBeString);
      }
      if (d == -1) return fail_peek(kEofObject);
      return fail_peek(kExpectedObjectEnd);
    }
  }
}

bool TextReader::end() {
  if (failed_) return false;
  if (peek() != -1) return fail_peek(kTrailingCharacters);
  return true;
}

bool TextReader::read_null_if_next(bool& was_null) {
  was_null = false;
  if (peek() == 'n') {
    eat();
    if (!parse_ident("ull")) return false;
    was_null = true;
  }
  return true;
}

bool TextReader::fail_invalid_type(std::string_view expected) {
  const int c = peek();
  switch (c) {
    case 'n':
      eat();
      if (!parse_ident("ull")) return false;
      return fail(invalid_type(kFoundNull, expected));
    case 't':
      eat();
      if (!parse_ident("rue")) return false;
      return fail(invalid_type("boolean `true`", expected));
    case 'f':
      eat();
      if (!parse_ident("alse")) return false;
      return fail(invalid_type("boolean `false`", expected));
    case '"': {
      eat();
      std::string s;
      if (!parse_string_body(s)) return false;
      return fail(invalid_type(describe_string(s), expected));
    }
    case '[':
      return fail(invalid_type(kFoundSequence, expected));
    case '{':
      return fail(invalid_type(kFoundMap, expected));
    case -1:
      return fail_peek(kEofValue);
    default:
      if (c == '-' || is_digit(c)) {
        Number n;
        if (!scan_number(&n)) return false;
        return fail(invalid_type(describe(n), expected));
      }
      return fail_peek(kExpectedValue);
  }
}

bool TextReader::read_bool(bool& out, std::string_view expected) {
  const int c = peek();
  if (c == 't') {
    eat();
    if (!parse_ident("rue")) return false;
    out = true;
    return true;
  }
  if (c == 'f') {
    eat();
    if (!parse_ident("alse")) return false;
    out = false;
    return true;
  }
  if (c == -1) return fail_peek(kEofValue);
  return fail_invalid_type(expected);
}

bool TextReader::read_number(Number& out, std::string_view expected) {
  const int c = peek();
  if (c == '-' || is_digit(c)) return scan_number(&out);
  if (c == -1) return fail_peek(kEofValue);
  return fail_invalid_type(expected);
}

bool TextReader::read_string(std::string& out, std::string_view expected) {
  const int c = peek();
  if (c == '"') {
    eat();
    return parse_string_body(out);
  }
  if (c == -1) return fail_peek(kEofValue);
  return fail_invalid_type(expected);
}

int TextReader::open_container(bool accept_array, bool accept_object, std::string_view expected) {
  const int c = peek();
  if ((c == '[' && accept_array) || (c == '{' && accept_object)) {
    if (!enter_nested()) return 0;
    eat();
    return c;
  }
  if (c == -1) {
    fail_peek(kEofValue);
    return 0;
  }
  fail_invalid_type(expected);
  return 0;
}

int TextReader::entry_separator(bool& first, int close, std::string_view eof,
                                std::string_view expected_end, int& c) {
  c = peek();
  if (c == close) return 0;
  if (c == ',' && !first) {
    eat();
    c = peek();
  } else if (c == -1) {
    fail_peek(eof);
    return -1;
  } else if (first) {
    first = false;
  } else {
    fail_peek(expected_end);
    return -1;
  }
  if (c == close) {
    fail_peek(kTrailingComma);
    return -1;
  }
  return 1;
}

int TextReader::next_element(bool& first) {
  int c = 0;
  const int step = entry_separator(first, ']', kEofList, kExpectedListEnd, c);
  if (step <= 0) return step;
  if (c == -1) {
    fail_peek(kEofValue);
    return -1;
  }
  return 1;
}

bool TextReader::end_array() {
  const int c = peek();
  if (c == ']') {
    eat();
    return true;
  }
  if (c == ',') {
    eat();
    if (peek() == ']') return fail_peek(kTrailingComma);
    return fail_peek(kTrailingCharacters);
  }
  if (c == -1) return fail_peek(kEofList);
  return fail_peek(kTrailingCharacters);
}

int TextReader::next_key(bool& first, std::string& key) {
  int c = 0;
  const int step = entry_separator(first, '}', kEofObject, kExpectedObjectEnd, c);
  if (step <= 0) return step;
  if (c == '"') {
    eat();
    return parse_string_body(key) ? 1 : -1;
  }
  fail_peek(c == -1 ? kEofValue : kKeyMustBeString);
  return -1;
}

bool TextReader::object_colon() {
  const int c = peek();
  if (c == ':') {
    eat();
    return true;
  }
  if (c == -1) return fail_peek(kEofObject);
  return fail_peek(kExpectedColon);
}

bool TextReader::end_object() {
  const int c = peek();
  if (c == '}') {
    eat();
    return true;
  }
  if (c == ',') return fail_peek(kTrailingComma);
  if (c == -1) return fail_peek(kEofObject);
  return fail_peek(kTrailingCharacters);
}

core::Result<Value, Error> parse(std::string_view text, const ReadOptions& options) {
  TextReader r(text, options);
  Value v;
  if (!r.parse_value(v) || !r.end()) return core::Err{r.error()};
  return v;
}

}  // namespace av::json
