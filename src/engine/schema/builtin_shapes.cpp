#include "engine/schema/builtin_shapes.h"

#include <charconv>
#include <cmath>

#include <numbers>
#include <optional>
#include <span>
#include <system_error>

#include <fmt/format.h>

#include "core/utf8.h"

namespace av::engine {
namespace {

using doc::Knot;
using doc::Path;
using doc::PathOp;
using doc::Point;
using doc::Subpath;

using ParseResult = core::Result<Path, std::string>;

// Tokens of the text: runs of non-space, with "," counting as space and "!"
// always a token of its own.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) { advance(); }

  bool done() const { return !current_; }
  std::string_view peek() const { return *current_; }
  std::string_view take() {
    const std::string_view t = *current_;
    advance();
    return t;
  }

 private:
  // Length of the character at pos, and whether it separates tokens.
  std::pair<std::size_t, bool> step(std::size_t pos) const {
    const auto* p = reinterpret_cast<const unsigned char*>(text_.data());
    const auto s = core::utf8_step(p + pos, p + text_.size());
    const bool space = s.valid && (s.code_point == U',' || core::is_unicode_space(s.code_point));
    return {s.length, space};
  }

  void advance() {
    while (pos_ < text_.size()) {
      const auto [len, space] = step(pos_);
      if (!space) break;
      pos_ += len;
    }
    if (pos_ >= text_.size()) {
      current_.reset();
      return;
    }
    const std::size_t start = pos_;
    if (text_[pos_] == '!') {
      ++pos_;
    } else {
      while (pos_ < text_.size() && text_[pos_] != '!') {
        const auto [len, space] = step(pos_);
        if (space) break;
        pos_ += len;
      }
    }
    current_ = text_.substr(start, pos_ - start);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::optional<std::string_view> current_;
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A decimal literal: optional sign, digits with an optional fraction (at
// least one digit in all), optional exponent. No "inf", "nan" or hex.
bool looks_like_number(std::string_view t) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && is_digit(t[i])) ++i, ++digits;
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && is_digit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < n && is_digit(t[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == n;
}

// A token quoted in a message, as valid UTF-8 whatever its bytes.
std::string shown(std::string_view token) {
  return core::utf8_lossy(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(token.data()), token.size()));
}

class Parser {
 public:
  explicit Parser(std::string_view text) : tokens_(text) {}

  ParseResult run() {
    while (!tokens_.done()) {
      const std::string_view cmd = tokens_.take();
      std::optional<std::string> fault;
      if (cmd == "M") {
        fault = move_to();
      } else if (cmd == "L") {
        fault = line_to();
      } else if (cmd == "C") {
        fault = cubic_to();
      } else if (cmd == "Q") {
        fault = quad_to();
      } else if (cmd == "Z") {
        finish();
      } else if (cmd == "O") {
        fault = circle();
      } else if (cmd == "!") {
        pending_ = PathOp::Subtract;
      } else {
        fault = fmt::format("unknown command `{}`", shown(cmd));
      }
      if (fault) return core::Err{std::move(*fault)};
    }
    finish();
    if (done_.empty()) return core::Err{std::string("empty path")};
    Path path;
    path.subpaths = std::move(done_);
    return path;
  }

 private:
  bool next_is_number() const { return !tokens_.done() && looks_like_number(tokens_.peek()); }

  // Reads count numbers into out; a fault message otherwise.
  std::optional<std::string> numbers(double* out, int count) {
    for (int i = 0; i < count; ++i) {
      if (tokens_.done()) return std::string("unexpected end");
      const std::string_view t = tokens_.take();
      if (!looks_like_number(t)) return fmt::format("expected a number at `{}`", shown(t));
      if (++number_count_ > kPresetPathMaxNumbers) {
        return fmt::format("too many numbers (at most {})", kPresetPathMaxNumbers);
      }
      const std::string_view digits = t.front() == '+' ? t.substr(1) : t;
      double v = 0.0;
      const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v,
                                     std::chars_format::general);
      if (r.ec != std::errc{} || !std::isfinite(v) || std::fabs(v) > kPresetPathMaxMagnitude) {
        return fmt::format("number out of range at `{}`", shown(t));
      }
      out[i] = v;
    }
    return std::nullopt;
  }

  static Knot corner(Point p) { return Knot{p, p, p, false}; }

  std::optional<std::string> move_to() {
    finish();
    double v[2];
    if (auto f = numbers(v, 2)) return f;
    current_ = Subpath{};
    current_->op = pending_;
    pending_ = PathOp::Combine;
    current_->knots.push_back(corner({v[0], v[1]}));
    return std::nullopt;
  }

  std::optional<std::string> line_to() {
    if (!current_) return std::string("L before M");
    while (next_is_number()) {
      double v[2];
      if (auto f = numbers(v, 2)) return f;
      current_->knots.push_back(corner({v[0], v[1]}));
    }
    return std::nullopt;
  }

  std::optional<std::string> cubic_to() {
    if (!current_) return std::string("curve before M");
    while (next_is_number()) {
      double v[6];
      if (auto f = numbers(v, 6)) return f;
      current_->knots.back().out_ctrl = {v[0], v[1]};
      const Point end{v[4], v[5]};
      current_->knots.push_back(Knot{end, {v[2], v[3]}, end, false});
    }
    return std::nullopt;
  }

  // The quadratic segment as its exact cubic.
  std::optional<std::string> quad_to() {
    if (!current_) return std::string("curve before M");
    while (next_is_number()) {
      double v[4];
      if (auto f = numbers(v, 4)) return f;
      Knot& prev = current_->knots.back();
      const Point p0 = prev.anchor;
      const Point q{v[0], v[1]};
      const Point p{v[2], v[3]};
      prev.out_ctrl = {p0.x + 2.0 * (q.x - p0.x) / 3.0, p0.y + 2.0 * (q.y - p0.y) / 3.0};
      const Point in{p.x + 2.0 * (q.x - p.x) / 3.0, p.y + 2.0 * (q.y - p.y) / 3.0};
      current_->knots.push_back(Knot{p, in, p, false});
    }
    return std::nullopt;
  }

  std::optional<std::string> circle() {
    finish();
    double v[3];
    if (auto f = numbers(v, 3)) return f;
    const double cx = v[0], cy = v[1], r = v[2];
    const double k = 0.55228475 * r;
    Subpath s;
    s.closed = true;
    s.op = pending_;
    pending_ = PathOp::Combine;
    s.knots = {
        Knot{{cx, cy - r}, {cx - k, cy - r}, {cx + k, cy - r}, true},
        Knot{{cx + r, cy}, {cx + r, cy - k}, {cx + r, cy + k}, true},
        Knot{{cx, cy + r}, {cx + k, cy + r}, {cx - k, cy + r}, true},
        Knot{{cx - r, cy}, {cx - r, cy + k}, {cx - r, cy - k}, true},
    };
    done_.push_back(std::move(s));
    return std::nullopt;
  }

  // Closes the current subpath; a last knot back on the first merges into
  // it, keeping the closing segment's incoming handle.
  void finish() {
    if (!current_) return;
    Subpath s = std::move(*current_);
    current_.reset();
    if (s.knots.empty()) return;
    if (s.knots.size() >= 2) {
      const Knot& first = s.knots.front();
      const Knot& last = s.knots.back();
      if (std::fabs(last.anchor.x - first.anchor.x) <= 1e-9 &&
          std::fabs(last.anchor.y - first.anchor.y) <= 1e-9) {
        const Point in = last.in_ctrl;
        s.knots.pop_back();
        s.knots.front().in_ctrl = in;
      }
    }
    s.closed = true;
    done_.push_back(std::move(s));
  }

  Tokens tokens_;
  std::vector<Subpath> done_;
  std::optional<Subpath> current_;
  PathOp pending_ = PathOp::Combine;
  std::size_t number_count_ = 0;
};

std::string fixed3(double v) {
  return fmt::format("{:.3f}", v);
}

// "M x y L x y ... " over the points, each coordinate with three decimals.
void append_polygon(std::string& out, std::span<const Point> points) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    out += i == 0 ? "M " : "L ";
    out += fixed3(points[i].x);
    out += ' ';
    out += fixed3(points[i].y);
    out += ' ';
  }
}

