#include "text/fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>

#include <ft2build.h>
#include FT_MULTIPLE_MASTERS_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_IDS_H

#include "core/ascii.h"
#include "core/saturate.h"
#include "core/utf8.h"
#include "core/whole_file.h"
#include "text/fonts_internal.h"
#include "text/layout_internal.h"
#include "text/locale.h"

namespace av::text {

namespace embedded {
#define AV_FONT(name)                  \
  extern const std::uint8_t name[];    \
  extern const std::size_t name##Size;
AV_FONT(kInterRegular)
AV_FONT(kInterMedium)
AV_FONT(kInterSemiBold)
AV_FONT(kJetBrainsMonoRegular)
AV_FONT(kBricolageGrotesque)
AV_FONT(kNewsreader)
AV_FONT(kNewsreaderItalic)
AV_FONT(kSpaceMonoRegular)
AV_FONT(kSpaceMonoBold)
#undef AV_FONT
}  // namespace embedded

// ---------------------------------------------------------------------------
// Font data

namespace {
std::atomic<std::uint64_t> next_font_data_id{1};
}

FontData::FontData() : id_(next_font_data_id.fetch_add(1)) {}

namespace {

class StaticFontData final : public FontData {
 public:
  explicit StaticFontData(std::span<const std::uint8_t> b) : bytes_(b) {}
  std::span<const std::uint8_t> bytes() const override { return bytes_; }

 private:
  std::span<const std::uint8_t> bytes_;
};

class OwnedFontData final : public FontData {
 public:
  explicit OwnedFontData(std::vector<std::uint8_t> b) : bytes_(std::move(b)) {}
  std::span<const std::uint8_t> bytes() const override { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

class MappedFontData final : public FontData {
 public:
  explicit MappedFontData(core::FileBytes file) : file_(std::move(file)) {}
  std::span<const std::uint8_t> bytes() const override { return file_.bytes(); }

 private:
  core::FileBytes file_;
};

FontDataRef map_font_file(const std::filesystem::path& path) {
  std::optional<core::FileBytes> file = core::map_file(path.string());
  if (!file) return nullptr;
  return std::make_shared<MappedFontData>(std::move(*file));
}

}  // namespace

FontDataRef static_font_data(std::span<const std::uint8_t> bytes) {
  return std::make_shared<StaticFontData>(bytes);
}

// ---------------------------------------------------------------------------
// Opened faces

OpenFace::~OpenFace() {
  if (hb_font) hb_font_destroy(hb_font);
  if (hb_face) hb_face_destroy(hb_face);
  if (ft) FT_Done_Face(ft);
}

bool OpenFace::has_glyph(char32_t c) const {
  hb_codepoint_t g = 0;
  return hb_font_get_nominal_glyph(hb_font, c, &g) && g != 0;
}

std::string OpenFace::postscript_name() const {
  const char* n = FT_Get_Postscript_Name(ft);
  return n ? std::string(n) : std::string();
}

LoadedFaces::LoadedFaces() {
  if (FT_Init_FreeType(&library) != 0) library = nullptr;
}

LoadedFaces::~LoadedFaces() {
  faces.clear();
  if (library) FT_Done_FreeType(library);
}

const OpenFace* LoadedFaces::open(const FontFace& face) { return open(face.data, face.index); }

const OpenFace* LoadedFaces::open(const FontDataRef& data, std::uint32_t index) {
  if (!data || !library) return nullptr;
  const auto key = std::make_pair(data->id(), index);
  if (auto it = faces.find(key); it != faces.end()) return it->second.get();
  auto face = std::make_unique<OpenFace>();
  face->data = data;
  face->index = index;
  const auto bytes = data->bytes();
  if (index > 0xFFFF ||
      FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()),
                         static_cast<FT_Long>(index), &face->ft) != 0) {
    face->ft = nullptr;
    faces.emplace(key, nullptr);
    return nullptr;
  }
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  face->hb_face = hb_face_create(blob, index);
  hb_blob_destroy(blob);
  face->upem = std::max(1u, hb_face_get_upem(face->hb_face));
  face->hb_font = hb_font_create(face->hb_face);
  hb_font_set_scale(face->hb_font, static_cast<int>(face->upem), static_cast<int>(face->upem));
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face->ft, FT_SFNT_OS2));
      os2 && os2->version != 0xFFFF) {
    if (os2->usWeightClass > 0) face->weight = static_cast<float>(os2->usWeightClass);
    face->italic = (os2->fsSelection & 0x201) != 0;
  } else {
    face->italic = (face->ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    if (face->ft->style_flags & FT_STYLE_FLAG_BOLD) face->weight = 700.0f;
  }
  const OpenFace* out = face.get();
  faces.emplace(key, std::move(face));
  return out;
}

