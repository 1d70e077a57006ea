/*
 * Starts, runs and ends a barrel race, whether ridden live or played back from a recording. The
 * event start or start_replay loads the arena, puts the shared run state at its beginning and
 * hands over to screen_race. Each frame then moves the horse, tests its last step against the next
 * gate, and draws the ride and the HUD; passing the last gate or crossing the finish too early
 * ends the run through finish_run. In run_start_time and run_end_time zero means "not yet", and
 * most decisions here rest on those two values. The pasture screen uses the same state and several
 * of the drawing functions.
 */
#include "game/screens/race.h"

#include <cstdio>

#include "engine/audio/sound.h"
#include "engine/audio/sound_player.h"
#include "engine/file/file.h"
#include "engine/file/file_system.h"
#include "engine/input/input.h"
#include "engine/math/random.h"
#include "engine/particles/particle_manager.h"
#include "engine/render/bitmap_font.h"
#include "engine/render/decal.h"
#include "engine/render/render.h"
#include "engine/render/renderobject.h"
#include "engine/render/renderobject_humanoid.h"
#include "engine/render/screen.h"
#include "engine/render/sprite.h"
#include "engine/system/base/engine.h"
#include "engine/system/host.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/game_context.h"
#include "game/interface/menus.h"
#include "game/interface/small_text.h"
#include "game/interface_sounds.h"
#include "game/ride/barrels.h"
#include "game/ride/course_arrows.h"
#include "game/ride/game_cameras.h"
#include "game/ride/hoof_effects.h"
#include "game/ride/horse.h"
#include "game/ride/rider.h"
#include "game/ride/texture_variants.h"
#include "game/screens/loader.h"
#include "game/screens/pasture.h"
#include "game/screens/screen_input.h"
#include "game/screens/screens.h"
#include "game/season/rivals.h"
#include "game/season/season_figures.h"
#include "game/season/season_record.h"
#include "game/season/settings.h"

// In the order of EventMode: practice, competition, pasture. Read through event_arena, which
// checks the range and handles the national event.
const SceneDescriptor* const ARENA_BY_MODE[EVENT_MODE_COUNT] = {&SCENE_CORRAL, &SCENE_CORRALCOMP,
                                                                &SCENE_PASTURE};

// Indexed by placing; 0, no place, gives an empty title.
const char* const PLACE_TITLES[4] = {"", "First Place", "Second Place", "Third Place"};

// The event on screen. It is kept apart from save_data.current_event because finish_run may move
// that one on while this run is still being shown.
std::uint32_t running_event = 0;
EventMode current_mode = MODE_PRACTICE;
CourseId current_course = COURSE_TRIANGLE;
float run_start_time = 0.0f;
float run_end_time = 0.0f;
// The clock without the barrels' penalty; final_time is the one that includes it.
float hud_time = 0.0f;
float barrel_penalty = 0.0f;
float final_time = 0.0f;
std::uint8_t disqualified = 0;
std::uint32_t run_placing = 0;
std::uint8_t not_qualified = 0;
// Set once the end of a run has been dealt with, so that later frames with the same run_end_time
// do not repeat it.
std::uint8_t finish_processed = 0;
std::uint8_t intro_dismissed = 0;
std::uint8_t replay_finished = 0;
// When the trot after a replay ends; -1 means no trot is being timed.
float trot_until = -1.0f;
float results_panel_time = -1.0f;
std::uint8_t arrows_shown_by_mode[EVENT_MODE_COUNT] = {1, 0, 1};
float turn_start_times[3] = {};
Vector4 previous_horse_position{0.0f, 0.0f, 0.0f, 0.0f};
std::string run_message;
std::string hud_line;

