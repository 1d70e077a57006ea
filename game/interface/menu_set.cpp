/*
 * Holds the data the menus are built from: rows naming each item's picture, place, starting state
 * and hit rectangle, and a table giving each menu or panel its kind, position and rows. An entry
 * of MENU_SET, indexed by MenuId, goes to the builder for its kind, which hands the fields to that
 * class's constructor. Row order is part of the contract, because a menu reports a chosen item as
 * its row's place plus one. The rectangles at the end belong to no row and are fractions of the
 * whole client area.
 */
#include "game/interface/menu_set.h"

#include "engine/render/sprite.h"

// The values run top, left, bottom, right, as fractions of the client area. For centred items only
// the extents count: R_WIDE is 0.1953 wide and 0.0898 high, so 249 by 91 pixels in a 1280 x 1024
// client area. The left value shifts the rectangle only for start-aligned items, and top serves
// only to give the height.
const HitRect R_WIDE{0.0176f, 0.0f, 0.1074f, 0.1953f};
const HitRect R_BIG{0.0146f, 0.0055f, 0.1104f, 0.193f};
// A slider's rectangle starts at the row's knob_x, so this width of 0.5625 reaches from 0.224 to
// 0.7865 and covers the track from 0.53 to 0.764 with room on both sides.
const HitRect R_SLIDER{0.0f, 0.0f, 0.0488f, 0.5625f};
const HitRect R_SLOT{0.0f, 0.0f, 0.1055f, 0.6344f};
const HitRect R_YES{0.0088f, 0.0188f, 0.0557f, 0.0805f};
const HitRect R_STALL_BACK{0.0098f, 0.0125f, 0.0557f, 0.0883f};
const HitRect R_SLOT_BACK{0.0078f, 0.0469f, 0.0605f, 0.15f};
const HitRect R_OKAY{0.0f, 0.0141f, 0.0537f, 0.0875f};
const HitRect R_PAUSE_A{0.0234f, 0.0094f, 0.1035f, 0.1867f};
const HitRect R_PAUSE_B{0.0273f, 0.0094f, 0.1094f, 0.1867f};
const HitRect R_NO{0.0088f, 0.0047f, 0.0547f, 0.0477f};
// The event menu is start-aligned, so left counts here: the practice row at x 0.74 gets a
// rectangle from 0.6244 to 0.9744.
const HitRect R_EVENT{-0.0605f, -0.1156f, 0.0635f, 0.2344f};
const HitRect R_EVENT_MID{-0.0605f, 0.0f, 0.0635f, 0.35f};
const HitRect R_EVENT_BACK{0.0f, 0.0437f, 0.0566f, 0.1484f};
const HitRect R_BACK{0.0107f, 0.0156f, 0.0547f, 0.0859f};
const HitRect R_PAGE_ARROW{0.0264f, 0.0188f, 0.1006f, 0.0797f};

namespace {
constexpr std::uint32_t N = ITEM_NORMAL;
constexpr std::uint32_t S = ITEM_SELECTED;
// The null name stops build_menu's loop; a table without this row would be read past its end.
constexpr MenuRow END{nullptr, 0.0f, 0.0f, N, nullptr, nullptr};
}  // namespace

// A chosen row comes back as its place plus one, so newGame gives 1 and quit gives 6; moving or
// inserting a row changes the numbers callers receive. The S row starts as the selection.
const MenuRow MAIN_MENU_ROWS[] = {
    {"newGame", 0.5f, 0.2205f, S, &R_WIDE, nullptr},
    {"loadGame", 0.501f, 0.329f, N, &R_WIDE, nullptr},
    {"scrapbook", 0.5f, 0.427f, N, &R_WIDE, nullptr},
    {"options", 0.5f, 0.53f, N, &R_WIDE, nullptr},
    {"replay", 0.501f, 0.633f, N, &R_WIDE, nullptr},
    {"quit", 0.501f, 0.7375f, N, &R_WIDE, nullptr},
    END,
};

