/*
 * Runs a stack of menus in which only the top one receives input and is drawn. Items and stack
 * entries live in block pools whose used lists run from newest to oldest, and both the item order
 * and the stack order are read from those lists. update() passes the pad to the top menu, whose
 * callbacks may change values or push a submenu; draw() refreshes each item's text just before
 * showing it.
 */
#include "engine/system/debug_menu.h"

#include "engine/input/input.h"
#include "engine/math/matrix4.h"
#include "engine/memory/block_pool.h"
#include "engine/render/immediate.h"
#include "engine/render/render.h"
#include "engine/system/base/engine.h"

#include <cstdarg>
#include <cstdio>
#include <new>

namespace {

constexpr std::int32_t POOL_BLOCKS_PER_CHUNK = 16;

// Font positions have y growing upwards, so step is negative; screen positions are pixels growing
// downwards. The first item is at y 0.2 - 0.075 = 0.125 with a font, or 64 + 12 = 76 on screen,
// where the cursor sits at x 64 - 12 = 52.
struct Layout {
  float x, title_y, step, cursor;
};
constexpr Layout FONT_LAYOUT = {-0.5f, 0.2f, -0.075f, 0.05f};
constexpr Layout SCREEN_LAYOUT = {64.0f, 64.0f, 12.0f, 12.0f};

// Null selects draw_debug_text.
DebugScreenText g_screen_text = nullptr;

void draw_line(DebugMenuFont* font, float x, float y, std::uint32_t colour, const char* text) {
  if (font) {
    Matrix4 m;
    m.set_translation(x, y, 1.0f);
    m[0][0] *= DEBUG_MENU_FONT_SCALE;
    m[1][1] *= DEBUG_MENU_FONT_SCALE;
    m[2][2] *= DEBUG_MENU_FONT_SCALE;
    if (Engine::renderer) Engine::renderer->set_matrix(RENDER_MATRIX_WORLD, m);
    m.set_translation(x, y, 0.0f);
    font->draw_text(m, colour, text, 0);
    return;
  }
  // Screen text is white whatever the colour.
  (g_screen_text ? g_screen_text : draw_debug_text)(text, std::uint32_t(x), std::uint32_t(y));
}

// The attribute sits on a separate declaration because GCC rejects it after the declarator of a
// definition. It lets the compiler check arguments against the format.
void set_text(DebugMenuItem* item, const char* format, ...) __attribute__((format(printf, 2, 3)));

void set_text(DebugMenuItem* item, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(item->text, sizeof item->text, format, args);
  va_end(args);
}

}  // namespace

void set_debug_screen_text(DebugScreenText draw) { g_screen_text = draw; }

// ---- items ----

void DebugMenuItem::set_text_bool(std::uint8_t value) {
  set_text(this, "%s: %s", name, value ? "ON" : "OFF");
}

void DebugMenuItem::set_text_int(std::int32_t value) { set_text(this, "%s: %d", name, value); }

// %02f still prints six decimals, so 0.5 appears as 0.500000.
void DebugMenuItem::set_text_float(float value) { set_text(this, "%s: %02f", name, double(value)); }

void DebugMenuItem::set_text_string(const char* value) { set_text(this, "%s: %s", name, value ? value : ""); }

void DebugMenuItem::set_text_hex(std::uint32_t value) { set_text(this, "%s: %X", name, value); }

// ---- menus ----

DebugMenu::DebugMenu(DebugMenuFont* f)
    : items(new BlockPool(sizeof(DebugMenuItem), alignof(DebugMenuItem), POOL_BLOCKS_PER_CHUNK, nullptr)),
      font(f) {}

// Items have no destructors to run, so deleting the pool is enough. The font and submenus are not
// owned and are left alone.
DebugMenu::~DebugMenu() { delete items; }

// The name is copied and cut at 63 characters, so the caller's string need not last. The first
// item added becomes the current one.
DebugMenuItem* DebugMenu::add_item(const char* name, DebugMenuCallback refresh, DebugMenuCallback left,
                                   DebugMenuCallback right, DebugMenuCallback select, DebugMenu* submenu,
                                   std::uint32_t user_value) {
  void* block = items->alloc();
  if (!block) return nullptr;
  auto* item = new (block) DebugMenuItem{};
  std::snprintf(item->name, sizeof item->name, "%s", name ? name : "");
  std::snprintf(item->text, sizeof item->text, "%s", item->name);
  item->refresh = refresh;
  item->left = left;
  item->right = right;
  item->select = select;
  item->submenu = submenu;
  item->user_value = user_value;
  if (!current) current = item;
  return item;
}

