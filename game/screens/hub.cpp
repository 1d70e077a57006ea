#include "game/screens/screens.h"

void screen_pause_menu() {}
void screen_choose_event(ScreenState) {}
void screen_load_game() {}
void screen_refresh_load_list() {}
void screen_save_game() {}
void screen_confirm_overwrite() {}
void screen_save_done() {}
void screen_no_free_slot() {}
void screen_delete_game() {}
void screen_confirm_delete() {}
void screen_confirm_save() {}
