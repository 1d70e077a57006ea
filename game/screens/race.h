#pragma once
// The run state of the barrel races, the pasture challenges and the results
// that follow them, and what the race screens share.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/vector4.h"
#include "game/interface/menu_set.h"
#include "game/ride/finish_rules.h"
#include "game/ride/scene_set.h"
#include "game/season/event_names.h"
#include "game/season/season_record.h"

// The arena of each mode; the national championship uses SCENE_NIGHTCORRAL.
extern const SceneDescriptor* const ARENA_BY_MODE[EVENT_MODE_COUNT];
// The arena scene of an event run in a mode.
const SceneDescriptor& event_arena(std::uint32_t event, EventMode mode);

// By placing 1..3 (entry 0 unused).
extern const char* const PLACE_TITLES[4];

// The back button of the HUD (the "next" button sits at the same place).
inline const HitRect& BACK_BUTTON_RECT = HUD_NEXT_SPOT;

inline constexpr float BARREL_PENALTY_SECONDS = 5.0f;

// The run state (current_gate is the scene sets' own, scene_set.h).
extern std::uint32_t running_event;
extern EventMode current_mode;
extern CourseId current_course;
extern float run_start_time;
extern float run_end_time;
extern float hud_time;
extern float barrel_penalty;
extern float final_time;
extern std::uint8_t disqualified;
extern std::uint32_t run_placing;
extern std::uint8_t not_qualified;
extern std::uint8_t finish_processed;
extern std::uint8_t intro_dismissed;
extern std::uint8_t replay_finished;
extern float trot_until;          // -1 for none
extern float results_panel_time;  // -1 before the first results frame
extern std::uint8_t arrows_shown_by_mode[EVENT_MODE_COUNT];
extern float turn_start_times[3];
extern Vector4 previous_horse_position;
extern std::string run_message;
extern std::string hud_line;

// Puts every run-state value back to its value at start.
void reset_run_state();

// Loads the season's kept replay and shows it in SCREEN_RACE; false when
// there is none to show (the calling menu stays).
bool start_replay();

// One of the eight praise calls (slots 44..51), picked with crt_rand.
void play_praise_sound();

// The race HUD: the two sprites, hud_line, the event name, and the "DQ  "
// mark (with run_message in practice) or the penalty, time and total. The
// results screen keeps it for its first two seconds.
void draw_race_hud_texts();
// The long HUD box's two lines (the second at its own scale), each fitted to
// the box.
void draw_hud_lines(const char* line, const char* second, float second_scale);

// The "Blank" menu with "Saving Scrapbook Image..." and the wait cursor: the
// frame before the run's photograph is taken.
void show_saving_scrapbook_image();

// Back to the hub from a replay: the menu view and backdrop, the season's own
// variants on the figures again, replay mode off.
void return_from_replay();
// Not a replay, nor the coasting after one.
bool run_is_live();
// The horse rides on without keys; the arena, figures and barrels updated
// (the results and the season summary).
void update_results_ride();
// The arena, horse, rider, barrels, and the course arrows when asked for.
void draw_ride(bool arrows);

// The first step of a ride's frame: F1 toggles the guide arrows of the mode
// (arrows and the scene's arrow model); true when back, or select on the
// back button, asks to leave.
bool arrows_key_and_back(PadBits pressed, const CursorPoint& cursor);

// Decals and particles aged by long steps at once (a scene change).
void age_out_effects(float decals_dt, float particles_dt);
// The frame's hoof prints and particles: updated and drawn.
void update_and_draw_effects(float dt);
