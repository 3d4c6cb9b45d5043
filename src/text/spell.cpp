#include "text/spell.h"

#include <sys/random.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <tuple>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "core/siphash.h"
#include "core/utf8.h"

namespace av::text {

namespace embedded {
extern const std::uint8_t kEnglishWords[];
extern const std::size_t kEnglishWordsSize;
}  // namespace embedded

namespace {

std::pair<std::uint64_t, std::uint64_t> random_keys() {
  std::uint64_t k[2] = {0x736f6d6570736575ull, 0x646f72616e646f6dull};
  std::size_t got = 0;
  auto* p = reinterpret_cast<std::uint8_t*>(k);
  while (got < sizeof k) {
    const ssize_t n = ::getrandom(p + got, sizeof k - got, 0);
    if (n <= 0) break;  // no system randomness: the fixed keys stay
    got += static_cast<std::size_t>(n);
  }
  return {k[0], k[1]};
}

std::u32string chars_of(std::string_view s) {
  return core::decode_utf8_lossy({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

bool is_alpha(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }
bool is_numeric(char32_t c) {
  const auto t = u_charType(static_cast<UChar32>(c));
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}
bool is_upper(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE); }
bool is_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

icu::UnicodeString ustr(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}
std::string lower(std::string_view s) {
  std::string out;
  ustr(s).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}
std::string upper(std::string_view s) {
  std::string out;
  ustr(s).toUpper(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

std::string trim(std::string_view s) {
  const std::u32string c = chars_of(s);
  std::size_t a = 0, b = c.size();
  while (a < b && is_space(c[a])) ++a;
  while (b > a && is_space(c[b - 1])) --b;
  std::string out;
  for (std::size_t i = a; i < b; ++i) core::append_utf8(out, c[i]);
  return out;
}

// The embedded list inflated; what inflated before a failure is kept.
std::string inflate_list() {
  std::string out;
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return out;
  z.next_in = const_cast<Bytef*>(embedded::kEnglishWords);
  z.avail_in = static_cast<uInt>(embedded::kEnglishWordsSize);
  char buf[65536];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  return out;
}

bool valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const auto st = core::utf8_step(p, end);
    if (!st.valid) return false;
    p += st.length;
  }
  return true;
}

// Optimal string alignment distance, abandoned once a row exceeds the limit.
std::size_t osa_distance(const std::u32string& a, const std::u32string& b, std::size_t limit,
                         std::vector<std::size_t>& r0, std::vector<std::size_t>& r1,
                         std::vector<std::size_t>& r2) {
  const std::size_t m = b.size();
  r0.assign(m + 1, 0);
  r1.assign(m + 1, 0);
  r2.assign(m + 1, 0);
  for (std::size_t j = 0; j <= m; ++j) r1[j] = j;  // row 0
  for (std::size_t i = 1; i <= a.size(); ++i) {
    r2[0] = i;
    std::size_t row_min = r2[0];
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      std::size_t v = std::min({r1[j] + 1, r2[j - 1] + 1, r1[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) v = std::min(v, r0[j - 2] + 1);
      r2[j] = v;
      row_min = std::min(row_min, v);
    }
    if (row_min > limit) return limit + 1;
    std::swap(r0, r1);
    std::swap(r1, r2);
  }
  return r1[m];
}

}  // namespace

std::size_t SeededTextHash::operator()(std::string_view s) const noexcept {
  static const auto keys = random_keys();
  return static_cast<std::size_t>(core::siphash(1, 3, keys.first, keys.second,
                                                {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}));
}

std::string normalize_apostrophes(std::string_view text) {
  std::string out;
  for (char32_t c : chars_of(text)) core::append_utf8(out, c == 0x2018 || c == 0x2019 || c == 0x02BC ? U'\'' : c);
  return out;
}

std::string capitalize_first(std::string_view text) {
  const std::u32string c = chars_of(text);
  if (c.empty()) return std::string();
  std::string first;
  core::append_utf8(first, c[0]);
  std::string out = upper(first);
  for (std::size_t i = 1; i < c.size(); ++i) core::append_utf8(out, c[i]);
  return out;
}

SpellDictionary build_spell_dictionary(std::string_view list) {
  SpellDictionary d;
  std::uint8_t level = 50;
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t nl = list.find('\n', at);
    if (nl == std::string_view::npos) nl = list.size();
    std::string_view raw = list.substr(at, nl - at);
    at = nl + 1;
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    const std::string line = trim(raw);
    if (line.empty()) continue;
    if (line[0] == '#') {
      std::string_view num = std::string_view(line).substr(1);
      if (!num.empty() && num[0] == '+') num.remove_prefix(1);
      if (!num.empty() && num.size() <= 3 &&
          std::all_of(num.begin(), num.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const int v = std::stoi(std::string(num));
        if (v <= 255) level = static_cast<std::uint8_t>(v);
      }
      continue;
    }
    d.words[line] = level;
    d.lower_forms[lower(line)].push_back(line);
  }
  for (const auto& [low, forms] : d.lower_forms) {
    std::u32string cs = chars_of(low);
    const std::size_t k = cs.size();
    if (d.by_length.size() <= k) d.by_length.resize(k + 1);
    std::uint8_t lv = 50;
    bool any = false;
    for (const auto& f : forms) {
      auto it = d.words.find(f);
      if (it != d.words.end()) lv = any ? std::min(lv, it->second) : it->second, any = true;
    }
    d.by_length[k].push_back({low, std::move(cs), any ? lv : std::uint8_t{50}});
  }
  for (auto& slot : d.by_length) {
    std::sort(slot.begin(), slot.end(), [](const LengthEntry& a, const LengthEntry& b) {
      return std::tie(a.lower, a.chars, a.level) < std::tie(b.lower, b.chars, b.level);
    });
  }
  return d;
}

const SpellDictionary& spell_dictionary() {
  static const SpellDictionary dict = [] {
    const std::string text = inflate_list();
    return valid_utf8(text) ? build_spell_dictionary(text) : SpellDictionary{};
  }();
  return dict;
}

bool is_word_character(char32_t c) {
  return is_alpha(c) || is_numeric(c);
}

std::vector<std::pair<std::size_t, std::size_t>> word_ranges(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  struct C {
    std::size_t at;
    char32_t cp;
  };
  std::vector<C> cs;
  for (std::size_t i = 0; i < text.size();) {
    const auto st = core::utf8_step(p + i, end);
    cs.push_back({i, st.code_point});
    i += st.length;
  }
  bool open = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < cs.size(); ++i) {
    const char32_t c = cs[i].cp;
    bool word = is_word_character(c);
    if (!word && open && (c == 0x27 || c == 0x2BC || c == 0x2019)) {
      word = i + 1 < cs.size() && is_alpha(cs[i + 1].cp);
    }
    if (word && !open) open = true, start = cs[i].at;
    if (!word && open) {
      out.emplace_back(start, cs[i].at);
      open = false;
    }
  }
  if (open) out.emplace_back(start, text.size());
  return out;
}

bool is_word_correct(const SpellDictionary& dict, std::string_view word, const TextSet& accepted) {
  std::string w = normalize_apostrophes(word);
  if (w.size() > 2 && w.ends_with("'s")) w.resize(w.size() - 2);
  const std::size_t a = w.find_first_not_of('\'');
  if (a == std::string::npos) return true;
  w = w.substr(a, w.find_last_not_of('\'') - a + 1);
  const std::u32string cs = chars_of(w);
  if (std::any_of(cs.begin(), cs.end(), is_numeric) || std::none_of(cs.begin(), cs.end(), is_alpha)) {
    return true;
  }
  const std::string low = lower(w);
  if (accepted.count(low)) return true;
  if (dict.words.count(w)) return true;
  const auto it = dict.lower_forms.find(low);
  if (it == dict.lower_forms.end()) return false;
  bool all_caps = true;
  for (char32_t c : cs) {
    if (is_alpha(c) && !is_upper(c)) all_caps = false;
  }
  if (all_caps) return true;
  const bool capitalised = is_upper(cs[0]) && std::none_of(cs.begin() + 1, cs.end(), is_upper);
  if (!capitalised) return false;
  for (const auto& form : it->second) {
    const std::u32string fc = chars_of(form);
    if (std::none_of(fc.begin(), fc.end(), is_upper)) return true;
    if (capitalize_first(form) == w) return true;
  }
  return false;
}

std::vector<Misspelling> misspelled_words(const SpellDictionary& dict, std::string_view text,
                                          const TextSet& accepted) {
  std::vector<Misspelling> out;
  for (const auto& [s, e] : word_ranges(text)) {
    const std::string_view slice = text.substr(s, e - s);
    if (!is_word_correct(dict, slice, accepted)) out.push_back({std::string(slice), s, e});
  }
  return out;
}

std::vector<std::string> suggest_words(const SpellDictionary& dict, std::string_view word,
                                       std::size_t limit) {
  std::vector<std::string> results;
  if (limit == 0) return results;
  const std::string w = normalize_apostrophes(word);
  const std::string low = lower(w);
  const std::u32string q = chars_of(low);
  const std::size_t n = q.size();
  const std::size_t d = n < 5 ? 1 : 2;
  std::u32string sorted_q = q;
  std::sort(sorted_q.begin(), sorted_q.end());
  struct Candidate {
    std::size_t distance;
    bool not_anagram;
    std::uint8_t level;
    const std::string* lower;
  };
  std::vector<Candidate> cands;
  std::vector<std::size_t> r0, r1, r2;
  for (std::size_t len = n > d ? n - d : 0; len <= n + d && len < dict.by_length.size(); ++len) {
    for (const auto& e : dict.by_length[len]) {
      const std::size_t dist = osa_distance(q, e.chars, d, r0, r1, r2);
      if (dist > d) continue;
      bool anagram = false;
      if (e.chars.size() == n) {
        std::u32string s = e.chars;
        std::sort(s.begin(), s.end());
        anagram = s == sorted_q;
      }
      cands.push_back({dist, !anagram, e.level, &e.lower});
    }
  }
  std::sort(cands.begin(), cands.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.distance, a.not_anagram, a.level, *a.lower) <
           std::tie(b.distance, b.not_anagram, b.level, *b.lower);
  });
  const std::u32string wc = chars_of(w);
  std::size_t alpha = 0;
  bool all_upper = true;
  for (char32_t c : wc) {
    if (is_alpha(c)) {
      ++alpha;
      all_upper = all_upper && is_upper(c);
    }
  }
  const bool all_caps = alpha >= 2 && all_upper;
  const bool first_upper = !all_caps && !wc.empty() && is_upper(wc[0]);
  for (const auto& c : cands) {
    const auto it = dict.lower_forms.find(*c.lower);
    if (it == dict.lower_forms.end()) continue;
    std::vector<const std::string*> forms;
    for (const auto& f : it->second) forms.push_back(&f);
    std::stable_sort(forms.begin(), forms.end(), [](const std::string* a, const std::string* b) {
      auto has_upper = [](const std::string* s) {
        const std::u32string cs = chars_of(*s);
        return std::any_of(cs.begin(), cs.end(), is_upper);
      };
      return !has_upper(a) && has_upper(b);
    });
    for (const std::string* f : forms) {
      const std::string cased = all_caps ? upper(*f) : first_upper ? capitalize_first(*f) : *f;
      if (cased == w || std::find(results.begin(), results.end(), cased) != results.end()) continue;
      results.push_back(cased);
    }
    if (results.size() >= limit) break;
  }
  if (results.size() > limit) results.resize(limit);
  return results;
}

}  // namespace av::text
