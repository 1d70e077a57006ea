#pragma once
// The game's entry points and the values every screen reads each frame.

#include "engine/system/game_entry.h"

// GameClock::tick's reading at the top of the frame, and the frame step.
inline float frame_now = 0.0f;
inline float frame_step = 0.0f;
