#include "json/writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "json/value.h"

namespace av::json {

namespace {

// 0: copied; otherwise the escape letter, or 'u' for \u00xx.
constexpr auto kEscape = [] {
  struct Table {
    char c[256];
  } t{};
  for (int i = 0; i < 0x20; ++i) t.c[i] = 'u';
  t.c[static_cast<unsigned char>('\b')] = 'b';
  t.c[static_cast<unsigned char>('\f')] = 'f';
  t.c[static_cast<unsigned char>('\n')] = 'n';
  t.c[static_cast<unsigned char>('\r')] = 'r';
  t.c[static_cast<unsigned char>('\t')] = 't';
  t.c[static_cast<unsigned char>('"')] = '"';
  t.c[static_cast<unsigned char>('\\')] = '\\';
  return t;
}();

using detail::Sink;
using detail::SinkFull;

void put_escaped(Sink& out, std::string_view s) {
  // Room for the common case: nothing to escape.
  char* d = out.room(s.size() + 2);
  char* const d0 = d;
  *d++ = '"';
  const char* p = s.data();
  const char* end = p + s.size();
  for (; p < end; ++p) {
    const char e = kEscape.c[static_cast<unsigned char>(*p)];
    if (e == 0) {
      *d++ = *p;
      continue;
    }
    // Something to escape: finish byte by byte with room for the longest
    // escape of every remaining byte.
    out.advance(static_cast<std::size_t>(d - d0));
    for (; p < end; ++p) {
      const char x = kEscape.c[static_cast<unsigned char>(*p)];
      if (x == 0) {
        out.put(*p);
      } else if (x == 'u') {
        static constexpr char hex[] = "0123456789abcdef";
        const auto b = static_cast<unsigned char>(*p);
        const char buf[6] = {'\\', 'u', '0', '0', hex[b >> 4], hex[b & 15]};
        out.put(buf, 6);
      } else {
        const char buf[2] = {'\\', x};
        out.put(buf, 2);
      }
    }
    out.put('"');
    return;
  }
  *d++ = '"';
  out.advance(static_cast<std::size_t>(d - d0));
}

// Whole values are written by direct recursion (bounded by the nesting
// limit of whatever built them), without the per-call state of Writer.
void put_scalar(Sink& out, const Value& v, ExponentSign sign) {
  switch (v.kind()) {
    case Kind::Null:
      out.put("null", 4);
      return;
    case Kind::Bool:
      if (v.as_bool()) {
        out.put("true", 4);
      } else {
        out.put("false", 5);
      }
      return;
    case Kind::Number: {
      char* d = out.room(kNumberBufferSize);
      switch (v.number_kind()) {
        case NumberKind::U64:
          out.advance(format_u64(v.raw_u64(), d));
          return;
        case NumberKind::I64:
          out.advance(format_i64(v.raw_i64(), d));
          return;
        case NumberKind::F64:
          out.advance(format_f64(v.raw_f64(), d, sign));
          return;
      }
      return;
    }
    case Kind::String:
      put_escaped(out, *v.string_if());
      return;
    default:
      return;
  }
}

void put_compact(Sink& out, const Value& v, ExponentSign sign) {
  if (const Array* a = v.array_if()) {
    out.put('[');
    bool first = true;
    for (const Value& e : *a) {
      if (!first) out.put(',');
      first = false;
      put_compact(out, e, sign);
    }
    out.put(']');
  } else if (const Object* o = v.object_if()) {
    out.put('{');
    bool first = true;
    for (const Member& m : *o) {
      if (!first) out.put(',');
      first = false;
      put_escaped(out, m.key);
      out.put(':');
      put_compact(out, m.value, sign);
    }
    out.put('}');
  } else {
    put_scalar(out, v, sign);
  }
}

void put_newline_indent(Sink& out, std::size_t depth) {
  // Eight spaces at a time: the room holds the overshoot.
  char* d = out.room(1 + 2 * depth + 8);
  d[0] = '\n';
  for (std::size_t i = 0; i < 2 * depth; i += 8) std::memcpy(d + 1 + i, "        ", 8);
  out.advance(1 + 2 * depth);
}

void put_pretty(Sink& out, const Value& v, std::size_t depth, ExponentSign sign) {
  if (const Array* a = v.array_if()) {
    out.put('[');
    bool first = true;
    for (const Value& e : *a) {
      if (!first) out.put(',');
      first = false;
      put_newline_indent(out, depth + 1);
      put_pretty(out, e, depth + 1, sign);
    }
    if (!first) put_newline_indent(out, depth);
    out.put(']');
  } else if (const Object* o = v.object_if()) {
    out.put('{');
    bool first = true;
    for (const Member& m : *o) {
      if (!first) out.put(',');
      first = false;
      put_newline_indent(out, depth + 1);
      put_escaped(out, m.key);
      out.put(": ", 2);
      put_pretty(out, m.value, depth + 1, sign);
    }
    if (!first) put_newline_indent(out, depth);
    out.put('}');
  } else {
    put_scalar(out, v, sign);
  }
}

void append_compact(std::string& s, const Value& v, ExponentSign sign) {
  Sink out(s);
  put_compact(out, v, sign);
}

void append_pretty(std::string& s, const Value& v, std::size_t depth, ExponentSign sign) {
  Sink out(s);
  put_pretty(out, v, depth, sign);
}

// The key of a map entry as a path segment: its escaped text without the
// quotation marks at either end.
void append_path_key(std::string& path, std::string_view key) {
  std::string escaped;
  write_escaped(escaped, key);
  std::string_view v = escaped;
  while (!v.empty() && v.front() == '"') v.remove_prefix(1);
  while (!v.empty() && v.back() == '"') v.remove_suffix(1);
  path.append(v);
}

}  // namespace

void detail::Sink::grow(std::size_t n) {
  constexpr std::size_t kStep = 16384;
  std::size_t want = len_ + n + kStep;
  if (bound_ != kUnbounded) {
    if (n > bound_ - len_) throw SinkFull{};
    want = std::min(want, bound_);
  }
  if (want > s_.capacity()) {
    // Large texts grow eightfold: each move copies the text and touches
    // fresh pages, while capacity never written costs nothing.
    const std::size_t cap = s_.capacity();
    const std::size_t next = cap >= (std::size_t{1} << 20) ? 8 * cap : 2 * cap;
    s_.reserve(std::max(want, std::min(next, bound_)));
  }
  s_.resize(want);
}

void FiniteWalk::enter(bool array) {
  Frame f;
  f.array = array;
  frames_.push_back(f);
}

void FiniteWalk::fail() {
  failed_ = true;
  std::string p;
  for (const Frame& f : frames_) {
    if (f.array) {
      p.push_back('[');
      char buf[kNumberBufferSize];
      p.append(buf, format_u64(f.index, buf));
      p.push_back(']');
    } else {
      p.push_back('.');
      append_path_key(p, f.key);
    }
  }
  const std::size_t lead = p.find_first_not_of('.');
  path_ = lead == std::string::npos ? std::string() : p.substr(lead);
}

void write_escaped(std::string& s, std::string_view text) {
  // Most texts need no escape: appended at once, without the cursor's room.
  bool plain = true;
  for (const char c : text) {
    if (kEscape.c[static_cast<unsigned char>(c)] != 0) {
      plain = false;
      break;
    }
  }
  if (plain) {
    s.reserve(s.size() + text.size() + 2);
    s.push_back('"');
    s.append(text);
    s.push_back('"');
    return;
  }
  Sink out(s);
  put_escaped(out, text);
}

void Writer::newline_indent() {
  put_newline_indent(out_, has_items_.size());
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_items_.empty()) return;
  const bool comma = has_items_.back() != 0;
  has_items_.back() = 1;
  if (comma) out_.put(',');
  if (style_ == Style::Pretty) newline_indent();
}