namespace {

// Both name lists end with a null pointer instead of carrying a count.
constexpr const char* const HORSE_TACK_SHOWN[] = {"Rein01", nullptr};
constexpr const char* const RIDER_TACK_SHOWN[] = {"stirrup01", "saddle01", nullptr};

// Gates at which a barrel turn starts and ends, and the turn times below
// which a clean turn earns praise.
constexpr std::uint32_t TURN_START_GATES[3] = {3, 7, 11};
// Read together by index: turn 0 runs from gate 3 to gate 5, must take less than 1.4 seconds and
// belongs to barrel 0.
constexpr std::uint32_t TURN_END_GATES[3] = {5, 9, 13};
constexpr float PRAISE_TURN_TIMES[3] = {1.4f, 1.3f, 1.2f};


constexpr float HUD_SCALE = 0.067f;
constexpr float CLOCK_SCALE = 0.078f;
constexpr float CLOCK_X = 0.85f;
// The HUD's boxes, as shares of the screen's width: the long one's lines from
// their x to its right edge, the short one's numbers centred in its right part.
constexpr float HUD_LINE_WIDTH = 0.57f;
constexpr float HUD_SECOND_LINE_WIDTH = 0.70f;
constexpr float CLOCK_WIDTH = 0.125f;

// Exact comparison, meant to detect a horse that has not moved at all; w is ignored.
bool same_position(const Vector4& a, const Vector4& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

std::int32_t music_level() { return volume_to_level(settings.music_volume); }

// Gives the figures either the season's own looks or those stored for the replay; start_replay and
// return_from_replay call it as a pair.
void select_figure_variants(const std::uint32_t horse[VARIANT_PARTS],
                            const std::uint32_t rider[VARIANT_PARTS]) {
  if (player_horse)
    for (std::uint32_t i = 0; i < VARIANT_PARTS; ++i) player_horse->set_tack_variant(i, horse[i]);
  if (player_rider)
    for (std::uint32_t i = 0; i < VARIANT_PARTS; ++i) player_rider->set_part_variant(i, rider[i]);
}

void load_arena(std::uint32_t event, EventMode mode) {
  if (arena_scene) arena_scene->load(&event_arena(event, mode));
}

void load_menu_backdrop() {
  use_menu_view(game_context);
  if (backdrop_scene) backdrop_scene->load(&SCENE_MAIN_MENU);
}

void draw_menu(ButtonMenu* menu) {
  if (menu) menu->draw();
}

void draw_sprite(Sprite* sprite) {
  if (sprite) sprite->draw();
}

// Keeps the gate counter and the lit arrow in step. Setting current_gate alone would leave the
// arrow on the old gate.
void set_current_gate(std::uint32_t gate) {
  current_gate = gate;
  if (course_arrows) course_arrows->set_current_gate(static_cast<std::int32_t>(gate));
}

void restart_clock() {
  if (game_context.clock) game_context.clock->restart();
}

// The gate cameras of a replay.
void replay_gate_camera(std::uint32_t gate) {
  // The number is that of the gate now due, after the count has gone up. At other numbers the
  // camera stays as it is.
  switch (gate) {
    case 6: make_camera_active(gate6_camera); break;
    case 9: make_camera_active(gate9_camera); break;
    case 10: make_camera_active(gate10_camera); break;
    case 13: make_camera_active(gate13_camera); break;
    default: break;
  }
}

// Decides whether a turn was clean. Both the active count and the list's size are checked before
// indexing, and a barrel that does not exist counts as not standing, so it earns no praise.
bool barrel_standing(std::uint32_t index) {
  return barrel_set && index < barrel_set->active_count && index < barrel_set->barrels.size() &&
         !barrel_set->barrels[index]->knocked_over;
}

void finish_run() {
  float elapsed = 0.0f;
  const bool live = run_is_live();
  // A live run is stamped now and its recording closed with the same time. A replay takes its
  // length from the recording instead, so the result does not depend on the frame rate of the
  // playback: a start at 12.0 and a duration of 17.5 give an end at 29.5.
  if (live) {
    run_end_time = finish_time_stamp(frame_now, run_start_time);
    if (player_horse) player_horse->stop_recording(run_end_time, game_context.clock);
    elapsed = run_end_time - run_start_time;
  } else {
    elapsed = player_horse ? player_horse->replay_header.duration : 0.0f;
    run_end_time = run_start_time + elapsed;
  }
  // From here on elapsed includes the penalty, so the placing and the recorded result do too.
  // run_end_time does not, and the HUD adds the penalty by itself.
  if (barrel_penalty != 0.0f) elapsed += barrel_penalty;

  FinishInput in;
  in.mode = current_mode;
  in.live = live;
  // Copied before current_event can go up below; the result has to be recorded under the event
  // that was ridden.
  in.season_event = save_data.current_event;
  in.running_event = running_event;
  in.elapsed = elapsed;
  in.disqualified = disqualified != 0;
  in.gates_passed = current_gate;
  in.recorded_placing = running_event < NUM_EVENTS ? save_data.events[running_event].placing : 0;
  in.field_placing = player_placing(elapsed);
  const FinishOutcome out = decide_finish(in);

  run_placing = out.placing;
  run_message = out.message;
  if (out.record) record_event_result(in.season_event, elapsed, out.placing, in.disqualified);
  if (current_mode == MODE_COMPETITION) {
    // The count goes up first, so that set_event_mode gives the current mode to the event that
    // comes next.
    if (out.count_up) save_data.current_event += 1;
    if (out.set_next_mode) set_event_mode(save_data.current_event, current_mode);
    not_qualified = out.not_qualified;
  }
  for (std::uint32_t slot : out.sounds) play_ui_sound(slot);
  if (out.stand_barrels) {
    if (barrel_set) barrel_set->set_layout(current_course, 0);
    if (course_arrows) {
      course_arrows->set_course(current_course);
      course_arrows->set_current_gate(0);
    }
  }
}

// Gate tests of one frame, while the run is not finished.
void test_gates() {
  const Vector4 position = horse_position();
  // After a finish this returns before previous_horse_position is updated, so that stays where the
  // run ended. The practice restart in screen_race relies on it.
  if (run_end_time != 0.0f || same_position(position, previous_horse_position) || !arena_scene) return;
  if (arena_scene->crossed_gate(previous_horse_position, position, current_gate, current_course)) {
    // Reached in a live run only: start_replay sets the gate to 1, and update_horse stamps the
    // start of a playback.
    if (current_gate == 0) {
      run_start_time = frame_now;
      if (run_is_live() && player_horse)
        player_horse->start_recording(frame_now, Engine::input ? Engine::input->pad_bits(0) : 0,
                                      save_data.current_event);
    }
    current_gate += 1;
    // Passing gate 3 at 10.0 and gate 5 at 11.3 makes a turn of 1.3 seconds, below 1.4, so it is
    // praised if barrel 0 still stands.
    for (std::uint32_t t = 0; t < 3; ++t) {
      if (current_gate == TURN_START_GATES[t]) turn_start_times[t] = frame_now;
      if (current_gate == TURN_END_GATES[t] && frame_now - turn_start_times[t] < PRAISE_TURN_TIMES[t] &&
          barrel_standing(t))
        play_praise_sound();
    }
    if (arrows_shown_by_mode[current_mode]) play_ui_sound(SOUND_BELL);
    if (course_arrows) course_arrows->set_current_gate(static_cast<std::int32_t>(current_gate));
    if (game_context.replay_mode) replay_gate_camera(current_gate);
  } else {
    // Crossing the finish while another gate is due disqualifies the rider. The flag is not lost
    // in a later frame, because finish_run is called at once and ends these tests.
    disqualified = arena_scene->crossed_finish(previous_horse_position, position, current_course) ? 1 : 0;
  }
  if (disqualified || current_gate >= course_gate_count(current_course)) finish_run();
  previous_horse_position = position;
}

void leave_race() {
  force_cursor_shown();
  wait_cursor();
  play_ui_sound(SOUND_CLICK);
  if (arena_scene) {
    arena_scene->update();
    arena_scene->draw();
  }
  // A live run with something recorded goes to the scrapbook image first, and the menu backdrop is
  // not loaded yet. A replay, even one that has already ended, goes back through
  // return_from_replay, which restores the season's figures.
  if (run_is_live()) {
    if (player_horse && player_horse->replay_last != 0 && run_start_time != 0.0f) {
      game_context.screen_state = SCREEN_SAVE_SCRAPBOOK_IMAGE;
      show_saving_scrapbook_image();
    } else {
      load_menu_backdrop();
      game_context.screen_state = SCREEN_PAUSE_MENU;
    }
  } else {
    return_from_replay();
  }
  resume_menu_music();
  arrow_cursor();
}

void update_horse() {
  if (!player_horse || !arena_scene) return;
  if (game_context.replay_mode) {
    // Playback begins past the first gate, where the clock would otherwise start, so its first
    // frame starts it here.
    if (run_start_time == 0.0f) run_start_time = frame_now;
    if (player_horse->play_replay(*arena_scene, frame_step, current_mode)) {
      // replay_mode drops as soon as the recording ends. replay_finished takes over, so that
      // run_is_live stays false and the input is still ignored.
      game_context.replay_mode = 0;
      make_camera_active(chase_camera);
      if (chase_camera) {
        chase_camera->set_speed(2000.0f);
        chase_camera->update(frame_step, horse_model());
      }
      replay_finished = 1;
      player_horse->gait = GAIT_TROT;
      trot_until = frame_now + 2.0f;
    }
  } else if (replay_finished) {
    // The horse trots on for two seconds after the recording and then stands. Setting trot_until
    // to -1 makes this happen once.
    if (frame_now > trot_until && trot_until > 0.0f) {
      player_horse->gait = GAIT_IDLE;
      trot_until = -1.0f;
    }
    player_horse->update(frame_now, frame_step, 0, 0, *arena_scene, current_mode);
  } else {
    arrow_cursor();
    player_horse->update(frame_now, frame_step, held_bits(), pressed_bits(), *arena_scene, current_mode);
  }
}

void draw_practice_help() {
  static constexpr struct {
    const char* text;
    float y;
  } LINES[] = {
      {"Press UP arrow to speed up the horse.", -0.866667f},
      {"Press DOWN arrow to slow down the horse.", -0.733333f},
      {"Press RIGHT or LEFT to turn the horse.", -0.6f},
      {"Trot through the turns for fastest times.", -0.466667f},
  };
  for (const auto& line : LINES)
    draw_fitted_text(0.0f, line.y, HUD_SCALE, SCREEN_TEXT_WIDTH, TEXT_WHITE, line.text, FONT_CENTERED_X,
                     0.006f);
}

// The start panel; true when this frame's press dismissed it.
bool start_panel() {
  // The panel does not hold up the race: it is drawn over a frame that has already been run.
  // Replays and the pasture have none.
  if (intro_dismissed || game_context.replay_mode || current_mode == MODE_PASTURE) return false;
  if (leader_small_panel && leader_small_panel->handle_input(pressed_bits()) < 0) {
    intro_dismissed = 1;
    return true;
  }
  // Without the panel object a press of anything dismisses it, so a failed allocation cannot leave
  // the help text up for good.
  if (!leader_small_panel && pressed_bits()) {
    intro_dismissed = 1;
    return true;
  }
  if (leader_small_panel) leader_small_panel->draw();
  if (current_mode == MODE_COMPETITION)
    draw_top_times(EVENT_NAMES[running_event < EVENT_COUNT ? running_event : 0]);
  else draw_practice_help();
  return false;
}

}  // namespace

const SceneDescriptor& event_arena(std::uint32_t event, EventMode mode) {
  // Comes before the mode, so the national event has its own arena in any mode. A mode out of
  // range gets the practice arena.
  if (event == NATIONAL_EVENT) return SCENE_NIGHTCORRAL;
  return *ARENA_BY_MODE[mode < EVENT_MODE_COUNT ? mode : MODE_PRACTICE];
}

// Repeats the initial values of the variables above, and current_gate as well. A variable added to
// the run state needs a line here too, or it would carry over from the last game.
void reset_run_state() {
  running_event = 0;
  current_mode = MODE_PRACTICE;
  current_course = COURSE_TRIANGLE;
  current_gate = 0;
  run_start_time = 0.0f;
  run_end_time = 0.0f;
  hud_time = 0.0f;
  barrel_penalty = 0.0f;
  final_time = 0.0f;
  disqualified = 0;
  run_placing = 0;
  not_qualified = 0;
  finish_processed = 0;
  intro_dismissed = 0;
  replay_finished = 0;
  trot_until = -1.0f;
  results_panel_time = -1.0f;
  arrows_shown_by_mode[MODE_PRACTICE] = 1;
  arrows_shown_by_mode[MODE_COMPETITION] = 0;
  arrows_shown_by_mode[MODE_PASTURE] = 1;
  for (float& t : turn_start_times) t = 0.0f;
  previous_horse_position = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
  run_message.clear();
  hud_line.clear();
}

void show_saving_scrapbook_image() {
  draw_menu(blank_menu);
  draw_fitted_text(0.0f, -0.333333f, 0.085f, PANEL_TEXT_WIDTH, TEXT_WHITE, "Saving Scrapbook Image...",
                   FONT_CENTERED_X, 0.006f);
  wait_cursor();
}

// The second line's scale is a parameter because the pasture puts a longer text there, at 0.06,
// than the race's event name.
void draw_hud_lines(const char* line, const char* second, float second_scale) {
  draw_fitted_text(-0.675f, 0.696667f, HUD_SCALE, HUD_LINE_WIDTH, TEXT_WHITE, line, 0);
  draw_fitted_text(-0.925f, 0.813333f, second_scale, HUD_SECOND_LINE_WIDTH, TEXT_WHITE, second, 0);
}

void draw_race_hud_texts() {
  draw_sprite(hud_long_sprite);
  draw_sprite(hud_short_sprite);
  draw_hud_lines(hud_line.c_str(), EVENT_NAMES[running_event < EVENT_COUNT ? running_event : 0], HUD_SCALE);
  // A disqualified run shows no times: the mark takes the place of the numbers, and practice adds
  // the reason from finish_run.
  if (disqualified) {
    draw_fitted_text(CLOCK_X, 0.683333f, CLOCK_SCALE, CLOCK_WIDTH, TEXT_RED, "DQ  ", FONT_CENTERED_ON_X);
    if (current_mode == MODE_PRACTICE)
      draw_fitted_text(0.0f, -0.975f, 0.07f, SCREEN_TEXT_WIDTH, TEXT_RED, run_message.c_str(),
                       FONT_CENTERED_X, 0.004f);
    return;
  }
  // The three numbers at one size: the widest fitted to the box.
  char numbers[3][32];
  std::snprintf(numbers[0], sizeof numbers[0], "%6.2f", barrel_penalty);
  std::snprintf(numbers[1], sizeof numbers[1], "%6.2f", hud_time);
  std::snprintf(numbers[2], sizeof numbers[2], "%6.2f", hud_time + barrel_penalty);
  // Starts at full size and takes the smallest scale that any of the three numbers needs, so one
  // wide number shrinks them all alike. Without a font the full size stays.
  float scale = CLOCK_SCALE;
  if (BitmapFont* font = screen_small_font())
    for (const char* n : numbers) scale = std::min(scale, fitted_scale(*font, n, CLOCK_SCALE, CLOCK_WIDTH));
  // Shifts the rows by the height lost in fitting: from 0.078 down to 0.070 moves each by 0.008.
  const float rise = CLOCK_SCALE - scale;
  draw_small_text(CLOCK_X, 0.683333f + rise, scale, TEXT_WHITE, numbers[0], FONT_CENTERED_ON_X);
  draw_small_text(CLOCK_X, 0.566667f + rise, scale, TEXT_WHITE, numbers[1], FONT_CENTERED_ON_X);
  draw_small_text(CLOCK_X, 0.8f + rise, scale, TEXT_WHITE, numbers[2], FONT_CENTERED_ON_X);
}

void draw_ride(bool arrows) {
  if (arena_scene) arena_scene->draw();
  if (player_horse) player_horse->draw();
  if (player_rider) player_rider->draw();
  if (barrel_set) barrel_set->draw();
  if (arrows && course_arrows) course_arrows->draw(frame_now);
}

// Takes the effects forward without drawing them. The large steps passed at the start of a ride
// age what the last ride left behind.
void age_out_effects(float decals_dt, float particles_dt) {
  if (Engine::decals) Engine::decals->update(decals_dt);
  if (Engine::particles) Engine::particles->update(particles_dt);
}

void update_and_draw_effects(float dt) {
  if (Engine::decals) {
    Engine::decals->update(dt);
    Engine::decals->render();
  }
  if (Engine::particles) {
    Engine::particles->update(dt);
    Engine::particles->render();
  }
}

void return_from_replay() {
  load_menu_backdrop();
  // Undoes the choice made by start_replay, so the next ride shows the season's own horse and
  // rider again.
  select_figure_variants(save_data.horse_variants, save_data.rider_variants);
  game_context.replay_mode = 0;
  trot_until = -1.0f;
  game_context.screen_state = SCREEN_PAUSE_MENU;
}

// Keeps the ride moving without the player: the horse gets no input, and no gates or barrels are
// tested. Drawing is left to the caller.
void update_results_ride() {
  if (player_horse && arena_scene)
    player_horse->update(frame_now, frame_step, 0, 0, *arena_scene, current_mode);
  apply_camera_view(active_camera);
  update_race_camera(frame_step);
  if (arena_scene) arena_scene->update();
  if (player_horse) player_horse->AnimatedActor::update(frame_step);
  if (player_rider) player_rider->update(frame_step);
  if (barrel_set) barrel_set->update(frame_step);
}

// Both flags are needed: the first covers the playback itself, the second the time after it, when
// replay_mode is already 0.
bool run_is_live() { return !game_context.replay_mode && !replay_finished; }

// The low three bits give 0 to 7, so one of eight neighbouring sounds is picked; a random value of
// 29 gives the sixth, SOUND_PRAISE + 5.
void play_praise_sound() { play_ui_sound(SOUND_PRAISE + (static_cast<std::uint32_t>(crt_rand()) & 7)); }

void screen_event_start() {
  if (backdrop_scene) {
    backdrop_scene->update();
    backdrop_scene->draw();
  }
  running_event = save_data.current_event < EVENT_COUNT ? save_data.current_event : 0;
  wait_cursor();
  const std::uint32_t mode = get_event_mode(running_event);
  current_mode = mode < EVENT_MODE_COUNT ? static_cast<EventMode>(mode) : MODE_PRACTICE;
  load_arena(running_event, current_mode);
  make_camera_active(chase_camera);
  restart_clock();
  finish_processed = 0;
  intro_dismissed = 0;
  if (player_horse) player_horse->set_parts_visible(HORSE_TACK_SHOWN, 1);
  if (player_rider) set_parts_visible(player_rider->render_object.get(), RIDER_TACK_SHOWN, 1);
  if (player_horse) {
    // Closes a recording still open from the last ride. It has to come before run_end_time is
    // cleared further down, since that is the time it passes.
    player_horse->stop_recording(run_end_time, game_context.clock);
    player_horse->reset(false);
    Vector4 p = player_horse->get_position();
    p.x = 20.0f;
    player_horse->set_position(p);
  }
  game_context.replay_mode = 0;
  if (player_rider) player_rider->pose_mounted();
  if (chase_camera && horse_model()) chase_camera->snap_to_subject(horse_model());
  if (active_camera) active_camera->update(1.0f, horse_model());
  // The barrels' colours follow the event, except in the pasture, where they follow the course.
  std::uint32_t colour = running_event;
  if (current_mode == MODE_PASTURE) {
    current_course =
        static_cast<CourseId>(save_data.challenge_course < COURSE_COUNT ? save_data.challenge_course : 0);
    colour = current_course;
    if (start_line_model) {
      const Vector4& start = CHALLENGE_START_POSES[current_course];
      start_line_model->set_position(start.x, start.y, start.z);
    }
  } else {
    current_course = COURSE_TRIANGLE;
  }
  if (barrel_set) barrel_set->set_layout(current_course, colour);
  if (course_arrows) course_arrows->set_course(current_course);
  disqualified = 0;
  run_start_time = 0.0f;
  run_end_time = 0.0f;
  set_current_gate(0);
  // Taken after the horse has been placed. With the old position, the first gate test would see a
  // jump across the arena as one step.
  previous_horse_position = horse_position();
  barrel_penalty = 0.0f;
  replay_finished = 0;
  age_out_effects(15.0f, 5.0f);
  if (current_mode == MODE_COMPETITION) {
    const std::uint32_t e = save_data.current_event;
    // The number of tries is capped at 3 for the rival field: 2 stays 2, 5 becomes 3.
    const std::uint32_t tries = event_tries(e);
    generate_rival_field(time_to_beat(e), tries < 3 ? tries : 3, e);
  }
  arrow_cursor();
  apply_camera_view(active_camera);
  if (current_mode == MODE_PASTURE) {
    challenge_phase = CHALLENGE_READY;
    game_context.screen_state = SCREEN_PASTURE_CHALLENGE;
  } else {
    game_context.screen_state = SCREEN_RACE;
  }
}

bool arrows_key_and_back(PadBits pressed, const CursorPoint& cursor) {
  if (pressed & PAD_F1) {
    // Switches the current mode alone; the others keep their setting. The flag governs the course
    // arrows and the gate bell, and the arena is told separately.
    arrows_shown_by_mode[current_mode] = arrows_shown_by_mode[current_mode] ? 0 : 1;
    if (arena_scene) arena_scene->set_show_arrows(arrows_shown_by_mode[current_mode]);
  }
  return (pressed & PAD_BACK) ||
         ((pressed & PAD_SELECT) && rect_on_screen(cursor.x, cursor.y, BACK_BUTTON_RECT));
}

void screen_race() {
  if (arrows_key_and_back(pressed_bits(), get_cursor_point())) {
    leave_race();
    return;
  }
  update_horse();
  if (developer_mode == 1) handle_camera_keys();
  apply_camera_view(active_camera);
  if (arena_scene) arena_scene->update();
  if (player_horse) player_horse->AnimatedActor::update(frame_step);
  if (player_rider) player_rider->update(frame_step);
  if (barrel_set) barrel_set->update(frame_step);
  if (running_event == NATIONAL_EVENT && glow_model) glow_model->update_matrix();

  // In practice, riding back over the finish line after a run clears it for another. This has to
  // stand before test_gates: with run_end_time back at zero, the gates are tested again in this
  // same frame.
  if (run_end_time != 0.0f && current_mode == MODE_PRACTICE && arena_scene &&
      arena_scene->crossed_finish(horse_position(), previous_horse_position, current_course)) {
    finish_processed = 0;
    run_start_time = 0.0f;
    run_end_time = 0.0f;
    set_current_gate(0);
    barrel_penalty = 0.0f;
    disqualified = 0;
  }
  test_gates();

  update_race_camera(frame_step);
  draw_ride(arrows_shown_by_mode[current_mode] != 0);
  update_and_draw_effects(frame_step);
  if (running_event == NATIONAL_EVENT && glow_model) glow_model->render();

  // The HUD; the barrels' penalty is taken before the clock is drawn.
  char names[2 * SEASON_NAME_SIZE + 8];
  // The 8 spare bytes hold the joining word with its spaces and the end of the string.
  std::snprintf(names, sizeof names, "%s and %s", save_data.rider_name, save_data.horse_name);
  hud_line = names;
  const bool finished_live = run_end_time != 0.0f && run_is_live();
  // The collision call comes before the test of run_end_time, so barrels still react to the horse
  // after the finish, but cost nothing. A finish in this frame has already been stamped by
  // test_gates.
  if (barrel_set && player_horse && barrel_set->collide_horse(*player_horse) != 0 && run_end_time == 0.0f)
    barrel_penalty += BARREL_PENALTY_SECONDS;
  // Three states: waiting at the start, running, and finished. Clearing finish_processed while
  // waiting lets the next finish be handled.
  if (run_start_time == 0.0f) {
    hud_time = 0.0f;
    finish_processed = 0;
  } else if (run_end_time == 0.0f) {
    hud_time = frame_now - run_start_time;
  } else {
    hud_time = run_end_time - run_start_time;
    // Done once per run. A hud_time of 15.2 with a penalty of 5.0 gives a final_time of 20.2.
    // Competition moves on to the results, while practice stays on this screen; a replay or a
    // disqualified run leaves the best time alone.
    if (!finish_processed) {
      finish_processed = 1;
      final_time = hud_time;
      if (barrel_penalty != 0.0f) final_time += barrel_penalty;
      restart_clock();
      if (current_mode == MODE_COMPETITION) {
        game_context.screen_state = SCREEN_RESULTS;
        trot_until = -1.0f;
        results_panel_time = -1.0f;
        if (run_is_live() && !disqualified) set_best_time(running_event, final_time);
      }
    }
  }
  draw_race_hud_texts();
  // Only the picture changes: arrows_key_and_back tests the same spot for both buttons.
  draw_menu(finished_live && current_mode != MODE_PRACTICE ? next_button_menu : back_button_menu);
  if (developer_mode == 1 && arena_scene) arena_scene->draw_overlay();
  start_panel();
}

bool start_replay() {
  wait_cursor();
  if (!player_horse) {
    arrow_cursor();
    return false;
  }
  // Emptied first, so that a missing or unreadable file cannot leave an older recording to be
  // played.
  player_horse->clear_replay();
  game_context.replay_mode = 0;
  if (save_data.replay_name[0]) {
    FileSystem* fs = Engine::file_system;
    File* file = fs ? fs->open(save_data.replay_name, "rb") : nullptr;
    // A failed open or read is only reported on the console. Whether there is a replay is decided
    // below, by start_playback.
    if (!file) {
      console_printf("Unable to open Replay File\n");
    } else {
      play_ui_sound(SOUND_CLICK);
      std::string why;
      if (player_horse->read_replay(*file, rival_field, &why) == 0)
        console_printf("Replay not loaded: %s: %s\n", save_data.replay_name, why.c_str());
      fs->close(file);
    }
  }
  game_context.replay_mode = player_horse->start_playback() ? 1 : 0;
  if (!game_context.replay_mode) {
    arrow_cursor();
    return false;
  }
  // Shows the figures with the looks stored with the replay; return_from_replay puts the season's
  // back.
  select_figure_variants(save_data.replay_horse_variants, save_data.replay_rider_variants);
  running_event =
      player_horse->replay_header.event_index < EVENT_COUNT ? player_horse->replay_header.event_index : 0;
  // Only the race records runs: a replay of event 0 is a practice run,
  // whatever mode the season last gave that event.
  current_mode = running_event == 0 ? MODE_PRACTICE : MODE_COMPETITION;
  load_arena(running_event, current_mode);
  load_horse_sounds();
  if (SoundPlayer* sound = game_context.sound.get(); sound && EngineConfig::music_enabled) {
    sound->load("Race", 0);
    sound->play_looped(0, music_level());
  }
  age_out_effects(15.0f, 5.0f);
  game_context.screen_state = SCREEN_RACE;
  intro_dismissed = 0;
  finish_processed = 0;
  disqualified = 0;
  replay_finished = 0;
  // Zero makes update_horse stamp the start in the first frame of playback.
  run_start_time = 0.0f;
  run_end_time = 0.0f;
  // A recording begins as the start gate is crossed, so gate 1 is the first one due.
  set_current_gate(1);
  make_camera_active(replay_start_camera);
  barrel_penalty = 0.0f;
  current_course = COURSE_TRIANGLE;
  if (barrel_set) barrel_set->set_layout(COURSE_TRIANGLE, running_event);
  if (course_arrows) course_arrows->set_course(COURSE_TRIANGLE);
  // Read after playback has been started, so the first gate test measures from the position the
  // horse has then.
  previous_horse_position = horse_position();
  arrow_cursor();
  return true;
}
