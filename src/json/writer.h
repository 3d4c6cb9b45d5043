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

// Walks what a writer would write without writing anything: it follows the
// JSON path of every value and stops at the first float that is NaN or
// infinite, keeping that value's path ("document.layers[2].opacity": keys
// joined by full stops, indices in brackets, nothing for the root). Run a
// record's writer over it before the real pass, so that the walk visits
// exactly what the text would hold, in the same order.
class FiniteWalk {
 public:
  bool failed() const noexcept { return failed_; }
  // The path of the first value that is not finite (empty while none was).
  const std::string& path() const noexcept { return path_; }

 private:
  friend class Writer;
  struct Frame {
    std::string key;        // objects: the current member's key
    std::size_t index = 0;  // arrays: the current element's index
    bool array = false;
    bool started = false;
  };
  void enter(bool array);
  void leave() noexcept { frames_.pop_back(); }
  void step() noexcept {
    if (!frames_.empty() && frames_.back().array) {
      Frame& f = frames_.back();
      if (f.started) {
        ++f.index;
      } else {
        f.started = true;
      }
    }
  }
  void fail();

  std::vector<Frame> frames_;
  std::string path_;
  bool failed_ = false;
};

enum class Style : std::uint8_t { Compact, Pretty };

class Writer {
 public:
  explicit Writer(std::string& out, Style style = Style::Compact,
                  ExponentSign exponent_sign = ExponentSign::OnlyMinus)
      : out_(out), style_(style), sign_(exponent_sign) {}
  // A writer that writes nothing and tests every float it is given (see
  // FiniteWalk).
  explicit Writer(FiniteWalk& walk) : out_(scratch_), style_(Style::Compact), walk_(&walk) {}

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
  // Whether a NaN or an infinity went through f32 or f64 (written as null).
  bool wrote_non_finite() const noexcept { return non_finite_; }

 private:
  // Before a value: the separator and indentation an array element needs
  // (members get theirs from key()).
  void before_value();
  void newline_indent();
  // The walk's side of each operation: true when the writer only walks.
  bool walking_value() {
    if (walk_ == nullptr) return false;
    if (!walk_->failed_) walk_->step();
    return true;
  }

  std::string scratch_;
  std::string& out_;
  Style style_;
  ExponentSign sign_;
  // Per open container: whether it holds an element yet; and whether the
  // next value completes a member whose key was just written.
  std::vector<bool> has_items_;
  bool after_key_ = false;
  bool non_finite_ = false;
  FiniteWalk* walk_ = nullptr;
};

// Appends the escaped string with its quotes.
void write_escaped(std::string& out, std::string_view s);

void write_json_compact(const Value& v, std::string& out);
void write_json_pretty(const Value& v, std::string& out);
std::string to_string(const Value& v, Style style = Style::Compact);

// json_map_append: every member of added goes into target; where both hold a
// key, added's value wins.
class Object;
void json_map_append(Object& target, Object&& added);

}  // namespace av::json
