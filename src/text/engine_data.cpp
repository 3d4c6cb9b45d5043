#include "text/engine_data.h"

#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/saturate.h"
#include "core/utf8.h"

namespace av::text {

const EngineValue* EngineValue::find(std::string_view key) const {
  if (const auto* d = std::get_if<Dict>(&v)) {
    for (const auto& [k, value] : d->entries) {
      if (k == key) return &value;
    }
  }
  return nullptr;
}

std::string EngineDataError::text() const { return fmt::format("{} at byte {}", message, offset); }

namespace {

using ParseResult = core::Result<EngineValue, EngineDataError>;

bool is_space(std::uint8_t b) { return b == 0x00 || b == 0x09 || b == 0x0A || b == 0x0D || b == 0x20; }
bool is_delim(std::uint8_t b) {
  return b == 0x09 || b == 0x0A || b == 0x0D || b == 0x20 || b == '(' || b == '/' || b == '<' ||
         b == '>' || b == '[' || b == ']';
}

core::Err<EngineDataError> fail(std::string_view message, std::size_t offset) {
  return core::Err{EngineDataError{std::string(message), offset}};
}

void skip_space(EngineParser& p) {
  while (p.pos < p.bytes.size() && is_space(p.bytes[p.pos])) ++p.pos;
}

std::string read_name(EngineParser& p) {
  const std::size_t start = p.pos;
  while (p.pos < p.bytes.size() && !is_delim(p.bytes[p.pos])) ++p.pos;
  return core::utf8_lossy(p.bytes.subspan(start, p.pos - start));
}

bool valid_utf8(std::span<const std::uint8_t> b) {
  const auto* q = b.data();
  const auto* end = q + b.size();
  while (q < end) {
    const auto st = core::utf8_step(q, end);
    if (!st.valid) return false;
    q += st.length;
  }
  return true;
}

std::string decode_string(const std::vector<std::uint8_t>& raw) {
  std::string out;
  if (raw.size() >= 2 && raw[0] == 0xFE && raw[1] == 0xFF) {
    const std::size_t n = (raw.size() - 2) / 2;
    for (std::size_t i = 0; i < n; ++i) {
      char32_t u = static_cast<char32_t>((raw[2 + 2 * i] << 8) | raw[3 + 2 * i]);
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
        const char32_t lo = static_cast<char32_t>((raw[4 + 2 * i] << 8) | raw[5 + 2 * i]);
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
          u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
          ++i;
        }
      }
      if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
      core::append_utf8(out, u);
    }
    return out;
  }
  for (std::uint8_t b : raw) core::append_utf8(out, b);
  return out;
}

// The float syntax: sign, digits with an optional fraction (not both
// missing), optional exponent; or inf, infinity, nan in any case.
std::optional<double> parse_float(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::string lower;
  for (std::size_t k = i; k < t.size(); ++k) {
    const char c = t[k];
    lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  const bool neg = !t.empty() && t[0] == '-';
  if (lower == "inf" || lower == "infinity") return neg ? -INFINITY : INFINITY;
  if (lower == "nan") return std::nan("");
  std::size_t digits = 0, frac = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++frac;
  }
  if (digits == 0 && frac == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++exp;
    if (exp == 0) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  // from_chars takes no leading "+".
  std::string_view body = t;
  if (!body.empty() && body[0] == '+') body.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(body.data(), body.data() + body.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow to infinity, underflow to zero, as decimal reading does.
    const std::string s(body);
    return std::strtod(s.c_str(), nullptr);
  }
  if (r.ec != std::errc() || r.ptr != body.data() + body.size()) return std::nullopt;
  return v;
}

std::optional<std::int64_t> parse_integer(std::string_view t) {
  std::string_view d = t;
  if (!d.empty() && (d[0] == '+' || d[0] == '-')) d.remove_prefix(1);
  if (d.empty()) return std::nullopt;
  for (char c : d) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::int64_t v = 0;
  std::string_view body = t[0] == '+' ? t.substr(1) : t;
  const auto r = std::from_chars(body.data(), body.data() + body.size(), v);
  if (r.ec != std::errc() || r.ptr != body.data() + body.size()) return std::nullopt;
  return v;
}

}  // namespace

