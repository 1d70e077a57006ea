/*
 * Runs one frame of a timed try in the pasture and sets up the next try. Each frame moves the
 * horse, then gives the step it made to the gate test, then to the barrel test, and last to the
 * rules of the current phase, which write the HUD lines and say when a new try is due. That order
 * settles ties: a course finished in a frame is complete before a barrel touched in the same frame
 * could fail it. The clock, gate, course and previous horse position are shared with the race
 * screen, and the event start sets them before the first frame.
 */
#include "game/screens/pasture.h"

#include <cstdio>

#include "engine/audio/sound.h"
#include "engine/audio/sound_player.h"
#include "engine/input/input.h"
#include "engine/render/renderobject.h"
#include "engine/render/renderobject_humanoid.h"
#include "engine/render/sprite.h"
#include "engine/system/base/engine.h"
#include "game/game.h"
#include "game/game_context.h"
#include "game/interface/menus.h"
#include "game/interface/small_text.h"
#include "game/interface_sounds.h"
#include "game/ride/barrels.h"
#include "game/ride/course_arrows.h"
#include "game/ride/game_cameras.h"
#include "game/ride/horse.h"
#include "game/ride/rider.h"
#include "game/screens/loader.h"
#include "game/screens/race.h"
#include "game/screens/screen_input.h"
#include "game/screens/screens.h"
#include "game/season/season_record.h"
#include "game/season/settings.h"

ChallengePhase challenge_phase = CHALLENGE_READY;
std::string hud_line2;

// Indexed by CourseId. The start line takes x, y and z from here; w is not read.
const Vector4 CHALLENGE_START_POSES[COURSE_COUNT] = {
    {-3.0f, 0.0f, 0.0f, 0.0f}, {-3.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 0.0f},  {0.0f, 0.0f, 0.0f, 0.0f},  {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f},
};

