#pragma once
// The sound manager's slots of the interface sounds and the files the loader
// puts in them, shared by the screens and the ride's finish; and the slots of
// the horse's bank that the screens play.

#include <cstdint>

inline constexpr std::uint32_t SOUND_REFUSED = 30;
// Leaving a screen, turning a page, picking up a grooming tool.
inline constexpr std::uint32_t SOUND_CLICK = 31;
// A challenge completed, a season moved on.
inline constexpr std::uint32_t SOUND_SUCCESS = 32;
// A menu item chosen.
inline constexpr std::uint32_t SOUND_SELECTION = 33;
inline constexpr std::uint32_t SOUND_EXTRA_COATS = 34;
inline constexpr std::uint32_t SOUND_CHEER = 35;
inline constexpr std::uint32_t SOUND_APPLAUSE = 36;
inline constexpr std::uint32_t SOUND_BELL = 37;
inline constexpr std::uint32_t SOUND_BARREL = 38;
// First, second and third place follow each other; then "not in the top 3".
inline constexpr std::uint32_t SOUND_FIRST_PLACE = 39;
inline constexpr std::uint32_t SOUND_NOT_IN_TOP_3 = 42;
inline constexpr std::uint32_t SOUND_FAILED = 52;
inline constexpr std::uint32_t SOUND_TICKTOCK = 53;
inline constexpr std::uint32_t SOUND_NEW_TRY = 54;

// Horse sounds (of the horse's bank) the screens play.
inline constexpr std::uint32_t SOUND_APPLE_EATEN = 21;
inline constexpr std::uint32_t SOUND_CARROT_EATEN = 22;
inline constexpr std::uint32_t SOUND_BRUSHED = 27;
// Eight praise sounds from this slot on.
inline constexpr std::uint32_t SOUND_PRAISE = 44;

struct InterfaceSound {
  const char* name;
  std::uint32_t slot;
};
inline constexpr std::uint32_t INTERFACE_SOUND_COUNT = 16;
// In the loader's order.
inline constexpr InterfaceSound INTERFACE_SOUNDS[INTERFACE_SOUND_COUNT] = {
    {"NegResp2", SOUND_REFUSED},
    {"Select4", SOUND_CLICK},
    {"Posresp2c", SOUND_SUCCESS},
    {"Select1", SOUND_SELECTION},
    {"Posresp5c", SOUND_EXTRA_COATS},
    {"Crowd-Appl3", SOUND_APPLAUSE},
    {"Crowd-Cheer1", SOUND_CHEER},
    {"1stPlace", SOUND_FIRST_PLACE},
    {"2ndPlace", SOUND_FIRST_PLACE + 1},
    {"3rdPlace", SOUND_FIRST_PLACE + 2},
    {"NotinTop3", SOUND_NOT_IN_TOP_3},
    {"bell", SOUND_BELL},
    {"ticktock", SOUND_TICKTOCK},
    {"alarm1", SOUND_FAILED},
    {"posresp3c", SOUND_NEW_TRY},
    {"barrel", SOUND_BARREL},
};