ParseResult engine_data_parse(EngineParser& p, unsigned depth) {
  if (depth > kEngineDataMaxDepth) return fail("nesting too deep", p.pos);
  skip_space(p);
  const auto& b = p.bytes;
  if (p.pos >= b.size()) return fail("unexpected end", p.pos);
  const std::uint8_t c = b[p.pos];
  if (c == '(') {
    ++p.pos;
    std::vector<std::uint8_t> raw;
    while (true) {
      if (p.pos >= b.size()) return fail("unterminated string", p.pos);
      const std::uint8_t x = b[p.pos];
      if (x == '\\') {
        if (p.pos + 1 >= b.size()) {
          p.pos += 2;
          return fail("unterminated string", p.pos);
        }
        raw.push_back(b[p.pos + 1]);
        p.pos += 2;
        continue;
      }
      ++p.pos;
      if (x == ')') break;
      raw.push_back(x);
    }
    return EngineValue{EngineValue::String{decode_string(raw)}};
  }
  if (c == '/') {
    ++p.pos;
    return EngineValue{EngineValue::Name{read_name(p)}};
  }
  if (c == '<' && p.pos + 1 < b.size() && b[p.pos + 1] == '<') {
    p.pos += 2;
    EngineValue::Dict dict;
    while (true) {
      skip_space(p);
      if (p.pos >= b.size()) return fail("unterminated dictionary", p.pos);
      if (b[p.pos] == '/') {
        ++p.pos;
        std::string key = read_name(p);
        auto value = engine_data_parse(p, depth + 1);
        if (!value) return core::Err{std::move(value).error()};
        dict.entries.push_back({std::move(key), std::move(value).value()});
      } else if (b[p.pos] == '>' && p.pos + 1 < b.size() && b[p.pos + 1] == '>') {
        p.pos += 2;
        return EngineValue{std::move(dict)};
      } else {
        return fail("expected key", p.pos);
      }
    }
  }
  if (c == '[') {
    ++p.pos;
    EngineValue::Array arr;
    while (true) {
      skip_space(p);
      if (p.pos >= b.size()) return fail("unterminated array", p.pos);
      if (b[p.pos] == ']') {
        ++p.pos;
        return EngineValue{std::move(arr)};
      }
      auto item = engine_data_parse(p, depth + 1);
      if (!item) return core::Err{std::move(item).error()};
      arr.items.push_back(std::move(item).value());
    }
  }
  // A bare token.
  const std::size_t start = p.pos;
  while (p.pos < b.size() && !is_delim(b[p.pos])) ++p.pos;
  const auto tok_bytes = b.subspan(start, p.pos - start);
  if (tok_bytes.empty() || !valid_utf8(tok_bytes)) {
    ++p.pos;
    return fail("unexpected byte", p.pos);
  }
  const std::string_view tok(reinterpret_cast<const char*>(tok_bytes.data()), tok_bytes.size());
  if (tok == "true") return EngineValue{true};
  if (tok == "false") return EngineValue{false};
  if (tok.find_first_of(".eE") != std::string_view::npos) {
    if (auto f = parse_float(tok)) return EngineValue{*f};
    return fail("bad number", p.pos);
  }
  if (auto i = parse_integer(tok)) return EngineValue{*i};
  if (auto f = parse_float(tok)) return EngineValue{*f};
  return fail("bad token", p.pos);
}

core::Result<EngineValue, EngineDataError> engine_data_parse(std::span<const std::uint8_t> bytes) {
  EngineParser p{bytes, 0};
  return engine_data_parse(p, 0);
}