std::string shout_path_text() {
  std::vector<Point> points;
  for (int i = 0; i < 28; ++i) {
    const double f = i % 2 == 0 ? 1.0 : 0.78;
    const double a = static_cast<double>(i) * std::numbers::pi / 14.0;
    points.push_back({50.0 + 50.0 * f * std::cos(a), 40.0 + 40.0 * f * std::sin(a)});
  }
  std::string out;
  append_polygon(out, points);
  out += "Z M 30 70 L 14 100 L 46 74 Z";
  return out;
}

std::string sun_path_text() {
  std::string out = "O 50 50 22 ";
  for (int i = 0; i < 12; ++i) {
    const double a = static_cast<double>(i) * 2.0 * std::numbers::pi / 12.0;
    const Point ray[3] = {{50.0 + 28.0 * std::cos(a - 0.12), 50.0 + 28.0 * std::sin(a - 0.12)},
                          {50.0 + 50.0 * std::cos(a), 50.0 + 50.0 * std::sin(a)},
                          {50.0 + 28.0 * std::cos(a + 0.12), 50.0 + 28.0 * std::sin(a + 0.12)}};
    append_polygon(out, ray);
    out += "Z ";
  }
  return out;
}

std::string flower_path_text() {
  std::string out;
  for (int i = 0; i < 6; ++i) {
    const double a = static_cast<double>(i) * 2.0 * std::numbers::pi / 6.0 - std::numbers::pi / 2.0;
    out += fmt::format("O {} {} 18 ", fixed3(50.0 + 30.0 * std::cos(a)),
                       fixed3(50.0 + 30.0 * std::sin(a)));
  }
  out += "O 50 50 20 ! O 50 50 9";
  return out;
}

