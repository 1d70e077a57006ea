/*
 * Builds, draws and steers the interface menus, and supplies cursor tests and time texts. Item
 * menus go through build_menu, which loads a background and one item per table row while the
 * menu's folder is on the search path. On each call an input handler turns key and mouse bits into
 * a selection change or a result: 0 for nothing, -1 for back, or a chosen item's place plus one.
 * The selection is held twice, as the menu's index and as the item's state, and select changes
 * both. After a key step the cursor is warped to the new item, since hover could otherwise undo
 * the step on the next call.
 */
#include "game/interface/menus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "engine/audio/sound_player.h"
#include "engine/render/bitmap_font.h"
#include "engine/render/render.h"
#include "engine/render/screen.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/system/base/engine.h"
#include "game/game_context.h"
#include "game/interface/interface_files.h"
#include "game/interface_sounds.h"
#include "game/season/settings.h"

namespace {

// The menus' scale: the viewport against the 1280 x 1024 the pictures are drawn for.
void viewport_scale(float scale[2]) {
  // These values stand when the viewport cannot be read. The axes are scaled apart, so 1920 x 1080
  // gives 1.5 and about 1.055, and pictures stretch to fit.
  scale[0] = scale[1] = 1.0f;
  ScreenViewport vp;
  if (!screen_read_viewport(vp)) return;
  scale[0] = static_cast<float>(vp.width) / INTERFACE_WIDTH;
  scale[1] = static_cast<float>(vp.height) / INTERFACE_HEIGHT;
}

// "interface\<name>\" on the search-path stack while the object lives.
class MenuFolder {
 public:
  explicit MenuFolder(const char* name) : folder_((std::string("interface\\") + name + "\\").c_str()) {}

