#pragma once
// What every screen reads of the input and how it moves to the next screen.

#include <cstdint>

#include "engine/input/input.h"
#include "game/screen_state.h"

// Pad 0's buttons pressed this frame and held down (0 without input).
PadBits pressed_bits();
PadBits held_bits();
// The mouse buttons pressed this frame (0 without input).
std::uint32_t mouse_pressed();
// The screen the next frame runs.
void set_state(ScreenState next);
