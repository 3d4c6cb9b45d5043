#pragma once
// The font collection: the built-in fonts, the system fonts, the generic
// families and the locale-ordered fallback families, kept in one
// process-wide `FontSystem` behind the global font lock. Every function that
// takes a collection runs with the caller holding that lock.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace av::text {

// The shared bytes of one font file (embedded, copied or mapped) and the
// number that tells files apart.
class FontData {
 public:
  virtual ~FontData() = default;
  virtual std::span<const std::uint8_t> bytes() const = 0;
  std::uint64_t id() const { return id_; }

 protected:
  FontData();

 private:
  std::uint64_t id_;
};
using FontDataRef = std::shared_ptr<const FontData>;

enum class FaceStyle : std::uint8_t { Normal = 0, Italic = 1, Oblique = 2 };

struct FaceAxis {
  std::string tag;
  float min = 0.0f;
  float default_value = 0.0f;
  float max = 0.0f;
  friend bool operator==(const FaceAxis&, const FaceAxis&) = default;
};

// One face of a family: its font data, its index in that data and what the
// font says of itself.
struct FontFace {
  FontDataRef data;
  std::uint32_t index = 0;
  FaceStyle style = FaceStyle::Normal;
  float weight = 400.0f;
  std::vector<FaceAxis> axes;
};

struct FontFamily {
  std::string name;
  std::vector<FontFace> faces;
};

// What `resolve_font_name` answers.
struct ResolvedFont {
  std::string family;
  std::uint16_t weight = 400;
  bool italic = false;
  bool exact = false;
  friend bool operator==(const ResolvedFont&, const ResolvedFont&) = default;
};

enum class CjkVariant : std::uint8_t {
  Japanese = 0,
  SimplifiedChinese = 1,
  TraditionalChinese = 2,
  Korean = 3,
};
using CjkOrder = std::array<CjkVariant, 4>;

struct FamilyFace {
  std::string family;
  std::vector<FaceAxis> axes;
  float weight = 400.0f;
  bool italic = false;
  friend bool operator==(const FamilyFace&, const FamilyFace&) = default;
};

struct LoadedFaces;  // FreeType and HarfBuzz handles of opened faces

class FontCollection {
 public:
  FontCollection();
  ~FontCollection();
  FontCollection(FontCollection&&) noexcept;
  FontCollection& operator=(FontCollection&&) noexcept;

  // The nine built-in fonts, defaults refreshed.
  static FontCollection with_builtin_fonts();
  // An empty collection (tests build their own sets of fonts).
  static FontCollection empty();

  // Adds every face of one font file held in memory (copied).
  void register_font_data(std::span<const std::uint8_t> bytes);
  // Adds every face of a font file read from disk; a file that cannot be
  // read or parsed adds nothing.
  void register_font_file(const std::filesystem::path& path);
  // The system font scan, at most once per collection.
  void load_system_fonts();
  // Default generic families and the fallback list.
  void refresh_defaults();

  // Family lookup ignoring case (full Unicode lower-casing); null when absent.
  const FontFamily* find_family(std::string_view name) const;
  // Every family name as held, in registration order (duplicates possible).
  std::vector<std::string> family_names() const;
  // The member families of a generic family ("sans-serif", "monospace"...).
  const std::vector<std::string>* generic_family(std::string_view generic) const;
  void set_generic_family(std::string_view generic, std::vector<std::string> members);

  // The face of a family that best matches a weight and style (the usual
  // font-matching order of style sheets), or null.
  const FontFace* match_face(std::string_view family, float weight, bool italic) const;

  const std::vector<std::string>& fallback_families() const { return fallback_families_; }
  std::map<std::string, ResolvedFont>& resolve_cache() { return resolve_cache_; }
  bool system_fonts_loaded() const { return system_fonts_loaded_; }

  // Opened faces, kept for the life of the collection.
  LoadedFaces& loaded_faces() const { return *loaded_; }

 private:
  void add_faces(const FontDataRef& data);

  std::vector<FontFamily> families_;
  std::map<std::string, std::size_t> by_lower_name_;
  std::map<std::string, std::vector<std::string>, std::less<>> generics_;
  std::vector<std::string> fallback_families_;
  std::map<std::string, ResolvedFont> resolve_cache_;
  bool system_fonts_loaded_ = false;
  std::unique_ptr<LoadedFaces> loaded_;
};

struct OpticalKerningState;  // the caches of optical kerning
struct LayoutContext;        // the shaper's reusable scratch state

struct FontSystem {
  FontSystem();
  ~FontSystem();
  std::unique_ptr<LayoutContext> layout_context;
  std::unique_ptr<OpticalKerningState> optical_kerning;
  FontCollection fonts;
};

// The process-wide font system, locked: the guard holds the global font
// lock until it is dropped. The first call builds it.
class FontSystemGuard {
 public:
  FontSystemGuard(std::unique_lock<std::mutex> lock, FontSystem& system)
      : lock_(std::move(lock)), system_(&system) {}
  FontSystem& operator*() const { return *system_; }
  FontSystem* operator->() const { return system_; }

 private:
  std::unique_lock<std::mutex> lock_;
  FontSystem* system_;
};
FontSystemGuard font_system();

// Recursive walk of a font folder: files named *.ttf, *.otf, *.ttc or *.otc
// (any case) at most 8 folders deep, depth-first in listing order.
void collect_font_files(const std::filesystem::path& folder, unsigned depth,
                        std::vector<std::filesystem::path>& out);

CjkOrder cjk_order_for_locale(const std::optional<std::string>& locale);
std::vector<std::string> fallback_family_names(const CjkOrder& order);

std::vector<std::string> list_font_families(const FontCollection& collection);
std::vector<FamilyFace> list_family_faces(const FontCollection& collection,
                                          std::string_view family);
std::vector<std::uint32_t> face_characters(const FontCollection& collection,
                                           std::string_view family, std::uint16_t weight,
                                           bool italic);

// Full Unicode lower-casing, as family lookups compare names.
std::string unicode_lower(std::string_view text);

}  // namespace av::text
