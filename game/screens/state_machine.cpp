/*
 * Dispatches the current screen state to its screen function and holds the sound, backdrop and
 * cursor helpers that the screens share. The return and confirm values are plain globals, so they
 * must be set before the screen that reads them runs. The sound helpers check for a sound player
 * and the backdrop helper for a scene, so screens can call them without either.
 */
#include "game/screens/screens.h"

#include "engine/audio/sound.h"
#include "engine/audio/sound_player.h"
#include "engine/system/base/engine.h"
#include "engine/system/host.h"
#include "game/game_context.h"
#include "game/ride/game_cameras.h"
#include "game/ride/scene_set.h"
#include "game/season/settings.h"

// Until a screen stores its own target, both of these lead to the loading screen.
ScreenState return_state = SCREEN_LOADING;
ScreenState confirm_next_state = SCREEN_LOADING;
char confirm_text[256] = {};

void run_screen(std::uint32_t state) {
  switch (state) {
    case SCREEN_LOADING: screen_loading(); break;
    case SCREEN_RACE: screen_race(); break;
    case SCREEN_CHOOSE_RIDER: screen_choose_rider(); break;
    case SCREEN_CHOOSE_HORSE: screen_choose_horse(); break;
    case SCREEN_MAIN_MENU: screen_main_menu(); break;
    case SCREEN_PAUSE_MENU: screen_pause_menu(); break;
    case SCREEN_NONE: break;
    case SCREEN_CHOOSE_EVENT: screen_choose_event(SCREEN_CHOOSE_EVENT); break;
    case SCREEN_CHANGE_NAME: screen_change_name(); break;
    case SCREEN_OPTIONS: screen_options(); break;
    case SCREEN_LOAD_GAME: screen_load_game(); break;
    case SCREEN_SAVE_GAME: screen_save_game(); break;
    case SCREEN_DELETE_GAME: screen_delete_game(); break;
    case SCREEN_CONFIRM_DELETE: screen_confirm_delete(); break;
    case SCREEN_CONFIRM_OVERWRITE: screen_confirm_overwrite(); break;
    case SCREEN_GROOM: screen_groom(); break;
    case SCREEN_SCRAPBOOK: screen_scrapbook(); break;
    case SCREEN_RESULTS: screen_results(); break;
    // The three logo states share one function, which gets the state as an argument to tell them
    // apart.
    case SCREEN_LOGO_1:
    case SCREEN_LOGO_2:
    case SCREEN_LOGO_3: screen_logo(static_cast<ScreenState>(state)); break;
    case SCREEN_SAVE_SCRAPBOOK_IMAGE: screen_save_scrapbook_image(); break;
    case SCREEN_CHOOSE_NEXT_EVENT: screen_choose_event(SCREEN_CHOOSE_NEXT_EVENT); break;
    case SCREEN_EVENT_START: screen_event_start(); break;
    case SCREEN_NO_FREE_SLOT: screen_no_free_slot(); break;
    case SCREEN_SAVE_DONE: screen_save_done(); break;
    case SCREEN_PRINTING: screen_printing(); break;
    case SCREEN_CONFIRM_SAVE: screen_confirm_save(); break;
    case SCREEN_QUIT: screen_quit(); break;
    case SCREEN_NEW_GAME_SETUP: screen_new_game_setup(); break;
    case SCREEN_NEW_GAME: screen_new_game(); break;
    case SCREEN_REFRESH_LOAD_LIST: screen_refresh_load_list(); break;
    case SCREEN_AWARD_PHOTO: screen_award_photo(); break;
    case SCREEN_SEASON_SUMMARY: screen_season_summary(); break;
    case SCREEN_PASTURE_CHALLENGE: screen_pasture_challenge(); break;
    default: break;
  }
}

void play_ui_sound(std::uint32_t slot) {
  if (game_context.sound)
    game_context.sound->play(static_cast<int>(slot), volume_to_level(settings.effects_volume));
}

void menu_backdrop() {
  use_menu_view(game_context);
  // The menu view is set even without a backdrop scene; only the update and draw are skipped.
  if (!backdrop_scene) return;
  backdrop_scene->update();
  backdrop_scene->draw();
}

void wait_cursor() { set_cursor(CursorShape::wait); }
void arrow_cursor() { set_cursor(CursorShape::arrow); }

// Show and hide calls are counted, so one may not be enough: from a count of -2 the loop gets -1,
// 0 and 1, then stops.
void force_cursor_shown() {
  while (show_cursor(true) <= 0) {
  }
}

void force_cursor_hidden() {
  while (show_cursor(false) >= 0) {
  }
}

void resume_menu_music() {
  SoundPlayer* sound = game_context.sound.get();
  if (!EngineConfig::music_enabled || !sound) return;
  sound->stop(1);
  // A playing slot 0 is not enough, since it may hold other music. Returning here lets menu music
  // that already plays run on unbroken.
  if (sound->is_playing(0) && sound->is_loaded_as(0, MENU_MUSIC)) return;
  sound->load(MENU_MUSIC, 0);
  sound->play_looped(0, volume_to_level(settings.music_volume));
}
