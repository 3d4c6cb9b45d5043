#pragma once
// The SVG drawing as the import reads it: the parse over expat (bounded
// nesting and element count, no entity declarations, no external entities,
// gzip within a size cap) resolved into groups, paths, images and texts in
// drawing units, and the mapping of that tree to layers.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "color/blend.h"
#include "io/io_error.h"

namespace av::io::svg {

// x' = a x + c y + e, y' = b x + d y + f.
struct Transform {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};
Transform multiply(const Transform& outer, const Transform& inner);

struct Stop {
  float offset = 0;
  std::array<std::uint8_t, 3> rgb{};
  float opacity = 1;
};

struct Paint {
  enum class Kind : std::uint8_t { Color, LinearGradient, RadialGradient, Pattern };
  Kind kind = Kind::Color;
  std::array<std::uint8_t, 3> rgb{};
  // Linear gradients: start and end in the gradient's own space.
  double x1 = 0, y1 = 0, x2 = 1, y2 = 0;
  Transform gradient_transform;
  std::vector<Stop> stops;
};

struct FillStyle {
  Paint paint;
  float opacity = 1;
  bool even_odd = false;
};

enum class Cap : std::uint8_t { Butt, Round, Square };
enum class Join : std::uint8_t { Miter, MiterClip, Round, Bevel };

struct StrokeStyle {
  Paint paint;
  float width = 1;
  float opacity = 1;
  float miter_limit = 4;
  Cap cap = Cap::Butt;
  Join join = Join::Miter;
  std::vector<float> dashes;
  float dash_offset = 0;
};

struct Segment {
  enum class Kind : std::uint8_t { Move, Line, Quad, Cubic, Close };
  Kind kind = Kind::Move;
  std::array<float, 6> p{};  // points in user units: end last
};

struct Node;
using NodePtr = std::unique_ptr<Node>;

struct Node {
  enum class Kind : std::uint8_t { Group, Path, Image, Text };
  Kind kind = Kind::Group;
  std::string id;
  // Group
  float opacity = 1;
  color::BlendMode blend = color::BlendMode::Normal;
  bool filter = false, clip_path = false, mask = false;
  Transform transform;  // group: its own; path: absolute to drawing units
  std::vector<NodePtr> children;
  // Path
  bool visible = true;
  std::optional<FillStyle> fill;
  std::optional<StrokeStyle> stroke;
  std::vector<Segment> segments;
  // Text
  std::vector<std::string> chunks;
};

// More elements than this are never resolved (references can repeat a few
// elements without end).
inline constexpr std::size_t kMaxResolvedNodes = 20000;

struct Tree {
  float width = 0, height = 0;
  Node root;  // a group
  // The drawing resolved to more than kMaxResolvedNodes elements; the rest
  // were left out.
  bool truncated = false;
};

IoResult<Tree> parse(std::span<const std::uint8_t> bytes);

}  // namespace av::io::svg
