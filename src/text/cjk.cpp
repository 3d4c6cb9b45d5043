#include "text/cjk.h"

#include <cstdlib>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include "core/utf8.h"

namespace av::text {

std::optional<CjkScript> cjk_script_of(char32_t c) {
  struct Range {
    char32_t lo, hi;
  };
  static constexpr Range kHangul[] = {{0x1100, 0x11FF}, {0x3130, 0x318F}, {0xA960, 0xA97F},
                                      {0xAC00, 0xD7AF}, {0xD7B0, 0xD7FF}, {0xFFA0, 0xFFDC}};
  static constexpr Range kKana[] = {{0x3040, 0x30FF}, {0x31F0, 0x31FF}, {0xFF65, 0xFF9F}, {0x1B000, 0x1B16F}};
  static constexpr Range kBopomofo[] = {{0x3100, 0x312F}, {0x31A0, 0x31BF}};
  static constexpr Range kHan[] = {{0x2E80, 0x2FDF}, {0x3000, 0x303F}, {0x3190, 0x319F}, {0x31C0, 0x31EF},
                                   {0x3200, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF},
                                   {0xFE30, 0xFE4F}, {0xFF00, 0xFF64}, {0xFFE0, 0xFFEF}, {0x20000, 0x3FFFF}};
  auto in = [c](std::span<const Range> ranges) {
    for (const auto& r : ranges) {
      if (c >= r.lo && c <= r.hi) return true;
    }
    return false;
  };
  if (in(kHangul)) return CjkScript::Hangul;
  if (in(kKana)) return CjkScript::Kana;
  if (in(kBopomofo)) return CjkScript::Bopomofo;
  if (in(kHan)) return CjkScript::Han;
  return std::nullopt;
}

namespace {

// The Windows folder's font folder, joined with Windows separators.
std::string font_path(std::string_view file) {
  std::string windir = "C:\\Windows";
  if (const char* w = std::getenv("WINDIR")) {
    const std::string_view v(w, std::strlen(w));
    bool valid = true;
    const auto* p = reinterpret_cast<const unsigned char*>(v.data());
    for (std::size_t i = 0; i < v.size();) {
      const auto st = core::utf8_step(p + i, p + v.size());
      if (!st.valid) {
        valid = false;
        break;
      }
      i += st.length;
    }
    if (valid) windir = std::string(v);
  }
  std::string out = windir;
  if (!out.empty() && out.back() != '\\' && out.back() != '/') out += '\\';
  out += "Fonts\\";
  out += file;
  return out;
}

}  // namespace

std::vector<FontFileCandidate> cjk_font_files(CjkVariant variant) {
  struct Row {
    const char* file;
    const char* family;
  };
  static constexpr Row kJa[] = {{"YuGothR.ttc", "Yu Gothic"}, {"YuGothM.ttc", "Yu Gothic"},
                                {"meiryo.ttc", "Meiryo"}, {"msgothic.ttc", ""}};
  static constexpr Row kSc[] = {{"msyh.ttc", "Microsoft YaHei"}, {"msyh.ttf", ""}, {"simsun.ttc", ""}};
  static constexpr Row kTc[] = {{"msjh.ttc", "Microsoft JhengHei"}, {"msjh.ttf", ""}, {"mingliu.ttc", ""}};
  static constexpr Row kKo[] = {{"malgun.ttf", ""}, {"gulim.ttc", ""}};
  std::span<const Row> rows;
  switch (variant) {
    case CjkVariant::Japanese: rows = kJa; break;
    case CjkVariant::SimplifiedChinese: rows = kSc; break;
    case CjkVariant::TraditionalChinese: rows = kTc; break;
    case CjkVariant::Korean: rows = kKo; break;
  }
  std::vector<FontFileCandidate> out;
  for (const auto& r : rows) out.push_back({font_path(r.file), r.family});
  return out;
}

std::vector<FontFileCandidate> unicode_fallback_font_files() { return {{font_path("ARIALUNI.TTF"), ""}}; }

std::uint32_t ttc_face_index_for_family(std::span<const std::uint8_t> d, std::string_view family) {
  if (d.size() < 12 || std::memcmp(d.data(), "ttcf", 4) != 0) return 0;
  const std::uint64_t count = (std::uint64_t{d[8]} << 24) | (std::uint64_t{d[9]} << 16) |
                              (std::uint64_t{d[10]} << 8) | d[11];
  if (12 + 4 * count > d.size()) return 0;
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return 0;
  std::uint32_t answer = 0;
  bool found = false;
  for (std::uint64_t i = 0; i < count && i <= 0xFFFF && !found; ++i) {
    FT_Face f = nullptr;
    if (FT_New_Memory_Face(lib, d.data(), static_cast<FT_Long>(d.size()), static_cast<FT_Long>(i), &f) != 0) {
      continue;
    }
    for (FT_UShort id : {FT_UShort{TT_NAME_ID_TYPOGRAPHIC_FAMILY}, FT_UShort{TT_NAME_ID_FONT_FAMILY}}) {
      const FT_UInt n = FT_Get_Sfnt_Name_Count(f);
      for (FT_UInt k = 0; k < n && !found; ++k) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(f, k, &name) != 0 || name.name_id != id) continue;
        std::string text;
        bool ok = true;
        if (name.platform_id == TT_PLATFORM_MICROSOFT || name.platform_id == TT_PLATFORM_APPLE_UNICODE) {
          if (name.string_len % 2) ok = false;
          for (FT_UInt b = 0; ok && b + 1 < name.string_len; b += 2) {
            char32_t u = static_cast<char32_t>((name.string[b] << 8) | name.string[b + 1]);
            if (u >= 0xD800 && u <= 0xDBFF && b + 3 < name.string_len) {
              const char32_t lo = static_cast<char32_t>((name.string[b + 2] << 8) | name.string[b + 3]);
              if (lo < 0xDC00 || lo > 0xDFFF) {
                ok = false;
                break;
              }
              u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
              b += 2;
            } else if (u >= 0xD800 && u <= 0xDFFF) {
              ok = false;
              break;
            }
            core::append_utf8(text, u);
          }
        } else {
          for (FT_UInt b = 0; b < name.string_len; ++b) core::append_utf8(text, name.string[b]);
        }
        if (ok && text == family) {
          answer = static_cast<std::uint32_t>(i);
          found = true;
        }
      }
      if (found) break;
    }
    FT_Done_Face(f);
  }
  FT_Done_FreeType(lib);
  return answer;
}

}  // namespace av::text
