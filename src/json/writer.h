#pragma once
// Writing JSON text, compact or pretty, from a value or member by member.
//
// Compact: no whitespace at all ({"a":1,"b":[1,2]}). Pretty: two spaces of
// indentation per level, each member or element on its own line, ": " after
// keys, "{}" and "[]" for empty containers, no newline after the last
// bracket. Strings escape the quote, the backslash, \b \f \n \r \t and other
// bytes below 0x20 as \u00xx; every other byte is copied. Floats are the
// shortest round-trip text of their own width (see number.h); a NaN or
// infinite float is written as null.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/number.h"

namespace av::json {

class Value;

enum class Style : std::uint8_t { Compact, Pretty };

class Writer {
 public:
  explicit Writer(std::string& out, Style style = Style::Compact,
                  ExponentSign exponent_sign = ExponentSign::OnlyMinus)
      : out_(out), style_(style), sign_(exponent_sign) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The key of the next object member.
  void key(std::string_view k);

  void null();
  void boolean(bool b);
  void u64(std::uint64_t v);
  void i64(std::int64_t v);
  void f64(double v);
  void f32(float v);
  void string(std::string_view s);
  void value(const Value& v);

  std::string& out() noexcept { return out_; }

 private:
  // Before a value: the separator and indentation an array element needs
  // (members get theirs from key()).
  void before_value();
  void newline_indent();

  std::string& out_;
  Style style_;
  ExponentSign sign_;
  // Per open container: whether it holds an element yet; and whether the
  // next value completes a member whose key was just written.
  std::vector<bool> has_items_;
  bool after_key_ = false;
};

// Appends the escaped string with its quotes.
void write_escaped(std::string& out, std::string_view s);

void write_json_compact(const Value& v, std::string& out);
void write_json_pretty(const Value& v, std::string& out);
// Appends the compact text when `out` then holds at most `limit` bytes in
// all; otherwise (or when memory runs out) leaves `out` as it was and
// answers false. The text is never built beyond the limit.
bool write_json_compact_within(const Value& v, std::size_t limit, std::string& out);
std::string to_string(const Value& v, Style style = Style::Compact);

// json_map_append: every member of added goes into target; where both hold a
// key, added's value wins.
class Object;
void json_map_append(Object& target, Object&& added);

}  // namespace av::json
