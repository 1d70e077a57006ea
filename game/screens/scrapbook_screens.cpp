#include "game/screens/screens.h"

void screen_scrapbook() {}
void screen_save_scrapbook_image() {}
void screen_printing() {}