// ---------------------------------------------------------------------------
// Names

std::string unicode_lower(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

namespace {

// A name-table string as UTF-8 (Windows and Unicode platforms are UTF-16BE,
// Macintosh Roman is taken as Latin-1).
std::string sfnt_name_text(const FT_SfntName& n) {
  std::string out;
  if (n.platform_id == TT_PLATFORM_MICROSOFT || n.platform_id == TT_PLATFORM_APPLE_UNICODE) {
    for (FT_UInt i = 0; i + 1 < n.string_len; i += 2) {
      char32_t u = static_cast<char32_t>((n.string[i] << 8) | n.string[i + 1]);
      if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n.string_len) {
        const char32_t lo = static_cast<char32_t>((n.string[i + 2] << 8) | n.string[i + 3]);
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
          u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
          i += 2;
        }
      }
      if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
      core::append_utf8(out, u);
    }
  } else {
    for (FT_UInt i = 0; i < n.string_len; ++i) core::append_utf8(out, n.string[i]);
  }
  return out;
}

// The typographic family (name 16) where the face declares one, else its
// family name; English Windows names first.
std::string face_family_name(FT_Face ft) {
  std::string best;
  int best_rank = -1;
  const FT_UInt count = FT_Get_Sfnt_Name_Count(ft);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName n;
    if (FT_Get_Sfnt_Name(ft, i, &n) != 0 || n.name_id != TT_NAME_ID_TYPOGRAPHIC_FAMILY) continue;
    int rank = 0;
    if (n.platform_id == TT_PLATFORM_MICROSOFT) rank = n.language_id == 0x409 ? 3 : 2;
    else if (n.platform_id == TT_PLATFORM_MACINTOSH && n.language_id == 0) rank = 1;
    if (rank > best_rank) {
      std::string t = sfnt_name_text(n);
      if (!t.empty()) best = std::move(t), best_rank = rank;
    }
  }
  if (!best.empty()) return best;
  return ft->family_name ? std::string(ft->family_name) : std::string();
}

std::string tag_text(FT_ULong tag) {
  std::string t(4, ' ');
  for (int i = 0; i < 4; ++i) t[static_cast<std::size_t>(i)] = static_cast<char>((tag >> (24 - 8 * i)) & 0xFF);
  return t;
}

}  // namespace

// ---------------------------------------------------------------------------
// The collection

FontCollection::FontCollection() : loaded_(std::make_unique<LoadedFaces>()) {}
FontCollection::~FontCollection() = default;
FontCollection::FontCollection(FontCollection&&) noexcept = default;
FontCollection& FontCollection::operator=(FontCollection&&) noexcept = default;

FontCollection FontCollection::empty() { return FontCollection(); }

FontCollection FontCollection::with_builtin_fonts() {
  FontCollection c;
  const std::span<const std::uint8_t> fonts[] = {
      {embedded::kInterRegular, embedded::kInterRegularSize},
      {embedded::kInterMedium, embedded::kInterMediumSize},
      {embedded::kInterSemiBold, embedded::kInterSemiBoldSize},
      {embedded::kJetBrainsMonoRegular, embedded::kJetBrainsMonoRegularSize},
      {embedded::kBricolageGrotesque, embedded::kBricolageGrotesqueSize},
      {embedded::kNewsreader, embedded::kNewsreaderSize},
      {embedded::kNewsreaderItalic, embedded::kNewsreaderItalicSize},
      {embedded::kSpaceMonoRegular, embedded::kSpaceMonoRegularSize},
      {embedded::kSpaceMonoBold, embedded::kSpaceMonoBoldSize},
  };
  for (const auto& bytes : fonts) {
    // The embedded arrays live for the whole process: no copy is needed.
    if (!bytes.empty()) c.add_faces(static_font_data(bytes));
    c.resolve_cache_.clear();
    c.refresh_defaults();
  }
  c.refresh_defaults();
  return c;
}

