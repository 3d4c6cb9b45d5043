#include "cms/lut_file.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/ascii.h"
#include "core/checked.h"
#include "core/float_text.h"
#include "core/saturate.h"
#include "core/utf8.h"

namespace av::cms {
namespace {

// ---------------------------------------------------------------------------
// Text helpers: code points, Unicode white space, tokens and lines.

// Decodes the code point at s[i] and advances i. Bytes that do not start a
// well-formed sequence (possible when a caller hands us raw bytes) count as
// one non-space unit each.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const core::Utf8Step step = core::utf8_step(p + i, p + s.size());
  if (!step.valid) {
    ++i;
    return U'\uFFFD';
  }
  i += step.length;
  return step.code_point;
}

std::string_view trim_start(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t j = i;
    if (!core::is_unicode_space(next_code_point(s, j))) break;
    i = j;
  }
  return s.substr(i);
}

std::string_view trim(std::string_view s) {
  s = trim_start(s);
  std::size_t end = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    if (!core::is_unicode_space(next_code_point(s, i))) end = i;
  }
  return s.substr(0, end);
}

// Pieces of a text between runs of Unicode white space.
class Tokens {
 public:
  explicit Tokens(std::string_view s) : s_(s) {}
  bool next(std::string_view& token) {
    // Skip spaces.
    while (pos_ < s_.size()) {
      std::size_t j = pos_;
      if (!core::is_unicode_space(next_code_point(s_, j))) break;
      pos_ = j;
    }
    if (pos_ >= s_.size()) return false;
    const std::size_t start = pos_;
    while (pos_ < s_.size()) {
      std::size_t j = pos_;
      if (core::is_unicode_space(next_code_point(s_, j))) break;
      pos_ = j;
    }
    token = s_.substr(start, pos_ - start);
    return true;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

// The lines shared by the .cube and .3dl readers: split at line feeds, a
// carriage return before the feed dropped, "#" comments cut off, trimmed,
// empty lines skipped.
class Lines {
 public:
  explicit Lines(std::string_view s) : s_(s) {}
  bool next(std::string_view& line) {
    while (pos_ <= s_.size() && !done_) {
      const std::size_t nl = s_.find('\n', pos_);
      std::string_view raw;
      if (nl == std::string_view::npos) {
        raw = s_.substr(pos_);
        done_ = true;
      } else {
        raw = s_.substr(pos_, nl - pos_);
        pos_ = nl + 1;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      }
      const std::size_t hash = raw.find('#');
      if (hash != std::string_view::npos) raw = raw.substr(0, hash);
      raw = trim(raw);
      if (!raw.empty()) {
        line = raw;
        return true;
      }
    }
    return false;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
  bool done_ = false;
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A number in the decimal grammar: optional sign, digits with an optional
// point (at least one digit), an optional exponent; or "inf", "infinity",
// "nan" in any letter case. Values beyond the type's range become infinite,
// values below its smallest subnormal become zero, as the nearest rounding
// of the exact decimal gives.
template <typename F>
std::optional<F> parse_number(std::string_view t) {
  if (t.empty()) return std::nullopt;
  bool negative = false;
  std::size_t i = 0;
  if (t[0] == '+' || t[0] == '-') {
    negative = t[0] == '-';
    i = 1;
  }
  const std::string_view body = t.substr(i);
  if (core::ascii_iequals(body, "inf") || core::ascii_iequals(body, "infinity")) {
    return negative ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
  }
  if (core::ascii_iequals(body, "nan")) return std::numeric_limits<F>::quiet_NaN();

  // Check the grammar, noting where the significant digits start.
  std::size_t k = 0;
  const std::size_t int_begin = k;
  while (k < body.size() && is_digit(body[k])) ++k;
  const std::size_t int_end = k;
  std::size_t frac_begin = k;
  std::size_t frac_end = k;
  if (k < body.size() && body[k] == '.') {
    ++k;
    frac_begin = k;
    while (k < body.size() && is_digit(body[k])) ++k;
    frac_end = k;
  }
  if (int_end == int_begin && frac_end == frac_begin) return std::nullopt;
  std::int64_t exponent = 0;
  if (k < body.size() && (body[k] == 'e' || body[k] == 'E')) {
    ++k;
    bool exp_negative = false;
    if (k < body.size() && (body[k] == '+' || body[k] == '-')) {
      exp_negative = body[k] == '-';
      ++k;
    }
    const std::size_t exp_begin = k;
    while (k < body.size() && is_digit(body[k])) {
      if (exponent < 1000000000) exponent = exponent * 10 + (body[k] - '0');
      ++k;
    }
    if (k == exp_begin) return std::nullopt;
    if (exp_negative) exponent = -exponent;
  }
  if (k != body.size()) return std::nullopt;

  F value{};
  const auto r =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (r.ec == std::errc() && r.ptr == body.data() + body.size()) {
    return negative ? -value : value;
  }
  if (r.ec != std::errc::result_out_of_range) return std::nullopt;
  // Out of range: decide between overflow and underflow by the decimal
  // magnitude of the first significant digit.
  std::int64_t magnitude = 0;
  bool found = false;
  for (std::size_t d = int_begin; d < int_end && !found; ++d) {
    if (body[d] != '0') {
      magnitude = static_cast<std::int64_t>(int_end - d) - 1;
      found = true;
    }
  }
  for (std::size_t d = frac_begin; d < frac_end && !found; ++d) {
    if (body[d] != '0') {
      magnitude = -static_cast<std::int64_t>(d - frac_begin) - 1;
      found = true;
    }
  }
  const F result = found && magnitude + exponent >= 0 ? std::numeric_limits<F>::infinity() : F(0);
  return negative ? -result : result;
}

// An unsigned decimal integer: an optional "+", then digits only, in 64 bits.
std::optional<std::uint64_t> parse_u64(std::string_view t) {
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : t) {
    if (!is_digit(c)) return std::nullopt;
    if (__builtin_mul_overflow(v, std::uint64_t{10}, &v)) return std::nullopt;
    if (__builtin_add_overflow(v, static_cast<std::uint64_t>(c - '0'), &v)) return std::nullopt;
  }
  return v;
}

std::string strip_quotes(std::string_view s) {
  while (!s.empty() && s.front() == '"') s.remove_prefix(1);
  while (!s.empty() && s.back() == '"') s.remove_suffix(1);
  return std::string(s);
}

// Fractional grid value of index i on a 33-point axis (exactly i/32).
inline float grid33(std::uint64_t i) {
  return static_cast<float>(i) * 0.03125f;
}

constexpr std::uint64_t kOneDimGrid = 33;

// A 1D table of m entries (validated) spread over a 33-point cube.
Lut3d cube_from_1d(std::string title, const std::vector<float>& entries, std::uint64_t m,
                   const std::array<float, 3>& dmin, const std::array<float, 3>& dmax) {
  Lut3d lut;
  lut.title = std::move(title);
  lut.size = kOneDimGrid;
  lut.data.resize(kOneDimGrid * kOneDimGrid * kOneDimGrid * 3);
  const float last = static_cast<float>(m - 1);
  auto channel = [&](std::uint64_t index, int c) {
    const float x = grid33(index);
    float t = (x - dmin[c]) / (dmax[c] - dmin[c]);
    if (!std::isfinite(t)) t = 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float p = t * last;
    std::uint64_t i = core::saturating_cast<std::uint64_t>(std::floor(p));
    if (i > m - 2) i = m - 2;
    const float f = p - static_cast<float>(i);
    const float a = entries[i * 3 + static_cast<std::uint64_t>(c)];
    const float b = entries[(i + 1) * 3 + static_cast<std::uint64_t>(c)];
    float out = a * (1.0f - f) + b * f;
    out = out < 0.0f ? 0.0f : (out > 1.0f ? 1.0f : out);
    return out;
  };
  std::size_t pos = 0;
  for (std::uint64_t b = 0; b < kOneDimGrid; ++b) {
    for (std::uint64_t g = 0; g < kOneDimGrid; ++g) {
      for (std::uint64_t r = 0; r < kOneDimGrid; ++r) {
        lut.data[pos++] = channel(r, 0);
        lut.data[pos++] = channel(g, 1);
        lut.data[pos++] = channel(b, 2);
      }
    }
  }
  return lut;
}

void append_fixed6(std::string& out, float v) {
  if (std::isnan(v)) {
    out.append("NaN");
  } else if (std::isinf(v)) {
    out.append(v < 0 ? "-inf" : "inf");
  } else {
    // The exact value of the float rounded to six decimals.
    fmt::format_to(std::back_inserter(out), "{:.6f}", static_cast<double>(v));
  }
}

// Reads the remaining tokens, skipping those that are not numbers: the
// first ones fill `out`, and the count of all numbers is returned.
template <typename F>
std::size_t read_numbers(Tokens& tokens, std::span<F> out) {
  std::size_t count = 0;
  std::string_view t;
  while (tokens.next(t)) {
    if (auto x = parse_number<F>(t)) {
      if (count < out.size()) out[count] = *x;
      ++count;
    }
  }
  return count;
}

core::Err<LutError> fail(std::string message) {
  return core::Err{LutError{std::move(message)}};
}

// Three numbers among the tokens of `rest`; the error names `line`.
core::Result<std::array<float, 3>, LutError> parse_float_triple(std::string_view rest,
                                                                std::string_view line) {
  std::array<float, 3> v{};
  Tokens tokens(rest);
  if (read_numbers<float>(tokens, v) != 3) return fail(fmt::format("bad line `{}`", line));
  return v;
}

}  // namespace

std::optional<std::string_view> xml_tag_text(std::string_view text, std::string_view tag) {
  const std::string open = "<" + std::string(tag) + ">";
  const std::string close = "</" + std::string(tag) + ">";
  const std::size_t a = text.find(open);
  if (a == std::string_view::npos) return std::nullopt;
  const std::size_t begin = a + open.size();
  const std::size_t b = text.find(close, begin);
  if (b == std::string_view::npos) return std::nullopt;
  return text.substr(begin, b - begin);
}

LutResult lut3d_finish(Lut3d lut) {
  if (lut.size < 2 || lut.size > 129) {
    return fail(fmt::format("unsupported LUT size {}", lut.size));
  }
  const std::uint64_t entries = lut.size * lut.size * lut.size;
  if (lut.data.size() != entries * 3) {
    return fail(fmt::format("expected {} entries, found {}", entries, lut.data.size() / 3));
  }
  for (float v : lut.data) {
    if (!std::isfinite(v)) return fail("non-finite LUT value");
  }
  return lut;
}

LutResult parse_cube(std::string_view text) {
  std::string title;
  std::uint64_t size3d = 0;  // 0: not given
  std::uint64_t size1d = 0;
  std::vector<float> data;
  std::array<float, 3> dmin{0.0f, 0.0f, 0.0f};
  std::array<float, 3> dmax{1.0f, 1.0f, 1.0f};

  Lines lines(text);
  std::string_view line;
  while (lines.next(line)) {
    Tokens tokens(line);
    std::string_view first;
    tokens.next(first);  // a non-empty trimmed line always has a token
    const std::string_view rest = line.substr(first.size());
    if (first == "TITLE") {
      title = strip_quotes(trim(line.substr(5)));
    } else if (first == "DOMAIN_MIN" || first == "DOMAIN_MAX") {
      AV_TRY_ASSIGN(first == "DOMAIN_MIN" ? dmin : dmax, parse_float_triple(rest, line));
    } else if (first == "LUT_3D_SIZE" || first == "LUT_1D_SIZE") {
      std::string_view next;
      std::optional<std::uint64_t> n;
      if (tokens.next(next)) n = parse_u64(next);
      if (!n) {
        return fail(first == "LUT_3D_SIZE" ? "bad LUT_3D_SIZE" : "bad LUT_1D_SIZE");
      }
      (first == "LUT_3D_SIZE" ? size3d : size1d) = *n;
    } else if (first == "LUT_3D_INPUT_RANGE" || first == "LUT_1D_INPUT_RANGE") {
      float v[2] = {0.0f, 0.0f};
      if (read_numbers<float>(tokens, v) == 2) {
        dmin = {v[0], v[0], v[0]};
        dmax = {v[1], v[1], v[1]};
      }
    } else if (is_digit(first[0]) || first[0] == '+' || first[0] == '-' || first[0] == '.') {
      const auto x0 = parse_number<float>(first);
      if (!x0) return fail(fmt::format("bad number in `{}`", line));
      float v[3] = {*x0, 0.0f, 0.0f};
      if (1 + read_numbers<float>(tokens, std::span<float>(v + 1, 2)) != 3)
        return fail(fmt::format("bad data line `{}`", line));
      data.insert(data.end(), v, v + 3);
    }
    // Anything else (other keywords, plain text) is ignored.
  }

  bool domain_ok = true;
  for (int c = 0; c < 3; ++c) {
    if (!std::isfinite(dmin[c]) || !std::isfinite(dmax[c]) || !(dmin[c] < dmax[c])) {
      domain_ok = false;
    }
  }
  if (!domain_ok) {
    if (size3d == 0 && size1d < 2) return fail("no LUT_3D_SIZE in .cube file");
    return fail(fmt::format("DOMAIN_MIN {} must lie below DOMAIN_MAX {}",
                            core::float_debug_text(dmin), core::float_debug_text(dmax)));
  }
  if (size3d != 0) {
    Lut3d lut;
    lut.title = std::move(title);
    lut.data = std::move(data);
    lut.size = size3d;
    lut.domain_min = dmin;
    lut.domain_max = dmax;
    return lut3d_finish(std::move(lut));
  }
  if (size1d < 2) return fail("no LUT_3D_SIZE in .cube file");
  const auto values = core::checked_mul(size1d, 3);
  if (!values) return fail(fmt::format("unsupported 1D LUT size {}", size1d));
  if (data.size() != *values) return fail("no LUT_3D_SIZE in .cube file");
  return lut3d_finish(cube_from_1d(std::move(title), data, size1d, dmin, dmax));
}

LutResult parse_look(std::string_view text) {
  const auto size_text = xml_tag_text(text, "size");
  std::optional<std::uint64_t> n;
  if (size_text) n = parse_u64(trim(strip_quotes(trim(*size_text))));
  if (!n) return fail("no <size> in .look");
  if (*n < 2 || *n > 129) return fail(fmt::format("unsupported LUT size {}", *n));
  const auto data_text = xml_tag_text(text, "data");
  if (!data_text) return fail("no <data> in .look");

  auto hex_value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<float> floats;
  floats.reserve(data_text->size() / 8);
  int high = -1;
  std::uint8_t word[4];
  int filled = 0;
  for (char c : *data_text) {
    const int h = hex_value(c);
    if (h < 0) continue;
    if (high < 0) {
      high = h;
      continue;
    }
    word[filled++] = static_cast<std::uint8_t>(high * 16 + h);
    high = -1;
    if (filled == 4) {
      const std::uint32_t bits =
          static_cast<std::uint32_t>(word[0]) | (static_cast<std::uint32_t>(word[1]) << 8) |
          (static_cast<std::uint32_t>(word[2]) << 16) | (static_cast<std::uint32_t>(word[3]) << 24);
      float f;
      std::memcpy(&f, &bits, sizeof f);
      floats.push_back(f);
      filled = 0;
    }
  }

  Lut3d lut;
  lut.size = *n;
  const std::uint64_t entries = *n * *n * *n;
  if (floats.size() == entries * 4) {
    lut.data.reserve(entries * 3);
    for (std::uint64_t e = 0; e < entries; ++e) {
      lut.data.insert(lut.data.end(), floats.begin() + static_cast<std::ptrdiff_t>(e * 4),
                      floats.begin() + static_cast<std::ptrdiff_t>(e * 4 + 3));
    }
  } else {
    lut.data = std::move(floats);
  }
  if (auto title = xml_tag_text(text, "title")) lut.title = std::string(*title);
  return lut3d_finish(std::move(lut));
}

LutResult parse_3dl(std::string_view text) {
  std::vector<double> values;  // three per entry
  Lines lines(text);
  std::string_view line;
  while (lines.next(line)) {
    const char c = line[0];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) continue;
    double v[3] = {0.0, 0.0, 0.0};
    Tokens tokens(line);
    if (read_numbers<double>(tokens, v) == 3) values.insert(values.end(), v, v + 3);
  }

  const std::uint64_t n = values.size() / 3;
  const double root = std::round(std::cbrt(static_cast<double>(n)));
  const std::uint64_t s = core::saturating_cast<std::uint64_t>(root);
  const auto cube = core::checked_product(s, s, s);
  if (s <= 1 || !cube || *cube != n) return fail(fmt::format("{} rows is not a cube", n));

  Lut3d lut;
  lut.size = s;
  if (s > 129) return lut3d_finish(std::move(lut));  // reports the size; no table needed

  double largest = -std::numeric_limits<double>::infinity();
  for (double v : values) {
    if (v > largest) largest = v;  // NaN never compares greater
  }
  double scale;
  if (largest <= 1.0) {
    scale = 1.0;
  } else if (largest <= 1023.0) {
    scale = 1023.0;
  } else if (largest <= 4095.0) {
    scale = 4095.0;
  } else if (largest <= 16383.0) {
    scale = 16383.0;
  } else if (largest <= 65535.0) {
    scale = 65535.0;
  } else {
    scale = largest;
  }

  lut.data.resize(n * 3);
  for (std::uint64_t k = 0; k < n; ++k) {
    // The file lists blue fastest; storage has red fastest.
    const std::uint64_t red = k / (s * s);
    const std::uint64_t green = (k / s) % s;
    const std::uint64_t blue = k % s;
    const std::uint64_t pos = (red + s * green + s * s * blue) * 3;
    for (std::uint64_t c = 0; c < 3; ++c) {
      lut.data[pos + c] = static_cast<float>(values[k * 3 + c] / scale);
    }
  }
  return lut3d_finish(std::move(lut));
}

LutResult parse_lut_file(std::string_view file_name, std::span<const std::uint8_t> contents) {
  std::string name(file_name);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::string text = core::utf8_lossy(contents);
  auto ends_with = [&](std::string_view suffix) {
    return name.size() >= suffix.size() &&
           std::string_view(name).substr(name.size() - suffix.size()) == suffix;
  };
  if (ends_with(".3dl")) return parse_3dl(text);
  if (ends_with(".look")) return parse_look(text);
  const std::string_view body = trim_start(text);
  if (!body.empty() && body.front() == '<') return parse_look(text);
  return parse_cube(text);
}

std::string lut3d_to_cube_text(const Lut3d& lut) {
  std::string out;
  out.reserve(32 + lut.title.size() + lut.data.size() * 10);
  if (!lut.title.empty()) {
    // The title must stay on its line: a line break in it (possible in
    // titles read from .look files) would turn the rest of the title into
    // data or keyword lines. Line breaks become spaces, double quotes single
    // quotes. A "#" would start a comment and cut the title short when read
    // back; it is written as the fullwidth number sign (U+FF03).
    out.append("TITLE \"");
    for (char c : lut.title) {
      if (c == '"') {
        out.push_back('\'');
      } else if (c == '#') {
        out.append("\xEF\xBC\x83");
      } else if (c == '\n' || c == '\r') {
        out.push_back(' ');
      } else {
        out.push_back(c);
      }
    }
    out.append("\"\n");
  }
  out.append(fmt::format("LUT_3D_SIZE {}\n", lut.size));
  // A domain other than 0..1 is part of the table's meaning: without these
  // lines it would be read back as 0..1 and change every colour.
  if (lut.domain_min != std::array<float, 3>{0.0f, 0.0f, 0.0f} ||
      lut.domain_max != std::array<float, 3>{1.0f, 1.0f, 1.0f}) {
    for (const auto& [keyword, values] :
         {std::pair{"DOMAIN_MIN", lut.domain_min}, std::pair{"DOMAIN_MAX", lut.domain_max}}) {
      out.append(keyword);
      for (float v : values) {
        out.push_back(' ');
        out.append(core::float_debug_text(v));
      }
      out.push_back('\n');
    }
  }
  for (std::size_t i = 0; i < lut.data.size(); i += 3) {
    const std::size_t end = i + 3 < lut.data.size() ? i + 3 : lut.data.size();
    for (std::size_t k = i; k < end; ++k) {
      if (k != i) out.push_back(' ');
      append_fixed6(out, lut.data[k]);
    }
    out.push_back('\n');
  }
  return out;
}

Lut3d lut3d_identity(std::uint64_t n) {
  Lut3d lut;
  lut.title = "Identity";
  lut.size = n;
  lut.data.resize(core::checked_size(n, n, n, 3));
  const float d = n >= 3 ? static_cast<float>(n - 1) : 1.0f;
  auto coord = [&](std::uint64_t i) {
    const float v = static_cast<float>(i) / d;
    return v < 1.0f ? v : 1.0f;
  };
  std::size_t pos = 0;
  for (std::uint64_t b = 0; b < n; ++b) {
    for (std::uint64_t g = 0; g < n; ++g) {
      for (std::uint64_t r = 0; r < n; ++r) {
        lut.data[pos++] = coord(r);
        lut.data[pos++] = coord(g);
        lut.data[pos++] = coord(b);
      }
    }
  }
  return lut;
}

}  // namespace av::cms
