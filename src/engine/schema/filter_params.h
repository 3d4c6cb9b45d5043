#pragma once
// The settings of one applied filter as a JSON object: the tag "filter"
// naming the kind, and the kind's keys beside it. Filter commands return it
// under "filter" in their result. Every key of the kind is written (a
// non-finite number as null), choices by their names, the lights, pins,
// paths and gallery layers as lists of objects.
//
// Besides, the filter commands read their "lights", "pins", "paths" and
// shear "points" leniently (lenient_list): an element that does not read is
// dropped without a message, and a list that yields nothing counts as
// absent. Those records default every field, so {} and [] read as the
// default record.
//
// Heavy (the record declarations): include in .cpp files and tests.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"
#include "engine/schema/param_enums.h"
#include "engine/schema/schema_family.h"
#include "json/error.h"
#include "json/record.h"
#include "json/value.h"
#include "json/variant.h"

namespace av::engine {

namespace filter {

// The choices of the filter kinds, names in variant order (EnumTraits
// below). The same key names different choices in different kinds ("mode",
// "quality", "kind", "method").
enum class RadialBlurMethod : std::uint8_t { Spin, Zoom };
enum class RadialBlurQuality : std::uint8_t { Draft, Good, Best };
enum class NoiseDistribution : std::uint8_t { Uniform, Gaussian };
enum class PreserveShape : std::uint8_t { Squareness, Roundness };
enum class UndefinedAreas : std::uint8_t { Wrap, Repeat, Transparent };
enum class SpherizeMode : std::uint8_t { Normal, HorizontalOnly, VerticalOnly };
enum class WaveType : std::uint8_t { Sine, Triangle, Square };
enum class RippleSize : std::uint8_t { Small, Medium, Large };
enum class PolarMode : std::uint8_t { RectangularToPolar, PolarToRectangular };
enum class MezzotintKind : std::uint8_t {
  FineDots,
  MediumDots,
  GrainyDots,
  CoarseDots,
  ShortLines,
  MediumLines,
  LongLines,
  ShortStrokes,
  MediumStrokes,
  LongStrokes
};
enum class DiffuseMode : std::uint8_t { Normal, DarkenOnly, LightenOnly, Anisotropic };
enum class ExtrudeKind : std::uint8_t { Blocks, Pyramids };
enum class TilesFill : std::uint8_t { Background, Foreground, Inverse, Unaltered };
enum class WindMethod : std::uint8_t { Wind, Blast, Stagger };
enum class ZigZagStyle : std::uint8_t { AroundCenter, OutFromCenter, PondRipples };
enum class LensFlareLens : std::uint8_t { Zoom, Prime35, Prime105, MoviePrime };
enum class LightingTexture : std::uint8_t { None, Red, Green, Blue, Alpha, Luminance };
enum class SmartBlurQuality : std::uint8_t { Low, Medium, High };
enum class SmartBlurMode : std::uint8_t { Normal, EdgeOnly, OverlayEdge };
enum class LensBlurDepth : std::uint8_t { None, Transparency, LayerMask };
enum class ShapeBlurShape : std::uint8_t {
  Circle,
  Ring,
  Square,
  Diamond,
  Triangle,
  Hexagon,
  Star,
  Heart,
  Cross
};
enum class ColorModel : std::uint8_t { Rgb, Hsb, Hsl };
enum class GalleryEffect : std::uint8_t {
  ColoredPencil,
  Cutout,
  DryBrush,
  FilmGrain,
  Fresco,
  NeonGlow,
  PaintDaubs,
  PaletteKnife,
  PlasticWrap,
  PosterEdges,
  RoughPastels,
  SmudgeStick,
  Sponge,
  Underpainting,
  Watercolor,
  AccentedEdges,
  AngledStrokes,
  Crosshatch,
  DarkStrokes,
  InkOutlines,
  Spatter,
  SprayedStrokes,
  SumiE,
  DiffuseGlow,
  Glass,
  OceanRipple,
  BasRelief,
  ChalkCharcoal,
  Charcoal,
  Chrome,
  ConteCrayon,
  GraphicPen,
  HalftonePattern,
  NotePaper,
  Photocopy,
  Plaster,
  Reticulation,
  Stamp,
  TornEdges,
  WaterPaper,
  GlowingEdges,
  Craquelure,
  Grain,
  MosaicTiles,
  Patchwork,
  StainedGlass,
  Texturizer
};

}  // namespace filter
}  // namespace av::engine