const MenuRow PAUSE_MENU_ROWS[] = {
    {"hoofbeat", 0.5f, 0.1135f, S, &R_PAUSE_A, nullptr},
    {"stables", 0.5008f, 0.2f, N, &R_PAUSE_A, nullptr},
    {"replay", 0.5015f, 0.2958f, N, &R_PAUSE_A, nullptr},
    {"options", 0.4985f, 0.3875f, N, &R_PAUSE_B, nullptr},
    {"save", 0.5009f, 0.4785f, N, &R_PAUSE_B, nullptr},
    {"load", 0.4992f, 0.5731f, N, &R_PAUSE_B, nullptr},
    {"delete", 0.5008f, 0.667f, N, &R_PAUSE_B, nullptr},
    {"scrapbook", 0.5009f, 0.7608f, N, &R_PAUSE_B, nullptr},
    {"main", 0.5009f, 0.8565f, N, &R_PAUSE_A, nullptr},
    END,
};

const MenuRow NEW_GAME_ROWS[] = {
    {"quickPlay", 0.503f, 0.373f, S, &R_BIG, nullptr},
    {"chooseRider", 0.503f, 0.505f, N, &R_BIG, nullptr},
    {"back", 0.501f, 0.616f, N, &R_BACK, nullptr},
    END,
};

const MenuRow CHOOSE_RIDER_ROWS[] = {
    {"hat", 0.2f, 0.1115f, S, &R_WIDE, nullptr},
    {"hair", 0.2f, 0.212f, N, &R_WIDE, nullptr},
    {"shirt", 0.2f, 0.3165f, N, &R_WIDE, nullptr},
    {"pants", 0.2008f, 0.419f, N, &R_WIDE, nullptr},
    {"boots", 0.2f, 0.5215f, N, &R_WIDE, nullptr},
    {"name", 0.2f, 0.624f, N, &R_WIDE, nullptr},
    {"stable", 0.2f, 0.7316f, N, &R_WIDE, nullptr},
    {"hoofbeat", 0.2009f, 0.8321f, N, &R_WIDE, nullptr},
    {"back", 0.1953f, 0.9345f, N, &R_STALL_BACK, nullptr},
    END,
};

const MenuRow CHOOSE_HORSE_ROWS[] = {
    {"coat", 0.8008f, 0.1495f, S, &R_WIDE, nullptr},
    {"mane", 0.8f, 0.255f, N, &R_WIDE, nullptr},
    {"saddle", 0.8008f, 0.3575f, N, &R_WIDE, nullptr},
    {"pad", 0.8f, 0.459f, N, &R_WIDE, nullptr},
    {"name", 0.8001f, 0.5625f, N, &R_WIDE, nullptr},
    {"groom", 0.8f, 0.665f, N, &R_WIDE, nullptr},
    {"hoofbeat", 0.8f, 0.7725f, N, &R_WIDE, nullptr},
    {"back", 0.7953f, 0.8975f, N, &R_STALL_BACK, nullptr},
    END,
};

const MenuRow CHOOSE_EVENT_ROWS[] = {
    {"practice", 0.74f, 0.3885f, S, &R_EVENT, nullptr},
    {"competition", 0.6f, 0.5244f, N, &R_EVENT_MID, nullptr},
    {"pasture", 0.7414f, 0.662f, N, &R_EVENT, nullptr},
    {"back", 0.703f, 0.758f, N, &R_EVENT_BACK, nullptr},
    END,
};

const MenuRow CHANGE_NAME_ROWS[] = {
    {"ok", 0.5f, 0.523f, S, &R_OKAY, nullptr},
    END,
};

const MenuRow CONFIRM_ROWS[] = {
    {"yes", 0.44f, 0.531f, S, &R_YES, nullptr},
    {"no", 0.564f, 0.531f, N, &R_NO, nullptr},
    END,
};

const MenuRow CONFIRM_SAVE_ROWS[] = {
    {"yes", 0.424f, 0.534f, S, &R_YES, nullptr},
    {"no", 0.577f, 0.537f, N, &R_NO, nullptr},
    {"back", 0.499f, 0.6415f, N, &R_NO, nullptr},
    END,
};