void Writer::begin_object() {
  if (walking_value()) {
    walk_->enter(false);
    return;
  }
  before_value();
  out_.put('{');
  has_items_.push_back(0);
}

void Writer::begin_array() {
  if (walking_value()) {
    walk_->enter(true);
    return;
  }
  before_value();
  out_.put('[');
  has_items_.push_back(0);
}

void Writer::end_object() {
  if (walk_ != nullptr) {
    walk_->leave();
    return;
  }
  const bool had = has_items_.back() != 0;
  has_items_.pop_back();
  if (had && style_ == Style::Pretty) newline_indent();
  out_.put('}');
  after_value();
}

void Writer::end_array() {
  if (walk_ != nullptr) {
    walk_->leave();
    return;
  }
  const bool had = has_items_.back() != 0;
  has_items_.pop_back();
  if (had && style_ == Style::Pretty) newline_indent();
  out_.put(']');
  after_value();
}

void Writer::key(std::string_view k) {
  if (walk_ != nullptr) {
    if (!walk_->failed_) walk_->frames_.back().key.assign(k);
    return;
  }
  // A member is separated like an element; its value then follows the key.
  before_value();
  put_escaped(out_, k);
  if (style_ == Style::Pretty) {
    out_.put(": ", 2);
  } else {
    out_.put(':');
  }
  after_key_ = true;
}

