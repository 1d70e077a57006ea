#pragma once
// The game's three entry points, which the main loop calls and the game
// defines.

void game_init();
void update_game_frame();
void game_shutdown();
