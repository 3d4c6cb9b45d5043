#include "engine/prefs/shortcut_text.h"

#include <gtest/gtest.h>

namespace av::engine {
namespace {

TEST(ShortcutText, NormalForms) {
  struct Case {
    const char* text;
    const char* normal;  // nullptr: no shortcut
  } cases[] = {
      {"cmd+shift+x", "Cmd+Shift+X"},
      {"Shift+Cmd+X", "Cmd+Shift+X"},
      {"\u2318+\u21e7+x", "Cmd+Shift+X"},
      {"  COMMAND+shift+X  ", "Cmd+Shift+X"},
      {"\u3000meta+x\u00a0", "Cmd+X"},
      {"ctrl+s", "Ctrl+S"},
      {"shift+option+control+super+k", "Cmd+Ctrl+Alt+Shift+K"},
      {"cmd+cmd+x", "Cmd+X"},
      {"+", "+"},
      {"Cmd++", "Cmd++"},
      {"Cmd+++", "Cmd++"},
      {"shift++", "Shift++"},
      {"cmd+plus", "Cmd+Plus"},
      {"+X", "X"},
      {"Cmd+X+", "Cmd+X"},
      {"f5", "F5"},
      {"F12", "F12"},
      {"F1a", "F1a"},
      {"ESC", "Esc"},
      {"pageUp", "Pageup"},
      {"\u00e9", "\u00c9"},
      {"\u00df", "SS"},
      {"=", "="},
      {"Cmd+Banana", "Cmd+Banana"},
      {"\u2318\u21e7x", "\u2318\u21e7x"},
      {"", nullptr},
      {"   ", nullptr},
      {"Cmd", nullptr},
      {"Cmd+Shift", nullptr},
      {"Cmd+", nullptr},
      {"A+B", nullptr},
      {"Cmd + X", nullptr},
      {"A++", nullptr},
  };
  for (const Case& c : cases) {
    const auto n = shortcut_text_normalize(c.text);
    if (!c.normal) {
      EXPECT_FALSE(n.has_value()) << c.text << " -> " << n.value_or("");
    } else {
      EXPECT_EQ(n.value_or("<none>"), c.normal) << c.text;
    }
  }
}

}  // namespace
}  // namespace av::engine
