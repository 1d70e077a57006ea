#pragma once
// The game's 2D menus: button menus, the slider menu, save-slot menus and
// image panels, drawn with sprites over a background picture and driven with
// pad 0's bits and the mouse. Positions are fractions of the viewport;
// pictures are drawn for a 1280 x 1024 screen and scaled to the viewport.
// The mouse is measured against the client area the engine's input reports
// (its top-left corner is the origin of cursor points).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/input/input.h"
#include "game/season/save_files.h"

class Sprite;

enum MenuItemState : std::uint32_t {
  ITEM_NORMAL = 0,
  ITEM_SELECTED = 1,
  ITEM_DISABLED = 2,
  ITEM_HIDDEN = 3,
};

// Fractions of the client area. Only the extents and, for left-aligned
// sprites, the left edge are used; the rectangle is placed at the sprite.
struct HitRect {
  float top, left, bottom, right;
};

// A row of a button or slot table; a null name ends the table.
struct MenuRow {
  const char* name;
  float x, y;
  std::uint32_t state;
  const HitRect* rect;
  const char* caption;
};

// A row of the slider table; a null name ends the table.
struct SliderRow {
  const char* name;
  float x, y;
  float knob_x, knob_y;
  float min_x, max_x;
  std::uint32_t state;
  const HitRect* rect;
};

inline constexpr float INTERFACE_WIDTH = 1280.0f;
inline constexpr float INTERFACE_HEIGHT = 1024.0f;
inline constexpr float SLIDER_STEP = 0.05f;
inline constexpr std::uint32_t SLOT_TEXT_SIZE = 260;
inline constexpr float THUMBNAIL_PIXELS = 96.0f;
inline constexpr float THUMBNAIL_OFFSET_X = 0.016f;
inline constexpr const char* EMPTY_SLOT_TEXT = "Empty";

struct CursorPoint {
  int x = 0;
  int y = 0;
};

class MenuButton {
 public:
  MenuButton(const MenuRow& row, const float scale[2], bool has_arrows, int align_x);
  ~MenuButton();
  MenuButton(const MenuButton&) = delete;
  MenuButton& operator=(const MenuButton&) = delete;

  bool hit_test(int x, int y) const;
  void draw();
  void release();

  std::uint32_t state = ITEM_NORMAL;
  std::unique_ptr<Sprite> on;
  std::unique_ptr<Sprite> dis;  // null when the picture does not exist
  std::unique_ptr<Sprite> arrow_left;
  std::unique_ptr<Sprite> arrow_right;
  const HitRect* rect = nullptr;
  bool has_arrows = false;
  bool arrows_shown = false;
  float x = 0.0f;  // the row's place, kept for an item whose picture is missing
  float y = 0.0f;
};

class ButtonMenu {
 public:
  ButtonMenu(const char* name, float x, float y, const MenuRow* rows, bool has_arrows, int align_x);
  ~ButtonMenu();
  ButtonMenu(const ButtonMenu&) = delete;
  ButtonMenu& operator=(const ButtonMenu&) = delete;

  void draw();
  // 0 nothing, -1 back, index + 1 of the activated item.
  int handle_input(PadBits pressed, std::uint32_t mouse_pressed);
  bool hover();
  void warp_cursor();
  std::uint32_t get_item_state(std::uint32_t index) const;
  void set_item_state(std::uint32_t index, std::uint32_t state);
  void set_arrows_shown(std::uint32_t index, bool shown);
  void release();

  std::vector<std::unique_ptr<MenuButton>> items;
  std::unique_ptr<Sprite> background;
  std::uint32_t selected = 0;
  bool horizontal = false;
  bool has_arrows = false;
};

class MenuSliderBase {
 public:
  virtual ~MenuSliderBase();
  virtual void set_from_cursor(int x, int y) = 0;

  float knob_x = 0.0f;
  float knob_y = 0.0f;
  const HitRect* rect = nullptr;
  std::unique_ptr<Sprite> on;
  std::unique_ptr<Sprite> knob;  // none for a row in state 3
  float value = 0.0f;
  std::uint32_t state = ITEM_NORMAL;
  float x = 0.0f;
  float y = 0.0f;
};

