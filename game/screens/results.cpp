/*
 * Runs the screens that follow a ride: the results, the season summary and the national champion's
 * lap. A screen function does one frame of updating, drawing and input, and hands over to the next
 * screen when the player leaves. leave_results picks the way out: the menu after a replay, the lap
 * after a national win without disqualification, the summary otherwise. The ribbons are built on
 * the way to the summary and held in summary_ribbons until it is left. The lap times its fireworks
 * with the shared clock and ends by photographing its last frame.
 */
#include "game/screens/results.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/audio/sound.h"
#include "engine/audio/sound_player.h"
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
#include "game/game.h"
#include "game/game_clock.h"
#include "game/game_context.h"
#include "game/interface/interface_files.h"
#include "game/interface/menu_set.h"
#include "game/interface/menus.h"
#include "game/interface/small_text.h"
#include "game/interface_sounds.h"
#include "game/ride/game_cameras.h"
#include "game/ride/horse.h"
#include "game/ride/particle_presets.h"
#include "game/ride/rider.h"
#include "game/ride/scene_set.h"
#include "game/screens/loader.h"
#include "game/screens/race.h"
#include "game/screens/screen_input.h"
#include "game/screens/screens.h"
#include "game/season/rivals.h"
#include "game/season/save_files.h"
#include "game/season/season_record.h"
#include "game/season/settings.h"

// The scrapbook screens' capture of the frame just drawn.
bool capture_screen_square(const char* name, bool centred);

// Compared with the clock's total, which each launch restarts, so it counts from the last launch
// and is not a point in time.
float firework_delay = 0.0f;