using NamedTexts = std::vector<std::pair<std::string, std::string>>;

}  // namespace

core::Result<doc::Path, std::string> parse_preset_path(std::string_view text) {
  if (text.size() > kPresetPathMaxBytes) {
    return core::Err{
        fmt::format("path text too long ({} bytes, at most {})", text.size(), kPresetPathMaxBytes)};
  }
  return Parser(text).run();
}

std::string star_path_text(std::uint32_t points, double inner_ratio) {
  std::vector<Point> pts;
  const std::uint64_t count = std::uint64_t{2} * points;
  pts.reserve(static_cast<std::size_t>(count));
  const double n = static_cast<double>(points);
  for (std::uint64_t i = 0; i < count; ++i) {
    const double radius = i % 2 == 0 ? 50.0 : inner_ratio * 50.0;
    const double a = static_cast<double>(i) * std::numbers::pi / n - std::numbers::pi / 2.0;
    pts.push_back({50.0 + radius * std::cos(a), 50.0 + radius * std::sin(a)});
  }
  std::string out;
  append_polygon(out, pts);
  out += 'Z';
  return out;
}

std::vector<ShapePreset> builtin_shapes_parse(
    std::vector<std::pair<std::string, std::string>> named_texts) {
  std::vector<ShapePreset> out;
  out.reserve(named_texts.size());
  for (auto& [name, text] : named_texts) {
    auto parsed = parse_preset_path(text);
    if (parsed) out.push_back(ShapePreset{std::move(name), std::move(parsed).value()});
  }
  return out;
}

