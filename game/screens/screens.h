#pragma once
// The screens of the game: one function per screen state, run by
// update_game_frame for the state in game_context.screen_state, and the
// procedures and values the screens share.

#include <cstdint>

#include "game/screen_state.h"

// Where the options, name entry, scrapbook and the load list's back choice
// return to; set by the screen that enters them.
extern ScreenState return_state;
// The state the save chain continues with when it is finished or left.
extern ScreenState confirm_next_state;
// An extra line above the save question; empty for none.
extern char confirm_text[256];

// Runs the screen of one state (nothing for SCREEN_NONE, SCREEN_QUIT after
// its first frame, or a value above SCREEN_LAST).
void run_screen(std::uint32_t state);

// The menu music, in slot 0.
inline constexpr const char* MENU_MUSIC = "Hoofbeat2";

// Shared procedures (state_machine.cpp).
// A sound of the slot at the effects level.
void play_ui_sound(std::uint32_t slot);
// The menu view, then backdrop_scene updated and drawn.
void menu_backdrop();
void wait_cursor();
void arrow_cursor();
// The cursor's display count made above 0, or below 0.
void force_cursor_shown();
void force_cursor_hidden();
// With music on: the ambience (slot 1) stopped, and the menu music started
// unless it already plays.
void resume_menu_music();

// Title and front end (front_end.cpp).
void screen_logo(ScreenState state);
void screen_loading();
void screen_main_menu();
void screen_new_game();
void screen_new_game_setup();
void screen_choose_rider();
void screen_choose_horse();
void screen_change_name();
void screen_options();
void screen_quit();

// Season hub and saves (hub.cpp).
void screen_pause_menu();
void screen_choose_event(ScreenState state);  // SCREEN_CHOOSE_EVENT and SCREEN_CHOOSE_NEXT_EVENT
void screen_load_game();
void screen_refresh_load_list();
void screen_save_game();
void screen_confirm_overwrite();
void screen_save_done();
void screen_no_free_slot();
void screen_delete_game();
void screen_confirm_delete();
void screen_confirm_save();

// Event start and the race (race.cpp).
void screen_event_start();
void screen_race();

// Pasture challenge (pasture.cpp) and grooming (groom.cpp).
void screen_pasture_challenge();
void screen_groom();

// Scrapbook, the run's photograph and printing (scrapbook_screens.cpp).
void screen_scrapbook();
void screen_save_scrapbook_image();
void screen_printing();

// Results, season summary and the victory lap (results.cpp).
void screen_results();
void screen_season_summary();
void screen_award_photo();
