#pragma once
// The in-game developer menu: a stack of titled item lists drawn over the
// scene and driven by pad 0's bits.

#include <cstdint>

class BlockPool;
class DebugMenu;
class DebugMenuStack;
class Matrix4;

struct DebugMenuItem;
using DebugMenuCallback = void (*)(DebugMenuItem* item);

struct DebugMenuItem {
  char name[64];
  char text[64];              // drawn for the item; the name at first
  DebugMenuCallback refresh;  // just before the item is drawn
  DebugMenuCallback left;     // PAD_LEFT
  DebugMenuCallback right;    // PAD_RIGHT
  DebugMenuCallback select;   // PAD_SELECT
  DebugMenu* submenu;         // pushed after the select callback
  std::uint32_t user_value;

  // The text becomes "<name>: <value>", cut at 63 characters.
  void set_text_bool(std::uint8_t value);  // "ON" / "OFF"
  void set_text_int(std::int32_t value);
  void set_text_float(float value);
  void set_text_string(const char* value);
  void set_text_hex(std::uint32_t value);
};

// Draws 3D text with a world matrix.
class DebugMenuFont {
 public:
  virtual ~DebugMenuFont() = default;
  virtual void draw_text(const Matrix4& world, std::uint32_t colour, const char* text,
                         std::uint32_t flags) = 0;
};

constexpr std::uint32_t DEBUG_MENU_TITLE_COLOUR = 0xFFFF3FFF;
constexpr std::uint32_t DEBUG_MENU_ITEM_COLOUR = 0xFF3FFFFF;
constexpr std::uint32_t DEBUG_MENU_CURRENT_COLOUR = 0xFFFFFF3F;
constexpr float DEBUG_MENU_FONT_SCALE = 0.002020202f;

class DebugMenu {
 public:
  // font may be null: the menu then draws screen text.
  explicit DebugMenu(DebugMenuFont* font);
  ~DebugMenu();
  DebugMenu(const DebugMenu&) = delete;
  DebugMenu& operator=(const DebugMenu&) = delete;

  // Null when no block could be had.
  DebugMenuItem* add_item(const char* name, DebugMenuCallback refresh, DebugMenuCallback left,
                          DebugMenuCallback right, DebugMenuCallback select, DebugMenu* submenu,
                          std::uint32_t user_value);
  DebugMenuItem* get_current() const { return current; }

  void draw();
  void handle_input(DebugMenuStack* stack);

  // The first item added, and the neighbours of an item in the order added.
  DebugMenuItem* first_item() const;
  DebugMenuItem* item_after(DebugMenuItem* item) const;
  DebugMenuItem* item_before(DebugMenuItem* item) const;

  char title[64] = {};
  BlockPool* items;
  DebugMenuItem* current = nullptr;
  DebugMenuFont* font;
};

class DebugMenuStack {
 public:
  DebugMenuStack();
  ~DebugMenuStack();
  DebugMenuStack(const DebugMenuStack&) = delete;
  DebugMenuStack& operator=(const DebugMenuStack&) = delete;

  void push(DebugMenu* menu);
  void pop();
  void update();
  void draw();
  // The menu on top, or null.
  DebugMenu* top_menu() const { return top ? *top : nullptr; }

  std::uint8_t open = 0;
  DebugMenu** top = nullptr;
  BlockPool* entries;
};

// Where the screen-text path draws: (text, x, y) in whole pixels. Tests
// replace it; null puts the renderer's debug text back.
using DebugScreenText = void (*)(const char* text, std::uint32_t x, std::uint32_t y);
void set_debug_screen_text(DebugScreenText draw);