void FontCollection::register_font_data(std::span<const std::uint8_t> bytes) {
  add_faces(std::make_shared<OwnedFontData>(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
  resolve_cache_.clear();
}

void FontCollection::register_font_file(const std::filesystem::path& path) {
  if (FontDataRef data = map_font_file(path)) add_faces(data);
  resolve_cache_.clear();
}

void FontCollection::add_faces(const FontDataRef& data) {
  LoadedFaces& lf = *loaded_;
  const OpenFace* first = lf.open(data, 0);
  if (!first) return;
  const FT_Long count = std::max<FT_Long>(1, first->ft->num_faces);
  for (FT_Long i = 0; i < count && i <= 0xFFFF; ++i) {
    const OpenFace* of = lf.open(data, static_cast<std::uint32_t>(i));
    if (!of) continue;
    std::string family = face_family_name(of->ft);
    if (family.empty()) continue;
    FontFace face;
    face.data = data;
    face.index = static_cast<std::uint32_t>(i);
    face.weight = of->weight;
    face.style = FaceStyle::Normal;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(of->ft, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF) {
      if (os2->fsSelection & 0x200) face.style = FaceStyle::Oblique;
      else if (os2->fsSelection & 0x1) face.style = FaceStyle::Italic;
    } else if (of->italic) {
      face.style = FaceStyle::Italic;
    }
    FT_MM_Var* mm = nullptr;
    if (FT_HAS_MULTIPLE_MASTERS(of->ft) && FT_Get_MM_Var(of->ft, &mm) == 0) {
      for (FT_UInt a = 0; a < mm->num_axis; ++a) {
        face.axes.push_back({tag_text(mm->axis[a].tag),
                             static_cast<float>(mm->axis[a].minimum / 65536.0),
                             static_cast<float>(mm->axis[a].def / 65536.0),
                             static_cast<float>(mm->axis[a].maximum / 65536.0)});
      }
      FT_Done_MM_Var(lf.library, mm);
    }
    const std::string lower = unicode_lower(family);
    auto it = by_lower_name_.find(lower);
    if (it == by_lower_name_.end()) {
      it = by_lower_name_.emplace(lower, families_.size()).first;
      families_.push_back(FontFamily{std::move(family), {}});
    }
    families_[it->second].faces.push_back(std::move(face));
  }
}

const FontFamily* FontCollection::find_family(std::string_view name) const {
  auto it = by_lower_name_.find(unicode_lower(name));
  return it == by_lower_name_.end() ? nullptr : &families_[it->second];
}

std::vector<std::string> FontCollection::family_names() const {
  std::vector<std::string> out;
  out.reserve(families_.size());
  for (const auto& f : families_) out.push_back(f.name);
  return out;
}

const std::vector<std::string>* FontCollection::generic_family(std::string_view generic) const {
  auto it = generics_.find(generic);
  return it == generics_.end() || it->second.empty() ? nullptr : &it->second;
}

void FontCollection::set_generic_family(std::string_view generic, std::vector<std::string> members) {
  generics_[std::string(generic)] = std::move(members);
}

namespace {

// The style-sheet font-matching order for a weight: nearer weights on the
// preferred side first.
double weight_rank(float desired, float w) {
  const double d = std::fabs(static_cast<double>(w) - desired);
  if (w == desired) return 0.0;
  if (desired >= 400.0f && desired <= 500.0f) {
    if (w > desired && w <= 500.0f) return 1.0 + d;
    if (w < desired) return 1000.0 + d;
    return 2000.0 + d;
  }
  if (desired < 400.0f) return w < desired ? 1.0 + d : 1000.0 + d;
  return w > desired ? 1.0 + d : 1000.0 + d;
}

int style_rank(FaceStyle s, bool italic) {
  if (italic) return s == FaceStyle::Italic ? 0 : s == FaceStyle::Oblique ? 1 : 2;
  return s == FaceStyle::Normal ? 0 : s == FaceStyle::Oblique ? 1 : 2;
}

}  // namespace

const FontFace* FontCollection::match_face(std::string_view family, float weight,
                                           bool italic) const {
  const FontFamily* f = find_family(family);
  if (!f || f->faces.empty()) return nullptr;
  const FontFace* best = nullptr;
  std::pair<int, double> best_key{};
  for (const auto& face : f->faces) {
    const std::pair<int, double> key{style_rank(face.style, italic), weight_rank(weight, face.weight)};
    if (!best || key < best_key) best = &face, best_key = key;
  }
  return best;
}

namespace {

bool has_font_extension(const std::filesystem::path& p) {
  const std::string name = p.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view ext = std::string_view(name).substr(dot + 1);
  if (ext.size() != 3) return false;
  for (const char* e : {"ttf", "otf", "ttc", "otc"}) {
    if (core::ascii_iequals(ext, e)) return true;
  }
  return false;
}

}  // namespace

void collect_font_files(const std::filesystem::path& folder, unsigned depth,
                        std::vector<std::filesystem::path>& out) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::filesystem::directory_entry& entry = *it;
    std::error_code sec;
    if (std::filesystem::is_directory(entry.path(), sec)) {
      if (depth < 8) collect_font_files(entry.path(), depth + 1, out);
      continue;
    }
    if (has_font_extension(entry.path())) out.push_back(entry.path());
  }
}

