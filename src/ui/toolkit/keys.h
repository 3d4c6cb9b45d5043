#pragma once
// Keys of the toolkit: the physical key's USB HID usage (SDL's scancode), so
// that shortcuts follow the key's place, not the keyboard layout. One table
// gives each key its name ("A", "F5", "Escape", "ArrowLeft"...) and its
// scancode; only the keys of that table exist for the toolkit.

#include <cstdint>
#include <optional>
#include <string_view>

namespace av::ui {

enum class Key : std::uint16_t {};

// The key of a name of the table (exact, case-sensitive); none for others.
std::optional<Key> key_from_name(std::string_view name);
// The key's name; empty for a value outside the table.
std::string_view key_name(Key key);
// The key of a scancode; none for scancodes outside the table (modifier
// keys among them: they reach the toolkit as modifiers).
std::optional<Key> key_from_scancode(int scancode);
inline int key_scancode(Key key) { return static_cast<int>(key); }

}  // namespace av::ui
