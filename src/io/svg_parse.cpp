#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <string_view>

#include <expat.h>
#include <zlib.h>

#include "core/utf8.h"
#include "io/svg_internal.h"

namespace av::io::svg {

namespace {

constexpr std::size_t kMaxElements = 1000000;
constexpr std::size_t kMaxDepth = 1024;
constexpr std::size_t kMaxInflated = 268435456;
constexpr int kMaxUseDepth = 16;

// ---- the element tree as read

struct Element {
  std::string name;
  std::map<std::string, std::string, std::less<>> attrs;
  std::vector<std::unique_ptr<Element>> children;
  std::string text;  // character data directly inside
  const std::string* attr(std::string_view key) const {
    auto it = attrs.find(key);
    return it == attrs.end() ? nullptr : &it->second;
  }
};

std::string_view local_name(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

struct ReadState {
  XML_Parser parser = nullptr;
  std::unique_ptr<Element> root;
  std::vector<Element*> stack;
  std::size_t elements = 0;
  std::optional<std::string> failure;
};

void stop(ReadState& s, std::string why) {
  if (!s.failure) s.failure = std::move(why);
  XML_StopParser(s.parser, XML_FALSE);
}

void on_start(void* data, const XML_Char* name, const XML_Char** attrs) {
  auto& s = *static_cast<ReadState*>(data);
  if (++s.elements > kMaxElements)
    return stop(s, "the maximum number of SVG elements has been reached");
  if (s.stack.size() >= kMaxDepth)
    return stop(s, "SVG data parsing failed cause elements nest too deeply");
  auto e = std::make_unique<Element>();
  e->name = std::string(local_name(name));
  for (int i = 0; attrs[i]; i += 2)
    e->attrs.insert_or_assign(std::string(local_name(attrs[i])), attrs[i + 1]);
  Element* raw = e.get();
  if (s.stack.empty()) {
    if (s.root) return stop(s, "SVG data parsing failed cause more than one root element");
    s.root = std::move(e);
  } else {
    s.stack.back()->children.push_back(std::move(e));
  }
  s.stack.push_back(raw);
}

void on_end(void* data, const XML_Char*) {
  auto& s = *static_cast<ReadState*>(data);
  if (!s.stack.empty()) s.stack.pop_back();
}

void on_text(void* data, const XML_Char* text, int len) {
  auto& s = *static_cast<ReadState*>(data);
  if (!s.stack.empty() && len > 0) s.stack.back()->text.append(text, static_cast<std::size_t>(len));
}

// Entities could expand without bound: a drawing that declares any is refused.
void on_entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
               const XML_Char*, const XML_Char*, const XML_Char*) {
  stop(*static_cast<ReadState*>(data),
       "SVG data parsing failed cause entity declarations are not allowed");
}

IoResult<std::vector<std::uint8_t>> inflate_gzip(std::span<const std::uint8_t> bytes) {
  const IoError malformed = IoError::svg("provided data has a malformed GZip content");
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return core::Err{malformed};
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> chunk(65536);
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 0xFFFFFFFFu));
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) {
      inflateEnd(&z);
      return core::Err{malformed};
    }
    const std::size_t produced = chunk.size() - z.avail_out;
    if (out.size() + produced > kMaxInflated) {
      inflateEnd(&z);
      return core::Err{IoError::svg("the decompressed drawing is larger than 268435456 bytes")};
    }
    out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(produced));
    if (status == Z_OK && produced == 0 && z.avail_in == 0) {
      inflateEnd(&z);
      return core::Err{malformed};
    }
  }
  inflateEnd(&z);
  return out;
}

IoResult<std::unique_ptr<Element>> read_elements(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return core::Err{IoError::svg("SVG data parsing failed cause the file is too large")};
  }
  ReadState s;
  s.parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(s.parser, &s);
  XML_SetElementHandler(s.parser, on_start, on_end);
  XML_SetCharacterDataHandler(s.parser, on_text);
  XML_SetEntityDeclHandler(s.parser, on_entity);
  XML_SetParamEntityParsing(s.parser, XML_PARAM_ENTITY_PARSING_NEVER);
  const XML_Status status = XML_Parse(s.parser, reinterpret_cast<const char*>(bytes.data()),
                                      static_cast<int>(bytes.size()), XML_TRUE);
  std::string message;
  if (status != XML_STATUS_OK && !s.failure) {
    message = std::string("SVG data parsing failed cause ") +
              XML_ErrorString(XML_GetErrorCode(s.parser)) + " at line " +
              std::to_string(XML_GetCurrentLineNumber(s.parser));
  }
  XML_ParserFree(s.parser);
  if (s.failure) return core::Err{IoError::svg(*s.failure)};
  if (!message.empty()) return core::Err{IoError::svg(message)};
  if (!s.root) return core::Err{IoError::svg("SVG data parsing failed cause no root element")};
  return std::move(s.root);
}

