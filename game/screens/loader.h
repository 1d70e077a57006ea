#pragma once
// The objects the game creates at start-up (game_init and the staged
// loader) and deletes at shutdown. Each is null until its step has run and
// after game_shutdown; a failed allocation leaves it null.
//
// Declared elsewhere and created here too: arena_scene, backdrop_scene
// (game/ride/scene_set.h), player_horse (game/ride/horse.h), player_rider
// (game/ride/rider.h), barrel_set (game/ride/barrels.h), course_arrows
// (game/ride/course_arrows.h) and the eleven cameras
// (game/ride/game_cameras.h).

#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/screen.h"
#include "game/interface_sounds.h"

class ButtonMenu;
class SliderMenu;
class SlotMenu;
class ImagePanel;
class Sprite;
class RenderObject;
class ScrapbookBook;
class ScrapbookPageTurn;

// Loader state: the next step (35 when finished) and the next interface
// sound of the sound step (0 to 16).
inline constexpr std::uint32_t LOADER_STEP_COUNT = 35;
inline constexpr std::uint32_t LOADER_SOUND_STEP = 32;
extern std::uint32_t loader_step;
extern std::uint32_t loader_substep;

// The scrapbook figures.
extern ScrapbookBook* scrapbook_book;
extern ScrapbookPageTurn* scrapbook_page_turn;

// The two world models: "nightcorral\lightglow.world" and
// "arrow\startLine.world".
extern RenderObject* glow_model;
extern RenderObject* start_line_model;

// The menus and panels of the menu set, by their names.
extern ButtonMenu* blank_menu;            // "Blank": the panel behind one-line notices
extern SliderMenu* options_menu;          // "OptionsMenu"
extern ButtonMenu* main_menu;             // "MainMenu"
extern ButtonMenu* pause_menu;            // "PauseMenu"
extern ButtonMenu* new_game_menu;         // "NewGame"
extern ButtonMenu* choose_rider_menu;     // "ChooseRider"
extern ButtonMenu* choose_horse_menu;     // "ChooseHorse"
extern ButtonMenu* choose_event_menu;     // "ChooseEvent"
extern ButtonMenu* change_name_menu;      // "ChangeName"
extern SlotMenu* save_game_menu;          // "SaveGame"
extern SlotMenu* delete_game_menu;        // "DeleteGame"
extern ButtonMenu* confirm_menu;          // "Confirm"
extern ButtonMenu* confirm_save_menu;     // "ConfirmSave"
extern ButtonMenu* overwrite_menu;        // "Overwrite"
extern ButtonMenu* scrapbook_menu;        // "Scrapbook"
extern SlotMenu* load_game_menu;          // "LoadGame"
extern ImagePanel* leader_small_panel;    // "LeaderSmall"
extern ImagePanel* leader_large_panel;    // "LeaderLarge"
extern ImagePanel* season_summary_panel;  // "SeasonSummary"
extern ButtonMenu* groom_menu;            // the grooming screen's props
extern ButtonMenu* back_button_menu;      // "Groom" folder, item "back"
extern ButtonMenu* next_button_menu;      // "Hud" folder, item "next"
extern ButtonMenu* next_challenge_menu;   // "Hud" folder, item "nextEvent"

// The interface sprites.
extern Sprite* hud_long_sprite;
extern Sprite* hud_short_sprite;
extern Sprite* apple_sprite;
extern Sprite* carrot_sprite;
extern Sprite* brush_sprite;

// The device's viewport, read by the loader before the HUD sprites.
extern ScreenViewport screen_viewport;

// The season summary's ribbon sprites, by event index; null where there is
// none. Built by the results screens, deleted by release_summary_ribbons.
inline constexpr int SUMMARY_RIBBON_COUNT = 10;
extern std::unique_ptr<Sprite> summary_ribbons[SUMMARY_RIBBON_COUNT];

// Performs the next loading step; true once everything is loaded (and on
// every later call, changing nothing). False, changing nothing, once the
// files of a step were found missing (see end_if_assets_missing).
bool load_step();
// When a file the game cannot go without was not found (see AssetScope),
// prints one line naming it and the folder and ends the program with exit
// status 1; true from then on.
bool end_if_assets_missing();
// That line.
std::string missing_assets_line();

// Deletes the ribbon sprites that exist and sets their pointers to null.
void release_summary_ribbons();

// Called with each object's name as game_shutdown deletes it (null: none).
using ShutdownTrace = void (*)(const char* name);
extern ShutdownTrace shutdown_trace;
