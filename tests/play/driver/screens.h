#pragma once
// The game's screens as the default asset tree draws them: probes that tell
// each one, and the menus' items. Shares of the screen, so they hold at every
// display mode.

#include "tests/play/driver/player.h"

namespace play::screens {

constexpr Rgb NAVY{16, 33, 51};
constexpr Rgb DARK_RED{51, 16, 16};
constexpr Rgb DARK_GREEN{16, 40, 24};
constexpr Rgb MEADOW{72, 103, 49};
constexpr Rgb WOOD{120, 82, 48};
constexpr Rgb SHIRT_BLUE{43, 79, 133};
constexpr Rgb COAT_BROWN{83, 43, 21};
constexpr Rgb STALL_WALL{78, 58, 42};

// The three logos: full-screen pictures. A light card; a night-blue field
// darkening to the corners; a sunset sky over brown ground.
constexpr Rgb CARD{248, 244, 234};
inline const Look LOGO_1{"logo1", {{0.1, 0.12, CARD, 30}, {0.9, 0.12, CARD, 30}, {0.1, 0.9, CARD, 30}}};
inline const Look LOGO_2{
    "logo2", {{0.05, 0.06, {17, 26, 47}, 30}, {0.95, 0.94, {17, 26, 47}, 30}, {0.3, 0.5, {32, 48, 82}, 30}}};
inline const Look LOGO_3{"logo3", {{0.1, 0.05, {243, 162, 81}, 35}, {0.9, 0.92, {115, 82, 44}, 35}}};

// "Loading..." on the long panel over the meadow.
inline const Look LOADING{"loading",
                          {{0.244, 0.326, WOOD, 35},
                           {0.5, 0.651, MEADOW, 30},
                           {0.5, 0.052, MEADOW, 30},
                           {0.684, 0.625, MEADOW, 30}}};
// The tall wooden panel of the main menu, the grass below it.
constexpr Rgb PANEL_WOOD{130, 92, 60};
inline const Look MAIN_MENU{"main_menu",
                            {{0.34, 0.5, PANEL_WOOD, 35},
                             {0.66, 0.5, PANEL_WOOD, 35},
                             {0.34, 0.8, PANEL_WOOD, 35},
                             {0.5, 0.92, {86, 129, 51}, 40}}};
// The wide options panel across the barns.
constexpr Rgb DARK_WOOD{106, 72, 42};
inline const Look OPTIONS{
    "options", {{0.22, 0.6, DARK_WOOD, 30}, {0.78, 0.6, DARK_WOOD, 30}, {0.5, 0.45, DARK_WOOD, 30}}};
// The stall: the rider's panel on the left, the rider in a blue shirt.
inline const Look CHOOSE_RIDER{"choose_rider", {{0.059, 0.52, WOOD, 35}, {0.684, 0.39, SHIRT_BLUE, 30}}};
// The second stall: the horse, its panel on the right.
inline const Look CHOOSE_HORSE{
    "choose_horse",
    {{0.645, 0.52, {99, 65, 38}, 35}, {0.39, 0.495, COAT_BROWN, 30}, {0.41, 0.3, STALL_WALL, 25}}};
// The horse with the rider up, the event panel on the right.
inline const Look CHOOSE_EVENT{
    "choose_event", {{0.625, 0.325, WOOD, 35}, {0.39, 0.495, COAT_BROWN, 30}, {0.41, 0.3, SHIRT_BLUE, 30}}};

// The name panel over the stall: the cream field right of the name.
inline const Look CHANGE_NAME{
    "change_name", {{0.66, 0.38, {249, 241, 218}, 25}, {0.27, 0.5, WOOD, 35}, {0.74, 0.5, WOOD, 35}}};
// The corral from behind the horse, the start panel up, the HUD below.
constexpr Rgb HUD_PANEL{71, 58, 41};
inline const Look RACE_INTRO{"race_intro", {{0.5, 0.039, {69, 41, 21}, 25}, {0.72, 0.94, HUD_PANEL, 20}}};
inline const Look RACE{"race", {{0.5, 0.039, {79, 130, 205}, 40}, {0.72, 0.94, HUD_PANEL, 20}}};
// The pasture challenge: the sky above the hills, the grass through the HUD's
// long panel.
inline const Look PASTURE{"pasture", {{0.5, 0.039, {79, 130, 205}, 40}, {0.72, 0.94, {46, 47, 23}, 20}}};
// The standings over the corral, two seconds after the finish.
inline const Look RESULTS{
    "results",
    {{0.14, 0.5, {92, 63, 39}, 35}, {0.137, 0.26, {100, 69, 38}, 35}, {0.72, 0.94, {186, 166, 129}, 35}}};
// The season summary: a panel over the whole screen, the ribbons' column dark.
inline const Look SEASON_SUMMARY{"season_summary",
                                 {{0.05, 0.52, WOOD, 35},
                                  {0.39, 0.78, WOOD, 35},
                                  {0.81, 0.65, {87, 58, 33}, 25},
                                  {0.59, 0.104, {106, 71, 44}, 35}}};
// The scrapbook open on the desk: the cream right-hand page, the desk at the
// right edge below the loose sheet, the print panel below.
constexpr Rgb PAGE{240, 228, 197};
inline const Look SCRAPBOOK{"scrapbook",
                            {{0.98, 0.6, {118, 77, 45}, 30},
                             {0.66, 0.2, PAGE, 25},
                             {0.75, 0.3, PAGE, 25},
                             {0.4, 0.965, {114, 78, 51}, 30},
                             {0.586, 0.9375, {101, 66, 38}, 30}}};
// The book's two pages.
inline const Box BOOK_PAGES{0.275, 0.36, 0.265, 0.2};
// The season hub: the panel of nine items, longer than the main menu's.
inline const Look HUB{"hub",
                      {{0.34, 0.5, DARK_WOOD, 40}, {0.66, 0.5, DARK_WOOD, 40}, {0.35, 0.89, DARK_WOOD, 40}}};
// The six slots of the save, load and delete lists: the panel's right
// margin and the dark rows (lighter when selected).
constexpr Rgb SLOT_ROW{70, 48, 24};
inline const Look SLOT_LIST{"slot_list",
                            {{0.83, 0.3, DARK_WOOD, 35},
                             {0.83, 0.8, DARK_WOOD, 35},
                             {0.684, 0.251, SLOT_ROW, 28},
                             {0.684, 0.757, SLOT_ROW, 28}}};

// The event panel over the farm, after the season's first event: the sky in
// the corner where the stall would show its wall.
inline const Look CHOOSE_NEXT_EVENT{
    "choose_next_event",
    {{0.625, 0.325, WOOD, 35}, {0.63, 0.6, DARK_WOOD, 35}, {0.02, 0.026, {85, 139, 208}, 45}}};
// Where the name is typed.
inline const Box NAME_TEXT{0.51, 0.375, 0.19, 0.045};

inline const Menu MAIN{"main",
                       {{0.5, 0.217, 0.07, 0.02},
                        {0.5, 0.326, 0.07, 0.02},
                        {0.5, 0.423, 0.07, 0.02},
                        {0.5, 0.527, 0.07, 0.02},
                        {0.5, 0.630, 0.07, 0.02},
                        {0.5, 0.734, 0.07, 0.02}}};
enum MainItem { MAIN_NEW, MAIN_LOAD, MAIN_SCRAPBOOK, MAIN_OPTIONS, MAIN_REPLAY, MAIN_QUIT };

inline const Menu RIDER{"rider",
                        {{0.2, 0.108, 0.07, 0.02},
                         {0.2, 0.208, 0.07, 0.02},
                         {0.2, 0.3125, 0.07, 0.02},
                         {0.2, 0.415, 0.07, 0.02},
                         {0.2, 0.518, 0.07, 0.02},
                         {0.2, 0.62, 0.07, 0.02},
                         {0.2, 0.728, 0.07, 0.02},
                         {0.2, 0.828, 0.07, 0.02},
                         {0.195, 0.932, 0.025, 0.01}}};
enum RiderItem {
  RIDER_HAT,
  RIDER_HAIR,
  RIDER_SHIRT,
  RIDER_PANTS,
  RIDER_BOOTS,
  RIDER_NAME,
  RIDER_STABLE,
  RIDER_RIDE,
  RIDER_BACK
};

inline const Menu HORSE{"horse",
                        {{0.8, 0.146, 0.07, 0.02},
                         {0.8, 0.251, 0.07, 0.02},
                         {0.8, 0.353, 0.07, 0.02},
                         {0.8, 0.456, 0.07, 0.02},
                         {0.8, 0.559, 0.07, 0.02},
                         {0.8, 0.661, 0.07, 0.02},
                         {0.8, 0.768, 0.07, 0.02},
                         {0.796, 0.896, 0.025, 0.01}}};
enum HorseItem {
  HORSE_COAT,
  HORSE_MANE,
  HORSE_SADDLE,
  HORSE_PAD,
  HORSE_NAME,
  HORSE_GROOM,
  HORSE_RIDE,
  HORSE_BACK
};

inline const Menu EVENT{"event",
                        {{0.857, 0.385, 0.08, 0.02},
                         {0.774, 0.521, 0.1, 0.02},
                         {0.858, 0.658, 0.08, 0.02},
                         {0.799, 0.755, 0.03, 0.012}}};
enum EventItem { EVENT_PRACTICE, EVENT_COMPETITION, EVENT_PASTURE, EVENT_BACK };

inline const Menu HUB_MENU{"hub",
                           {{0.5, 0.109, 0.07, 0.02},
                            {0.5, 0.197, 0.07, 0.02},
                            {0.5, 0.293, 0.07, 0.02},
                            {0.5, 0.384, 0.07, 0.02},
                            {0.5, 0.475, 0.07, 0.02},
                            {0.5, 0.570, 0.07, 0.02},
                            {0.5, 0.664, 0.07, 0.02},
                            {0.5, 0.758, 0.07, 0.02},
                            {0.5, 0.853, 0.07, 0.02}}};
enum HubItem {
  HUB_RIDE,
  HUB_STABLES,
  HUB_REPLAY,
  HUB_OPTIONS,
  HUB_SAVE,
  HUB_LOAD,
  HUB_DELETE,
  HUB_SCRAPBOOK,
  HUB_MAIN
};

// The slots' text (the selected slot's yellow in a yellow frame), then Back.
inline const Menu SLOTS{"slots",
                        {{0.37, 0.232, 0.08, 0.03},
                         {0.37, 0.358, 0.08, 0.03},
                         {0.37, 0.484, 0.08, 0.03},
                         {0.37, 0.610, 0.08, 0.03},
                         {0.37, 0.737, 0.08, 0.03},
                         {0.37, 0.863, 0.08, 0.03},
                         {0.5, 0.96, 0.025, 0.01}},
                        50};
// A slot's row: thumbnail and text.
inline Box slot_row(int slot) { return {0.455, SLOTS.items[static_cast<std::size_t>(slot)].fy, 0.30, 0.045}; }

// Where the figures stand in the stalls.
inline const Box RIDER_FIGURE{0.69, 0.5, 0.1, 0.42};
inline const Box HORSE_FIGURE{0.3, 0.5, 0.22, 0.3};

}  // namespace play::screens
