#include "engine/prefs/shortcut_text.h"

#include <array>
#include <cstdint>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include "core/ascii.h"
#include "core/utf8.h"

namespace av::engine {

using core::ascii_lower;

namespace {

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

enum Modifier : std::uint8_t { kCmd = 0, kCtrl = 1, kAlt = 2, kShift = 3, kNone = 4 };
constexpr std::array<std::string_view, 4> kModifierNames = {"Cmd", "Ctrl", "Alt", "Shift"};

Modifier modifier_of(std::string_view lowered) {
  struct Word {
    std::string_view text;
    Modifier modifier;
  };
  static constexpr Word kWords[] = {
      {"cmd", kCmd},         {"command", kCmd},     {"meta", kCmd},   {"super", kCmd},
      {"\u2318", kCmd},      {"ctrl", kCtrl},       {"control", kCtrl}, {"\u2303", kCtrl},
      {"alt", kAlt},         {"opt", kAlt},         {"option", kAlt}, {"\u2325", kAlt},
      {"shift", kShift},     {"\u21e7", kShift},
  };
  for (const Word& w : kWords)
    if (w.text == lowered) return w.modifier;
  return kNone;
}

// One character (the whole token): its full Unicode upper case ("ß" -> "SS").
std::string upper_one_character(std::string_view token) {
  std::vector<UChar> src(token.size() + 1);
  int32_t src_len = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(src.data(), static_cast<int32_t>(src.size()), &src_len, token.data(),
                static_cast<int32_t>(token.size()), &status);
  if (U_FAILURE(status)) return std::string(token);
  std::array<UChar, 16> upper{};
  status = U_ZERO_ERROR;
  const int32_t up_len = u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()),
                                      src.data(), src_len, "", &status);
  if (U_FAILURE(status)) return std::string(token);
  std::array<char, 64> out{};
  int32_t out_len = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_len, upper.data(), up_len,
              &status);
  if (U_FAILURE(status)) return std::string(token);
  return std::string(out.data(), static_cast<std::size_t>(out_len));
}

std::string key_form(std::string_view token) {
  if (core::utf8_scalar_count(token) == 1) return upper_one_character(token);
  if (is_ascii_letter(token.front())) {
    const std::string_view rest = token.substr(1);
    const bool function_key = (token.front() == 'f' || token.front() == 'F') &&
                              rest.find_first_not_of("0123456789") == std::string_view::npos;
    if (function_key) return "F" + std::string(rest);
    std::string out = ascii_lower(token);
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
  }
  return std::string(token);
}

}  // namespace

std::optional<std::string> shortcut_text_normalize(std::string_view text) {
  std::string_view rest = core::trim_unicode_space(text);
  if (rest.empty()) return std::nullopt;
  bool plus_key = false;
  if (rest == "+" || rest.ends_with("++")) {
    plus_key = true;
    while (!rest.empty() && rest.back() == '+') rest.remove_suffix(1);
  }
  std::array<bool, 4> mods{};
  std::optional<std::string> key;
  if (plus_key) key = "+";
  bool key_token = false;
  for (;;) {
    const std::size_t plus = rest.find('+');
    const std::string_view token = rest.substr(0, plus);
    if (!token.empty()) {
      const Modifier m = modifier_of(ascii_lower(token));
      if (m != kNone) {
        mods[m] = true;
      } else {
        // A second key, or a key beside the plus key.
        if (key_token || plus_key) return std::nullopt;
        key_token = true;
        key = key_form(token);
      }
    }
    if (plus == std::string_view::npos) break;
    rest.remove_prefix(plus + 1);
  }
  if (!key) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < mods.size(); ++i) {
    if (!mods[i]) continue;
    out += kModifierNames[i];
    out += '+';
  }
  out += *key;
  return out;
}

}  // namespace av::engine
