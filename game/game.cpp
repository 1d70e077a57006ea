/*
 * Starts the game, runs it a frame at a time and takes it down. game_init sets up the cameras,
 * context, settings and scenes and shows the first logo. After that update_game_frame reads the
 * clock and the input, then runs the screen named by game_context.screen_state. The frame's time
 * and step reach the screens through frame_now and frame_step. game_shutdown releases the media
 * and cameras and ends with the context.
 */
#include "game/game.h"

#include <memory>
#include <new>

#include "engine/audio/sound.h"
#include "engine/audio/sound_player.h"
#include "engine/file/missing_assets.h"
#include "engine/input/input.h"
#include "engine/math/random.h"
#include "engine/render/renderobject.h"
#include "engine/render/screen.h"
#include "engine/render/sprite.h"
#include "engine/system/base/engine.h"
#include "engine/system/base/fatal_error.h"
#include "engine/system/host.h"
#include "game/game_clock.h"
#include "game/game_context.h"
#include "game/interface/menu_set.h"
#include "game/interface/scrapbook_book.h"
#include "game/ride/barrels.h"
#include "game/ride/course_arrows.h"
#include "game/ride/game_cameras.h"
#include "game/ride/horse.h"
#include "game/ride/particle_presets.h"
#include "game/ride/rider.h"
#include "game/ride/scene_set.h"
#include "game/screens/game_media.h"
#include "game/screens/loader.h"
#include "game/screens/race.h"
#include "game/screens/screens.h"
#include "game/season/save_files.h"
#include "game/season/season_record.h"
#include "game/season/settings.h"

namespace {

// Adapts the hook's signed slot to the unsigned one play_ui_sound takes.
void knock_sound(int slot) { play_ui_sound(static_cast<std::uint32_t>(slot)); }

void start_game() {
  random_seed(tick_count());
  wait_cursor();
  run_start_time = 0.0f;
  run_end_time = 0.0f;
  // The eleven cameras; the chase camera, placed behind the start, is active.
  create_game_cameras();
  make_camera_active(chase_camera);
  game_context.init(chase_camera);
  reset_save_data();
  // The context makes its clock with a non-throwing new, so a failure shows up here as null and
  // not as bad_alloc.
  if (!game_context.clock || !game_context.sound)
    fatal_error("game/game", __LINE__, "Unable to create the game clock and sound manager\n");
  // Read before the music starts, because the level comes from settings.music_volume.
  read_settings();
  if (EngineConfig::music_enabled) {
    game_context.sound->load(MENU_MUSIC, 0);
    game_context.sound->play_looped(0, volume_to_level(settings.music_volume));
  }
  barrel_sound_hook = knock_sound;
  GameMedia& media = game_media();
  media.arena_scene.keep(std::make_unique<SceneSet>());
  media.backdrop_scene.keep(std::make_unique<SceneSet>());
  {
    AssetScope scope;
    backdrop_scene->load(&SCENE_LOGO1);
  }
  // Without its files the game ends here, before it draws a thing.
  if (end_if_assets_missing()) return;
  game_context.screen_state = SCREEN_LOGO_1;
  // The main loop has not started: the first logo is drawn and shown here.
  use_menu_view(game_context);
  clear_depth_buffer();
  backdrop_scene->update();
  backdrop_scene->draw();
  screen_present();
  clear_depth_buffer();
  // Drawn a second time so that the present after the blank menu is built has a finished logo to
  // show.
  backdrop_scene->draw();
  {
    AssetScope scope;
    media.blank_menu.keep(build_button_menu(MENU_SET[MENU_BLANK]));
  }
  if (end_if_assets_missing()) return;
  screen_present();
  game_context.clock->restart();
}

}  // namespace

// An object the start-up cannot make ends the program with a report.
void game_init() {
  try {
    start_game();
  } catch (const std::bad_alloc&) {
    fatal_error("game/game", __LINE__, "Unable to create the game's start-up objects\n");
  }
}

void update_game_frame() {
  in_game_frame = 1;
  if (game_context.clock) {
    // tick computes the step, so it must run before step is copied. Without a clock both values
    // keep their last reading.
    frame_now = game_context.clock->tick();
    frame_step = game_context.clock->step;
  }
  if (Engine::input) Engine::input->poll();
  run_screen(game_context.screen_state);
  end_if_assets_missing();
  in_game_frame = 0;
}

void game_shutdown() {
  release_summary_ribbons();
  clean_orphan_files();
  release_effect_presets();
  release_game_media();
  // Tested while chase_camera can still be set, before the cameras are deleted.
  if (chase_camera && shutdown_trace) shutdown_trace("cameras");
  delete_game_cameras();
  // Cleared before the context destroys the sound manager.
  barrel_sound_hook = nullptr;
  loader_step = 0;
  loader_substep = 0;
  // Comes last because it ends the charging to heap_bytes; the releases above still count there.
  game_context.shutdown();
}
