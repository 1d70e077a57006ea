#include "game/screens/loader.h"

#include "engine/render/sprite.h"

std::uint32_t loader_step = 0;
std::uint32_t loader_substep = 0;

ScrapbookBook* scrapbook_book = nullptr;
ScrapbookPageTurn* scrapbook_page_turn = nullptr;
RenderObject* glow_model = nullptr;
RenderObject* start_line_model = nullptr;

ButtonMenu* blank_menu = nullptr;
SliderMenu* options_menu = nullptr;
ButtonMenu* main_menu = nullptr;
ButtonMenu* pause_menu = nullptr;
ButtonMenu* new_game_menu = nullptr;
ButtonMenu* choose_rider_menu = nullptr;
ButtonMenu* choose_horse_menu = nullptr;
ButtonMenu* choose_event_menu = nullptr;
ButtonMenu* change_name_menu = nullptr;
SlotMenu* save_game_menu = nullptr;
SlotMenu* delete_game_menu = nullptr;
ButtonMenu* confirm_menu = nullptr;
ButtonMenu* confirm_save_menu = nullptr;
ButtonMenu* overwrite_menu = nullptr;
ButtonMenu* scrapbook_menu = nullptr;
SlotMenu* load_game_menu = nullptr;
ImagePanel* leader_small_panel = nullptr;
ImagePanel* leader_large_panel = nullptr;
ImagePanel* season_summary_panel = nullptr;
ButtonMenu* groom_menu = nullptr;
ButtonMenu* back_button_menu = nullptr;
ButtonMenu* next_button_menu = nullptr;
ButtonMenu* next_challenge_menu = nullptr;

Sprite* hud_long_sprite = nullptr;
Sprite* hud_short_sprite = nullptr;
Sprite* apple_sprite = nullptr;
Sprite* carrot_sprite = nullptr;
Sprite* brush_sprite = nullptr;

plt::Viewport screen_viewport;

Sprite* summary_ribbons[SUMMARY_RIBBON_COUNT] = {};

const InterfaceSound INTERFACE_SOUNDS[INTERFACE_SOUND_COUNT] = {
    {"NegResp2", 30},     {"Select4", 31},      {"Posresp2c", 32}, {"Select1", 33},
    {"Posresp5c", 34},    {"Crowd-Appl3", 36},  {"Crowd-Cheer1", 35}, {"1stPlace", 39},
    {"2ndPlace", 40},     {"3rdPlace", 41},     {"NotinTop3", 42}, {"bell", 37},
    {"ticktock", 53},     {"alarm1", 52},       {"posresp3c", 54}, {"barrel", 38},
};

bool load_step() { return loader_step >= LOADER_STEP_COUNT; }

void release_summary_ribbons() {
  for (Sprite*& ribbon : summary_ribbons) {
    delete ribbon;
    ribbon = nullptr;
  }
}