 private:
  SearchFolder folder_;
};

// A texture of the picture, or null when it does not load.
std::unique_ptr<Texture> probe(const char* name, bool quiet) {
  bool ok = false;
  std::unique_ptr<Texture> t = load_texture(name, quiet, &ok);
  // The flag decides, not the pointer: a texture returned along with a failure is dropped here.
  if (!ok) return nullptr;
  return t;
}

// Vertical alignment stays as the sprite was created; vertical_start reads it for the hit tests.
void place(Sprite& s, const float scale[2], int align_x) {
  s.scale[0] = scale[0];
  s.scale[1] = scale[1];
  s.align_x = align_x;
}

// A sprite of a required picture (a missing one shows the loader's error
// and draws nothing).
std::unique_ptr<Sprite> sprite(const std::string& name, float x, float y, const float scale[2],
                               int align_x = SPRITE_ALIGN_CENTRE) {
  if (!Engine::renderer) return nullptr;
  std::unique_ptr<Sprite> s = Engine::renderer->create_sprite(name.c_str(), x, y);
  if (s) place(*s, scale, align_x);
  return s;
}

// A sprite of an optional picture: null when it does not exist.
std::unique_ptr<Sprite> optional_sprite(const std::string& name, float x, float y, const float scale[2],
                                        bool quiet, int align_x = SPRITE_ALIGN_CENTRE) {
  std::unique_ptr<Texture> t = probe(name.c_str(), quiet);
  if (!t) return nullptr;
  std::unique_ptr<Sprite> s = Engine::renderer->create_sprite_for_texture(std::move(t), x, y);
  if (!s) return nullptr;
  place(*s, scale, align_x);
  return s;
}

void draw(const std::unique_ptr<Sprite>& s) {
  if (s) s->draw();
}

void client(int& w, int& h) {
  // Without input the size stays 0 x 0, and px then gives 0 for any fraction.
  w = h = 0;
  if (Engine::input) Engine::input->client_size(&w, &h);
}

// Cuts towards zero: 0.5 of 1023 is 511, and -0.1156 of 1280 is -147.
int px(float fraction, int size) { return static_cast<int>(fraction * static_cast<float>(size)); }

// All four edges count as inside, so touching rectangles share an edge; hover_items settles that
// by list order.
bool inside(int cx, int cy, int x0, int y0, int rw, int rh) {
  return x0 <= cx && cx <= x0 + rw && y0 <= cy && cy <= y0 + rh;
}

// The top of a hit rectangle of height rh at height y, by the sprite's
// vertical alignment (centred without a sprite).
int vertical_start(const Sprite* s, float y, int h, int rh) {
  // Only the rectangle's height matters. With y 0.5, a client height of 1024 and rh 91, a centred
  // item starts at 512 - 45 = 467 and a start-aligned one at 512.
  int y0 = px(y, h);
  int align = s ? s->align_y : SPRITE_ALIGN_CENTRE;
  if (align == SPRITE_ALIGN_CENTRE) y0 -= rh / 2;
  else if (align == SPRITE_ALIGN_END) y0 -= rh;
  return y0;
}

void warp_to(const Sprite* s, float x, float y) {
  if (!Engine::input) return;
  int w = 0;
  int h = 0;
  client(w, h);
  Engine::input->warp_cursor(px(s ? s->x : x, w), px(s ? s->y : y, h));
}

// The next item from `from` one step forward or back, wrapping; with
// skip_disabled the steps go on over disabled items until back at the start.
template <typename Item>
std::uint32_t step_selection(const std::vector<std::unique_ptr<Item>>& items, std::uint32_t from,
                             bool forward, bool skip_disabled) {
  // Needs a non-empty list and a `from` below its size; callers see to both.
  auto n = static_cast<std::uint32_t>(items.size());
  std::uint32_t i = from;
  // With four items, forward from 3 gives 0 and back from 0 gives 3. If the other items are all
  // disabled, the walk ends where it began. Only disabled items are passed over, not hidden ones.
  do {
    i = forward ? (i + 1 == n ? 0 : i + 1) : (i == 0 ? n - 1 : i - 1);
  } while (skip_disabled && items[i]->state == ITEM_DISABLED && i != from);
  return i;
}

// Makes item `to` the selected one: the selection sound when it was normal.
template <typename Item>
void select(std::vector<std::unique_ptr<Item>>& items, std::uint32_t& selected, std::uint32_t to) {
  // Asked before the states change, so choosing the current item again is silent. The old item is
  // set to normal first; in the other order an item chosen again would end up normal.
  if (items[to]->state == ITEM_NORMAL) play_selection_sound();
  if (selected < items.size()) items[selected]->state = ITEM_NORMAL;
  items[to]->state = ITEM_SELECTED;
  selected = to;
}

// The first item under the cursor (list order) that `eligible` accepts
// becomes the selection.
template <typename Item, typename Eligible>
bool hover_items(std::vector<std::unique_ptr<Item>>& items, std::uint32_t& selected, Eligible eligible) {
  // True means an eligible item is under the cursor, even if it was selected already. With none
  // there the selection stays.
  CursorPoint p = get_cursor_point();
  for (std::uint32_t i = 0; i < items.size(); ++i) {
    if (!eligible(*items[i]) || !items[i]->hit_test(p.x, p.y)) continue;
    select(items, selected, i);
    return true;
  }
  return false;
}

// Button and slot menus: select, up and down (left and right when
// horizontal), back, else hover.
template <typename Menu>
int navigate(Menu& menu, PadBits pressed, std::uint32_t mouse_pressed, bool horizontal) {
  // The steps below count on at least one item.
  if (menu.items.empty()) return (pressed & PAD_BACK) ? -1 : 0;
  if (pressed & PAD_SELECT) {
    // Without a mouse button the press came from a key or pad, so the cursor does not matter: with
    // the third item selected the result is 3.
    if (mouse_pressed == 0) return static_cast<int>(menu.selected) + 1;
    // A click on an item the cursor reached in the same frame (a slow frame)
    // selects it first.
    menu.hover();
    CursorPoint p = get_cursor_point();
    // A click beside the items must not confirm the current selection, so it gives 0.
    bool on_it = menu.selected < menu.items.size() && menu.items[menu.selected]->hit_test(p.x, p.y);
    return on_it ? static_cast<int>(menu.selected) + 1 : 0;
  }
  PadBits back_key = horizontal ? PAD_LEFT : PAD_UP;
  PadBits forward_key = horizontal ? PAD_RIGHT : PAD_DOWN;
  if (pressed & (back_key | forward_key)) {
    // Brings a selection past the end back to the last item, as step_selection needs a valid
    // start. If both direction keys are pressed, the back key wins.
    std::uint32_t from =
        std::min<std::uint32_t>(menu.selected, static_cast<std::uint32_t>(menu.items.size()) - 1);
    std::uint32_t to = step_selection(menu.items, from, (pressed & back_key) == 0, true);
    select(menu.items, menu.selected, to);
    menu.warp_cursor();
    return 0;
  }
  if (pressed & PAD_BACK) return -1;
  menu.hover();
  return 0;
}

// Builds a menu from its table under its folder: the background (quietly
// probed unless `quiet_background` is false), then one item per row, the
// row in state 1 becoming the selection.
template <typename Menu, typename Row, typename Make>
void build_menu(Menu& menu, const char* name, float x, float y, const Row* rows, bool quiet_background,
                Make make) {
  float scale[2];
  viewport_scale(scale);
  // Has to exist before the first picture is loaded and last until the loop ends, because make
  // loads each row's pictures by bare name.
  MenuFolder folder(name);
  menu.background = optional_sprite(name, x, y, scale, quiet_background);
  for (const Row* row = rows; row && row->name; ++row) {
    // The size before the push is the new item's index. With several selected rows the last one
    // wins.
    if (row->state == ITEM_SELECTED) menu.selected = static_cast<std::uint32_t>(menu.items.size());
    menu.items.push_back(make(*row, scale));
  }
}

template <typename Menu>
void release_menu(Menu& menu) {
  // Works on an already emptied menu, so release can be called by hand before the destructor calls
  // it again. `selected` keeps its value, which is why warp_to_selected checks it against the
  // list.
  menu.background.reset();
  menu.items.clear();
}

template <typename Menu>
void warp_to_selected(Menu& menu) {
  if (menu.selected >= menu.items.size()) return;
  const auto& item = *menu.items[menu.selected];
  warp_to(item.on.get(), item.x, item.y);
}

// The pixel extents of a hit rectangle in the client area.
struct HitBox {
  int w = 0, h = 0;    // the client area
  int rw = 0, rh = 0;  // the rectangle
};

HitBox hit_box(const HitRect& rect) {
  HitBox b;
  client(b.w, b.h);
  // The extents come from differences, so the rectangle's own place plays no part: R_OKAY is
  // 0.0734 by 0.0537, or 93 by 54 pixels at 1280 x 1024.
  b.rw = px(rect.right - rect.left, b.w);
  b.rh = px(rect.bottom - rect.top, b.h);
  return b;
}

// Taking the array by reference keeps its size for sizeof; longer text is cut and still ends in a
// zero.
void copy_text(char (&out)[SLOT_TEXT_SIZE], const char* text) { std::snprintf(out, sizeof out, "%s", text); }

// A slot's lines start at x -0.4 (0.3 of the width) and stay inside its row,
// which ends at 0.772 of the width.
constexpr float SLOT_TEXT_X = -0.4f;
constexpr float SLOT_TEXT_WIDTH = 0.45f;

}  // namespace