// This menu is horizontal, and Left and Right follow table order, not screen order: Right goes
// from arrowRight to arrowLeft, print, back and round again.
const MenuRow SCRAPBOOK_ROWS[] = {
    {"arrowRight", 0.668f, 0.896f, S, &R_PAGE_ARROW, nullptr},
    {"arrowLeft", 0.333f, 0.892f, N, &R_PAGE_ARROW, nullptr},
    {"print", 0.5015f, 0.8885f, N, &R_BIG, nullptr},
    {"back", 0.504f, 0.9665f, N, &R_BACK, nullptr},
    END,
};

// The first row lies below the client area at y 1.5 and holds the starting selection, so the
// visible back button has no highlight until the cursor or a key reaches it. Choosing the visible
// one returns 2.
const MenuRow GROOM_PROPS_ROWS[] = {
    {"back", 0.8f, 1.5f, S, &R_BIG, nullptr},
    {"back", 0.8f, 0.8f, N, &R_BIG, nullptr},
    END,
};

const MenuRow GROOM_BACK_ROWS[] = {
    {"back", 0.065f, 0.865f, S, &R_BIG, nullptr},
    END,
};

const MenuRow HUD_NEXT_ROWS[] = {
    {"next", 0.065f, 0.865f, S, &R_BIG, nullptr},
    END,
};

const MenuRow HUD_NEXT_EVENT_ROWS[] = {
    {"nextEvent", 0.105f, 0.805f, S, &R_BIG, nullptr},
    END,
};

// The slot menus' tables hold the same rows; every caption starts as "Empty".
#define SLOT_ROWS                                            \
  {"icon", 0.138f, 0.225f, S, &R_SLOT, EMPTY_SLOT_TEXT},     \
      {"icon", 0.138f, 0.357f, N, &R_SLOT, EMPTY_SLOT_TEXT}, \
      {"icon", 0.138f, 0.487f, N, &R_SLOT, EMPTY_SLOT_TEXT}, \
      {"icon", 0.138f, 0.612f, N, &R_SLOT, EMPTY_SLOT_TEXT}, \
      {"icon", 0.138f, 0.737f, N, &R_SLOT, EMPTY_SLOT_TEXT}, \
      {"icon", 0.138f, 0.87f, N, &R_SLOT, EMPTY_SLOT_TEXT},  \
      {"back", 0.402f, 0.962f, N, &R_SLOT_BACK, EMPTY_SLOT_TEXT}, END

// Six slots, then back. SlotMenu takes the last item as the way out and the rest as save slots, so
// a new slot row belongs before it.
const MenuRow LOAD_GAME_ROWS[] = {SLOT_ROWS};
const MenuRow SAVE_GAME_ROWS[] = {SLOT_ROWS};
const MenuRow DELETE_GAME_ROWS[] = {SLOT_ROWS};
#undef SLOT_ROWS

// With no rows the menu has just its background, and its input handling answers only the back key.
const MenuRow BLANK_ROWS[] = {END};

// After the item's own x and y come the knob's first place and the track's two ends. The back row
// has to stay last, as SliderMenu returns the item count when it is clicked. Starting hidden, it
// gets no knob, and its track of 0 to 0 makes set_from_cursor leave its value alone.
const SliderRow OPTIONS_ROWS[] = {
    {"music", 0.35f, 0.397f, 0.224f, 0.406f, 0.53f, 0.764f, S, &R_SLIDER},
    {"fx", 0.364f, 0.482f, 0.224f, 0.492f, 0.53f, 0.764f, N, &R_SLIDER},
    {"gamma", 0.286f, 0.566f, 0.224f, 0.576f, 0.53f, 0.764f, N, &R_SLIDER},
    {"back", 0.504f, 0.712f, 0.467f, 0.712f, 0.0f, 0.0f, ITEM_HIDDEN, &R_OKAY},
    {nullptr, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, N, nullptr},
};