class MenuSlider : public MenuSliderBase {
 public:
  MenuSlider(const SliderRow& row, const float scale[2]);
  // A slider without travel (the back item) keeps its value.
  void set_from_cursor(int x, int y) override;
  bool hit_test(int x, int y) const;
  void release();

  float min_x = 0.0f;
  float max_x = 0.0f;
};

class SliderMenu {
 public:
  SliderMenu(const char* name, float x, float y, const SliderRow* rows);
  ~SliderMenu();
  SliderMenu(const SliderMenu&) = delete;
  SliderMenu& operator=(const SliderMenu&) = delete;

  void draw();
  // 0 nothing, -1 back, the item count when the last item (back) is activated.
  int handle_input(PadBits pressed, PadBits held);
  float get_value(std::uint32_t index) const;
  void set_value(std::uint32_t index, float value);
  bool hover();
  void warp_cursor();
  void release();

  std::vector<std::unique_ptr<MenuSlider>> items;
  std::unique_ptr<Sprite> background;
  std::uint32_t selected = 0;
  bool drag_ready = false;
};

class MenuSlot {
 public:
  MenuSlot(const MenuRow& row, const float scale[2]);
  ~MenuSlot();
  MenuSlot(const MenuSlot&) = delete;
  MenuSlot& operator=(const MenuSlot&) = delete;

  bool hit_test(int x, int y) const;
  void draw();
  // The picture at (On.x + 0.016, On.y), left-aligned, 96 x 96 interface
  // pixels; the old thumbnail goes. False when the picture does not load.
  bool load_thumbnail(const char* picture);
  void release();

  std::uint32_t state = ITEM_NORMAL;
  std::unique_ptr<Sprite> on;
  const HitRect* rect = nullptr;
  std::unique_ptr<Sprite> thumbnail;
  char text1[SLOT_TEXT_SIZE] = {};
  char text2[SLOT_TEXT_SIZE] = {};
  float x = 0.0f;
  float y = 0.0f;
  float scale[2] = {1.0f, 1.0f};
};

class SlotMenu {
 public:
  SlotMenu(const char* name, float x, float y, const MenuRow* rows);
  ~SlotMenu();
  SlotMenu(const SlotMenu&) = delete;
  SlotMenu& operator=(const SlotMenu&) = delete;

  // The slots from the listing of saved seasons (at most MAX_SAVE_SLOTS).
  void fill(const SaveListEntry* entries, std::uint32_t count = MAX_SAVE_SLOTS);
  void draw();
  bool is_empty(std::uint32_t index) const;
  int handle_input(PadBits pressed, std::uint32_t mouse_pressed);
  bool hover();
  void warp_cursor();
  void release();

  std::vector<std::unique_ptr<MenuSlot>> items;  // the last one is the back button
  std::unique_ptr<Sprite> background;
  std::uint32_t selected = 0;
};

class ImagePanel {
 public:
  ImagePanel(const char* name, float x, float y, bool unscaled);
  ~ImagePanel();
  ImagePanel(const ImagePanel&) = delete;
  ImagePanel& operator=(const ImagePanel&) = delete;

  void draw();
  int handle_input(PadBits pressed);
  void release();

  std::unique_ptr<Sprite> sprite;  // null when the picture is missing
};

// Screen utilities. The cursor point is read while the window has the focus
// and the last one kept without it.
CursorPoint get_cursor_point();
bool rect_on_screen(int x, int y, const HitRect& rect);
bool clicked_inside(int x, int y, const HitRect& rect);
// A file time (100 ns units since 1601, UTC) as local "h:mm AM".
void format_file_time(std::uint64_t file_time, char out[16]);
// "h:mm AM" of a local hour (0 to 23) and minute.
void format_clock_time(std::uint32_t hour, std::uint32_t minute, char out[16]);

// The interface's selection sound: slot 33 at the effects level.
void play_selection_sound();
