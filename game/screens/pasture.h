#pragma once
// The pasture's timed challenges: the phase of the try, its second HUD line,
// the start line's place on each course and the next-challenge button.

#include <cstdint>
#include <string>

#include "engine/math/vector4.h"
#include "game/interface/menu_set.h"
#include "game/ride/scene_set.h"

enum ChallengePhase : std::uint32_t {
  CHALLENGE_READY = 0,
  CHALLENGE_RUNNING = 1,
  CHALLENGE_TIMED_OUT = 2,
  CHALLENGE_HIT_BARREL = 3,
  CHALLENGE_COMPLETED = 4,
};

// The event start sets it to CHALLENGE_READY.
extern ChallengePhase challenge_phase;
extern std::string hud_line2;

// Where start_line_model lies on each course.
extern const Vector4 CHALLENGE_START_POSES[COURSE_COUNT];

inline const HitRect& NEXT_CHALLENGE_RECT = HUD_NEXT_EVENT_SPOT;

// The challenge after a course: 1, 2, ..., 7, 1.
std::uint32_t next_challenge_course(std::uint32_t course);

// A new try on the season's challenge course: the start line, the barrels,
// the arrows, the horse and the camera back at the start, phase ready.
void restart_challenge();