namespace {

void put(std::vector<std::uint8_t>& out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }
void tabs(std::vector<std::uint8_t>& out, unsigned n) { out.insert(out.end(), n, '\t'); }

bool holds_containers(const EngineValue::Array& a) {
  for (const auto& e : a.items) {
    if (std::holds_alternative<EngineValue::Dict>(e.v) || std::holds_alternative<EngineValue::Array>(e.v)) {
      return true;
    }
  }
  return false;
}

std::string real_text(double r) {
  if (!std::isfinite(r)) return "0.0";
  if (std::trunc(r) == r && std::fabs(r) < 1e15) return fmt::format("{:.1f}", r);
  std::string s = fmt::format("{:.5f}", r);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (s == "0." || s == "-0.") return "0.0";
  if (s.starts_with("0.")) return s.substr(1);
  if (s.starts_with("-0.")) return "-" + s.substr(2);
  return s;
}

void write_string(const std::string& text, std::vector<std::uint8_t>& out) {
  out.push_back('(');
  out.push_back(0xFE);
  out.push_back(0xFF);
  const std::u32string cps =
      core::decode_utf8_lossy({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  auto unit = [&out](std::uint16_t u) {
    for (std::uint8_t byte : {static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u & 0xFF)}) {
      if (byte == 0x28 || byte == 0x29 || byte == 0x5C) out.push_back('\\');
      out.push_back(byte);
    }
  };
  for (char32_t c : cps) {
    if (c >= 0x10000) {
      unit(static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
      unit(static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      unit(static_cast<std::uint16_t>(c));
    }
  }
  out.push_back(')');
}

}  // namespace

void engine_data_write(const EngineValue& value, unsigned d, std::vector<std::uint8_t>& out) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, EngineValue::Dict>) {
          put(out, "<<\n");
          for (const auto& [key, v] : x.entries) {
            tabs(out, d + 1);
            out.push_back('/');
            put(out, key);
            const auto* arr = std::get_if<EngineValue::Array>(&v.v);
            if (std::holds_alternative<EngineValue::Dict>(v.v) || (arr && holds_containers(*arr))) {
              out.push_back('\n');
              tabs(out, d + 1);
            } else {
              out.push_back(' ');
            }
            engine_data_write(v, d + 1, out);
            out.push_back('\n');
          }
          tabs(out, d);
          put(out, ">>");
        } else if constexpr (std::is_same_v<T, EngineValue::Array>) {
          if (holds_containers(x)) {
            put(out, "[\n");
            for (const auto& e : x.items) {
              tabs(out, d);
              engine_data_write(e, d, out);
              out.push_back('\n');
            }
            tabs(out, d);
            out.push_back(']');
          } else {
            out.push_back('[');
            for (const auto& e : x.items) {
              out.push_back(' ');
              engine_data_write(e, d, out);
            }
            put(out, " ]");
          }
        } else if constexpr (std::is_same_v<T, EngineValue::String>) {
          write_string(x.text, out);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          put(out, std::to_string(x));
        } else if constexpr (std::is_same_v<T, double>) {
          put(out, real_text(x));
        } else if constexpr (std::is_same_v<T, bool>) {
          put(out, x ? "true" : "false");
        } else {
          out.push_back('/');
          put(out, x.text);
        }
      },
      value.v);
}

std::vector<std::uint8_t> engine_data_to_text(const EngineValue& value) {
  std::vector<std::uint8_t> out{'\n', '\n'};
  engine_data_write(value, 0, out);
  out.push_back('\n');
  return out;
}

std::optional<std::vector<EngineEntry>> engine_data_parse_dict_body(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> buf;
  buf.reserve(bytes.size() + 4);
  buf.push_back('<');
  buf.push_back('<');
  buf.insert(buf.end(), bytes.begin(), bytes.end());
  buf.push_back('>');
  buf.push_back('>');
  auto r = engine_data_parse(buf);
  if (!r) return std::nullopt;
  auto* d = std::get_if<EngineValue::Dict>(&r->v);
  if (!d) return std::nullopt;
  return std::move(d->entries);
}

std::vector<std::string> engine_data_font_names(const EngineValue* value) {
  std::vector<std::string> out;
  const auto* arr = value ? std::get_if<EngineValue::Array>(&value->v) : nullptr;
  if (!arr) return out;
  for (const auto& e : arr->items) {
    const EngineValue* name = e.find("Name");
    if (name) {
      if (const auto* s = std::get_if<EngineValue::String>(&name->v)) {
        out.push_back(s->text);
        continue;
      }
      if (const auto* n = std::get_if<EngineValue::Name>(&name->v)) {
        out.push_back(n->text);
        continue;
      }
    }
    out.emplace_back();
  }
  return out;
}

std::optional<std::size_t> engine_data_sheet_parent(const EngineValue* dict,
                                                    const std::vector<std::string>& names,
                                                    std::size_t count, std::size_t own_index) {
  if (!dict || !std::holds_alternative<EngineValue::Dict>(dict->v)) return std::nullopt;
  if (const EngineValue* parent = dict->find("Parent")) {
    std::optional<std::int64_t> cand;
    if (const auto* i = std::get_if<std::int64_t>(&parent->v)) cand = *i;
    if (const auto* r = std::get_if<double>(&parent->v)) cand = core::saturating_cast<std::int64_t>(*r);
    if (cand) {
      if (*cand >= 0 && static_cast<std::uint64_t>(*cand) < count &&
          static_cast<std::uint64_t>(*cand) != own_index) {
        return static_cast<std::size_t>(*cand);
      }
      return std::nullopt;
    }
  }
  if (const EngineValue* name = dict->find("Name")) {
    const std::string* text = nullptr;
    if (const auto* s = std::get_if<EngineValue::String>(&name->v)) text = &s->text;
    if (const auto* n = std::get_if<EngineValue::Name>(&name->v)) text = &n->text;
    if (text && !names.empty()) {
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == *text) {
          if (i != own_index) return i;
          return std::nullopt;
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace av::text
