#include "game/game.h"

#include <new>

#include "engine/audio/pcgl/sound_plt.h"
#include "engine/audio/sound.h"
#include "engine/file/missing_assets.h"
#include "engine/input/input.h"
#include "engine/math/random.h"
#include "engine/platform/clock.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/renderobject.h"
#include "engine/render/sprite.h"
#include "engine/system/base/engine.h"
#include "engine/system/base/fatal_error.h"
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
#include "game/screens/loader.h"
#include "game/screens/race.h"
#include "game/screens/screens.h"
#include "game/season/save_files.h"
#include "game/season/settings.h"

namespace {

void present_now() {
  if (Engine::renderer && Engine::renderer->device) Engine::renderer->device->present();
}

// Deletes the object unless it is null, and forgets it.
template <typename T>
void destroy(T*& object, const char* name) {
  if (!object) return;
  delete object;
  object = nullptr;
  if (shutdown_trace) shutdown_trace(name);
}

void knock_sound(int slot) { play_ui_sound(static_cast<std::uint32_t>(slot)); }

void start_game() {
  random_seed(plt::tick_count());
  wait_cursor();
  run_start_time = 0.0f;
  run_end_time = 0.0f;
  // The eleven cameras; the chase camera, placed behind the start, is active.
  create_game_cameras();
  make_camera_active(chase_camera);
  game_context.init(chase_camera);
  if (!game_context.clock || !game_context.sound)
    fatal_error("game/game", __LINE__, "Unable to create the game clock and sound manager\n");
  read_settings();
  if (EngineConfig::music_enabled) {
    game_context.sound->load(MENU_MUSIC, 0);
    game_context.sound->play_looped(0, volume_to_level(settings.music_volume));
  }
  barrel_sound_hook = knock_sound;
  arena_scene = new SceneSet;
  backdrop_scene = new SceneSet;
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
  present_now();
  clear_depth_buffer();
  backdrop_scene->draw();
  {
    AssetScope scope;
    blank_menu = build_button_menu(MENU_SET[MENU_BLANK]).release();
  }
  if (end_if_assets_missing()) return;
  present_now();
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
  destroy(glow_model, "glow model");
  destroy(start_line_model, "start line model");
  destroy(scrapbook_menu, "Scrapbook");
  destroy(next_button_menu, "next button");
  destroy(back_button_menu, "back button");
  destroy(next_challenge_menu, "next challenge button");
  destroy(groom_menu, "Groom");
  destroy(leader_small_panel, "LeaderSmall");
  destroy(leader_large_panel, "LeaderLarge");
  destroy(season_summary_panel, "SeasonSummary");
  destroy(hud_short_sprite, "HudShort");
  destroy(hud_long_sprite, "HudLong");
  destroy(apple_sprite, "apple");
  destroy(carrot_sprite, "carrot");
  destroy(brush_sprite, "brush");
  destroy(overwrite_menu, "Overwrite");
  destroy(confirm_menu, "Confirm");
  destroy(confirm_save_menu, "ConfirmSave");
  destroy(delete_game_menu, "DeleteGame");
  destroy(save_game_menu, "SaveGame");
  destroy(load_game_menu, "LoadGame");
  destroy(options_menu, "OptionsMenu");
  destroy(change_name_menu, "ChangeName");
  destroy(blank_menu, "Blank");
  destroy(choose_event_menu, "ChooseEvent");
  destroy(choose_horse_menu, "ChooseHorse");
  destroy(choose_rider_menu, "ChooseRider");
  destroy(new_game_menu, "NewGame");
  destroy(pause_menu, "PauseMenu");
  destroy(main_menu, "MainMenu");
  destroy(barrel_set, "barrels");
  destroy(course_arrows, "course arrows");
  destroy(scrapbook_book, "scrapbook book");
  destroy(scrapbook_page_turn, "turning page");
  destroy(player_rider, "rider");
  destroy(player_horse, "horse");
  destroy(arena_scene, "arena scene");
  destroy(backdrop_scene, "backdrop scene");
  if (chase_camera && shutdown_trace) shutdown_trace("cameras");
  delete_game_cameras();
  barrel_sound_hook = nullptr;
  loader_step = 0;
  loader_substep = 0;
  game_context.shutdown();
}