void play_selection_sound() {
  if (game_context.sound)
    game_context.sound->play(SOUND_SELECTION, volume_to_level(settings.effects_volume));
}

// --- MenuButton ---

MenuButton::MenuButton(const MenuRow& row, const float scale[2], bool arrows, int align_x)
    : state(row.state), rect(row.rect), has_arrows(arrows), x(row.x), y(row.y) {
  std::string name = row.name;
  on = sprite(name + "On", row.x, row.y, scale, align_x);
  // A row named hat loads hatOn and, if present, hatDis. Without the second picture a disabled
  // item simply draws nothing.
  dis = optional_sprite(name + "Dis", row.x, row.y, scale, true, align_x);
  // Each button gets its own pair, but draw shows it only once arrows_shown is set. For a row at x
  // 0.2 they stand at 0.072 and 0.328.
  if (has_arrows) {
    arrow_left = sprite("ArrowLeft", row.x - 0.128f, row.y, scale);
    arrow_right = sprite("ArrowRight", row.x + 0.128f, row.y, scale);
  }
}

MenuButton::~MenuButton() { release(); }

void MenuButton::release() {
  on.reset();
  dis.reset();
  if (has_arrows) {
    arrow_left.reset();
    arrow_right.reset();
  }
}

bool MenuButton::hit_test(int cx, int cy) const {
  if (!rect) return false;
  HitBox b = hit_box(*rect);
  int x0 = px(on ? on->x : x, b.w);
  // Only start alignment uses the rectangle's left value. On a client 1280 wide the practice row
  // at 0.74 starts at 947 - 147 = 800. A centred item starts half a width before its x, an
  // end-aligned one a full width.
  switch (on ? on->align_x : SPRITE_ALIGN_CENTRE) {
    case SPRITE_ALIGN_START: x0 += px(rect->left, b.w); break;
    case SPRITE_ALIGN_CENTRE: x0 -= b.rw / 2; break;
    case SPRITE_ALIGN_END: x0 -= b.rw; break;
    default: break;
  }
  return inside(cx, cy, x0, vertical_start(on.get(), on ? on->y : y, b.h, b.rh), b.rw, b.rh);
}

