#include "game/screens/screens.h"

void screen_groom() {}
