#include "game/screens/screens.h"

void screen_results() {}
void screen_season_summary() {}
void screen_award_photo() {}