namespace {


constexpr std::uint32_t CHALLENGE_COURSES = 7;
// Counted from run_end_time, so each way a try can end has to stamp that first.
constexpr float RESULT_SECONDS = 7.0f;
constexpr float TICKTOCK_SECONDS = 5.0f;
// collide_horse's answer for the Big T's fourth barrel.
constexpr std::uint32_t EXTRA_COATS_KNOCK = 4;

// The season's challenge course, kept to the tables' range.
CourseId season_course() {
  const std::uint32_t c = save_data.challenge_course;
  return static_cast<CourseId>(c < COURSE_COUNT ? c : COURSE_BARRELS);
}

std::uint32_t course_index() { return current_course < COURSE_COUNT ? current_course : 0u; }
const char* course_name() { return COURSE_NAMES[course_index()]; }
float time_to_beat() { return save_data.challenge_best_times[course_index()]; }

// The next-challenge button works once The Big One has been beaten.
bool next_challenge_open() {
  // Strictly below the default: a time equal to it leaves the button closed.
  return save_data.challenge_best_times[COURSE_THE_BIG_ONE] < CHALLENGE_DEFAULT_TIMES[COURSE_THE_BIG_ONE];
}

void stop_ticktock() {
  if (game_context.sound) game_context.sound->stop(SOUND_TICKTOCK);
}

void light_gate(std::int32_t gate) {
  if (course_arrows) course_arrows->set_current_gate(gate);
}

// The format must hold exactly one floating-point conversion. Both lines are copied into strings,
// so a caller may pass a local buffer, as set_course_lines does.
void set_lines(const char* line, const char* format, float value) {
  hud_line = line;
  char text[96];
  std::snprintf(text, sizeof text, format, static_cast<double>(value));
  hud_line2 = text;
}

void set_course_lines(const char* format, float value) {
  char name[64];
  std::snprintf(name, sizeof name, "Challenge: %s", course_name());
  set_lines(name, format, value);
}

// Stamping run_end_time starts the wait for the next try. The new phase also keeps test_barrels
// from failing the same try twice.
void fail_try(ChallengePhase phase, const char* line2) {
  challenge_phase = phase;
  run_end_time = frame_now;
  hud_line = "Disqualified.";
  hud_line2 = line2;
  light_gate(-1);
}

void leave_pasture() {
  force_cursor_shown();
  wait_cursor();
  stop_ticktock();
  play_ui_sound(SOUND_CLICK);
  if (arena_scene) {
    arena_scene->update();
    arena_scene->draw();
  }
  use_menu_view(game_context);
  if (backdrop_scene) backdrop_scene->load(&SCENE_MAIN_MENU);
  game_context.screen_state = SCREEN_PAUSE_MENU;
  resume_menu_music();
  arrow_cursor();
}

// The last gate passed.
void course_finished() {
  // The time just ridden becomes the new time to beat. The season moves to the next course here,
  // but current_course stays until restart_challenge, so the HUD still names the course that was
  // completed.
  if (challenge_phase == CHALLENGE_RUNNING) {
    stop_ticktock();
    run_end_time = finish_time_stamp(frame_now, run_start_time);
    hud_time = run_end_time - run_start_time;
    play_ui_sound(SOUND_SUCCESS);
    save_data.challenge_best_times[course_index()] = hud_time;
    save_data.challenge_course = next_challenge_course(save_data.challenge_course);
    save_dirty = 1;
    set_course_lines("Challenge Completed!    Time: %.2f", hud_time);
    challenge_phase = CHALLENGE_COMPLETED;
  } else if (challenge_phase == CHALLENGE_TIMED_OUT) {
    run_end_time = finish_time_stamp(frame_now, run_start_time);
    hud_time = run_end_time - run_start_time;
    hud_line = "Disqualified.";
    char text[96];
    std::snprintf(text, sizeof text, "Time to beat: %.2f   Your time: %.2f",
                  static_cast<double>(time_to_beat()), static_cast<double>(hud_time));
    hud_line2 = text;
  }
}

void test_gates() {
  const Vector4 position = horse_position();
  if (position.x == previous_horse_position.x && position.y == previous_horse_position.y &&
      position.z == previous_horse_position.z)
    return;
  // The start line counts only when crossed from the horse's side, toward -x.
  if (arena_scene &&
      arena_scene->crossed_gate(previous_horse_position, position, current_gate, current_course) &&
      (current_gate > 0 || previous_horse_position.x > position.x)) {
    // The clock starts at the first gate, not when the try is set up, so the rider may wait before
    // it as long as they like.
    if (challenge_phase == CHALLENGE_READY && current_gate == 0) {
      run_start_time = frame_now;
      // Barrels knocked over while waiting do not count.
      if (barrel_set) barrel_set->set_layout(current_course, current_course);
      challenge_phase = CHALLENGE_RUNNING;
    }
    // Gates are counted on after a failed try too, which is how a late finish is noticed. The bell
    // and the arrows follow only while the try can still succeed.
    current_gate += 1;
    if (challenge_phase == CHALLENGE_READY || challenge_phase == CHALLENGE_RUNNING) {
      if (arrows_shown_by_mode[current_mode]) play_ui_sound(SOUND_BELL);
      light_gate(static_cast<std::int32_t>(current_gate));
    }
    if (current_gate >= course_gate_count(current_course)) course_finished();
  }
  // Stored whether or not a gate was crossed, so that successive frames test joined stretches of
  // the path.
  previous_horse_position = position;
}

void test_barrels() {
  const std::uint32_t r = barrel_set && player_horse ? barrel_set->collide_horse(*player_horse) : 0;
  if (r == 0) return;
  const bool earns_coats =
      r == EXTRA_COATS_KNOCK && save_data.challenge_course == COURSE_BIG_T && !settings.extra_coats_unlocked;
  // A knock fails the try only while it runs. The coats are handled outside this test, so they can
  // be earned in another phase too; the failure sound then gives way to their own.
  if (challenge_phase == CHALLENGE_RUNNING && run_start_time != 0.0f && run_end_time == 0.0f) {
    stop_ticktock();
    if (!earns_coats) play_ui_sound(SOUND_FAILED);
    fail_try(CHALLENGE_HIT_BARREL, "Don't hit those barrels. Try Again!");
  }
  if (earns_coats) {
    play_ui_sound(SOUND_EXTRA_COATS);
    settings.extra_coats_unlocked = 1;
    // Kept at once, so that quitting before the options screen loses nothing.
    write_settings();
  }
}

// The phase's own rules; true when a new try is due.
bool run_phase(PadBits pressed) {
  // With a try ended at 40.0, the next is due once frame_now is above 47.0, or earlier on a select
  // press. The ready and running phases ignore this value.
  const bool waited = frame_now > run_end_time + RESULT_SECONDS || (pressed & PAD_SELECT);
  switch (challenge_phase) {
    case CHALLENGE_READY:
      hud_time = time_to_beat();
      set_course_lines("Time To Beat: %.2f", hud_time);
      return false;
    case CHALLENGE_RUNNING: {
      // With 20.0 to beat and a start at 100.0, frame time 116.0 leaves 4.0 seconds, which is
      // already within the ticking range. Exactly 0.0 left is not yet a timeout.
      const float left = time_to_beat() - (frame_now - run_start_time);
      hud_time = left;
      if (left < 0.0f) {
        play_ui_sound(SOUND_FAILED);
        fail_try(CHALLENGE_TIMED_OUT, "Timeout.                 Try Again!");
        stop_ticktock();
        return false;
      }
      set_course_lines("Time Left: %.2f", left);
      SoundPlayer* sound = game_context.sound.get();
      // The is_playing test keeps the loop from being started afresh in each of the last frames.
      if (left < TICKTOCK_SECONDS && sound && !sound->is_playing(SOUND_TICKTOCK))
        sound->play_looped_sfx(SOUND_TICKTOCK, volume_to_level(settings.effects_volume));
      return false;
    }
    case CHALLENGE_TIMED_OUT:
    case CHALLENGE_HIT_BARREL: return waited;
    case CHALLENGE_COMPLETED:
      if (!waited) return false;
      // The season's course has come round to COURSE_BARRELS from another one, so a closing
      // message is shown before the new try. Setting current_course makes this test fail next
      // time, which ends the message. The wait is added to the old stamp: an end at 40.0 becomes
      // 47.0, and the message stays until 54.0 unless select is pressed.
      if (save_data.challenge_course == COURSE_BARRELS && current_course != COURSE_BARRELS) {
        run_end_time += RESULT_SECONDS;
        hud_line = "You finished every challenge!";
        hud_line2 = "Try to beat your best time on each one.";
        current_course = COURSE_BARRELS;
        return false;
      }
      return true;
  }
  return false;
}

void update_and_draw() {
  apply_camera_view(active_camera);
  if (arena_scene) arena_scene->update();
  // Names the base class to run the animation step alone; the horse's own update, which takes the
  // input, has already run in this frame.
  if (player_horse) player_horse->AnimatedActor::update(frame_step);
  if (player_rider) player_rider->update(frame_step);
  if (barrel_set) barrel_set->update(frame_step);
  if (start_line_model) start_line_model->update_matrix();
  update_race_camera(frame_step);
  draw_ride(arrows_shown_by_mode[current_mode] != 0);
  if (start_line_model) start_line_model->render();
  update_and_draw_effects(frame_step);
}

void draw_hud() {
  if (hud_long_sprite) hud_long_sprite->draw();
  if (back_button_menu) back_button_menu->draw();
  // Drawn under the same condition that the click is tested with, so a hidden button cannot be
  // pressed.
  if (next_challenge_open() && next_challenge_menu) next_challenge_menu->draw();
  draw_hud_lines(hud_line.c_str(), hud_line2.c_str(), 0.06f);
}

}  // namespace