namespace {

// Three slots hold the same sample, so that the bangs of quick launches can overlap instead of
// cutting each other off.
constexpr int EXPLOSION_SLOTS[3] = {43, 2, 3};
// launch_firework adds 0 to 3, so presets 6 to 9 must all exist.
constexpr std::uint32_t FIRST_GLOW_PRESET = 6;
constexpr float LAP_SPEED = 1.5f;
constexpr std::uint32_t SUMMARY_COLOUR = 0xFFF5F5F5u;
constexpr float SUMMARY_SHADOW = 0.004f;
// The summary panel's columns, as shares of the screen's width: the lines
// from x -0.7 to the ribbons' column (from 0.752), the earlier events' names
// up to their times at x 0.25, and the times up to the ribbons.
constexpr float SUMMARY_LINE_WIDTH = 0.59f;
constexpr float SUMMARY_NAME_WIDTH = 0.46f;
constexpr float SUMMARY_TIME_WIDTH = 0.115f;

// Indexed by placing. Entry 0 is null, so a placing has to be checked for 1 to 3 before it is used
// here.
constexpr const char* const BIG_RIBBONS[4] = {nullptr, "bigRibbonBlue", "bigRibbonRed", "bigRibbonWhite"};
constexpr const char* const SMALL_RIBBONS[4] = {nullptr, "smallRibbonBlue", "smallRibbonRed",
                                                "smallRibbonWhite"};

// An event out of range gets the name of entry 0 instead of a read past the table.
const char* event_name(std::uint32_t event) { return EVENT_NAMES[event < EVENT_COUNT ? event : 0]; }

// Back, a new Enter, or select with the cursor on the spot.
bool leave_pressed(const HitRect& spot) {
  const CursorPoint cursor = get_cursor_point();
  Input* input = Engine::input;
  if (!input) return false;
  const PadBits pressed = input->pad_pressed(0);
  // Back and Enter work wherever the cursor is; only select depends on the spot.
  return (pressed & PAD_BACK) || input->key_pressed(KEY_RETURN) ||
         ((pressed & PAD_SELECT) && rect_on_screen(cursor.x, cursor.y, spot));
}

std::int32_t music_level() { return volume_to_level(settings.music_volume); }

void restart_clock() {
  if (game_context.clock) game_context.clock->restart();
}

void set_gait(std::uint32_t gait) {
  if (player_horse) player_horse->gait = gait;
}

// The event named after "You qualified for the": the season's event, already
// counted up, for a live run; the one after the replayed event for a replay.
std::uint32_t qualified_event() {
  if (run_is_live()) return save_data.current_event;
  // The last event has no successor, so its replay names the event itself and the index stays
  // inside EVENT_NAMES.
  return running_event + 1 < EVENT_COUNT ? running_event + 1 : running_event;
}

// Puts the horse on the arena's path and switches to the photo camera. From then on
// screen_award_photo drives the horse frame by frame, so the path has to be set before the screen
// changes.
void start_victory_lap() {
  if (player_horse && arena_scene) player_horse->set_path(arena_scene->path_points, arena_scene->path_count);
  if (arena_scene) arena_scene->set_show_arrows(0);
  make_camera_active(photo_camera);
  set_gait(GAIT_WALK);
  if (player_horse) player_horse->speed = LAP_SPEED;
  game_context.screen_state = SCREEN_AWARD_PHOTO;
  // Uses up the hoof prints and particles of the run, which would otherwise still show in the lap.
  age_out_effects(50.0f, 50.0f);
  restart_clock();
  firework_delay = random_unit() * 1.5f + 0.25f;
  if (SoundPlayer* sound = game_context.sound.get()) {
    for (int slot : EXPLOSION_SLOTS) sound->load_if_changed("explosion", slot);
    // Started over after the samples are loaded, so that the first firework's delay counts from
    // here and not from before the loading.
    restart_clock();
    if (EngineConfig::music_enabled) {
      // The lap's music goes into slot 0, the same slot that end_victory_lap loads its own track
      // into, so one replaces the other.
      sound->stop(1);
      sound->load("BarnDance", 0);
      sound->play_looped(0, music_level());
    }
  } else {
    restart_clock();
  }
}

// The replay test comes first: a replayed national win goes back to the menu and starts no lap. Of
// the live runs, only a first place in the national event without disqualification gets the lap;
// all others have their ribbons built here, before the summary's first frame draws them.
void leave_results() {
  play_ui_sound(SOUND_CLICK);
  if (!run_is_live()) {
    return_from_replay();
    wait_cursor();
    resume_menu_music();
    return;
  }
  if (running_event == NATIONAL_EVENT && run_placing == 1 && !disqualified) {
    start_victory_lap();
    return;
  }
  build_summary_ribbons(run_placing, running_event);
  game_context.screen_state = SCREEN_SEASON_SUMMARY;
  set_gait(GAIT_IDLE);
}

void launch_firework() {
  // The new delay and the clock's restart belong together. Without the restart the total would
  // stay above the old delay and a firework could start on every frame.
  firework_delay = random_unit() * 1.5f + 0.25f;
  restart_clock();
  const std::uint32_t k = random_next() & 3;
  const Vector4 camera = photo_camera ? photo_camera->position : Vector4(0, 0, 0, 0);
  const Vector4 rider = player_rider && player_rider->render_object ? player_rider->render_object->position
                                                                    : Vector4(0, 0, 0, 0);
  const Vector4 at = firework_launch_point(camera, rider);
  if (Engine::particles) Engine::particles->spawn_emitter(&EFFECT_PRESET_EMITTERS[FIRST_GLOW_PRESET + k], at);
  SoundPlayer* sound = game_context.sound.get();
  // Takes the first free slot in the order 43, 2, 3. With 43 playing, 2 is tried; with both
  // playing, 3 is used even if it is still sounding, so that bang starts over.
  int slot = EXPLOSION_SLOTS[0];
  if (sound && sound->is_playing(slot)) slot = EXPLOSION_SLOTS[1];
  if (sound && sound->is_playing(slot)) slot = EXPLOSION_SLOTS[2];
  play_ui_sound(static_cast<std::uint32_t>(slot));
}

// The photo is read from the frame just drawn, so it has to be taken before the view and the
// backdrop change. The name kept in the record has neither the "textures" folder nor the "_0.bmp"
// ending; capture_screen_square adds both.
void end_victory_lap() {
  char stamped[STAMPED_NAME_SIZE];
  build_stamped_name(save_data.rider_name, save_data.horse_name, stamped, "");
  const std::string name = std::string(CAPTURES_PREFIX) + stamped;
  EventRecord& national = save_data.events[NATIONAL_EVENT];
  // The length is tested first, so a name too long for the record writes no file. The strict
  // comparison leaves room for the terminator, which the copy below includes. When the capture
  // fails, the record keeps its earlier picture.
  if (name.size() < sizeof national.picture_name && capture_screen_square(name.c_str(), true)) {
    std::memcpy(national.picture_name, name.c_str(), name.size() + 1);
    save_dirty = 1;
  }
  if (Engine::particles) Engine::particles->update(10.0f);
  use_menu_view(game_context);
  if (backdrop_scene) backdrop_scene->load(&SCENE_MAIN_MENU);
  game_context.screen_state = SCREEN_PAUSE_MENU;
  if (SoundPlayer* sound = game_context.sound.get(); sound && EngineConfig::music_enabled) {
    sound->load("Hoofbeat2", 0);
    sound->play_looped(0, music_level());
  }
}

}  // namespace