void FontCollection::load_system_fonts() {
  if (system_fonts_loaded_) return;
  system_fonts_loaded_ = true;
  // The system's font folders are those fontconfig knows; its list of font
  // files takes the place of walking them.
  std::vector<std::filesystem::path> files;
  if (FcConfig* config = FcInitLoadConfigAndFonts()) {
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, nullptr);
    if (FcFontSet* set = FcFontList(config, pattern, os)) {
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file) {
          std::filesystem::path p(reinterpret_cast<const char*>(file));
          if (has_font_extension(p) &&
              std::find(files.begin(), files.end(), p) == files.end()) {
            files.push_back(std::move(p));
          }
        }
      }
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
  }
  for (const auto& f : files) {
    if (FontDataRef data = map_font_file(f)) add_faces(data);
  }
  resolve_cache_.clear();
  refresh_defaults();
}

void FontCollection::refresh_defaults() {
  if (find_family("Inter")) {
    for (const char* g : {"sans-serif", "serif", "system-ui", "ui-sans-serif"}) {
      if (!generic_family(g)) set_generic_family(g, {"Inter"});
    }
  }
  if (find_family("JetBrains Mono")) {
    for (const char* g : {"monospace", "ui-monospace"}) {
      if (!generic_family(g)) set_generic_family(g, {"JetBrains Mono"});
    }
  }
  fallback_families_.clear();
  for (auto& name : fallback_family_names(cjk_order_for_locale(system_locale()))) {
    if (find_family(name)) fallback_families_.push_back(std::move(name));
  }
}

// ---------------------------------------------------------------------------
// Fallback order

CjkOrder cjk_order_for_locale(const std::optional<std::string>& locale) {
  using V = CjkVariant;
  std::string text = locale.value_or(std::string());
  text.resize(std::min(text.find_first_of("@."), text.size()));
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '_') c = '-';
  }
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t dash = text.find('-', start);
    pieces.push_back(std::string_view(text).substr(start, dash - start));
    if (dash == std::string::npos) break;
    start = dash + 1;
  }
  const std::string_view lang = pieces.front();
  auto has_subtag = [&](std::initializer_list<std::string_view> tags) {
    for (std::size_t i = 1; i < pieces.size(); ++i) {
      for (auto t : tags) {
        if (pieces[i] == t) return true;
      }
    }
    return false;
  };
  constexpr CjkOrder kSimplified{V::SimplifiedChinese, V::TraditionalChinese, V::Japanese, V::Korean};
  constexpr CjkOrder kTraditional{V::TraditionalChinese, V::SimplifiedChinese, V::Japanese, V::Korean};
  if (lang == "ja") return {V::Japanese, V::SimplifiedChinese, V::TraditionalChinese, V::Korean};
  if (lang == "ko") return {V::Korean, V::TraditionalChinese, V::SimplifiedChinese, V::Japanese};
  if (lang == "zh" || lang == "yue") {
    if (has_subtag({"cn", "sg", "hans"})) return kSimplified;
    if (has_subtag({"tw", "hk", "mo", "hant"})) return kTraditional;
    return lang == "zh" ? kSimplified : kTraditional;
  }
  return kSimplified;
}

