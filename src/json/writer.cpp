#include "json/writer.h"

#include <cstring>

#include "json/value.h"

namespace av::json {

namespace {

// 0: copied; otherwise the escape letter, or 'u' for \u00xx.
constexpr auto kEscape = [] {
  struct Table {
    char c[256];
  } t{};
  for (int i = 0; i < 0x20; ++i) t.c[i] = 'u';
  t.c['\b'] = 'b';
  t.c['\f'] = 'f';
  t.c['\n'] = 'n';
  t.c['\r'] = 'r';
  t.c['\t'] = 't';
  t.c['"'] = '"';
  t.c['\\'] = '\\';
  return t;
}();

}  // namespace

void write_escaped(std::string& out, std::string_view s) {
  out.push_back('"');
  const char* p = s.data();
  const char* end = p + s.size();
  const char* run = p;
  for (; p < end; ++p) {
    const char e = kEscape.c[static_cast<unsigned char>(*p)];
    if (e == 0) continue;
    out.append(run, static_cast<std::size_t>(p - run));
    run = p + 1;
    if (e == 'u') {
      static constexpr char hex[] = "0123456789abcdef";
      const auto b = static_cast<unsigned char>(*p);
      const char buf[6] = {'\\', 'u', '0', '0', hex[b >> 4], hex[b & 15]};
      out.append(buf, 6);
    } else {
      const char buf[2] = {'\\', e};
      out.append(buf, 2);
    }
  }
  out.append(run, static_cast<std::size_t>(end - run));
  out.push_back('"');
}

void Writer::newline_indent() {
  out_.push_back('\n');
  out_.append(2 * has_items_.size(), ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_items_.empty()) return;
  if (has_items_.back()) out_.push_back(',');
  has_items_.back() = true;
  if (style_ == Style::Pretty) newline_indent();
}

void Writer::begin_object() {
  before_value();
  out_.push_back('{');
  has_items_.push_back(false);
}

void Writer::begin_array() {
  before_value();
  out_.push_back('[');
  has_items_.push_back(false);
}

void Writer::end_object() {
  const bool had = has_items_.back();
  has_items_.pop_back();
  if (had && style_ == Style::Pretty) newline_indent();
  out_.push_back('}');
}

void Writer::end_array() {
  const bool had = has_items_.back();
  has_items_.pop_back();
  if (had && style_ == Style::Pretty) newline_indent();
  out_.push_back(']');
}

void Writer::key(std::string_view k) {
  if (has_items_.back()) out_.push_back(',');
  has_items_.back() = true;
  if (style_ == Style::Pretty) newline_indent();
  write_escaped(out_, k);
  if (style_ == Style::Pretty) {
    out_.append(": ", 2);
  } else {
    out_.push_back(':');
  }
  after_key_ = true;
}

void Writer::null() {
  before_value();
  out_.append("null", 4);
}

void Writer::boolean(bool b) {
  before_value();
  if (b) {
    out_.append("true", 4);
  } else {
    out_.append("false", 5);
  }
}

void Writer::u64(std::uint64_t v) {
  before_value();
  char buf[kNumberBufferSize];
  out_.append(buf, format_u64(v, buf));
}

void Writer::i64(std::int64_t v) {
  before_value();
  char buf[kNumberBufferSize];
  out_.append(buf, format_i64(v, buf));
}

void Writer::f64(double v) {
  before_value();
  char buf[kNumberBufferSize];
  out_.append(buf, format_f64(v, buf, sign_));
}

void Writer::f32(float v) {
  before_value();
  char buf[kNumberBufferSize];
  out_.append(buf, format_f32(v, buf, sign_));
}

void Writer::string(std::string_view s) {
  before_value();
  write_escaped(out_, s);
}

void Writer::value(const Value& v) {
  switch (v.kind()) {
    case Kind::Null:
      null();
      return;
    case Kind::Bool:
      boolean(v.as_bool());
      return;
    case Kind::Number:
      switch (v.number_kind()) {
        case NumberKind::U64:
          u64(v.raw_u64());
          return;
        case NumberKind::I64:
          i64(v.raw_i64());
          return;
        case NumberKind::F64:
          f64(v.raw_f64());
          return;
      }
      return;
    case Kind::String:
      string(v.as_string());
      return;
    case Kind::Array:
      begin_array();
      for (const Value& e : v.as_array()) value(e);
      end_array();
      return;
    case Kind::Object:
      begin_object();
      for (const Member& m : v.as_object()) {
        key(m.key);
        value(m.value);
      }
      end_object();
      return;
  }
}

void write_json_compact(const Value& v, std::string& out) {
  Writer w(out, Style::Compact);
  w.value(v);
}

void write_json_pretty(const Value& v, std::string& out) {
  Writer w(out, Style::Pretty);
  w.value(v);
}

std::string to_string(const Value& v, Style style) {
  std::string out;
  Writer w(out, style);
  w.value(v);
  return out;
}

void json_map_append(Object& target, Object&& added) {
  for (Member& m : added) target.insert_or_assign(std::move(m.key), std::move(m.value));
  added.clear();
}

}  // namespace av::json