void Writer::null() {
  if (walking_value()) return;
  before_value();
  out_.put("null", 4);
  after_value();
}

void Writer::boolean(bool b) {
  if (walking_value()) return;
  before_value();
  if (b) {
    out_.put("true", 4);
  } else {
    out_.put("false", 5);
  }
  after_value();
}

void Writer::u64(std::uint64_t v) {
  if (walking_value()) return;
  before_value();
  out_.advance(format_u64(v, out_.room(kNumberBufferSize)));
  after_value();
}

void Writer::i64(std::int64_t v) {
  if (walking_value()) return;
  before_value();
  out_.advance(format_i64(v, out_.room(kNumberBufferSize)));
  after_value();
}

void Writer::f64(double v) {
  if (walking_value()) {
    if (!walk_->failed_ && !std::isfinite(v)) walk_->fail();
    return;
  }
  before_value();
  if (!std::isfinite(v)) non_finite_ = true;
  out_.advance(format_f64(v, out_.room(kNumberBufferSize), sign_));
  after_value();
}

void Writer::f32(float v) {
  if (walking_value()) {
    if (!walk_->failed_ && !std::isfinite(v)) walk_->fail();
    return;
  }
  before_value();
  if (!std::isfinite(v)) non_finite_ = true;
  out_.advance(format_f32(v, out_.room(kNumberBufferSize), sign_));
  after_value();
}

void Writer::string(std::string_view s) {
  if (walking_value()) return;
  before_value();
  put_escaped(out_, s);
  after_value();
}

void Writer::value(const Value& v) {
  if (walking_value()) return;
  before_value();
  if (v.is_array() || v.is_object()) {
    if (style_ == Style::Pretty) {
      put_pretty(out_, v, has_items_.size(), sign_);
    } else {
      put_compact(out_, v, sign_);
    }
  } else {
    put_scalar(out_, v, sign_);
  }
  after_value();
}

void write_json_compact(const Value& v, std::string& out) {
  append_compact(out, v, ExponentSign::OnlyMinus);
}

void write_json_pretty(const Value& v, std::string& out) {
  append_pretty(out, v, 0, ExponentSign::OnlyMinus);
}

bool write_json_compact_within(const Value& v, std::size_t limit, std::string& out) {
  const std::size_t start = out.size();
  if (start > limit) return false;
  try {
    {
      // Sized up to the limit plus a number's look-ahead; what went past
      // the limit is caught once the text is complete.
      Sink sink(out, limit + kNumberBufferSize);
      put_compact(sink, v, ExponentSign::OnlyMinus);
    }
    if (out.size() <= limit) return true;
  } catch (const SinkFull&) {
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  out.resize(start);
  return false;
}

std::string to_string(const Value& v, Style style) {
  std::string out;
  if (style == Style::Pretty) {
    append_pretty(out, v, 0, ExponentSign::OnlyMinus);
  } else {
    append_compact(out, v, ExponentSign::OnlyMinus);
  }
  return out;
}

void json_map_append(Object& target, Object&& added) {
  for (Member& m : added) target.insert_or_assign(std::move(m.key), std::move(m.value));
  added.clear();
}

}  // namespace av::json