void MenuButton::draw() {
  // Normal and hidden items draw nothing of their own, so the menu's background shows there.
  if (state == ITEM_SELECTED) {
    ::draw(on);
    if (has_arrows && arrows_shown) {
      ::draw(arrow_left);
      ::draw(arrow_right);
    }
  } else if (state == ITEM_DISABLED) {
    ::draw(dis);
  }
}

// --- ButtonMenu ---

ButtonMenu::ButtonMenu(const char* name, float x, float y, const MenuRow* rows, bool arrows, int align_x)
    : has_arrows(arrows) {
  build_menu(*this, name, x, y, rows, true, [&](const MenuRow& row, const float scale[2]) {
    return std::make_unique<MenuButton>(row, scale, has_arrows, align_x);
  });
}

ButtonMenu::~ButtonMenu() { release(); }

void ButtonMenu::release() { release_menu(*this); }

void ButtonMenu::draw() {
  ::draw(background);
  for (auto& item : items) item->draw();
}

int ButtonMenu::handle_input(PadBits pressed, std::uint32_t mouse_pressed) {
  return navigate(*this, pressed, mouse_pressed, horizontal);
}

bool ButtonMenu::hover() {
  // The cursor cannot pick disabled or hidden buttons, while slider and slot menus accept all
  // their items.
  return hover_items(items, selected,
                     [](const MenuButton& b) { return b.state != ITEM_DISABLED && b.state != ITEM_HIDDEN; });
}

void ButtonMenu::warp_cursor() { warp_to_selected(*this); }

std::uint32_t ButtonMenu::get_item_state(std::uint32_t index) const {
  return index < items.size() ? items[index]->state : ITEM_HIDDEN;
}

void ButtonMenu::set_item_state(std::uint32_t index, std::uint32_t state) {
  // Changes the item alone and not `selected`, so setting ITEM_SELECTED here does not move the
  // selection.
  if (index < items.size()) items[index]->state = state;
}

void ButtonMenu::set_arrows_shown(std::uint32_t index, bool shown) {
  if (index < items.size()) items[index]->arrows_shown = shown;
}

// --- Sliders ---

MenuSliderBase::~MenuSliderBase() = default;

