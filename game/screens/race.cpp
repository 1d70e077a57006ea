#include "game/screens/screens.h"

void screen_event_start() {}
void screen_race() {}