namespace {
constexpr int CENTRE = SPRITE_ALIGN_CENTRE;
constexpr int LEFT = SPRITE_ALIGN_START;

// The defaults give a plain vertical menu. `shown` has an effect only with `arrows` true, since
// the arrow sprites are otherwise not made.
constexpr MenuDefinition button(const char* name, float x, float y, const MenuRow* rows, bool arrows = false,
                                int align = CENTRE, bool horizontal = false, std::uint32_t shown = 0) {
  return {name, MenuKind::button, x, y, rows, nullptr, arrows, align, horizontal, shown, false};
}
// build_slot_menu passes on only the name, place and rows; MenuSlot itself aligns its pictures at
// the start.
constexpr MenuDefinition slots(const char* name, const MenuRow* rows) {
  return {name, MenuKind::slot, 0.5f, 0.5f, rows, nullptr, false, LEFT, false, 0, false};
}
constexpr MenuDefinition panel(const char* name, float x, float y, bool unscaled) {
  return {name, MenuKind::panel, x, y, nullptr, nullptr, false, CENTRE, false, 0, unscaled};
}
}  // namespace

// Entries stand in MenuId order, so MENU_SET[MENU_PAUSE] is the third; a new menu needs its id and
// its entry at the same place. Entries that share a name, as the Groom and Hud pairs do, share
// folder and background and differ in their rows.
const MenuDefinition MENU_SET[MENU_COUNT] = {
    {"OptionsMenu", MenuKind::slider, 0.5f, 0.5f, nullptr, OPTIONS_ROWS, false, CENTRE, false, 0, false},
    button("MainMenu", 0.5f, 0.5f, MAIN_MENU_ROWS),
    button("PauseMenu", 0.5f, 0.5f, PAUSE_MENU_ROWS),
    button("NewGame", 0.5f, 0.5f, NEW_GAME_ROWS),
    button("ChooseRider", 0.2f, 0.5f, CHOOSE_RIDER_ROWS, true, CENTRE, false, 5),
    button("ChooseHorse", 0.8f, 0.5f, CHOOSE_HORSE_ROWS, true, CENTRE, false, 4),
    button("ChooseEvent", 0.8f, 0.5f, CHOOSE_EVENT_ROWS, false, LEFT),
    button("ChangeName", 0.5f, 0.38f, CHANGE_NAME_ROWS),
    slots("SaveGame", SAVE_GAME_ROWS),
    slots("DeleteGame", DELETE_GAME_ROWS),
    button("Confirm", 0.5f, 0.5f, CONFIRM_ROWS, false, CENTRE, true),
    button("ConfirmSave", 0.5f, 0.5f, CONFIRM_SAVE_ROWS, false, CENTRE, true),
    button("Overwrite", 0.5f, 0.5f, CONFIRM_ROWS, false, CENTRE, true),
    button("Scrapbook", 0.5f, 0.825f, SCRAPBOOK_ROWS, false, CENTRE, true),
    slots("LoadGame", LOAD_GAME_ROWS),
    panel("LeaderSmall", 0.5f, 0.23f, false),
    panel("LeaderLarge", 0.5f, 0.57f, false),
    panel("SeasonSummary", 0.5f, 0.5f, false),
    button("Groom", 0.8f, 0.8f, GROOM_PROPS_ROWS),
    button("Groom", 0.065f, 0.865f, GROOM_BACK_ROWS),
    button("Hud", 0.065f, 0.865f, HUD_NEXT_ROWS),
    button("Hud", 0.065f, 0.865f, HUD_NEXT_EVENT_ROWS),
    button("Blank", 0.5f, 0.38f, BLANK_ROWS),
};

std::unique_ptr<ButtonMenu> build_button_menu(const MenuDefinition& def) {
  if (def.kind != MenuKind::button) return nullptr;
  auto menu = std::make_unique<ButtonMenu>(def.name, def.x, def.y, def.rows, def.arrows, def.align);
  // The constructor does not take these two settings, so they go on the finished menu.
  // set_arrows_shown ignores an index past the last item, so too large a count does no harm.
  menu->horizontal = def.horizontal;
  for (std::uint32_t i = 0; i < def.arrows_shown; ++i) menu->set_arrows_shown(i, true);
  return menu;
}