MenuSlider::MenuSlider(const SliderRow& row, const float scale[2]) : min_x(row.min_x), max_x(row.max_x) {
  knob_x = row.knob_x;
  knob_y = row.knob_y;
  rect = row.rect;
  state = row.state;
  x = row.x;
  y = row.y;
  std::string name = row.name;
  on = sprite(name + "On", row.x, row.y, scale);
  // A row that starts hidden, like the options' back, gets no knob, and a later state change does
  // not make one.
  if (row.state != ITEM_HIDDEN) knob = sprite(name + "Ctrl", row.knob_x, row.knob_y, scale);
}

void MenuSlider::release() {
  on.reset();
  knob.reset();
}

void MenuSlider::set_from_cursor(int cx, int) {
  int w = 0;
  int h = 0;
  client(w, h);
  float travel = static_cast<float>(w) * (max_x - min_x);
  // A track without length or a client area without width would divide by zero; the value then
  // stays as it was.
  if (!(travel != 0.0f)) return;
  // For a track from 0.53 to 0.764 on 1280 pixels, travel is about 299.5 and starts at 678.4, so a
  // cursor at 828 gives about 0.5. Past either end the clamp gives 0 or 1.
  float v = (static_cast<float>(cx) - static_cast<float>(w) * min_x) / travel;
  value = std::clamp(v, 0.0f, 1.0f);
}

bool MenuSlider::hit_test(int cx, int cy) const {
  if (!rect) return false;
  HitBox b = hit_box(*rect);
  // From the knob's first place, aligned vertically as the On sprite is.
  return inside(cx, cy, px(knob_x, b.w), vertical_start(on.get(), knob_y, b.h, b.rh), b.rw, b.rh);
}

SliderMenu::SliderMenu(const char* name, float x, float y, const SliderRow* rows) {
  build_menu(*this, name, x, y, rows, true, [](const SliderRow& row, const float scale[2]) {
    return std::make_unique<MenuSlider>(row, scale);
  });
}

SliderMenu::~SliderMenu() { release(); }

void SliderMenu::release() { release_menu(*this); }

void SliderMenu::draw() {
  ::draw(background);
  for (auto& item : items) {
    if (item->knob) {
      // The place is worked out from the value on each draw, so set_value need not touch the
      // sprite: 0.5 on a track from 0.53 to 0.764 puts the knob at 0.647.
      item->knob->x = item->min_x + (item->max_x - item->min_x) * item->value;
      item->knob->y = item->knob_y;
    }
    if (item->state == ITEM_SELECTED) ::draw(item->on);
    ::draw(item->knob);
  }
}

int SliderMenu::handle_input(PadBits pressed, PadBits held) {
  if (items.empty()) return (pressed & PAD_BACK) ? -1 : 0;
  auto count = static_cast<std::uint32_t>(items.size());
  if (selected >= count) selected = count - 1;
  // The last item is the way out, not a slider: a click on it returns the item count, 4 for the
  // options table. If the cursor is elsewhere the press is handled below, but cannot become a drag
  // until select is let go.
  if ((pressed & PAD_SELECT) && selected == count - 1) {
    drag_ready = false;
    CursorPoint p = get_cursor_point();
    if (items[selected]->hit_test(p.x, p.y)) return static_cast<int>(count);
  }
  bool dragging = false;
  // Leaving by the last item or the back key clears drag_ready, so a button still held on the next
  // use does not move a slider. One call with select up arms it, and holding counts as dragging
  // from the call after.
  if (!drag_ready) {
    if (!(held & PAD_SELECT)) drag_ready = true;
  } else {
    dragging = (held & PAD_SELECT) != 0;
  }
  // Hover is off during a drag, so crossing another slider does not take over the selection.
  if (!dragging) hover();
  if (pressed & PAD_SELECT) {
    CursorPoint p = get_cursor_point();
    // A press moves the first slider under the cursor straight to that point.
    for (auto& item : items) {
      if (item->hit_test(p.x, p.y)) {
        item->set_from_cursor(p.x, p.y);
        break;
      }
    }
    return 0;
  }
  if (dragging) {
    CursorPoint p = get_cursor_point();
    // Outside the selected slider's rectangle the value holds, even while the button is down.
    if (items[selected]->hit_test(p.x, p.y)) items[selected]->set_from_cursor(p.x, p.y);
    return 0;
  }
  if (pressed & (PAD_UP | PAD_DOWN)) {
    select(items, selected, step_selection(items, selected, (pressed & PAD_UP) == 0, false));
    warp_cursor();
  } else if (pressed & PAD_RIGHT) {
    items[selected]->value = std::min(items[selected]->value + SLIDER_STEP, 1.0f);
  } else if (pressed & PAD_LEFT) {
    items[selected]->value = std::max(items[selected]->value - SLIDER_STEP, 0.0f);
  } else if (pressed & PAD_BACK) {
    drag_ready = false;
    return -1;
  }
  return 0;
}