// ---- small parsers

void skip_separators(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == ',' || s.front() == '\t' ||
                        s.front() == '\n' || s.front() == '\r')) {
    s.remove_prefix(1);
  }
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::strchr(" \t\r\n", s.front())) s.remove_prefix(1);
  while (!s.empty() && std::strchr(" \t\r\n", s.back())) s.remove_suffix(1);
  return s;
}

std::optional<double> read_number(std::string_view& s) {
  skip_separators(s);
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t digits_start = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  }
  if (i == digits_start || (i == digits_start + 1 && s[digits_start] == '.')) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
      i = j;
    }
  }
  const std::string text(s.substr(0, i));
  s.remove_prefix(i);
  const double v = std::strtod(text.c_str(), nullptr);
  return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// A length in user units (px); percentages of `reference`.
std::optional<double> parse_length(std::string_view text, double reference) {
  std::string_view s = trim(text);
  auto v = read_number(s);
  if (!v) return std::nullopt;
  const std::string_view unit = trim(s);
  if (unit.empty() || unit == "px") return *v;
  if (unit == "pt") return *v * 4.0 / 3.0;
  if (unit == "pc") return *v * 16.0;
  if (unit == "mm") return *v * 96.0 / 25.4;
  if (unit == "cm") return *v * 96.0 / 2.54;
  if (unit == "in") return *v * 96.0;
  if (unit == "em") return *v * 16.0;
  if (unit == "%") return *v * reference / 100.0;
  return std::nullopt;
}

double length_or(const Element& e, std::string_view key, double fallback, double reference = 0) {
  const std::string* v = e.attr(key);
  if (!v) return fallback;
  return parse_length(*v, reference).value_or(fallback);
}