// The national event is tested first, so there a disqualification shows the plain "did not win"
// lines, without the message or the red. Elsewhere the red lines need both flags. next_event
// matters only in the last branch.
ResultLines result_lines(std::uint32_t event, std::uint8_t not_qualified_run, std::uint8_t disqualified_run,
                         const std::string& message, std::uint32_t next_event) {
  ResultLines lines;
  if (event == NATIONAL_EVENT) {
    if (not_qualified_run) {
      lines.first = "You did not win the National Championship on this try.";
      lines.second = "Better luck next time.";
    } else {
      lines.first = "Congratulations! You are the National Champion!";
      lines.second = "Good luck defending your title next season.";
    }
  } else if (not_qualified_run && disqualified_run) {
    lines.first = message;
    lines.second = "You cannot move onto the next event.";
    lines.red = true;
  } else if (not_qualified_run) {
    lines.first = "Only the top 3 places qualify to move";
    lines.second = "onto the next event.";
  } else {
    lines.first = "You qualified for the";
    lines.second = std::string(event_name(next_event)) + "!";
  }
  return lines;
}

// The run's own event and result come first, then the earlier events from the newest back to event
// 1, with their best times from the season record.
void draw_results(std::uint32_t placing, std::uint32_t event, float time, std::uint8_t disqualified_run) {
  if (event >= EVENT_COUNT) return;
  draw_fitted_text(-0.7f, -0.716667f, 0.067f, SUMMARY_LINE_WIDTH, SUMMARY_COLOUR, EVENT_NAMES[event], 0,
                   SUMMARY_SHADOW);
  char text[96];
  const std::string place = place_text(placing);
  if (disqualified_run) std::snprintf(text, sizeof text, "%s place              Disqualified", place.c_str());
  else std::snprintf(text, sizeof text, "%s place              Time: %.2f", place.c_str(), time);
  draw_fitted_text(-0.7f, -0.583333f, 0.067f, SUMMARY_LINE_WIDTH, SUMMARY_COLOUR, text, 0, SUMMARY_SHADOW);
  // Counts from event - 1 down to 1 and does nothing for event 0 or 1. For event 3, event 2 is
  // drawn at y (49 - 170) / 300 = -0.403 and event 1 at (98 - 170) / 300 = -0.24.
  for (std::uint32_t i = event; i-- > 1;) {
    const float y = (static_cast<float>(event - i) * 49.0f - 170.0f) / 300.0f;
    draw_fitted_text(-0.7f, y, 0.05f, SUMMARY_NAME_WIDTH, SUMMARY_COLOUR, EVENT_NAMES[i], 0, SUMMARY_SHADOW);
    std::snprintf(text, sizeof text, "Time: %.2f", save_data.events[i].best_time);
    draw_fitted_text(0.25f, y, 0.05f, SUMMARY_TIME_WIDTH, SUMMARY_COLOUR, text, 0, SUMMARY_SHADOW);
  }
  for (std::uint32_t i = event; i >= 1; --i)
    if (summary_ribbons[i]) summary_ribbons[i]->draw();
}

// Fills summary_ribbons by event number, so that draw_results finds each ribbon under its event.
// Slots without a placing of 1 to 3 get nothing.
void build_summary_ribbons(std::uint32_t placing, std::uint32_t event) {
  release_summary_ribbons();
  if (event >= EVENT_COUNT || !Engine::renderer) return;
  ScreenViewport view;
  screen_read_viewport(view);
  // The sprites are drawn for the interface's own size; each axis is stretched separately to the
  // viewport, so a view twice as wide gives a scale of 2 across.
  const float scale[2] = {static_cast<float>(view.width) / INTERFACE_WIDTH,
                          static_cast<float>(view.height) / INTERFACE_HEIGHT};
  auto make = [&](const char* name, float x, float y) {
    std::unique_ptr<Sprite> s = Engine::renderer->create_sprite(name, x, y);
    if (s) {
      s->scale[0] = scale[0];
      s->scale[1] = scale[1];
    }
    return s;
  };
  // Has to live until the last make call below, as the ribbon names carry no folder.
  SearchFolder folder("interface\\SeasonSummary\\");
  if (placing >= 1 && placing <= 3) summary_ribbons[event] = make(BIG_RIBBONS[placing], 0.809f, 0.208f);
  std::uint32_t k = 0;
  // k goes up for events without a ribbon too, which keeps the ribbons level with the text rows.
  // For event 3, event 2 sits at y 0.327 and event 1 at 0.4075, even if event 2 has none.
  for (std::uint32_t i = event; i-- > 1; ++k) {
    const std::uint32_t p = save_data.events[i].placing;
    if (p >= 1 && p <= 3)
      summary_ribbons[i] = make(SMALL_RIBBONS[p], 0.808f, 0.327f + 0.0805f * static_cast<float>(k));
  }
}