float SliderMenu::get_value(std::uint32_t index) const {
  return index < items.size() ? items[index]->value : 0.0f;
}

void SliderMenu::set_value(std::uint32_t index, float value) {
  // Stored as given. Cursor and key changes stay within 0 to 1, and callers have to keep to that
  // range too, or the knob is drawn off its track.
  if (index < items.size()) items[index]->value = value;
}

bool SliderMenu::hover() {
  return hover_items(items, selected, [](const MenuSlider&) { return true; });
}

void SliderMenu::warp_cursor() { warp_to_selected(*this); }

// --- Slots ---

MenuSlot::MenuSlot(const MenuRow& row, const float s[2])
    : state(row.state), rect(row.rect), x(row.x), y(row.y) {
  // Copied because load_thumbnail runs after the builder's scale array is gone and may find no On
  // sprite to take it from.
  scale[0] = s[0];
  scale[1] = s[1];
  on = sprite(std::string(row.name) + "On", row.x, row.y, s, SPRITE_ALIGN_START);
  copy_text(text1, row.caption ? row.caption : "");
}

MenuSlot::~MenuSlot() { release(); }

void MenuSlot::release() {
  on.reset();
  thumbnail.reset();
}

bool MenuSlot::hit_test(int cx, int cy) const {
  if (!rect) return false;
  HitBox b = hit_box(*rect);
  // Slot pictures are start-aligned, so left is simply added. The first slot begins at pixel 176
  // of 1280 and is 812 wide, ending at 988.
  int x0 = px((on ? on->x : x) + rect->left, b.w);
  return inside(cx, cy, x0, vertical_start(on.get(), on ? on->y : y, b.h, b.rh), b.rw, b.rh);
}

void MenuSlot::draw() {
  if (state == ITEM_SELECTED) ::draw(on);
}

bool MenuSlot::load_thumbnail(const char* picture) {
  // Cleared first, so a failed load leaves no picture instead of the previous one.
  thumbnail.reset();
  std::unique_ptr<Texture> t = probe(picture, true);
  if (!t) return false;
  float ox = on ? on->x : x;
  float oy = on ? on->y : y;
  std::unique_ptr<Sprite> s =
      Engine::renderer->create_sprite_for_texture(std::move(t), ox + THUMBNAIL_OFFSET_X, oy);
  if (!s) return false;
  // Guards the divisions below.
  if (s->texture_size[0] == 0 || s->texture_size[1] == 0) return false;
  s->align_x = SPRITE_ALIGN_START;
  float sx = on ? on->scale[0] : scale[0];
  float sy = on ? on->scale[1] : scale[1];
  // Each side is divided by its own texture size, so a picture of any shape is fitted to
  // THUMBNAIL_PIXELS both ways, times the menu's scale.
  s->scale[0] = sx / static_cast<float>(s->texture_size[0]) * THUMBNAIL_PIXELS;
  s->scale[1] = sy / static_cast<float>(s->texture_size[1]) * THUMBNAIL_PIXELS;
  thumbnail = std::move(s);
  return true;
}