Transform parse_transform(std::string_view s) {
  Transform t;
  while (true) {
    s = trim(s);
    while (!s.empty() && s.front() == ',') s.remove_prefix(1);
    s = trim(s);
    const std::size_t open = s.find('(');
    if (open == std::string_view::npos) break;
    const std::string_view name = trim(s.substr(0, open));
    const std::size_t close = s.find(')', open);
    if (close == std::string_view::npos) break;
    std::string_view args = s.substr(open + 1, close - open - 1);
    std::vector<double> v;
    while (auto n = read_number(args)) v.push_back(*n);
    s.remove_prefix(close + 1);
    Transform m;
    if (name == "matrix" && v.size() == 6) {
      m = {v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (name == "translate" && !v.empty()) {
      m.e = v[0];
      m.f = v.size() > 1 ? v[1] : 0;
    } else if (name == "scale" && !v.empty()) {
      m.a = v[0];
      m.d = v.size() > 1 ? v[1] : v[0];
    } else if (name == "rotate" && !v.empty()) {
      const double r = v[0] * std::numbers::pi / 180.0;
      const Transform rot{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
      if (v.size() >= 3) {
        m = multiply(Transform{1, 0, 0, 1, v[1], v[2]},
                     multiply(rot, Transform{1, 0, 0, 1, -v[1], -v[2]}));
      } else {
        m = rot;
      }
    } else if (name == "skewX" && !v.empty()) {
      m.c = std::tan(v[0] * std::numbers::pi / 180.0);
    } else if (name == "skewY" && !v.empty()) {
      m.b = std::tan(v[0] * std::numbers::pi / 180.0);
    } else {
      continue;
    }
    t = multiply(t, m);
  }
  return t;
}

struct NamedColor {
  std::string_view name;
  std::array<std::uint8_t, 3> rgb;
};
constexpr NamedColor kNamedColors[] = {
    {"black", {0, 0, 0}},           {"white", {255, 255, 255}}, {"red", {255, 0, 0}},
    {"lime", {0, 255, 0}},          {"green", {0, 128, 0}},     {"blue", {0, 0, 255}},
    {"yellow", {255, 255, 0}},      {"cyan", {0, 255, 255}},    {"aqua", {0, 255, 255}},
    {"magenta", {255, 0, 255}},     {"fuchsia", {255, 0, 255}}, {"silver", {192, 192, 192}},
    {"gray", {128, 128, 128}},      {"grey", {128, 128, 128}},  {"maroon", {128, 0, 0}},
    {"olive", {128, 128, 0}},       {"purple", {128, 0, 128}},  {"teal", {0, 128, 128}},
    {"navy", {0, 0, 128}},          {"orange", {255, 165, 0}},  {"pink", {255, 192, 203}},
    {"brown", {165, 42, 42}},       {"gold", {255, 215, 0}},    {"darkgray", {169, 169, 169}},
    {"lightgray", {211, 211, 211}},
};

std::optional<std::array<std::uint8_t, 3>> parse_color(std::string_view text) {
  const std::string_view s = trim(text);
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (!s.empty() && s.front() == '#') {
    const std::string_view h = s.substr(1);
    std::array<std::uint8_t, 3> rgb{};
    if (h.size() == 3) {
      for (int i = 0; i < 3; ++i) {
        const int d = hex(h[static_cast<std::size_t>(i)]);
        if (d < 0) return std::nullopt;
        rgb[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(d * 17);
      }
      return rgb;
    }
    if (h.size() == 6) {
      for (std::size_t i = 0; i < 3; ++i) {
        const int hi = hex(h[2 * i]), lo = hex(h[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        rgb[i] = static_cast<std::uint8_t>(hi * 16 + lo);
      }
      return rgb;
    }
    return std::nullopt;
  }
  if (s.starts_with("rgb(") && s.ends_with(")")) {
    std::string_view args = s.substr(4, s.size() - 5);
    std::array<std::uint8_t, 3> rgb{};
    for (std::size_t i = 0; i < 3; ++i) {
      auto v = read_number(args);
      if (!v) return std::nullopt;
      double value = *v;
      skip_separators(args);
      if (!args.empty() && args.front() == '%') {
        args.remove_prefix(1);
        value = value * 255.0 / 100.0;
      }
      rgb[i] = static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0));
    }
    return rgb;
  }
  for (const NamedColor& c : kNamedColors) {
    if (c.name.size() == s.size() &&
        std::equal(s.begin(), s.end(), c.name.begin(),
                   [](char a, char b) { return std::tolower(a) == b; })) {
      return c.rgb;
    }
  }
  return std::nullopt;
}

// ---- path data

void arc_to_cubics(std::vector<Segment>& out, double x0, double y0, double rx, double ry,
                   double angle, bool large, bool sweep, double x, double y) {
  if (rx == 0 || ry == 0 || (x0 == x && y0 == y)) {
    out.push_back({Segment::Kind::Line, {static_cast<float>(x), static_cast<float>(y)}});
    return;
  }
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  const double phi = angle * std::numbers::pi / 180.0;
  const double cs = std::cos(phi), sn = std::sin(phi);
  const double dx = (x0 - x) / 2, dy = (y0 - y) / 2;
  const double x1p = cs * dx + sn * dy, y1p = -sn * dx + cs * dy;
  const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0.0;
  if (large == sweep) coef = -coef;
  const double cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
  const double cx = cs * cxp - sn * cyp + (x0 + x) / 2, cy = sn * cxp + cs * cyp + (y0 + y) / 2;
  auto angle_of = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double t1 = angle_of(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
  double dt = angle_of((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
  if (!sweep && dt > 0) dt -= 2 * std::numbers::pi;
  if (sweep && dt < 0) dt += 2 * std::numbers::pi;
  const int parts =
      std::max(1, static_cast<int>(std::ceil(std::fabs(dt) / (std::numbers::pi / 2) - 1e-9)));
  const double step = dt / parts;
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  auto point = [&](double t, double ex, double ey) {
    const double px = rx * (std::cos(t) + ex), py = ry * (std::sin(t) + ey);
    return std::array<double, 2>{cs * px - sn * py + cx, sn * px + cs * py + cy};
  };
  for (int i = 0; i < parts; ++i) {
    const double a0 = t1 + step * i, a1 = a0 + step;
    const auto c1 = point(a0, -k * std::sin(a0), k * std::cos(a0));
    const auto c2 = point(a1, k * std::sin(a1), -k * std::cos(a1));
    const auto e = i == parts - 1 ? std::array<double, 2>{x, y} : point(a1, 0, 0);
    out.push_back(
        {Segment::Kind::Cubic,
         {static_cast<float>(c1[0]), static_cast<float>(c1[1]), static_cast<float>(c2[0]),
          static_cast<float>(c2[1]), static_cast<float>(e[0]), static_cast<float>(e[1])}});
  }
}

std::vector<Segment> parse_path_data(std::string_view s) {
  std::vector<Segment> out;
  double cx = 0, cy = 0, sx = 0, sy = 0;  // current point, subpath start
  double lcx = 0, lcy = 0;                // last control point
  char last = 0;
  char command = 0;
  auto f = [](double v) { return static_cast<float>(v); };
  while (true) {
    skip_separators(s);
    if (s.empty()) break;
    if (std::isalpha(static_cast<unsigned char>(s.front()))) {
      command = s.front();
      s.remove_prefix(1);
      if (command == 'Z' || command == 'z') {
        out.push_back({Segment::Kind::Close, {}});
        cx = sx;
        cy = sy;
        last = command;
        continue;
      }
    } else if (command == 0 || command == 'Z' || command == 'z') {
      break;
    }
    const bool rel = std::islower(static_cast<unsigned char>(command)) != 0;
    const double ox = rel ? cx : 0, oy = rel ? cy : 0;
    std::string_view before = s;
    switch (std::toupper(static_cast<unsigned char>(command))) {
      case 'M': {
        auto x = read_number(s), y = read_number(s);
        if (!x || !y) return out;
        cx = sx = *x + ox;
        cy = sy = *y + oy;
        out.push_back({Segment::Kind::Move, {f(cx), f(cy)}});
        command = rel ? 'l' : 'L';
        last = 'M';
        continue;
      }
      case 'L': {
        auto x = read_number(s), y = read_number(s);
        if (!x || !y) return out;
        cx = *x + ox;
        cy = *y + oy;
        out.push_back({Segment::Kind::Line, {f(cx), f(cy)}});
        break;
      }
      case 'H': {
        auto x = read_number(s);
        if (!x) return out;
        cx = *x + ox;
        out.push_back({Segment::Kind::Line, {f(cx), f(cy)}});
        break;
      }
      case 'V': {
        auto y = read_number(s);
        if (!y) return out;
        cy = *y + oy;
        out.push_back({Segment::Kind::Line, {f(cx), f(cy)}});
        break;
      }
      case 'C':
      case 'S': {
        const bool smooth = std::toupper(static_cast<unsigned char>(command)) == 'S';
        double x1, y1;
        if (smooth) {
          const bool follows = std::strchr("CcSs", last) != nullptr;
          x1 = follows ? 2 * cx - lcx : cx;
          y1 = follows ? 2 * cy - lcy : cy;
        } else {
          auto a = read_number(s), b = read_number(s);
          if (!a || !b) return out;
          x1 = *a + ox;
          y1 = *b + oy;
        }
        auto x2 = read_number(s), y2 = read_number(s), x = read_number(s), y = read_number(s);
        if (!x2 || !y2 || !x || !y) return out;
        lcx = *x2 + ox;
        lcy = *y2 + oy;
        cx = *x + ox;
        cy = *y + oy;
        out.push_back({Segment::Kind::Cubic, {f(x1), f(y1), f(lcx), f(lcy), f(cx), f(cy)}});
        break;
      }
      case 'Q':
      case 'T': {
        double x1, y1;
        if (std::toupper(static_cast<unsigned char>(command)) == 'T') {
          const bool follows = std::strchr("QqTt", last) != nullptr;
          x1 = follows ? 2 * cx - lcx : cx;
          y1 = follows ? 2 * cy - lcy : cy;
        } else {
          auto a = read_number(s), b = read_number(s);
          if (!a || !b) return out;
          x1 = *a + ox;
          y1 = *b + oy;
        }
        auto x = read_number(s), y = read_number(s);
        if (!x || !y) return out;
        lcx = x1;
        lcy = y1;
        cx = *x + ox;
        cy = *y + oy;
        out.push_back({Segment::Kind::Quad, {f(x1), f(y1), f(cx), f(cy)}});
        break;
      }
      case 'A': {
        auto rx = read_number(s), ry = read_number(s), angle = read_number(s);
        skip_separators(s);
        if (!rx || !ry || !angle || s.size() < 1) return out;
        const bool large = s.front() == '1';
        s.remove_prefix(1);
        skip_separators(s);
        if (s.empty()) return out;
        const bool sweep = s.front() == '1';
        s.remove_prefix(1);
        auto x = read_number(s), y = read_number(s);
        if (!x || !y) return out;
        arc_to_cubics(out, cx, cy, *rx, *ry, *angle, large, sweep, *x + ox, *y + oy);
        cx = *x + ox;
        cy = *y + oy;
        break;
      }
      default:
        return out;
    }
    if (s.size() == before.size()) break;
    last = command;
  }
  return out;
}

// A rectangle, possibly rounded, as segments.
std::vector<Segment> rect_segments(double x, double y, double w, double h, double rx, double ry) {
  std::vector<Segment> out;
  auto f = [](double v) { return static_cast<float>(v); };
  if (rx <= 0 && ry <= 0) {
    out.push_back({Segment::Kind::Move, {f(x), f(y)}});
    out.push_back({Segment::Kind::Line, {f(x + w), f(y)}});
    out.push_back({Segment::Kind::Line, {f(x + w), f(y + h)}});
    out.push_back({Segment::Kind::Line, {f(x), f(y + h)}});
    out.push_back({Segment::Kind::Close, {}});
    return out;
  }
  if (rx <= 0) rx = ry;
  if (ry <= 0) ry = rx;
  rx = std::min(rx, w / 2);
  ry = std::min(ry, h / 2);
  out.push_back({Segment::Kind::Move, {f(x + rx), f(y)}});
  out.push_back({Segment::Kind::Line, {f(x + w - rx), f(y)}});
  arc_to_cubics(out, x + w - rx, y, rx, ry, 0, false, true, x + w, y + ry);
  out.push_back({Segment::Kind::Line, {f(x + w), f(y + h - ry)}});
  arc_to_cubics(out, x + w, y + h - ry, rx, ry, 0, false, true, x + w - rx, y + h);
  out.push_back({Segment::Kind::Line, {f(x + rx), f(y + h)}});
  arc_to_cubics(out, x + rx, y + h, rx, ry, 0, false, true, x, y + h - ry);
  out.push_back({Segment::Kind::Line, {f(x), f(y + ry)}});
  arc_to_cubics(out, x, y + ry, rx, ry, 0, false, true, x + rx, y);
  out.push_back({Segment::Kind::Close, {}});
  return out;
}

std::vector<Segment> ellipse_segments(double cx, double cy, double rx, double ry) {
  std::vector<Segment> out;
  if (rx <= 0 || ry <= 0) return out;
  out.push_back({Segment::Kind::Move, {static_cast<float>(cx + rx), static_cast<float>(cy)}});
  arc_to_cubics(out, cx + rx, cy, rx, ry, 0, false, true, cx - rx, cy);
  arc_to_cubics(out, cx - rx, cy, rx, ry, 0, false, true, cx + rx, cy);
  out.push_back({Segment::Kind::Close, {}});
  return out;
}

std::vector<Segment> points_segments(std::string_view s, bool close) {
  std::vector<Segment> out;
  while (true) {
    auto x = read_number(s), y = read_number(s);
    if (!x || !y) break;
    out.push_back({out.empty() ? Segment::Kind::Move : Segment::Kind::Line,
                   {static_cast<float>(*x), static_cast<float>(*y)}});
  }
  if (close && !out.empty()) out.push_back({Segment::Kind::Close, {}});
  return out;
}

// ---- styles

struct Style {
  std::optional<std::string> fill = std::string("black");
  float fill_opacity = 1;
  bool even_odd = false;
  std::optional<std::string> stroke;
  float stroke_width = 1;
  float stroke_opacity = 1;
  float miter_limit = 4;
  Cap cap = Cap::Butt;
  Join join = Join::Miter;
  std::vector<float> dashes;
  float dash_offset = 0;
  bool visible = true;
};

using Properties = std::map<std::string, std::string, std::less<>>;

// Presentation attributes, then the style attribute's declarations.
Properties properties_of(const Element& e) {
  Properties p;
  for (const auto& [k, v] : e.attrs) p.insert_or_assign(k, v);
  if (const std::string* style = e.attr("style")) {
    std::string_view rest = *style;
    while (!rest.empty()) {
      const std::size_t semi = rest.find(';');
      const std::string_view decl = rest.substr(0, semi);
      rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
      const std::size_t colon = decl.find(':');
      if (colon == std::string_view::npos) continue;
      p.insert_or_assign(std::string(trim(decl.substr(0, colon))),
                         std::string(trim(decl.substr(colon + 1))));
    }
  }
  return p;
}

const std::string* prop(const Properties& p, std::string_view key) {
  auto it = p.find(key);
  return it == p.end() || trim(it->second) == "inherit" ? nullptr : &it->second;
}

float opacity_value(const std::string& text) {
  std::string_view s = text;
  auto v = read_number(s);
  if (!v) return 1;
  double value = *v;
  if (!s.empty() && s.front() == '%') value /= 100;
  return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

Style inherit(const Style& parent, const Properties& p) {
  Style s = parent;
  if (auto* v = prop(p, "fill"))
    s.fill = trim(*v) == "none" ? std::nullopt : std::optional<std::string>(*v);
  if (auto* v = prop(p, "stroke"))
    s.stroke = trim(*v) == "none" ? std::nullopt : std::optional<std::string>(*v);
  if (auto* v = prop(p, "fill-opacity")) s.fill_opacity = opacity_value(*v);
  if (auto* v = prop(p, "stroke-opacity")) s.stroke_opacity = opacity_value(*v);
  if (auto* v = prop(p, "fill-rule")) s.even_odd = trim(*v) == "evenodd";
  if (auto* v = prop(p, "stroke-width")) {
    if (auto w = parse_length(*v, 100)) s.stroke_width = static_cast<float>(std::max(0.0, *w));
  }
  if (auto* v = prop(p, "stroke-miterlimit")) {
    std::string_view t = *v;
    if (auto m = read_number(t)) s.miter_limit = static_cast<float>(std::max(1.0, *m));
  }
  if (auto* v = prop(p, "stroke-linecap")) {
    const std::string_view t = trim(*v);
    s.cap = t == "round" ? Cap::Round : t == "square" ? Cap::Square : Cap::Butt;
  }
  if (auto* v = prop(p, "stroke-linejoin")) {
    const std::string_view t = trim(*v);
    s.join = t == "round"        ? Join::Round
             : t == "bevel"      ? Join::Bevel
             : t == "miter-clip" ? Join::MiterClip
                                 : Join::Miter;
  }
  if (auto* v = prop(p, "stroke-dasharray")) {
    s.dashes.clear();
    std::string_view t = *v;
    while (auto d = read_number(t)) s.dashes.push_back(static_cast<float>(std::max(0.0, *d)));
    if (s.dashes.size() % 2 == 1) {
      const std::vector<float> once = s.dashes;
      s.dashes.insert(s.dashes.end(), once.begin(), once.end());
    }
  }
  if (auto* v = prop(p, "stroke-dashoffset")) {
    std::string_view t = *v;
    if (auto o = read_number(t)) s.dash_offset = static_cast<float>(*o);
  }
  if (auto* v = prop(p, "visibility")) s.visible = trim(*v) == "visible";
  return s;
}

color::BlendMode blend_of(std::string_view name) {
  struct Entry {
    std::string_view name;
    color::BlendMode mode;
  };
  static constexpr Entry kModes[] = {
      {"multiply", color::BlendMode::Multiply},     {"screen", color::BlendMode::Screen},
      {"overlay", color::BlendMode::Overlay},       {"darken", color::BlendMode::Darken},
      {"lighten", color::BlendMode::Lighten},       {"color-dodge", color::BlendMode::ColorDodge},
      {"color-burn", color::BlendMode::ColorBurn},  {"hard-light", color::BlendMode::HardLight},
      {"soft-light", color::BlendMode::SoftLight},  {"difference", color::BlendMode::Difference},
      {"exclusion", color::BlendMode::Exclusion},   {"hue", color::BlendMode::Hue},
      {"saturation", color::BlendMode::Saturation}, {"color", color::BlendMode::Color},
      {"luminosity", color::BlendMode::Luminosity},
  };
  for (const Entry& e : kModes) {
    if (e.name == trim(name)) return e.mode;
  }
  return color::BlendMode::Normal;
}

// ---- resolving elements into nodes

struct Resolver {
  std::map<std::string, const Element*, std::less<>> ids;
  mutable std::size_t resolved = 0;

  void index(const Element& e) {
    std::vector<const Element*> todo{&e};
    while (!todo.empty()) {
      const Element* at = todo.back();
      todo.pop_back();
      if (const std::string* id = at->attr("id")) ids.emplace(*id, at);
      for (const auto& c : at->children) todo.push_back(c.get());
    }
  }

  const Element* by_reference(std::string_view ref) const {
    ref = trim(ref);
    if (ref.starts_with("url(")) {
      ref = ref.substr(4);
      const std::size_t close = ref.find(')');
      if (close != std::string_view::npos) ref = ref.substr(0, close);
      ref = trim(ref);
    }
    if (!ref.starts_with("#")) return nullptr;
    auto it = ids.find(ref.substr(1));
    return it == ids.end() ? nullptr : it->second;
  }

  std::vector<Stop> stops_of(const Element& gradient, int depth = 0) const {
    std::vector<Stop> stops;
    for (const auto& c : gradient.children) {
      if (c->name != "stop") continue;
      const Properties p = properties_of(*c);
      Stop s;
      if (const std::string* o = prop(p, "offset")) s.offset = opacity_value(*o);
      if (const std::string* col = prop(p, "stop-color")) s.rgb = parse_color(*col).value_or(s.rgb);
      if (const std::string* op = prop(p, "stop-opacity")) s.opacity = opacity_value(*op);
      stops.push_back(s);
    }
    if (stops.empty() && depth < kMaxUseDepth) {
      const std::string* href = gradient.attr("href");
      if (const Element* base = href ? by_reference(*href) : nullptr)
        return stops_of(*base, depth + 1);
    }
    return stops;
  }

  std::optional<Paint> paint_of(const std::string& text) const {
    if (const Element* target = by_reference(text)) {
      Paint p;
      if (target->name == "linearGradient") {
        p.kind = Paint::Kind::LinearGradient;
        p.x1 = length_or(*target, "x1", 0, 1);
        p.y1 = length_or(*target, "y1", 0, 1);
        p.x2 = length_or(*target, "x2", 1, 1);
        p.y2 = length_or(*target, "y2", 0, 1);
        if (const std::string* t = target->attr("gradientTransform"))
          p.gradient_transform = parse_transform(*t);
        p.stops = stops_of(*target);
        return p;
      }
      if (target->name == "radialGradient") {
        p.kind = Paint::Kind::RadialGradient;
        p.stops = stops_of(*target);
        return p;
      }
      if (target->name == "pattern") {
        p.kind = Paint::Kind::Pattern;
        return p;
      }
      return std::nullopt;
    }
    // A reference that does not resolve may name a fallback colour after it.
    std::string_view t = trim(text);
    if (t.starts_with("url(")) {
      const std::size_t close = t.find(')');
      t = close == std::string_view::npos ? std::string_view() : trim(t.substr(close + 1));
    }
    auto rgb = parse_color(t);
    if (!rgb) return std::nullopt;
    Paint p;
    p.rgb = *rgb;
    return p;
  }

  void path_node(Node& parent, const Element& e, const Style& style, const Transform& absolute,
                 std::vector<Segment> segments) const {
    auto n = std::make_unique<Node>();
    n->kind = Node::Kind::Path;
    if (const std::string* id = e.attr("id")) n->id = *id;
    n->visible = style.visible;
    n->transform = absolute;
    n->segments = std::move(segments);
    if (style.fill) {
      if (auto paint = paint_of(*style.fill))
        n->fill = FillStyle{*paint, style.fill_opacity, style.even_odd};
    }
    if (style.stroke && style.stroke_width > 0) {
      if (auto paint = paint_of(*style.stroke)) {
        StrokeStyle s;
        s.paint = *paint;
        s.width = style.stroke_width;
        s.opacity = style.stroke_opacity;
        s.miter_limit = style.miter_limit;
        s.cap = style.cap;
        s.join = style.join;
        s.dashes = style.dashes;
        s.dash_offset = style.dash_offset;
        n->stroke = s;
      }
    }
    parent.children.push_back(std::move(n));
  }

  // Appends what the element draws to `parent`; `absolute` maps the
  // element's parent's user units to drawing units.
  void element(Node& parent, const Element& e, const Style& parent_style, const Transform& absolute,
               int use_depth) const {
    if (++resolved > kMaxResolvedNodes) return;
    const Properties p = properties_of(e);
    if (const std::string* display = prop(p, "display"); display && trim(*display) == "none")
      return;
    const Style style = inherit(parent_style, p);
    Transform local;
    if (const std::string* t = e.attr("transform")) local = parse_transform(*t);
    const Transform here = multiply(absolute, local);
    const std::string_view name = e.name;
    if (name == "g" || name == "a" || name == "switch" || name == "svg" || name == "use") {
      auto g = std::make_unique<Node>();
      g->kind = Node::Kind::Group;
      if (const std::string* id = e.attr("id")) g->id = *id;
      if (const std::string* o = prop(p, "opacity")) g->opacity = opacity_value(*o);
      if (const std::string* b = prop(p, "mix-blend-mode")) g->blend = blend_of(*b);
      auto refers = [&](std::string_view key) {
        const std::string* v = prop(p, key);
        return v && trim(*v) != "none" && !trim(*v).empty();
      };
      g->filter = refers("filter");
      g->clip_path = refers("clip-path");
      g->mask = refers("mask");
      Transform inner = local;
      if (name == "svg" || name == "use") {
        inner = multiply(local, Transform{1, 0, 0, 1, length_or(e, "x", 0), length_or(e, "y", 0)});
      }
      g->transform = inner;
      const Transform child_absolute = multiply(absolute, inner);
      if (name == "use") {
        const std::string* href = e.attr("href");
        const Element* target = href ? by_reference(*href) : nullptr;
        if (!target || use_depth >= kMaxUseDepth) return;
        element(*g, *target, style, child_absolute, use_depth + 1);
      } else {
        for (const auto& c : e.children) element(*g, *c, style, child_absolute, use_depth);
      }
      parent.children.push_back(std::move(g));
      return;
    }
    if (name == "path") {
      const std::string* d = e.attr("d");
      if (d) path_node(parent, e, style, here, parse_path_data(*d));
      return;
    }
    if (name == "rect") {
      const double w = length_or(e, "width", 0), h = length_or(e, "height", 0);
      if (w <= 0 || h <= 0) return;
      path_node(parent, e, style, here,
                rect_segments(length_or(e, "x", 0), length_or(e, "y", 0), w, h,
                              length_or(e, "rx", 0), length_or(e, "ry", 0)));
      return;
    }
    if (name == "circle" || name == "ellipse") {
      const double r = length_or(e, "r", 0);
      const double rx = name == "circle" ? r : length_or(e, "rx", 0);
      const double ry = name == "circle" ? r : length_or(e, "ry", 0);
      auto segments = ellipse_segments(length_or(e, "cx", 0), length_or(e, "cy", 0), rx, ry);
      if (!segments.empty()) path_node(parent, e, style, here, std::move(segments));
      return;
    }
    if (name == "line") {
      std::vector<Segment> segments{
          {Segment::Kind::Move,
           {static_cast<float>(length_or(e, "x1", 0)), static_cast<float>(length_or(e, "y1", 0))}},
          {Segment::Kind::Line,
           {static_cast<float>(length_or(e, "x2", 0)), static_cast<float>(length_or(e, "y2", 0))}}};
      path_node(parent, e, style, here, std::move(segments));
      return;
    }
    if (name == "polyline" || name == "polygon") {
      const std::string* pts = e.attr("points");
      if (pts) path_node(parent, e, style, here, points_segments(*pts, name == "polygon"));
      return;
    }
    if (name == "image") {
      auto n = std::make_unique<Node>();
      n->kind = Node::Kind::Image;
      if (const std::string* id = e.attr("id")) n->id = *id;
      parent.children.push_back(std::move(n));
      return;
    }
    if (name == "text") {
      auto n = std::make_unique<Node>();
      n->kind = Node::Kind::Text;
      if (const std::string* id = e.attr("id")) n->id = *id;
      std::vector<const Element*> todo{&e};
      while (!todo.empty()) {
        const Element* at = todo.back();
        todo.pop_back();
        if (!at->text.empty()) n->chunks.push_back(at->text);
        for (auto it = at->children.rbegin(); it != at->children.rend(); ++it)
          todo.push_back(it->get());
      }
      parent.children.push_back(std::move(n));
      return;
    }
    // defs, gradients, patterns, clip paths, masks, symbols, metadata: not drawn.
  }
};

}  // namespace

Transform multiply(const Transform& m, const Transform& n) {
  return {m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b,       m.a * n.c + m.c * n.d,
          m.b * n.c + m.d * n.d, m.a * n.e + m.c * n.f + m.e, m.b * n.e + m.d * n.f + m.f};
}

IoResult<Tree> parse(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> inflated;
  if (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) {
    auto r = inflate_gzip(bytes);
    if (!r.ok()) return core::Err{std::move(r).error()};
    inflated = std::move(r).value();
    bytes = inflated;
  }
  if (!core::is_valid_utf8(bytes))
    return core::Err{IoError::svg("provided data has not an UTF-8 encoding")};
  auto root = read_elements(bytes);
  if (!root.ok()) return core::Err{std::move(root).error()};
  const Element& svg = *root.value();
  if (svg.name != "svg")
    return core::Err{IoError::svg("SVG data parsing failed cause the root element is not svg")};

  std::optional<std::array<double, 4>> view_box;
  if (const std::string* vb = svg.attr("viewBox")) {
    std::string_view s = *vb;
    auto a = read_number(s), b = read_number(s), c = read_number(s), d = read_number(s);
    if (a && b && c && d && *c > 0 && *d > 0) view_box = std::array<double, 4>{*a, *b, *c, *d};
  }
  const double width =
      length_or(svg, "width", view_box ? (*view_box)[2] : 100.0, view_box ? (*view_box)[2] : 100.0);
  const double height = length_or(svg, "height", view_box ? (*view_box)[3] : 100.0,
                                  view_box ? (*view_box)[3] : 100.0);
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) {
    return core::Err{IoError::svg("SVG has an invalid size")};
  }
  Tree tree;
  tree.width = static_cast<float>(width);
  tree.height = static_cast<float>(height);
  Transform view;
  if (view_box) {
    const double s = std::min(width / (*view_box)[2], height / (*view_box)[3]);
    view = {s,
            0,
            0,
            s,
            (width - (*view_box)[2] * s) / 2 - (*view_box)[0] * s,
            (height - (*view_box)[3] * s) / 2 - (*view_box)[1] * s};
  }
  Resolver resolver;
  resolver.index(svg);
  tree.truncated = false;
  tree.root.kind = Node::Kind::Group;
  tree.root.transform = view;
  const Style style = inherit(Style{}, properties_of(svg));
  for (const auto& c : svg.children) resolver.element(tree.root, *c, style, view, 0);
  tree.truncated = resolver.resolved > kMaxResolvedNodes;
  return tree;
}

}  // namespace av::io::svg