std::unique_ptr<SliderMenu> build_slider_menu(const MenuDefinition& def) {
  if (def.kind != MenuKind::slider) return nullptr;
  return std::make_unique<SliderMenu>(def.name, def.x, def.y, def.sliders);
}

std::unique_ptr<SlotMenu> build_slot_menu(const MenuDefinition& def) {
  if (def.kind != MenuKind::slot) return nullptr;
  return std::make_unique<SlotMenu>(def.name, def.x, def.y, def.rows);
}

std::unique_ptr<ImagePanel> build_image_panel(const MenuDefinition& def) {
  if (def.kind != MenuKind::panel) return nullptr;
  return std::make_unique<ImagePanel>(def.name, def.x, def.y, def.unscaled);
}

// The band 0.04 to 0.1 surrounds the left arrow sprite, which MenuButton puts at 0.2 - 0.128 =
// 0.072.
const HitRect CHOOSE_RIDER_LEFT_ARROWS[CHOOSE_ARROW_ROWS] = {
    {0.0815f, 0.04f, 0.1415f, 0.1f}, {0.182f, 0.04f, 0.242f, 0.1f},   {0.2865f, 0.04f, 0.3465f, 0.1f},
    {0.389f, 0.04f, 0.449f, 0.1f},   {0.4915f, 0.04f, 0.5515f, 0.1f},
};
const HitRect CHOOSE_RIDER_RIGHT_ARROWS[CHOOSE_ARROW_ROWS] = {
    {0.0815f, 0.3f, 0.1415f, 0.37f}, {0.182f, 0.3f, 0.242f, 0.37f},   {0.2865f, 0.3f, 0.3465f, 0.37f},
    {0.389f, 0.3f, 0.449f, 0.37f},   {0.4915f, 0.3f, 0.5515f, 0.37f},
};
// The horse rows stand near x 0.8, which puts their arrows at about 0.672 and 0.928.
const HitRect CHOOSE_HORSE_LEFT_ARROWS[CHOOSE_ARROW_ROWS] = {
    {0.11f, 0.63f, 0.19f, 0.69f}, {0.22f, 0.63f, 0.28f, 0.69f}, {0.32f, 0.63f, 0.38f, 0.69f},
    {0.42f, 0.63f, 0.48f, 0.69f}, {0.52f, 0.63f, 0.58f, 0.69f},
};
const HitRect CHOOSE_HORSE_RIGHT_ARROWS[CHOOSE_ARROW_ROWS] = {
    {0.11f, 0.89f, 0.19f, 0.95f}, {0.22f, 0.89f, 0.28f, 0.95f}, {0.32f, 0.89f, 0.38f, 0.95f},
    {0.42f, 0.89f, 0.48f, 0.95f}, {0.52f, 0.89f, 0.58f, 0.95f},
};
// These spots are absolute, in the form rect_on_screen takes, and not relative to an item like the
// R_ rectangles. This one surrounds the HUD_NEXT_ROWS button at x 0.065, y 0.865, so a change to
// one needs the same change to the other.
const HitRect HUD_NEXT_SPOT{0.835f, 0.02f, 0.915f, 0.105f};
const HitRect HUD_NEXT_EVENT_SPOT{0.765f, 0.02f, 0.835f, 0.215f};
const HitRect SEASON_SUMMARY_SPOT{0.94f, 0.46f, 0.985f, 0.54f};
const HitRect GROOM_SPOTS[GROOM_SPOT_COUNT] = {
    {0.59f, 0.137f, 0.64f, 0.215f}, {0.47f, 0.715f, 0.53f, 0.815f}, {0.435f, 0.81f, 0.5f, 0.97f},
    {0.46f, 0.275f, 0.54f, 0.34f},  {0.31f, 0.28f, 0.6f, 0.65f},    {0.75f, 0.74f, 0.81f, 0.83f},
};
