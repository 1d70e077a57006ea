#pragma once
// Hoof strikes found from the horse's animation phase: dust, hoof sounds and
// hoof prints per gait, the idle breathing and whinnying, and the horse's
// sound bank.

#include <cstdint>

#include "engine/math/vector3.h"

// Gaits 0 to 6 strike the ground.
inline constexpr std::uint32_t HOOF_GAIT_COUNT = 7;
inline constexpr std::uint32_t HOOF_COUNT = 4;
inline constexpr std::uint32_t HOOF_STANCE_COUNT = 5;
inline constexpr std::uint32_t HORSE_SOUND_COUNT = 34;

extern const float HOOF_PHASES[HOOF_GAIT_COUNT][HOOF_COUNT];
// Stances: walk (gaits 0, 1), gallop (5), back up (6), trot (2, 4), trot left (3).
extern const Vector3 HOOF_OFFSETS[HOOF_STANCE_COUNT][HOOF_COUNT];

struct HorseSound {
  const char* name;
  int slot;
};
extern const HorseSound HORSE_SOUND_BANK[HORSE_SOUND_COUNT];

inline constexpr int SOUND_EXHALE = 14;
inline constexpr int SOUND_SNUFFLE = 18;
inline constexpr int SOUND_WHINNY_FIRST = 23;

// Bit h set for each hoof h of the gait whose strike lies in the window from
// the previous phase q to the phase p ([q, p], or [0, p] after a loop); 0 for
// a gait without strikes.
std::uint32_t fired_hooves(std::uint32_t gait, float q, float p);
// The stance of HOOF_OFFSETS a gait uses (0 for one without strikes).
std::uint32_t hoof_stance(std::uint32_t gait);
// The hoof sound slot of a gait and hoof, and the dust preset on dirt (three
// more on the pasture).
int hoof_sound_slot(std::uint32_t gait, std::uint32_t hoof);
std::uint32_t hoof_dust_preset(std::uint32_t gait, bool pasture);
// The level every horse sound plays at: that of the effects volume.
std::int32_t horse_effects_level();
// Loads the bank on the screens that ride or show the horse; elsewhere nothing.
void load_horse_sounds();