// The remainder comes before the addition, so the result stays within 1 to 7: 3 gives 4, 7 gives
// 1, and 0 gives 1.
std::uint32_t next_challenge_course(std::uint32_t course) { return course % CHALLENGE_COURSES + 1; }

void restart_challenge() {
  stop_ticktock();
  // A course change made by a finish or by the button takes effect here. The value is already in
  // range, so it can index the start poses below.
  current_course = season_course();
  if (start_line_model) {
    const Vector4& start = CHALLENGE_START_POSES[current_course];
    start_line_model->set_position(start.x, start.y, start.z);
  }
  run_start_time = 0.0f;
  run_end_time = 0.0f;
  current_gate = 0;
  if (barrel_set) barrel_set->set_layout(current_course, current_course);
  if (course_arrows) {
    course_arrows->set_course(current_course);
    course_arrows->set_current_gate(0);
  }
  // The horse is placed before the rider is mounted and the camera snapped, since both follow it.
  // Only x is replaced; y and z stay as reset left them.
  if (player_horse) {
    player_horse->reset(false);
    Vector4 p = player_horse->get_position();
    p.x = 20.0f;
    player_horse->set_position(p);
  }
  if (player_rider) player_rider->pose_mounted();
  if (chase_camera && horse_model()) chase_camera->snap_to_subject(horse_model());
  if (active_camera) active_camera->update(1.0f, horse_model());
  play_ui_sound(SOUND_NEW_TRY);
  challenge_phase = CHALLENGE_READY;
}

void screen_pasture_challenge() {
  const CursorPoint cursor = get_cursor_point();
  const PadBits pressed = pressed_bits();
  // Tested before anything moves, so the frame that leaves the pasture changes nothing in the try.
  if (arrows_key_and_back(pressed, cursor)) {
    leave_pasture();
    return;
  }
  arrow_cursor();
  if (player_horse && arena_scene)
    player_horse->update(frame_now, frame_step, held_bits(), pressed, *arena_scene, current_mode);
  test_gates();
  test_barrels();
  bool restart = run_phase(pressed);
  // Works in any phase, even in the middle of a run. The same press has already reached run_phase
  // as a plain select; here it moves the season one course on and forces a new try.
  if ((pressed & PAD_SELECT) && rect_on_screen(cursor.x, cursor.y, NEXT_CHALLENGE_RECT) &&
      next_challenge_open()) {
    save_data.challenge_course = next_challenge_course(save_data.challenge_course);
    restart = true;
  }
  if (restart) restart_challenge();
  if (developer_mode == 1) handle_camera_keys();
  update_and_draw();
  draw_hud();
  if (developer_mode == 1 && arena_scene) arena_scene->draw_overlay();
}