// The pool keeps its newest block first, so the first item added is the last
// block of the used list.
DebugMenuItem* DebugMenu::first_item() const {
  void* p = items->first();
  if (!p) return nullptr;
  while (void* older = items->next(p)) p = older;
  return static_cast<DebugMenuItem*>(p);
}

// Later items lie towards the front of the pool's list. After adding A, B and C the list is C, B,
// A, so the item after A is its prev, B.
DebugMenuItem* DebugMenu::item_after(DebugMenuItem* item) const {
  return static_cast<DebugMenuItem*>(items->prev(item));
}

DebugMenuItem* DebugMenu::item_before(DebugMenuItem* item) const {
  return static_cast<DebugMenuItem*>(items->next(item));
}

// Up and down act once per press and stop at the ends without wrapping. Left and right also fire
// on every call while the direction and PAD_AUX6 are held together.
void DebugMenu::handle_input(DebugMenuStack* stack) {
  if (!current || !Engine::input) return;
  const PadBits pressed = Engine::input->pad_pressed(0);
  const PadBits held = Engine::input->pad_bits(0);
  if (pressed & PAD_UP) {
    if (DebugMenuItem* before = item_before(current)) current = before;
  }
  if (pressed & PAD_DOWN) {
    if (DebugMenuItem* after = item_after(current)) current = after;
  }
  const auto repeat = [held](PadBits direction) { return (held & direction) && (held & PAD_AUX6); };
  if ((pressed & PAD_RIGHT) || repeat(PAD_RIGHT)) {
    if (current->right) current->right(current);
  }
  if ((pressed & PAD_LEFT) || repeat(PAD_LEFT)) {
    if (current->left) current->left(current);
  }
  if (pressed & PAD_SELECT) {
    if (current->select) current->select(current);
    // The submenu is read after the select callback, so a callback can set it in time for this
    // push.
    if (current->submenu && stack) stack->push(current->submenu);
  }
}

void DebugMenu::draw() {
  const Layout& l = font ? FONT_LAYOUT : SCREEN_LAYOUT;
  float y = l.title_y;
  draw_line(font, l.x, y, DEBUG_MENU_TITLE_COLOUR, title);
  y += l.step;
  for (DebugMenuItem* item = first_item(); item; item = item_after(item)) {
    // Refresh comes before the text is drawn, so a value changed by this frame's input shows at
    // once.
    if (item->refresh) item->refresh(item);
    std::uint32_t colour = DEBUG_MENU_ITEM_COLOUR;
    if (item == current) {
      colour = DEBUG_MENU_CURRENT_COLOUR;
      draw_line(font, l.x - l.cursor, y, colour, ">>");
    }
    draw_line(font, l.x, y, colour, item->text);
    y += l.step;
  }
}

// ---- the stack ----

DebugMenuStack::DebugMenuStack()
    : entries(new BlockPool(sizeof(DebugMenu*), alignof(DebugMenu*), POOL_BLOCKS_PER_CHUNK, nullptr)) {}

DebugMenuStack::~DebugMenuStack() { delete entries; }

// Stores only the pointer, so the menu must outlive its place on the stack. If no block can be
// had, the stack stays as it was.
void DebugMenuStack::push(DebugMenu* menu) {
  void* block = entries->alloc();
  if (!block) return;
  top = new (block) DebugMenu*(menu);
  open = 1;
}

void DebugMenuStack::pop() {
  if (!top) return;
  // The entry below is the next older block. It must be found before the top is freed, while the
  // link is still valid.
  auto* under = static_cast<DebugMenu**>(entries->next(top));
  entries->free(top);
  top = under;
  if (!top) open = 0;
}

void DebugMenuStack::update() {
  if (!Engine::input) return;
  const PadBits pressed = Engine::input->pad_pressed(0);
  if (DebugMenu* menu = top_menu()) menu->handle_input(this);
  // The pop follows the menu's own input, so pressing select and F3 in the same frame pushes a
  // submenu and removes it again.
  if (pressed & PAD_F3) pop();
}

void DebugMenuStack::draw() {
  if (DebugMenu* menu = top_menu()) menu->draw();
}