SlotMenu::SlotMenu(const char* name, float x, float y, const MenuRow* rows) {
  build_menu(*this, name, x, y, rows, false,
             [](const MenuRow& row, const float scale[2]) { return std::make_unique<MenuSlot>(row, scale); });
}

SlotMenu::~SlotMenu() { release(); }

void SlotMenu::release() { release_menu(*this); }

void SlotMenu::fill(const SaveListEntry* entries, std::uint32_t count) {
  // The reset comes before the null check, so a null list shows empty slots and a shorter list
  // leaves no old texts behind.
  for (auto& item : items) {
    copy_text(item->text1, EMPTY_SLOT_TEXT);
    item->text2[0] = 0;
    item->thumbnail.reset();
  }
  if (!entries || items.empty()) return;
  // Leaves out the back item; the check above keeps this from wrapping on an empty menu.
  auto slots = static_cast<std::uint32_t>(items.size()) - 1;
  for (std::uint32_t i = 0; i < slots && i < count && i < MAX_SAVE_SLOTS; ++i) {
    const SaveListEntry& e = entries[i];
    // The first entry with an empty name, or with no terminator inside its field, ends the list.
    // The calls below read the name as a C string.
    if (std::memchr(e.file_name, 0, sizeof e.file_name) == nullptr || e.file_name[0] == 0) break;
    MenuSlot& slot = *items[i];
    char rider[STAMP_PART_SIZE] = {};
    char horse[STAMP_PART_SIZE] = {};
    char date[STAMP_DATE_SIZE] = {};
    parse_stamped_name(e.file_name, rider, horse, date);
    std::snprintf(slot.text1, sizeof slot.text1, "%s & %s", rider, horse);
    char time[16];
    // Widened to 64 bits before the shift, so the high half is kept: high 1 and low 0 make
    // 4294967296.
    format_file_time((std::uint64_t(e.write_time_high) << 32) | e.write_time_low, time);
    std::snprintf(slot.text2, sizeof slot.text2, "%s   %s", date, time);
    const char* picture = peek_save_picture(e.file_name);
    // Without a picture the slot keeps its texts and no thumbnail; the default is tried only when
    // a named picture does not load.
    if (!picture) continue;
    if (!slot.load_thumbnail(picture)) slot.load_thumbnail(DEFAULT_SAVE_PICTURE);
  }
}

void SlotMenu::draw() {
  ::draw(background);
  BitmapFont* font = screen_font();
  // Written as i + 1 to leave out the back item and still hold for an empty list, where size - 1
  // would wrap.
  for (std::uint32_t i = 0; i + 1 < items.size(); ++i) {
    MenuSlot& slot = *items[i];
    ::draw(slot.thumbnail);
    slot.draw();
    if (!font) continue;
    std::uint32_t colour = i == selected ? 0xFFF5FC33u : 0xFFFFFFFFu;
    float fi = static_cast<float>(i);
    // Each line fitted to its row, kept centred on the height it had.
    auto line = [&](float y, float scale, const char* text) {
      // A line asked for at 0.085 that fits only at 0.065 is moved by the difference, 0.02.
      const float s = fitted_scale(*font, text, scale, SLOT_TEXT_WIDTH);
      font->draw_text_shadowed(SLOT_TEXT_X, y + (scale - s), 0.0f, s, s, colour, text, 0, 0.004f, 0.004f);
    };
    // An unfilled slot has no second line and shows one larger text, at -0.6 for slot 0. A filled
    // slot 0 has its lines at -0.658 and -0.598.
    if (slot.text2[0] == 0) {
      line((76.0f * fi + 120.0f - 300.0f) / 300.0f, 0.085f, slot.text1);
    } else {
      float base = (77.5f * fi + 120.0f - 300.0f) / 300.0f - 0.058f;
      line(base, 0.05f, slot.text1);
      line(base + 0.06f, 0.05f, slot.text2);
    }
  }
  if (!items.empty()) {
    ::draw(items.back()->thumbnail);
    items.back()->draw();
  }
}

