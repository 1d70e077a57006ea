#pragma once
// The title and front-end screens: the values they keep between frames and
// the steps the hub shares with the main menu.

#include <cstdint>

#include "game/screen_state.h"

// The rider menu's selected row in the previous frame; -1 after the rider
// was posed afresh.
extern std::int32_t rider_previous_selection;
// Without the extra coats the coat choice cycles through coats 0 to 9.
inline constexpr std::uint32_t COAT_CHOICES = 10;

// A fresh idle once the horse's animation has played this share of itself.
inline constexpr float IDLE_END_PROGRESS = 0.97f;
// The horse in the stall, one frame: a fresh idle when its animation is
// nearly over, the active camera's view, the backdrop and the horse.
void draw_stall_horse();

// The seconds a logo shows without input.
inline constexpr float LOGO_SECONDS = 2.0f;
// The four lines under the first logo.
inline constexpr int LEGAL_LINE_COUNT = 4;
extern const char* const LEGAL_LINES[LEGAL_LINE_COUNT];

// The scrapbook opened from a menu: the desk scene, the book's menu on its
// first item, the camera's flight to the book; the scrapbook returns to
// `from`.
void open_scrapbook(ScreenState from);