std::vector<std::string> fallback_family_names(const CjkOrder& order) {
  static constexpr std::string_view kLead[] = {"Noto Sans", "Segoe UI", "DejaVu Sans", "Geeza Pro",
                                               "Arial Hebrew", "Noto Sans Arabic", "Noto Sans Hebrew"};
  static constexpr std::string_view kJapanese[] = {"Hiragino Sans", "Hiragino Kaku Gothic ProN",
                                                   "Yu Gothic", "Meiryo", "Noto Sans CJK JP",
                                                   "Noto Sans JP", "IPAexGothic"};
  static constexpr std::string_view kSimplified[] = {
      "PingFang SC",      "Hiragino Sans GB", "Microsoft YaHei",     "Noto Sans CJK SC",
      "Noto Sans SC",     "WenQuanYi Micro Hei", "WenQuanYi Zen Hei", "Heiti SC"};
  static constexpr std::string_view kTraditional[] = {"PingFang TC",     "Microsoft JhengHei",
                                                      "Noto Sans CJK TC", "Noto Sans TC",
                                                      "Hiragino Sans CNS", "Heiti TC"};
  static constexpr std::string_view kKorean[] = {"Apple SD Gothic Neo", "Malgun Gothic",
                                                 "Noto Sans CJK KR",    "Noto Sans KR",
                                                 "NanumGothic",         "UnDotum"};
  static constexpr std::string_view kTail[] = {"Arial Unicode MS", "Apple Color Emoji",
                                               "Segoe UI Emoji", "Noto Color Emoji"};
  std::vector<std::string> out;
  auto add = [&out](std::span<const std::string_view> names) {
    for (auto n : names) out.emplace_back(n);
  };
  add(kLead);
  for (CjkVariant v : order) {
    switch (v) {
      case CjkVariant::Japanese: add(kJapanese); break;
      case CjkVariant::SimplifiedChinese: add(kSimplified); break;
      case CjkVariant::TraditionalChinese: add(kTraditional); break;
      case CjkVariant::Korean: add(kKorean); break;
    }
  }
  add(kTail);
  return out;
}

// ---------------------------------------------------------------------------
// Listings

std::vector<std::string> list_font_families(const FontCollection& collection) {
  std::vector<std::string> names = collection.family_names();
  std::erase_if(names, [](const std::string& n) { return !n.empty() && n[0] == '.'; });
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<FamilyFace> list_family_faces(const FontCollection& collection,
                                          std::string_view family) {
  std::vector<FamilyFace> out;
  const FontFamily* f = collection.find_family(family);
  if (!f) return out;
  for (const auto& face : f->faces) {
    out.push_back({f->name, face.axes, face.weight, face.style != FaceStyle::Normal});
  }
  return out;
}

std::vector<std::uint32_t> face_characters(const FontCollection& collection,
                                           std::string_view family, std::uint16_t weight,
                                           bool italic) {
  std::vector<std::uint32_t> out;
  const FontFamily* f = collection.find_family(family);
  if (!f || f->faces.empty()) return out;
  const FontFace* chosen = &f->faces.front();
  if (f->faces.size() > 1) {
    std::uint64_t best = UINT64_MAX;
    for (const auto& face : f->faces) {
      const std::uint64_t score =
          static_cast<std::uint64_t>(core::saturating_cast<std::uint32_t>(
              std::fabs(face.weight - static_cast<float>(weight)))) +
          ((face.style != FaceStyle::Normal) != italic ? 10000u : 0u);
      if (score < best) best = score, chosen = &face;
    }
  }
  const OpenFace* of = collection.loaded_faces().open(*chosen);
  if (!of || FT_Select_Charmap(of->ft, FT_ENCODING_UNICODE) != 0) return out;
  FT_UInt glyph = 0;
  for (FT_ULong c = FT_Get_First_Char(of->ft, &glyph); glyph != 0;
       c = FT_Get_Next_Char(of->ft, c, &glyph)) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) continue;
    if (c != 0x20) {
      if (c <= 0x1F || (c >= 0x7F && c <= 0x9F) || (c >= 0xFE00 && c <= 0xFE0F)) continue;
      if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE)) continue;
    }
    out.push_back(static_cast<std::uint32_t>(c));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// ---------------------------------------------------------------------------
// The process-wide font system

FontSystem::FontSystem()
    : layout_context(make_layout_context()),
      optical_kerning(std::make_unique<OpticalKerningState>()) {}
FontSystem::~FontSystem() = default;

FontSystemGuard font_system() {
  static std::mutex lock;
  // Built once, never destroyed: layouts may hold its fonts until exit.
  static FontSystem* system = [] {
    auto* s = new FontSystem();
    s->fonts = FontCollection::with_builtin_fonts();
    if (std::getenv("AMBERVALE_NO_SYSTEM_FONTS") == nullptr) s->fonts.load_system_fonts();
    return s;
  }();
  return FontSystemGuard(std::unique_lock<std::mutex>(lock), *system);
}

}  // namespace av::text