bool SlotMenu::is_empty(std::uint32_t index) const {
  // The caption itself is the marker. The back item keeps the empty caption and so counts as empty
  // too; an index past the end does not.
  return index < items.size() && std::string_view(items[index]->text1) == EMPTY_SLOT_TEXT;
}

int SlotMenu::handle_input(PadBits pressed, std::uint32_t mouse_pressed) {
  return navigate(*this, pressed, mouse_pressed, false);
}

bool SlotMenu::hover() {
  return hover_items(items, selected, [](const MenuSlot&) { return true; });
}

void SlotMenu::warp_cursor() { warp_to_selected(*this); }

// --- ImagePanel ---

ImagePanel::ImagePanel(const char* name, float x, float y, bool unscaled) {
  float scale[2];
  viewport_scale(scale);
  if (unscaled) scale[0] = scale[1] = 1.0f;
  MenuFolder folder(name);
  sprite = optional_sprite(name, x, y, scale, false);
}

ImagePanel::~ImagePanel() { release(); }

void ImagePanel::release() { sprite.reset(); }

void ImagePanel::draw() { ::draw(sprite); }

// Any pressed bit closes the panel, not just the back key.
int ImagePanel::handle_input(PadBits pressed) { return pressed ? -1 : 0; }

// --- Screen utilities ---

CursorPoint get_cursor_point() {
  // Kept between calls, so without focus the last known point is returned and hover does not jump.
  static CursorPoint stored;
  if (EngineConfig::has_focus && Engine::input) {
    int x = 0;
    int y = 0;
    Engine::input->cursor_point(&x, &y);
    stored = {x, y};
  }
  return stored;
}

bool rect_on_screen(int cx, int cy, const HitRect& rect) {
  int w = 0;
  int h = 0;
  client(w, h);
  // Here the rectangle's place counts as well: HUD_NEXT_SPOT covers x 25 to 133 and y 855 to 936
  // at 1280 x 1024.
  return inside(cx, cy, px(rect.left, w), px(rect.top, h), px(rect.right - rect.left, w),
                px(rect.bottom - rect.top, h));
}

bool clicked_inside(int x, int y, const HitRect& rect) {
  if (!Engine::input || !(Engine::input->pad_pressed(0) & PAD_SELECT)) return false;
  return rect_on_screen(x, y, rect);
}

void format_clock_time(std::uint32_t hour, std::uint32_t minute, char out[16]) {
  // Expects an hour from 0 to 23: 0 gives 12 AM, 12 gives 12 PM, and 13 with minute 5 gives 1:05
  // PM. Minutes wrap at 60 without a carry into the hour.
  const char* half = hour < 12 ? "AM" : "PM";
  std::uint32_t h = hour % 12;
  if (h == 0) h = 12;
  std::snprintf(out, 16, "%u:%02u %s", h, minute % 60, half);
}

void format_file_time(std::uint64_t file_time, char out[16]) {
  constexpr std::uint64_t TICKS_PER_SECOND = 10000000;
  constexpr std::int64_t EPOCH_DIFFERENCE = 11644473600;  // 1601 to 1970, in seconds
  // File times count 100 ns ticks, so 116444736000000000 gives 0, the start of 1970. The
  // subtraction is signed, so earlier times come out negative instead of wrapping.
  std::time_t t =
      static_cast<std::time_t>(static_cast<std::int64_t>(file_time / TICKS_PER_SECOND) - EPOCH_DIFFERENCE);
  std::tm local{};
  // A time that cannot be converted shows as 12:00 AM.
  if (!localtime_r(&t, &local)) {
    format_clock_time(0, 0, out);
    return;
  }
  format_clock_time(static_cast<std::uint32_t>(local.tm_hour), static_cast<std::uint32_t>(local.tm_min), out);
}
