#include "game/screens/screens.h"

void screen_pasture_challenge() {}