template <>
struct av::json::EnumTraits<av::engine::filter::RadialBlurMethod> {
  static constexpr std::array<std::string_view, 2> names = {"spin", "zoom"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::RadialBlurQuality> {
  static constexpr std::array<std::string_view, 3> names = {"draft", "good", "best"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::NoiseDistribution> {
  static constexpr std::array<std::string_view, 2> names = {"uniform", "gaussian"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::PreserveShape> {
  static constexpr std::array<std::string_view, 2> names = {"squareness", "roundness"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::UndefinedAreas> {
  static constexpr std::array<std::string_view, 3> names = {"wrap", "repeat", "transparent"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::SpherizeMode> {
  static constexpr std::array<std::string_view, 3> names = {"normal", "horizontalOnly",
                                                            "verticalOnly"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::WaveType> {
  static constexpr std::array<std::string_view, 3> names = {"sine", "triangle", "square"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::RippleSize> {
  static constexpr std::array<std::string_view, 3> names = {"small", "medium", "large"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::PolarMode> {
  static constexpr std::array<std::string_view, 2> names = {"rectangularToPolar",
                                                            "polarToRectangular"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::MezzotintKind> {
  static constexpr std::array<std::string_view, 10> names = {
      "fineDots",    "mediumDots", "grainyDots",   "coarseDots",    "shortLines",
      "mediumLines", "longLines",  "shortStrokes", "mediumStrokes", "longStrokes"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::DiffuseMode> {
  static constexpr std::array<std::string_view, 4> names = {"normal", "darkenOnly", "lightenOnly",
                                                            "anisotropic"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::ExtrudeKind> {
  static constexpr std::array<std::string_view, 2> names = {"blocks", "pyramids"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::TilesFill> {
  static constexpr std::array<std::string_view, 4> names = {"background", "foreground", "inverse",
                                                            "unaltered"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::WindMethod> {
  static constexpr std::array<std::string_view, 3> names = {"wind", "blast", "stagger"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::ZigZagStyle> {
  static constexpr std::array<std::string_view, 3> names = {"aroundCenter", "outFromCenter",
                                                            "pondRipples"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::LensFlareLens> {
  static constexpr std::array<std::string_view, 4> names = {"zoom", "prime35", "prime105",
                                                            "moviePrime"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::LightingTexture> {
  static constexpr std::array<std::string_view, 6> names = {"none", "red",   "green",
                                                            "blue", "alpha", "luminance"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::SmartBlurQuality> {
  static constexpr std::array<std::string_view, 3> names = {"low", "medium", "high"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::SmartBlurMode> {
  static constexpr std::array<std::string_view, 3> names = {"normal", "edgeOnly", "overlayEdge"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::LensBlurDepth> {
  static constexpr std::array<std::string_view, 3> names = {"none", "transparency", "layerMask"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::ShapeBlurShape> {
  static constexpr std::array<std::string_view, 9> names = {
      "circle", "ring", "square", "diamond", "triangle", "hexagon", "star", "heart", "cross"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::ColorModel> {
  static constexpr std::array<std::string_view, 3> names = {"rgb", "hsb", "hsl"};
};
template <>
struct av::json::EnumTraits<av::engine::filter::GalleryEffect> {
  static constexpr std::array<std::string_view, 47> names = {
      "coloredPencil", "cutout",         "dryBrush",        "filmGrain",     "fresco",
      "neonGlow",      "paintDaubs",     "paletteKnife",    "plasticWrap",   "posterEdges",
      "roughPastels",  "smudgeStick",    "sponge",          "underpainting", "watercolor",
      "accentedEdges", "angledStrokes",  "crosshatch",      "darkStrokes",   "inkOutlines",
      "spatter",       "sprayedStrokes", "sumiE",           "diffuseGlow",   "glass",
      "oceanRipple",   "basRelief",      "chalkCharcoal",   "charcoal",      "chrome",
      "conteCrayon",   "graphicPen",     "halftonePattern", "notePaper",     "photocopy",
      "plaster",       "reticulation",   "stamp",           "tornEdges",     "waterPaper",
      "glowingEdges",  "craquelure",     "grain",           "mosaicTiles",   "patchwork",
      "stainedGlass",  "texturizer"};
};

namespace av::engine {

// One light of the lighting-effects filter. Positions are fractions of the
// image; the defaults are those of the command's plain keys.
struct Light {
  LightKind kind = LightKind::Spot;
  float x = 0.25f;
  float y = 0.2f;
  float z = 0.6f;
  float target_x = 0.5f;
  float target_y = 0.55f;
  float angle = 135.0f;
  float elevation = 45.0f;
  std::array<float, 3> color{1.0f, 1.0f, 1.0f};
  float intensity = 75.0f;
  float cone = 45.0f;
  float hotspot = 50.0f;
  float radius = 0.8f;

  friend bool operator==(const Light&, const Light&) = default;
};

// Blur-gallery places; positions are fractions 0..1 across and down.
struct IrisPin {
  float x = 0.5f;
  float y = 0.5f;
  float radius_x = 0.35f;
  float radius_y = 0.25f;
  float angle = 0.0f;
  float roundness = 0.0f;
  float feather = 0.5f;
  float blur = 15.0f;

  friend bool operator==(const IrisPin&, const IrisPin&) = default;
};

struct FieldPin {
  float x = 0.5f;
  float y = 0.5f;
  float blur = 15.0f;

  friend bool operator==(const FieldPin&, const FieldPin&) = default;
};

struct SpinPin {
  float x = 0.5f;
  float y = 0.5f;
  float radius_x = 0.3f;
  float radius_y = 0.3f;
  float angle = 0.0f;
  float blur_angle = 15.0f;

  friend bool operator==(const SpinPin&, const SpinPin&) = default;
};

// [x, y] points in order.
using PointList = std::vector<std::array<float, 2>>;

struct BlurPath {
  // Only a missing key gives the default path; [] is a path without points.
  PointList points{{0.2f, 0.5f}, {0.8f, 0.5f}};
  float speed = 50.0f;
  float taper = 0.0f;

  friend bool operator==(const BlurPath&, const BlurPath&) = default;
};

// One effect of the filter gallery's stack, its parameters by name.
struct GalleryLayer {
  filter::GalleryEffect effect{};
  std::map<std::string, float, std::less<>> values;
  std::array<float, 4> foreground{};
  std::array<float, 4> background{};
  std::array<float, 4> color{};

  friend bool operator==(const GalleryLayer&, const GalleryLayer&) = default;
};

namespace filter {

// One struct per kind, in the kinds' order; a kind without keys is empty.
struct GaussianBlur {
  float radius = 0.0f;

  friend bool operator==(const GaussianBlur&, const GaussianBlur&) = default;
};

struct BoxBlur {
  float radius = 0.0f;

  friend bool operator==(const BoxBlur&, const BoxBlur&) = default;
};

struct MotionBlur {
  float angle = 0.0f;
  float distance = 0.0f;

  friend bool operator==(const MotionBlur&, const MotionBlur&) = default;
};

struct RadialBlur {
  float amount = 0.0f;
  RadialBlurMethod method{};
  RadialBlurQuality quality{};
  float center_x = 0.0f;
  float center_y = 0.0f;

  friend bool operator==(const RadialBlur&, const RadialBlur&) = default;
};

struct SurfaceBlur {
  float radius = 0.0f;
  float threshold = 0.0f;

  friend bool operator==(const SurfaceBlur&, const SurfaceBlur&) = default;
};

struct UnsharpMask {
  float amount = 0.0f;
  float radius = 0.0f;
  float threshold = 0.0f;

  friend bool operator==(const UnsharpMask&, const UnsharpMask&) = default;
};

struct SmartSharpen {
  float amount = 0.0f;
  float radius = 0.0f;
  float reduce_noise = 0.0f;

  friend bool operator==(const SmartSharpen&, const SmartSharpen&) = default;
};

struct HighPass {
  float radius = 0.0f;

  friend bool operator==(const HighPass&, const HighPass&) = default;
};

struct AddNoise {
  float amount = 0.0f;
  NoiseDistribution distribution{};
  bool monochromatic = false;
  std::uint32_t seed = 0;

  friend bool operator==(const AddNoise&, const AddNoise&) = default;
};

struct Median {
  float radius = 0.0f;

  friend bool operator==(const Median&, const Median&) = default;
};

struct DustAndScratches {
  float radius = 0.0f;
  float threshold = 0.0f;

  friend bool operator==(const DustAndScratches&, const DustAndScratches&) = default;
};

struct Minimum {
  float radius = 0.0f;
  PreserveShape preserve{};

  friend bool operator==(const Minimum&, const Minimum&) = default;
};

struct Maximum {
  float radius = 0.0f;
  PreserveShape preserve{};

  friend bool operator==(const Maximum&, const Maximum&) = default;
};

struct Offset {
  std::int32_t horizontal = 0;
  std::int32_t vertical = 0;
  UndefinedAreas undefined{};

  friend bool operator==(const Offset&, const Offset&) = default;
};

struct Mosaic {
  float cell_size = 0.0f;

  friend bool operator==(const Mosaic&, const Mosaic&) = default;
};

struct Emboss {
  float angle = 0.0f;
  float height = 0.0f;
  float amount = 0.0f;

  friend bool operator==(const Emboss&, const Emboss&) = default;
};

struct FindEdges {
  friend bool operator==(const FindEdges&, const FindEdges&) = default;
};

struct Solarize {
  friend bool operator==(const Solarize&, const Solarize&) = default;
};

struct Invert {
  friend bool operator==(const Invert&, const Invert&) = default;
};

struct Desaturate {
  friend bool operator==(const Desaturate&, const Desaturate&) = default;
};

struct Twirl {
  float angle = 0.0f;

  friend bool operator==(const Twirl&, const Twirl&) = default;
};

struct Pinch {
  float amount = 0.0f;

  friend bool operator==(const Pinch&, const Pinch&) = default;
};

struct Spherize {
  float amount = 0.0f;
  SpherizeMode mode{};

  friend bool operator==(const Spherize&, const Spherize&) = default;
};

struct Wave {
  std::uint32_t generators = 0;
  float wavelength_min = 0.0f;
  float wavelength_max = 0.0f;
  float amplitude_min = 0.0f;
  float amplitude_max = 0.0f;
  WaveType wave_type{};
  UndefinedAreas undefined{};
  std::uint32_t seed = 0;

  friend bool operator==(const Wave&, const Wave&) = default;
};

struct Ripple {
  float amount = 0.0f;
  RippleSize size{};

  friend bool operator==(const Ripple&, const Ripple&) = default;
};

struct PolarCoordinates {
  PolarMode mode{};

  friend bool operator==(const PolarCoordinates&, const PolarCoordinates&) = default;
};

struct ColorHalftone {
  float max_radius = 0.0f;
  std::array<float, 4> angles{};

  friend bool operator==(const ColorHalftone&, const ColorHalftone&) = default;
};

struct Crystallize {
  float cell_size = 0.0f;
  std::uint32_t seed = 0;

  friend bool operator==(const Crystallize&, const Crystallize&) = default;
};

struct Facet {
  friend bool operator==(const Facet&, const Facet&) = default;
};

struct Fragment {
  friend bool operator==(const Fragment&, const Fragment&) = default;
};

struct Mezzotint {
  MezzotintKind kind{};
  std::uint32_t seed = 0;

  friend bool operator==(const Mezzotint&, const Mezzotint&) = default;
};

struct Pointillize {
  float cell_size = 0.0f;
  std::uint32_t seed = 0;
  std::array<float, 4> background{};

  friend bool operator==(const Pointillize&, const Pointillize&) = default;
};

struct Diffuse {
  DiffuseMode mode{};
  std::uint32_t seed = 0;

  friend bool operator==(const Diffuse&, const Diffuse&) = default;
};

struct Extrude {
  ExtrudeKind kind{};
  float size = 0.0f;
  float depth = 0.0f;
  bool level_based = false;
  bool solid_front = false;
  bool mask_incomplete = false;
  std::uint32_t seed = 0;

  friend bool operator==(const Extrude&, const Extrude&) = default;
};

struct OilPaint {
  float stylization = 0.0f;
  float cleanliness = 0.0f;
  float scale = 0.0f;
  float bristle_detail = 0.0f;
  bool lighting = false;
  float angle = 0.0f;
  float shine = 0.0f;

  friend bool operator==(const OilPaint&, const OilPaint&) = default;
};

struct Tiles {
  std::uint32_t count = 0;
  float max_offset = 0.0f;
  TilesFill fill{};
  std::array<float, 4> foreground{};
  std::array<float, 4> background{};
  std::uint32_t seed = 0;

  friend bool operator==(const Tiles&, const Tiles&) = default;
};

struct TraceContour {
  float level = 0.0f;
  bool upper = false;

  friend bool operator==(const TraceContour&, const TraceContour&) = default;
};

struct Wind {
  WindMethod method{};
  bool from_right = false;
  std::uint32_t seed = 0;

  friend bool operator==(const Wind&, const Wind&) = default;
};

struct Displace {
  float horizontal = 0.0f;
  float vertical = 0.0f;
  bool stretch = false;
  UndefinedAreas undefined{};

  friend bool operator==(const Displace&, const Displace&) = default;
};

struct Shear {
  PointList points;
  UndefinedAreas undefined{};

  friend bool operator==(const Shear&, const Shear&) = default;
};

struct ZigZag {
  float amount = 0.0f;
  float ridges = 0.0f;
  ZigZagStyle style{};

  friend bool operator==(const ZigZag&, const ZigZag&) = default;
};

struct Fibers {
  float variance = 0.0f;
  float strength = 0.0f;
  std::uint32_t seed = 0;
  std::array<float, 4> foreground{};
  std::array<float, 4> background{};

  friend bool operator==(const Fibers&, const Fibers&) = default;
};

struct LensFlare {
  float brightness = 0.0f;
  float center_x = 0.0f;
  float center_y = 0.0f;
  LensFlareLens lens{};

  friend bool operator==(const LensFlare&, const LensFlare&) = default;
};

struct LightingEffects {
  std::vector<Light> lights;
  float gloss = 0.0f;
  float metallic = 0.0f;
  float exposure = 0.0f;
  float ambience = 0.0f;
  LightingTexture texture{};
  float height = 0.0f;
  bool white_is_high = false;

  friend bool operator==(const LightingEffects&, const LightingEffects&) = default;
};

struct Relight {
  float angle = 0.0f;
  float elevation = 0.0f;
  float intensity = 0.0f;
  float ambient = 0.0f;
  float warmth = 0.0f;
  float softness = 0.0f;

  friend bool operator==(const Relight&, const Relight&) = default;
};

struct ReduceNoise {
  float strength = 0.0f;
  float preserve_details = 0.0f;
  float reduce_color_noise = 0.0f;
  float sharpen_details = 0.0f;
  bool remove_jpeg_artifact = false;

  friend bool operator==(const ReduceNoise&, const ReduceNoise&) = default;
};

struct SmartBlur {
  float radius = 0.0f;
  float threshold = 0.0f;
  SmartBlurQuality quality{};
  SmartBlurMode mode{};

  friend bool operator==(const SmartBlur&, const SmartBlur&) = default;
};

struct LensBlur {
  float radius = 0.0f;
  std::uint32_t blades = 0;
  float curvature = 0.0f;
  float rotation = 0.0f;
  LensBlurDepth depth{};
  float focal_distance = 0.0f;
  bool invert_depth = false;
  float brightness = 0.0f;
  float threshold = 0.0f;
  float noise = 0.0f;
  NoiseDistribution distribution{};
  bool monochromatic = false;
  std::uint32_t seed = 0;

  friend bool operator==(const LensBlur&, const LensBlur&) = default;
};

struct ShapeBlur {
  float radius = 0.0f;
  ShapeBlurShape shape{};

  friend bool operator==(const ShapeBlur&, const ShapeBlur&) = default;
};

struct TiltShift {
  float blur = 0.0f;
  float center_x = 0.0f;
  float center_y = 0.0f;
  float angle = 0.0f;
  float focus = 0.0f;
  float transition = 0.0f;

  friend bool operator==(const TiltShift&, const TiltShift&) = default;
};

struct IrisBlur {
  std::vector<IrisPin> pins;

  friend bool operator==(const IrisBlur&, const IrisBlur&) = default;
};

struct FieldBlur {
  std::vector<FieldPin> pins;

  friend bool operator==(const FieldBlur&, const FieldBlur&) = default;
};

struct SpinBlur {
  std::vector<SpinPin> pins;

  friend bool operator==(const SpinBlur&, const SpinBlur&) = default;
};

struct PathBlur {
  std::vector<BlurPath> paths;

  friend bool operator==(const PathBlur&, const PathBlur&) = default;
};

struct Custom {
  std::vector<float> kernel;
  float scale = 0.0f;
  float offset = 0.0f;

  friend bool operator==(const Custom&, const Custom&) = default;
};

struct HsbHsl {
  ColorModel input{};
  ColorModel output{};

  friend bool operator==(const HsbHsl&, const HsbHsl&) = default;
};

struct ColorToAlpha {
  std::array<float, 4> color{};
  float transparency_threshold = 0.0f;
  float opacity_threshold = 0.0f;

  friend bool operator==(const ColorToAlpha&, const ColorToAlpha&) = default;
};

struct DeInterlace {
  bool eliminate_even = false;
  bool interpolate = false;

  friend bool operator==(const DeInterlace&, const DeInterlace&) = default;
};

struct NtscColors {
  friend bool operator==(const NtscColors&, const NtscColors&) = default;
};

struct FilterGallery {
  std::vector<GalleryLayer> effects;

  friend bool operator==(const FilterGallery&, const FilterGallery&) = default;
};

}  // namespace filter

struct FilterParams {
  std::variant<
      filter::GaussianBlur, filter::BoxBlur, filter::MotionBlur, filter::RadialBlur,
      filter::SurfaceBlur, filter::UnsharpMask, filter::SmartSharpen, filter::HighPass,
      filter::AddNoise, filter::Median, filter::DustAndScratches, filter::Minimum, filter::Maximum,
      filter::Offset, filter::Mosaic, filter::Emboss, filter::FindEdges, filter::Solarize,
      filter::Invert, filter::Desaturate, filter::Twirl, filter::Pinch, filter::Spherize,
      filter::Wave, filter::Ripple, filter::PolarCoordinates, filter::ColorHalftone,
      filter::Crystallize, filter::Facet, filter::Fragment, filter::Mezzotint, filter::Pointillize,
      filter::Diffuse, filter::Extrude, filter::OilPaint, filter::Tiles, filter::TraceContour,
      filter::Wind, filter::Displace, filter::Shear, filter::ZigZag, filter::Fibers,
      filter::LensFlare, filter::LightingEffects, filter::Relight, filter::ReduceNoise,
      filter::SmartBlur, filter::LensBlur, filter::ShapeBlur, filter::TiltShift, filter::IrisBlur,
      filter::FieldBlur, filter::SpinBlur, filter::PathBlur, filter::Custom, filter::HsbHsl,
      filter::ColorToAlpha, filter::DeInterlace, filter::NtscColors, filter::FilterGallery>
      kind;

  friend bool operator==(const FilterParams&, const FilterParams&) = default;
};

namespace schema_codec {

inline constexpr auto kLightRecord = json::record<Light>(
    "Light", json::defaulted("kind", &Light::kind), json::defaulted("x", &Light::x),
    json::defaulted("y", &Light::y), json::defaulted("z", &Light::z),
    json::defaulted("targetX", &Light::target_x), json::defaulted("targetY", &Light::target_y),
    json::defaulted("angle", &Light::angle), json::defaulted("elevation", &Light::elevation),
    json::defaulted("color", &Light::color), json::defaulted("intensity", &Light::intensity),
    json::defaulted("cone", &Light::cone), json::defaulted("hotspot", &Light::hotspot),
    json::defaulted("radius", &Light::radius));
inline constexpr auto kIrisPinRecord = json::record<IrisPin>(
    "IrisPin", json::defaulted("x", &IrisPin::x), json::defaulted("y", &IrisPin::y),
    json::defaulted("radiusX", &IrisPin::radius_x), json::defaulted("radiusY", &IrisPin::radius_y),
    json::defaulted("angle", &IrisPin::angle), json::defaulted("roundness", &IrisPin::roundness),
    json::defaulted("feather", &IrisPin::feather), json::defaulted("blur", &IrisPin::blur));
inline constexpr auto kFieldPinRecord = json::record<FieldPin>(
    "FieldPin", json::defaulted("x", &FieldPin::x), json::defaulted("y", &FieldPin::y),
    json::defaulted("blur", &FieldPin::blur));
inline constexpr auto kSpinPinRecord = json::record<SpinPin>(
    "SpinPin", json::defaulted("x", &SpinPin::x), json::defaulted("y", &SpinPin::y),
    json::defaulted("radiusX", &SpinPin::radius_x), json::defaulted("radiusY", &SpinPin::radius_y),
    json::defaulted("angle", &SpinPin::angle), json::defaulted("blurAngle", &SpinPin::blur_angle));
inline constexpr auto kBlurPathRecord = json::record<BlurPath>(
    "BlurPath", json::defaulted("points", &BlurPath::points),
    json::defaulted("speed", &BlurPath::speed), json::defaulted("taper", &BlurPath::taper));
inline constexpr auto kGalleryLayerRecord =
    json::record<GalleryLayer>("GalleryLayer", json::required("filter", &GalleryLayer::effect),
                               json::required("values", &GalleryLayer::values),
                               json::required("foreground", &GalleryLayer::foreground),
                               json::required("background", &GalleryLayer::background),
                               json::required("color", &GalleryLayer::color));

}  // namespace schema_codec
}  // namespace av::engine

template <>
struct av::json::Codec<av::engine::Light>
    : av::json::RecordCodec<av::engine::schema_codec::kLightRecord> {};
template <>
struct av::json::Codec<av::engine::IrisPin>
    : av::json::RecordCodec<av::engine::schema_codec::kIrisPinRecord> {};
template <>
struct av::json::Codec<av::engine::FieldPin>
    : av::json::RecordCodec<av::engine::schema_codec::kFieldPinRecord> {};
template <>
struct av::json::Codec<av::engine::SpinPin>
    : av::json::RecordCodec<av::engine::schema_codec::kSpinPinRecord> {};
template <>
struct av::json::Codec<av::engine::BlurPath>
    : av::json::RecordCodec<av::engine::schema_codec::kBlurPathRecord> {};
template <>
struct av::json::Codec<av::engine::GalleryLayer>
    : av::json::RecordCodec<av::engine::schema_codec::kGalleryLayerRecord> {};

namespace av::engine::schema_codec {

inline constexpr auto kGaussianBlurRecord = json::record<filter::GaussianBlur>(
    "GaussianBlur", json::required("radius", &filter::GaussianBlur::radius));
inline constexpr auto kBoxBlurRecord =
    json::record<filter::BoxBlur>("BoxBlur", json::required("radius", &filter::BoxBlur::radius));
inline constexpr auto kMotionBlurRecord = json::record<filter::MotionBlur>(
    "MotionBlur", json::required("angle", &filter::MotionBlur::angle),
    json::required("distance", &filter::MotionBlur::distance));
inline constexpr auto kRadialBlurRecord = json::record<filter::RadialBlur>(
    "RadialBlur", json::required("amount", &filter::RadialBlur::amount),
    json::required("method", &filter::RadialBlur::method),
    json::required("quality", &filter::RadialBlur::quality),
    json::required("centerX", &filter::RadialBlur::center_x),
    json::required("centerY", &filter::RadialBlur::center_y));
inline constexpr auto kSurfaceBlurRecord = json::record<filter::SurfaceBlur>(
    "SurfaceBlur", json::required("radius", &filter::SurfaceBlur::radius),
    json::required("threshold", &filter::SurfaceBlur::threshold));
inline constexpr auto kUnsharpMaskRecord = json::record<filter::UnsharpMask>(
    "UnsharpMask", json::required("amount", &filter::UnsharpMask::amount),
    json::required("radius", &filter::UnsharpMask::radius),
    json::required("threshold", &filter::UnsharpMask::threshold));
inline constexpr auto kSmartSharpenRecord = json::record<filter::SmartSharpen>(
    "SmartSharpen", json::required("amount", &filter::SmartSharpen::amount),
    json::required("radius", &filter::SmartSharpen::radius),
    json::required("reduceNoise", &filter::SmartSharpen::reduce_noise));
inline constexpr auto kHighPassRecord =
    json::record<filter::HighPass>("HighPass", json::required("radius", &filter::HighPass::radius));
inline constexpr auto kAddNoiseRecord = json::record<filter::AddNoise>(
    "AddNoise", json::required("amount", &filter::AddNoise::amount),
    json::required("distribution", &filter::AddNoise::distribution),
    json::required("monochromatic", &filter::AddNoise::monochromatic),
    json::required("seed", &filter::AddNoise::seed));
inline constexpr auto kMedianRecord =
    json::record<filter::Median>("Median", json::required("radius", &filter::Median::radius));
inline constexpr auto kDustAndScratchesRecord = json::record<filter::DustAndScratches>(
    "DustAndScratches", json::required("radius", &filter::DustAndScratches::radius),
    json::required("threshold", &filter::DustAndScratches::threshold));
inline constexpr auto kMinimumRecord =
    json::record<filter::Minimum>("Minimum", json::required("radius", &filter::Minimum::radius),
                                  json::required("preserve", &filter::Minimum::preserve));
inline constexpr auto kMaximumRecord =
    json::record<filter::Maximum>("Maximum", json::required("radius", &filter::Maximum::radius),
                                  json::required("preserve", &filter::Maximum::preserve));
inline constexpr auto kOffsetRecord = json::record<filter::Offset>(
    "Offset", json::required("horizontal", &filter::Offset::horizontal),
    json::required("vertical", &filter::Offset::vertical),
    json::required("undefined", &filter::Offset::undefined));
inline constexpr auto kMosaicRecord =
    json::record<filter::Mosaic>("Mosaic", json::required("cellSize", &filter::Mosaic::cell_size));
inline constexpr auto kEmbossRecord =
    json::record<filter::Emboss>("Emboss", json::required("angle", &filter::Emboss::angle),
                                 json::required("height", &filter::Emboss::height),
                                 json::required("amount", &filter::Emboss::amount));
inline constexpr auto kTwirlRecord =
    json::record<filter::Twirl>("Twirl", json::required("angle", &filter::Twirl::angle));
inline constexpr auto kPinchRecord =
    json::record<filter::Pinch>("Pinch", json::required("amount", &filter::Pinch::amount));
inline constexpr auto kSpherizeRecord =
    json::record<filter::Spherize>("Spherize", json::required("amount", &filter::Spherize::amount),
                                   json::required("mode", &filter::Spherize::mode));
inline constexpr auto kWaveRecord =
    json::record<filter::Wave>("Wave", json::required("generators", &filter::Wave::generators),
                               json::required("wavelengthMin", &filter::Wave::wavelength_min),
                               json::required("wavelengthMax", &filter::Wave::wavelength_max),
                               json::required("amplitudeMin", &filter::Wave::amplitude_min),
                               json::required("amplitudeMax", &filter::Wave::amplitude_max),
                               json::required("waveType", &filter::Wave::wave_type),
                               json::required("undefined", &filter::Wave::undefined),
                               json::required("seed", &filter::Wave::seed));
inline constexpr auto kRippleRecord =
    json::record<filter::Ripple>("Ripple", json::required("amount", &filter::Ripple::amount),
                                 json::required("size", &filter::Ripple::size));
inline constexpr auto kPolarCoordinatesRecord = json::record<filter::PolarCoordinates>(
    "PolarCoordinates", json::required("mode", &filter::PolarCoordinates::mode));
inline constexpr auto kColorHalftoneRecord = json::record<filter::ColorHalftone>(
    "ColorHalftone", json::required("maxRadius", &filter::ColorHalftone::max_radius),
    json::required("angles", &filter::ColorHalftone::angles));
inline constexpr auto kCrystallizeRecord = json::record<filter::Crystallize>(
    "Crystallize", json::required("cellSize", &filter::Crystallize::cell_size),
    json::required("seed", &filter::Crystallize::seed));
inline constexpr auto kMezzotintRecord =
    json::record<filter::Mezzotint>("Mezzotint", json::required("kind", &filter::Mezzotint::kind),
                                    json::required("seed", &filter::Mezzotint::seed));
inline constexpr auto kPointillizeRecord = json::record<filter::Pointillize>(
    "Pointillize", json::required("cellSize", &filter::Pointillize::cell_size),
    json::required("seed", &filter::Pointillize::seed),
    json::required("background", &filter::Pointillize::background));
inline constexpr auto kDiffuseRecord =
    json::record<filter::Diffuse>("Diffuse", json::required("mode", &filter::Diffuse::mode),
                                  json::required("seed", &filter::Diffuse::seed));
inline constexpr auto kExtrudeRecord = json::record<filter::Extrude>(
    "Extrude", json::required("kind", &filter::Extrude::kind),
    json::required("size", &filter::Extrude::size),
    json::required("depth", &filter::Extrude::depth),
    json::required("levelBased", &filter::Extrude::level_based),
    json::required("solidFront", &filter::Extrude::solid_front),
    json::required("maskIncomplete", &filter::Extrude::mask_incomplete),
    json::required("seed", &filter::Extrude::seed));
inline constexpr auto kOilPaintRecord = json::record<filter::OilPaint>(
    "OilPaint", json::required("stylization", &filter::OilPaint::stylization),
    json::required("cleanliness", &filter::OilPaint::cleanliness),
    json::required("scale", &filter::OilPaint::scale),
    json::required("bristleDetail", &filter::OilPaint::bristle_detail),
    json::required("lighting", &filter::OilPaint::lighting),
    json::required("angle", &filter::OilPaint::angle),
    json::required("shine", &filter::OilPaint::shine));
inline constexpr auto kTilesRecord =
    json::record<filter::Tiles>("Tiles", json::required("count", &filter::Tiles::count),
                                json::required("maxOffset", &filter::Tiles::max_offset),
                                json::required("fill", &filter::Tiles::fill),
                                json::required("foreground", &filter::Tiles::foreground),
                                json::required("background", &filter::Tiles::background),
                                json::required("seed", &filter::Tiles::seed));
inline constexpr auto kTraceContourRecord = json::record<filter::TraceContour>(
    "TraceContour", json::required("level", &filter::TraceContour::level),
    json::required("upper", &filter::TraceContour::upper));
inline constexpr auto kWindRecord =
    json::record<filter::Wind>("Wind", json::required("method", &filter::Wind::method),
                               json::required("fromRight", &filter::Wind::from_right),
                               json::required("seed", &filter::Wind::seed));
inline constexpr auto kDisplaceRecord = json::record<filter::Displace>(
    "Displace", json::required("horizontal", &filter::Displace::horizontal),
    json::required("vertical", &filter::Displace::vertical),
    json::required("stretch", &filter::Displace::stretch),
    json::required("undefined", &filter::Displace::undefined));
inline constexpr auto kShearRecord =
    json::record<filter::Shear>("Shear", json::required("points", &filter::Shear::points),
                                json::required("undefined", &filter::Shear::undefined));
inline constexpr auto kZigZagRecord =
    json::record<filter::ZigZag>("ZigZag", json::required("amount", &filter::ZigZag::amount),
                                 json::required("ridges", &filter::ZigZag::ridges),
                                 json::required("style", &filter::ZigZag::style));
inline constexpr auto kFibersRecord =
    json::record<filter::Fibers>("Fibers", json::required("variance", &filter::Fibers::variance),
                                 json::required("strength", &filter::Fibers::strength),
                                 json::required("seed", &filter::Fibers::seed),
                                 json::required("foreground", &filter::Fibers::foreground),
                                 json::required("background", &filter::Fibers::background));
inline constexpr auto kLensFlareRecord = json::record<filter::LensFlare>(
    "LensFlare", json::required("brightness", &filter::LensFlare::brightness),
    json::required("centerX", &filter::LensFlare::center_x),
    json::required("centerY", &filter::LensFlare::center_y),
    json::required("lens", &filter::LensFlare::lens));
inline constexpr auto kLightingEffectsRecord = json::record<filter::LightingEffects>(
    "LightingEffects", json::required("lights", &filter::LightingEffects::lights),
    json::required("gloss", &filter::LightingEffects::gloss),
    json::required("metallic", &filter::LightingEffects::metallic),
    json::required("exposure", &filter::LightingEffects::exposure),
    json::required("ambience", &filter::LightingEffects::ambience),
    json::required("texture", &filter::LightingEffects::texture),
    json::required("height", &filter::LightingEffects::height),
    json::required("whiteIsHigh", &filter::LightingEffects::white_is_high));
inline constexpr auto kRelightRecord =
    json::record<filter::Relight>("Relight", json::required("angle", &filter::Relight::angle),
                                  json::required("elevation", &filter::Relight::elevation),
                                  json::required("intensity", &filter::Relight::intensity),
                                  json::required("ambient", &filter::Relight::ambient),
                                  json::required("warmth", &filter::Relight::warmth),
                                  json::required("softness", &filter::Relight::softness));
inline constexpr auto kReduceNoiseRecord = json::record<filter::ReduceNoise>(
    "ReduceNoise", json::required("strength", &filter::ReduceNoise::strength),
    json::required("preserveDetails", &filter::ReduceNoise::preserve_details),
    json::required("reduceColorNoise", &filter::ReduceNoise::reduce_color_noise),
    json::required("sharpenDetails", &filter::ReduceNoise::sharpen_details),
    json::required("removeJpegArtifact", &filter::ReduceNoise::remove_jpeg_artifact));
inline constexpr auto kSmartBlurRecord = json::record<filter::SmartBlur>(
    "SmartBlur", json::required("radius", &filter::SmartBlur::radius),
    json::required("threshold", &filter::SmartBlur::threshold),
    json::required("quality", &filter::SmartBlur::quality),
    json::required("mode", &filter::SmartBlur::mode));
inline constexpr auto kLensBlurRecord = json::record<filter::LensBlur>(
    "LensBlur", json::required("radius", &filter::LensBlur::radius),
    json::required("blades", &filter::LensBlur::blades),
    json::required("curvature", &filter::LensBlur::curvature),
    json::required("rotation", &filter::LensBlur::rotation),
    json::required("depth", &filter::LensBlur::depth),
    json::required("focalDistance", &filter::LensBlur::focal_distance),
    json::required("invertDepth", &filter::LensBlur::invert_depth),
    json::required("brightness", &filter::LensBlur::brightness),
    json::required("threshold", &filter::LensBlur::threshold),
    json::required("noise", &filter::LensBlur::noise),
    json::required("distribution", &filter::LensBlur::distribution),
    json::required("monochromatic", &filter::LensBlur::monochromatic),
    json::required("seed", &filter::LensBlur::seed));
inline constexpr auto kShapeBlurRecord = json::record<filter::ShapeBlur>(
    "ShapeBlur", json::required("radius", &filter::ShapeBlur::radius),
    json::required("shape", &filter::ShapeBlur::shape));
inline constexpr auto kTiltShiftRecord =
    json::record<filter::TiltShift>("TiltShift", json::required("blur", &filter::TiltShift::blur),
                                    json::required("centerX", &filter::TiltShift::center_x),
                                    json::required("centerY", &filter::TiltShift::center_y),
                                    json::required("angle", &filter::TiltShift::angle),
                                    json::required("focus", &filter::TiltShift::focus),
                                    json::required("transition", &filter::TiltShift::transition));
inline constexpr auto kIrisBlurRecord =
    json::record<filter::IrisBlur>("IrisBlur", json::required("pins", &filter::IrisBlur::pins));
inline constexpr auto kFieldBlurRecord =
    json::record<filter::FieldBlur>("FieldBlur", json::required("pins", &filter::FieldBlur::pins));
inline constexpr auto kSpinBlurRecord =
    json::record<filter::SpinBlur>("SpinBlur", json::required("pins", &filter::SpinBlur::pins));
inline constexpr auto kPathBlurRecord =
    json::record<filter::PathBlur>("PathBlur", json::required("paths", &filter::PathBlur::paths));
inline constexpr auto kCustomRecord =
    json::record<filter::Custom>("Custom", json::required("kernel", &filter::Custom::kernel),
                                 json::required("scale", &filter::Custom::scale),
                                 json::required("offset", &filter::Custom::offset));
inline constexpr auto kHsbHslRecord =
    json::record<filter::HsbHsl>("HsbHsl", json::required("input", &filter::HsbHsl::input),
                                 json::required("output", &filter::HsbHsl::output));
inline constexpr auto kColorToAlphaRecord = json::record<filter::ColorToAlpha>(
    "ColorToAlpha", json::required("color", &filter::ColorToAlpha::color),
    json::required("transparencyThreshold", &filter::ColorToAlpha::transparency_threshold),
    json::required("opacityThreshold", &filter::ColorToAlpha::opacity_threshold));
inline constexpr auto kDeInterlaceRecord = json::record<filter::DeInterlace>(
    "DeInterlace", json::required("eliminateEven", &filter::DeInterlace::eliminate_even),
    json::required("interpolate", &filter::DeInterlace::interpolate));
inline constexpr auto kFilterGalleryRecord = json::record<filter::FilterGallery>(
    "FilterGallery", json::required("effects", &filter::FilterGallery::effects));

inline constexpr auto kFilterParamsVariant = json::internally_tagged<FilterParams>(
    "FilterParams", "filter", &FilterParams::kind,
    json::tag_record<filter::GaussianBlur>("gaussianBlur", "GaussianBlur", kGaussianBlurRecord),
    json::tag_record<filter::BoxBlur>("boxBlur", "BoxBlur", kBoxBlurRecord),
    json::tag_record<filter::MotionBlur>("motionBlur", "MotionBlur", kMotionBlurRecord),
    json::tag_record<filter::RadialBlur>("radialBlur", "RadialBlur", kRadialBlurRecord),
    json::tag_record<filter::SurfaceBlur>("surfaceBlur", "SurfaceBlur", kSurfaceBlurRecord),
    json::tag_record<filter::UnsharpMask>("unsharpMask", "UnsharpMask", kUnsharpMaskRecord),
    json::tag_record<filter::SmartSharpen>("smartSharpen", "SmartSharpen", kSmartSharpenRecord),
    json::tag_record<filter::HighPass>("highPass", "HighPass", kHighPassRecord),
    json::tag_record<filter::AddNoise>("addNoise", "AddNoise", kAddNoiseRecord),
    json::tag_record<filter::Median>("median", "Median", kMedianRecord),
    json::tag_record<filter::DustAndScratches>("dustAndScratches", "DustAndScratches",
                                               kDustAndScratchesRecord),
    json::tag_record<filter::Minimum>("minimum", "Minimum", kMinimumRecord),
    json::tag_record<filter::Maximum>("maximum", "Maximum", kMaximumRecord),
    json::tag_record<filter::Offset>("offset", "Offset", kOffsetRecord),
    json::tag_record<filter::Mosaic>("mosaic", "Mosaic", kMosaicRecord),
    json::tag_record<filter::Emboss>("emboss", "Emboss", kEmbossRecord),
    json::tag_unit<filter::FindEdges>("findEdges", "FindEdges"),
    json::tag_unit<filter::Solarize>("solarize", "Solarize"),
    json::tag_unit<filter::Invert>("invert", "Invert"),
    json::tag_unit<filter::Desaturate>("desaturate", "Desaturate"),
    json::tag_record<filter::Twirl>("twirl", "Twirl", kTwirlRecord),
    json::tag_record<filter::Pinch>("pinch", "Pinch", kPinchRecord),
    json::tag_record<filter::Spherize>("spherize", "Spherize", kSpherizeRecord),
    json::tag_record<filter::Wave>("wave", "Wave", kWaveRecord),
    json::tag_record<filter::Ripple>("ripple", "Ripple", kRippleRecord),
    json::tag_record<filter::PolarCoordinates>("polarCoordinates", "PolarCoordinates",
                                               kPolarCoordinatesRecord),
    json::tag_record<filter::ColorHalftone>("colorHalftone", "ColorHalftone", kColorHalftoneRecord),
    json::tag_record<filter::Crystallize>("crystallize", "Crystallize", kCrystallizeRecord),
    json::tag_unit<filter::Facet>("facet", "Facet"),
    json::tag_unit<filter::Fragment>("fragment", "Fragment"),
    json::tag_record<filter::Mezzotint>("mezzotint", "Mezzotint", kMezzotintRecord),
    json::tag_record<filter::Pointillize>("pointillize", "Pointillize", kPointillizeRecord),
    json::tag_record<filter::Diffuse>("diffuse", "Diffuse", kDiffuseRecord),
    json::tag_record<filter::Extrude>("extrude", "Extrude", kExtrudeRecord),
    json::tag_record<filter::OilPaint>("oilPaint", "OilPaint", kOilPaintRecord),
    json::tag_record<filter::Tiles>("tiles", "Tiles", kTilesRecord),
    json::tag_record<filter::TraceContour>("traceContour", "TraceContour", kTraceContourRecord),
    json::tag_record<filter::Wind>("wind", "Wind", kWindRecord),
    json::tag_record<filter::Displace>("displace", "Displace", kDisplaceRecord),
    json::tag_record<filter::Shear>("shear", "Shear", kShearRecord),
    json::tag_record<filter::ZigZag>("zigZag", "ZigZag", kZigZagRecord),
    json::tag_record<filter::Fibers>("fibers", "Fibers", kFibersRecord),
    json::tag_record<filter::LensFlare>("lensFlare", "LensFlare", kLensFlareRecord),
    json::tag_record<filter::LightingEffects>("lightingEffects", "LightingEffects",
                                              kLightingEffectsRecord),
    json::tag_record<filter::Relight>("relight", "Relight", kRelightRecord),
    json::tag_record<filter::ReduceNoise>("reduceNoise", "ReduceNoise", kReduceNoiseRecord),
    json::tag_record<filter::SmartBlur>("smartBlur", "SmartBlur", kSmartBlurRecord),
    json::tag_record<filter::LensBlur>("lensBlur", "LensBlur", kLensBlurRecord),
    json::tag_record<filter::ShapeBlur>("shapeBlur", "ShapeBlur", kShapeBlurRecord),
    json::tag_record<filter::TiltShift>("tiltShift", "TiltShift", kTiltShiftRecord),
    json::tag_record<filter::IrisBlur>("irisBlur", "IrisBlur", kIrisBlurRecord),
    json::tag_record<filter::FieldBlur>("fieldBlur", "FieldBlur", kFieldBlurRecord),
    json::tag_record<filter::SpinBlur>("spinBlur", "SpinBlur", kSpinBlurRecord),
    json::tag_record<filter::PathBlur>("pathBlur", "PathBlur", kPathBlurRecord),
    json::tag_record<filter::Custom>("custom", "Custom", kCustomRecord),
    json::tag_record<filter::HsbHsl>("hsbHsl", "HsbHsl", kHsbHslRecord),
    json::tag_record<filter::ColorToAlpha>("colorToAlpha", "ColorToAlpha", kColorToAlphaRecord),
    json::tag_record<filter::DeInterlace>("deInterlace", "DeInterlace", kDeInterlaceRecord),
    json::tag_unit<filter::NtscColors>("ntscColors", "NtscColors"),
    json::tag_record<filter::FilterGallery>("filterGallery", "FilterGallery",
                                            kFilterGalleryRecord));

}  // namespace av::engine::schema_codec

template <>
struct av::json::Codec<av::engine::FilterParams>
    : av::json::VariantCodec<av::engine::schema_codec::kFilterParamsVariant> {};

namespace av::engine {

json::Value filter_params_to_json_value(const FilterParams& params);
core::Result<FilterParams, json::Error> filter_params_from_json_value(json::Value value);

// ---- lists read leniently ----

// A cursor over the elements of one JSON list; the list is not changed.
struct LenientCursor {
  std::span<const json::Value> items;
  std::size_t next = 0;
};

// The next element that reads as a T (from a copy), or none at the end;
// the elements that do not read are passed over without a message.
template <typename T>
std::optional<T> next_valid(LenientCursor& cursor) {
  while (cursor.next < cursor.items.size()) {
    auto read = json::from_value<T>(cursor.items[cursor.next++]);
    if (read.ok()) return std::move(read.value());
  }
  return std::nullopt;
}

// The records of params[key] that read, in order; none when params is not
// an object, the key is absent or not a list, or no element reads (the
// command then builds its default from its plain keys). T is Light,
// IrisPin, FieldPin, SpinPin, BlurPath or a shear point (std::array<float, 2>).
template <typename T>
std::optional<std::vector<T>> lenient_list(const json::Value& params, std::string_view key) {
  const json::Value* list = params.find(key);
  const json::Array* items = list ? list->array_if() : nullptr;
  if (!items) return std::nullopt;
  LenientCursor cursor{*items};
  std::vector<T> out;
  while (std::optional<T> record = next_valid<T>(cursor)) out.push_back(std::move(*record));
  if (out.empty()) return std::nullopt;
  return out;
}

std::span<const SchemaFamily> filter_schema_families();

}  // namespace av::engine