std::vector<Group<ShapePreset>> builtin_shape_groups() {
  std::vector<std::pair<std::string, NamedTexts>> groups;
  groups.push_back(
      {"Symbols",
       {
           {"Heart",
            "M 50 92 C 20 70 0 52 0 30 C 0 12 14 0 28 0 C 40 0 47 8 50 16 C 53 8 60 0 72 0 C 86 "
            "0 100 12 100 30 C 100 52 80 70 50 92 Z"},
           {"Star", star_path_text(5, 0.4)},
           {"Six-Point Star", star_path_text(6, 0.55)},
           {"Burst", star_path_text(16, 0.72)},
           {"Check Mark", "M 5 55 L 20 40 L 38 58 L 82 12 L 97 27 L 38 88 Z"},
           {"Cross",
            "M 20 5 L 50 35 L 80 5 L 95 20 L 65 50 L 95 80 L 80 95 L 50 65 L 20 95 L 5 80 L 35 "
            "50 L 5 20 Z"},
           {"Plus",
            "M 38 0 L 62 0 L 62 38 L 100 38 L 100 62 L 62 62 L 62 100 L 38 100 L 38 62 L 0 62 L "
            "0 38 L 38 38 Z"},
           {"Ring", "O 50 50 50 ! O 50 50 32"},
           {"Lightning", "M 58 0 L 18 56 L 44 56 L 34 100 L 82 38 L 55 38 L 70 0 Z"},
           {"Diamond", "M 50 0 L 90 50 L 50 100 L 10 50 Z"},
       }});
  groups.push_back(
      {"Arrows",
       {
           {"Arrow Right", "M 0 35 L 55 35 L 55 15 L 100 50 L 55 85 L 55 65 L 0 65 Z"},
           {"Arrow Left", "M 100 35 L 45 35 L 45 15 L 0 50 L 45 85 L 45 65 L 100 65 Z"},
           {"Arrow Up", "M 35 100 L 35 45 L 15 45 L 50 0 L 85 45 L 65 45 L 65 100 Z"},
           {"Arrow Down", "M 35 0 L 35 55 L 15 55 L 50 100 L 85 55 L 65 55 L 65 0 Z"},
           {"Double Arrow",
            "M 0 50 L 25 20 L 25 38 L 75 38 L 75 20 L 100 50 L 75 80 L 75 62 L 25 62 L 25 80 Z"},
           {"Chevron", "M 10 0 L 45 0 L 95 50 L 45 100 L 10 100 L 60 50 Z"},
           {"Curved Arrow",
            "M 8 92 C 8 45 35 22 68 22 L 68 4 L 98 34 L 68 64 L 68 44 C 48 44 30 58 30 92 Z"},
       }});
  groups.push_back(
      {"Speech Bubbles",
       {
           {"Speech Bubble",
            "M 15 5 L 85 5 C 93 5 100 12 100 20 L 100 60 C 100 68 93 75 85 75 L 45 75 L 20 98 L "
            "25 75 L 15 75 C 7 75 0 68 0 60 L 0 20 C 0 12 7 5 15 5 Z"},
           {"Round Bubble",
            "M 50 5 C 78 5 100 22 100 42 C 100 62 78 79 50 79 C 44 79 38 78 33 77 L 12 95 L 18 "
            "72 C 7 65 0 54 0 42 C 0 22 22 5 50 5 Z"},
           {"Thought Bubble",
            "M 50 5 C 78 5 100 20 100 38 C 100 56 78 71 50 71 C 22 71 0 56 0 38 C 0 20 22 5 50 5 "
            "Z O 22 82 8 O 9 95 5"},
           {"Shout Bubble", shout_path_text()},
       }});
  groups.push_back(
      {"Nature",
       {
           {"Leaf",
            "M 50 0 C 80 20 95 50 80 75 C 72 88 60 92 53 92 L 53 100 L 47 100 L 47 92 C 40 92 28 "
            "88 20 75 C 5 50 20 20 50 0 Z ! M 48.5 22 L 51.5 22 L 51.5 88 L 48.5 88 Z"},
           {"Sun", sun_path_text()},
           {"Crescent Moon", "O 45 50 45 ! O 66 40 38"},
           {"Cloud",
            "M 25 80 C 10 80 0 70 0 58 C 0 46 10 37 22 37 C 24 20 38 10 54 10 C 70 10 82 20 85 "
            "34 C 95 35 100 45 100 57 C 100 70 90 80 78 80 Z"},
           {"Raindrop",
            "M 50 0 C 60 25 85 45 85 68 C 85 87 69 100 50 100 C 31 100 15 87 15 68 C 15 45 40 25 "
            "50 0 Z"},
           {"Flower", flower_path_text()},
           {"Tree",
            "M 50 0 L 85 45 L 68 45 L 92 75 L 56 75 L 56 100 L 44 100 L 44 75 L 8 75 L 32 45 L "
            "15 45 Z"},
       }});
  groups.push_back(
      {"Animals",
       {
           {"Fish",
            "M 0 50 C 15 25 45 15 70 32 L 96 12 L 88 50 L 96 88 L 70 68 C 45 85 15 75 0 50 Z ! O "
            "20 45 4"},
           {"Cat",
            "M 15 10 L 35 30 C 45 27 55 27 65 30 L 85 10 L 88 50 C 92 75 72 95 50 95 C 28 95 8 "
            "75 12 50 Z ! O 36 58 6 ! O 64 58 6"},
           {"Bird",
            "M 0 40 C 15 30 35 32 50 50 C 65 32 85 30 100 40 C 85 40 65 48 50 70 C 35 48 15 40 0 "
            "40 Z"},
           {"Butterfly",
            "M 50 30 C 40 5 5 0 5 25 C 5 45 30 50 45 50 C 25 55 10 75 25 90 C 38 100 48 80 50 65 "
            "C 52 80 62 100 75 90 C 90 75 75 55 55 50 C 70 50 95 45 95 25 C 95 0 60 5 50 30 Z"},
           {"Paw Print",
            "M 50 50 C 68 50 82 66 82 80 C 82 92 70 96 60 94 C 55 93 52 91 50 91 C 48 91 45 93 40 "
            "94 C 30 96 18 92 18 80 C 18 66 32 50 50 50 Z O 18 42 10 O 37 22 11 O 63 22 11 O 82 "
            "42 10"},
           {"Rabbit",
            "O 50 72 26 M 34 52 C 22 30 24 2 34 2 C 44 2 46 30 44 50 Z M 66 52 C 78 30 76 2 66 2 "
            "C 56 2 54 30 56 50 Z"},
       }});

  std::vector<Group<ShapePreset>> out;
  out.reserve(groups.size());
  for (auto& [name, shapes] : groups) {
    out.push_back(Group<ShapePreset>{std::move(name), builtin_shapes_parse(std::move(shapes))});
  }
  return out;
}

}  // namespace av::engine
