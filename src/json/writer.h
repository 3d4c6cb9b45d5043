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
#include <cstring>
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

namespace detail {

// Appends to a string through a cursor: the string is sized a little ahead
// of the writing (its capacity doubling) and cut to the written length by
// cut() and when the sink ends, so that small pieces are stored without the
// bookkeeping of one append each. Only a small step is sized ahead at a
// time: sizing fills with zeros, and touching memory that is never written
// costs page faults.
//
// A bounded sink never sizes the string beyond its limit plus the few bytes
// a number asks for ahead of its text: a piece that cannot fit throws
// SinkFull, so a text far larger than the limit is never built.
struct SinkFull {};

class Sink {
 public:
  explicit Sink(std::string& s) : s_(s), len_(s.size()) {}
  Sink(std::string& s, std::size_t bound) : s_(s), len_(s.size()), bound_(bound) {}
  ~Sink() { cut(); }
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  char* room(std::size_t n) {
    if (s_.size() - len_ < n) grow(n);
    return s_.data() + len_;
  }
  void advance(std::size_t n) noexcept { len_ += n; }
  void put(char c) {
    *room(1) = c;
    ++len_;
  }
  void put(const char* p, std::size_t n) {
    std::memcpy(room(n), p, n);
    len_ += n;
  }
  // The string cut to what was written.
  std::string& cut() {
    if (s_.size() != len_) s_.resize(len_);
    return s_;
  }

 private:
  void grow(std::size_t n);
  static constexpr std::size_t kUnbounded = static_cast<std::size_t>(-1);
  std::string& s_;
  std::size_t len_;
  std::size_t bound_ = kUnbounded;  // the most the string is ever sized to
};

}  // namespace detail

class Writer {
 public:
  // The text goes to the end of `out`, which holds exactly the text written
  // whenever no array or object is open (and once the writer ends).
  explicit Writer(std::string& out, Style style = Style::Compact,
                  ExponentSign exponent_sign = ExponentSign::OnlyMinus)
      : out_(out), style_(style), sign_(exponent_sign) {}
  // A writer that writes nothing and tests every float it is given (see
  // FiniteWalk).
  explicit Writer(FiniteWalk& walk) : out_(scratch_), style_(Style::Compact), walk_(&walk) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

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

  std::string& out() { return out_.cut(); }
  // Whether a NaN or an infinity went through f32 or f64 (written as null).
  bool wrote_non_finite() const noexcept { return non_finite_; }

 private:
  // Before a value: the separator and indentation an array element needs
  // (members get theirs from key()).
  void before_value();
  void newline_indent();
  // After a value: a complete top-level value leaves the string exact.
  void after_value() {
    if (has_items_.empty()) out_.cut();
  }
  // The walk's side of each operation: true when the writer only walks.
  bool walking_value() {
    if (walk_ == nullptr) return false;
    if (!walk_->failed_) walk_->step();
    return true;
  }

  std::string scratch_;
  detail::Sink out_;
  Style style_;
  ExponentSign sign_;
  // Per open container: whether it holds an element yet; and whether the
  // next value completes a member whose key was just written.
  std::vector<std::uint8_t> has_items_;
  bool after_key_ = false;
  bool non_finite_ = false;
  FiniteWalk* walk_ = nullptr;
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
