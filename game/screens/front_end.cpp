#include "game/screens/screens.h"

void screen_logo(ScreenState) {}
void screen_loading() {}
void screen_main_menu() {}
void screen_new_game() {}
void screen_new_game_setup() {}
void screen_choose_rider() {}
void screen_choose_horse() {}
void screen_change_name() {}
void screen_options() {}
void screen_quit() {}
