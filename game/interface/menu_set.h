#pragma once
// The game's menus and panels: every row table, the hit rectangles, the
// arguments each menu is built with, and the screens' own hot spots.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "game/interface/menus.h"

// R_OKAY is the OK button's rectangle (R_OK is taken by <unistd.h>).
extern const HitRect R_WIDE, R_BIG, R_SLIDER, R_SLOT, R_YES, R_STALL_BACK, R_SLOT_BACK, R_OKAY, R_PAUSE_A,
    R_PAUSE_B, R_NO, R_EVENT, R_EVENT_MID, R_EVENT_BACK, R_BACK, R_PAGE_ARROW;

extern const MenuRow MAIN_MENU_ROWS[];
extern const MenuRow PAUSE_MENU_ROWS[];
extern const MenuRow NEW_GAME_ROWS[];
extern const MenuRow CHOOSE_RIDER_ROWS[];
extern const MenuRow CHOOSE_HORSE_ROWS[];
extern const MenuRow CHOOSE_EVENT_ROWS[];
extern const MenuRow CHANGE_NAME_ROWS[];
extern const MenuRow CONFIRM_ROWS[];  // also the Overwrite menu's
extern const MenuRow CONFIRM_SAVE_ROWS[];
extern const MenuRow SCRAPBOOK_ROWS[];
extern const MenuRow GROOM_PROPS_ROWS[];
extern const MenuRow GROOM_BACK_ROWS[];
extern const MenuRow HUD_NEXT_ROWS[];
extern const MenuRow HUD_NEXT_EVENT_ROWS[];
extern const MenuRow LOAD_GAME_ROWS[];
extern const MenuRow SAVE_GAME_ROWS[];
extern const MenuRow DELETE_GAME_ROWS[];
extern const MenuRow BLANK_ROWS[];
extern const SliderRow OPTIONS_ROWS[];

enum class MenuKind : std::uint8_t { button, slider, slot, panel };

// How one menu or panel is built. `horizontal` and `arrows_shown` are set on
// the built menu (Left and Right navigate; the arrows of the first items show).
struct MenuDefinition {
  const char* name;  // the folder "interface\<name>\" and the background picture
  MenuKind kind;
  float x, y;
  const MenuRow* rows;       // button and slot menus
  const SliderRow* sliders;  // the slider menu
  bool arrows;
  int align;  // the button sprites' horizontal alignment
  bool horizontal;
  std::uint32_t arrows_shown;  // items 0 to arrows_shown - 1 show their arrows
  bool unscaled;               // panels drawn at their pictures' own size
};

// In build order; Blank, made before the others, last.
enum MenuId : std::uint32_t {
  MENU_OPTIONS,
  MENU_MAIN,
  MENU_PAUSE,
  MENU_NEW_GAME,
  MENU_CHOOSE_RIDER,
  MENU_CHOOSE_HORSE,
  MENU_CHOOSE_EVENT,
  MENU_CHANGE_NAME,
  MENU_SAVE_GAME,
  MENU_DELETE_GAME,
  MENU_CONFIRM,
  MENU_CONFIRM_SAVE,
  MENU_OVERWRITE,
  MENU_SCRAPBOOK,
  MENU_LOAD_GAME,
  PANEL_LEADER_SMALL,
  PANEL_LEADER_LARGE,
  PANEL_SEASON_SUMMARY,
  MENU_GROOM_PROPS,
  MENU_GROOM_BACK,
  MENU_HUD_NEXT,
  MENU_HUD_NEXT_EVENT,
  MENU_BLANK,
  MENU_COUNT
};

extern const MenuDefinition MENU_SET[MENU_COUNT];

// A menu of the definition's kind, with its horizontal flag and shown arrows
// set (null for a definition of another kind).
std::unique_ptr<ButtonMenu> build_button_menu(const MenuDefinition& def);
std::unique_ptr<SliderMenu> build_slider_menu(const MenuDefinition& def);
std::unique_ptr<SlotMenu> build_slot_menu(const MenuDefinition& def);
std::unique_ptr<ImagePanel> build_image_panel(const MenuDefinition& def);

// The screens' hot spots.
inline constexpr std::size_t CHOOSE_ARROW_ROWS = 5;
extern const HitRect CHOOSE_RIDER_LEFT_ARROWS[CHOOSE_ARROW_ROWS];
extern const HitRect CHOOSE_RIDER_RIGHT_ARROWS[CHOOSE_ARROW_ROWS];
extern const HitRect CHOOSE_HORSE_LEFT_ARROWS[CHOOSE_ARROW_ROWS];
extern const HitRect CHOOSE_HORSE_RIGHT_ARROWS[CHOOSE_ARROW_ROWS];
extern const HitRect HUD_NEXT_SPOT;
extern const HitRect HUD_NEXT_EVENT_SPOT;
extern const HitRect SEASON_SUMMARY_SPOT;
inline constexpr std::size_t GROOM_SPOT_COUNT = 6;
extern const HitRect GROOM_SPOTS[GROOM_SPOT_COUNT];