// Goes 200 units from the camera towards a point 3.5 above the subject, then scatters the end. The
// subject's x is negated going in and the result's x coming out. Without the scatter, a camera at
// the origin and a subject at (10, 0, 0) give a direction of about (-0.944, 0, 0.330) and a start
// at about (188.8, 0, 66.1).
Vector4 firework_launch_point(const Vector4& a, const Vector4& b) {
  Vector4 d(-b.x - a.x, b.y - a.y, b.z - a.z, b.w - a.w);
  d.z += 3.5f;
  d.normalize(1e-6f);
  Vector4 p(a.x + 200.0f * d.x, a.y + 200.0f * d.y, a.z + 200.0f * d.z, a.w + 200.0f * d.w);
  // The draws go to z, y and x in that order; another order would give other points from the same
  // random sequence.
  const float r1 = random_range(0.0f, 5.0f);
  const float r2 = random_range(-25.0f, 25.0f);
  const float r3 = random_range(-25.0f, 25.0f);
  p.x += r3;
  p.y += r2;
  p.z += r1;
  p.x = -p.x;
  return p;
}

void screen_results() {
  update_results_ride();
  draw_ride(arrows_shown_by_mode[current_mode] != 0);
  if (run_is_live()) {
    if (next_button_menu) next_button_menu->draw();
  } else if (back_button_menu) {
    back_button_menu->draw();
  }
  if (leave_pressed(BACK_BUTTON_RECT)) {
    leave_results();
    return;
  }
  // A negative time marks the first frame, which only sets the end of the HUD's stay. If that
  // frame is at 10.0, the HUD shows up to and including 12.0 and the standings from then on.
  if (results_panel_time < 0.0f) {
    results_panel_time = frame_now + 2.0f;
  } else if (frame_now <= results_panel_time) {
    draw_race_hud_texts();
  } else {
    if (leader_large_panel) {
      leader_large_panel->handle_input(pressed_bits());
      leader_large_panel->draw();
    }
    draw_standings(run_placing, final_time, event_name(running_event), disqualified);
  }
  // The same scheme for the gait: two seconds of trot from the first frame, then idle, set again
  // on every later frame.
  if (trot_until < 0.0f) {
    trot_until = frame_now + 2.0f;
    set_gait(GAIT_TROT);
  }
  if (frame_now > trot_until) set_gait(GAIT_IDLE);
  const ResultLines lines =
      result_lines(running_event, not_qualified, disqualified, run_message, qualified_event());
  const std::uint32_t colour = lines.red ? TEXT_RED : TEXT_WHITE;
  draw_fitted_text(0.0f, -0.975f, 0.07f, SCREEN_TEXT_WIDTH, colour, lines.first.c_str(), FONT_CENTERED_X,
                   0.004f);
  draw_fitted_text(0.0f, -0.855f, 0.07f, SCREEN_TEXT_WIDTH, colour, lines.second.c_str(), FONT_CENTERED_X,
                   0.004f);
}

void screen_season_summary() {
  update_results_ride();
  draw_ride(true);
  if (leave_pressed(SEASON_SUMMARY_SPOT)) {
    play_ui_sound(SOUND_CLICK);
    // The notice has to be drawn in this frame, because the next one is spent replaying the run
    // for the photo before anything else can be shown.
    show_saving_scrapbook_image();
    game_context.screen_state = SCREEN_SAVE_SCRAPBOOK_IMAGE;
    release_summary_ribbons();
    wait_cursor();
    resume_menu_music();
    return;
  }
  if (season_summary_panel) {
    season_summary_panel->handle_input(pressed_bits());
    season_summary_panel->draw();
  }
  draw_results(run_placing, running_event, final_time, disqualified);
}

void screen_award_photo() {
  // Gait and speed are set again on every frame, so nothing that changes them in between can slow
  // or stop the lap.
  set_gait(GAIT_WALK);
  if (player_horse) player_horse->speed = LAP_SPEED;
  if (game_context.clock && game_context.clock->total > firework_delay) launch_firework();
  if (arena_scene) arena_scene->update();
  // Without a horse or an arena the lap counts as finished, so the screen can't be left waiting
  // for a ride that never ends.
  const bool done =
      player_horse && arena_scene ? player_horse->step_along_path(LAP_SPEED, frame_step, *arena_scene) : true;
  // Named by its class so that the base version runs: step_along_path has already moved the horse
  // for this frame.
  if (player_horse) player_horse->AnimatedActor::update(frame_step);
  if (player_rider) player_rider->update(frame_step);
  if (glow_model) glow_model->update_matrix();
  update_race_camera(frame_step);
  apply_camera_view(active_camera);
  if (arena_scene) arena_scene->draw();
  if (player_horse) player_horse->draw();
  if (player_rider) player_rider->draw();
  update_and_draw_effects(frame_step);
  if (glow_model) glow_model->render();
  // Tested after the scene is drawn but before the back button is, so the photo taken by
  // end_victory_lap shows the finished frame without the button.
  if (done || leave_pressed(BACK_BUTTON_RECT)) {
    end_victory_lap();
    return;
  }
  if (back_button_menu) back_button_menu->draw();
}
