#pragma once
// The name editor of the name screen: typing into the rider's or the horse's
// name, with a blinking cursor. Letters come from the text the keyboard
// typed (so every keyboard layout gives the letters on its keys); Enter,
// Escape and Backspace are keys.

#include <cstdint>

// Letters and spaces are taken only while the text is shorter than this.
inline constexpr std::uint32_t MAX_NAME_LENGTH = 13;
// A name buffer: at most 15 characters and the NUL.
inline constexpr std::uint32_t NAME_BUFFER_SIZE = 16;

// The editing state kept between frames.
extern char name_edit_text[NAME_BUFFER_SIZE];
extern std::uint32_t name_edit_length;
extern bool name_edit_active;

// One frame of editing `name` (a buffer of NAME_BUFFER_SIZE): true once the
// edit has ended, accepted by Enter or `accept` (name then holds the text) or
// cancelled by Escape (name unchanged); false while it goes on.
bool edit_name(char* name, bool accept);

// Whether the edit takes this typed character: an ASCII letter or a space.
bool name_character_allowed(char c);
