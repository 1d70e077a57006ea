// The widgets over the default asset tree, driven by scripted input over a
// fake client area: hit tests, hover, keyboard navigation, Enter against a
// click, the slider's steps and dragging, panels, and the time texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/sprite.h"
#include "game/interface/menu_set.h"
#include "game/interface/menus.h"
#include "interface_fixture.h"

using interface_test::Interface;
using test_support::InputFrame;

namespace {

// Real menus are built from the tables and fed one input frame at a time; after each frame the
// return code, the selection and the sound or slider value are compared. A return of 0 means
// nothing was activated, -1 means leave, and item n gives n + 1. The Interface has to be made
// first, because pictures, cursor and sound all go through it. State carries over from frame to
// frame and from one tape to the next, so the order of steps matters, and a key or button counts
// as pressed again only after a frame without it. Hit tests and time texts are called directly.
struct Point {
  int x, y;
  bool inside;
};

// The points lie on an edge and one pixel past it, so a change from truncation to rounding, or
// from inclusive to exclusive bounds, shows up here.
TEST(MenuHitTests, TruncatedInclusiveBoundsPerAlignment) {
  Interface ui(800, 600);
  auto main = build_button_menu(MENU_SET[MENU_MAIN]);
  auto event = build_button_menu(MENU_SET[MENU_CHOOSE_EVENT]);
  auto slots = build_slot_menu(MENU_SET[MENU_LOAD_GAME]);
  auto options = build_slider_menu(MENU_SET[MENU_OPTIONS]);
  struct Case {
    const char* what;
    // Gives buttons, slots and sliders one signature. The lambdas hold references to the menus
    // above, which live until the test ends.
    std::function<bool(int, int)> hit;
    std::vector<Point> points;
  } cases[] = {
      // Centred: x 400 - 156/2 .. +156, y 132 - 53/2 .. +53.
      {"centred button",
       [&](int x, int y) { return main->items[0]->hit_test(x, y); },
       {{322, 106, true},
        {321, 106, false},
        {478, 159, true},
        {479, 159, false},
        {400, 105, false},
        {400, 160, false}}},
      // Left-aligned: x 592 + trunc(-92.48) = 500, the left edge of R_EVENT applied.
      {"left-aligned button",
       [&](int x, int y) { return event->items[0]->hit_test(x, y); },
       {{500, 196, true},
        {499, 196, false},
        {700, 270, true},
        {700, 271, false},
        {700, 195, false},
        {781, 230, false}}},
      // Slot: x trunc((0.138 + 0) x 800) = 110, 507 wide; y 135 - 31, 63 high.
      {"slot",
       [&](int x, int y) { return slots->items[0]->hit_test(x, y); },
       {{110, 104, true}, {109, 104, false}, {617, 167, true}, {618, 167, false}, {617, 168, false}}},
      // Slider: from the knob's first place, x 179 .. 629, y 243 - 14 .. + 29.
      {"slider",
       [&](int x, int y) { return options->items[0]->hit_test(x, y); },
       {{179, 229, true}, {178, 229, false}, {629, 258, true}, {630, 258, false}, {629, 259, false}}},
  };
  for (const Case& c : cases)
    for (const Point& p : c.points)
      EXPECT_EQ(c.hit(p.x, p.y), p.inside) << c.what << " at " << p.x << "," << p.y;
}

TEST(MenuHitTests, ScreenRectanglesAndClicks) {
  Interface ui(800, 600);
  // HUD next spot: x 16 .. 83, y 501 .. 549.
  EXPECT_TRUE(rect_on_screen(16, 501, HUD_NEXT_SPOT));
  EXPECT_TRUE(rect_on_screen(50, 530, HUD_NEXT_SPOT));
  EXPECT_FALSE(rect_on_screen(15, 530, HUD_NEXT_SPOT));
  EXPECT_FALSE(rect_on_screen(50, 500, HUD_NEXT_SPOT));
  EXPECT_FALSE(rect_on_screen(90, 530, HUD_NEXT_SPOT));

  // This frame has no button down, which also makes the click in the next one a new press.
  ui.input.frame(InputFrame().at(50, 530));
  EXPECT_FALSE(clicked_inside(50, 530, HUD_NEXT_SPOT)) << "no select pressed";
  ui.input.frame(InputFrame().at(50, 530).click());
  EXPECT_TRUE(clicked_inside(50, 530, HUD_NEXT_SPOT));
  ui.input.frame(InputFrame().at(50, 530).click());
  EXPECT_FALSE(clicked_inside(50, 530, HUD_NEXT_SPOT)) << "a held button is not a new click";
}

TEST(MenuCursor, KeptWhileTheWindowHasNoFocus) {
  Interface ui(800, 600);
  ui.input.move_cursor(120, 340);
  CursorPoint p = get_cursor_point();
  EXPECT_EQ(p.x, 120);
  EXPECT_EQ(p.y, 340);
  // From here on the cursor moves, but get_cursor_point keeps returning the point it read while
  // the window had the focus.
  EngineConfig::has_focus = 0;
  ui.input.move_cursor(700, 10);
  p = get_cursor_point();
  EXPECT_EQ(p.x, 120);
  EXPECT_EQ(p.y, 340);
  // The flag is static and the destructor of Interface leaves it alone, so it is set back here;
  // the next read then follows the real cursor again.
  EngineConfig::has_focus = 1;
  EXPECT_EQ(get_cursor_point().x, 700);
}

// One frame of a button-menu tape: the input, then the result, the selection
// and whether the selection sound played.
struct Step {
  InputFrame in;
  // 0 for nothing, the item's index plus one when it is activated, -1 for back.
  int result;
  // The selection after the frame, so a hover or key move in the same frame is already in it.
  std::uint32_t selected;
  bool sound;
};

// Feeds a frame to the input first and then hands the menu the new presses, the order in which a
// press becomes visible. The menu is not reset, so a tape starts from whatever the one before it
// left.
void run_button_tape(Interface& ui, ButtonMenu& menu, const std::vector<Step>& tape, const char* what) {
  for (std::size_t i = 0; i < tape.size(); ++i) {
    ui.input.frame(tape[i].in);
    int r = menu.handle_input(ui.input.pad_pressed(0), ui.input.mouse_pressed());
    EXPECT_EQ(r, tape[i].result) << what << " frame " << i;
    EXPECT_EQ(menu.selected, tape[i].selected) << what << " frame " << i;
    // Asking also stops the sound, so it has to be asked once in each frame; otherwise a play from
    // one frame would be counted in a later one.
    EXPECT_EQ(ui.selection_sound_played(), tape[i].sound) << what << " frame " << i;
    // At most one item may be in the selected state, and it must be the one the index names. None
    // at all is allowed: a hidden item reached by keyboard has the index but may keep its state.
    for (std::uint32_t k = 0; k < menu.items.size(); ++k)
      if (menu.items[k]->state == ITEM_SELECTED) {
        EXPECT_EQ(k, menu.selected) << what << " frame " << i;
      }
  }
}

TEST(ButtonMenuTape, KeyboardWrapsAndStepsOverDisabledItemsOnly) {
  Interface ui(1024, 768);
  auto menu = build_button_menu(MENU_SET[MENU_MAIN]);
  ui.input.move_cursor(5, 5);  // over no item
  const InputFrame none, up = InputFrame().pad(PAD_UP), down = InputFrame().pad(PAD_DOWN);
  run_button_tape(ui, *menu,
                  {{up, 0, 5, true},     // from the first to the last
                   {none, 0, 5, false},  // nothing pressed, no item under the cursor
                   {down, 0, 0, true},   // from the last to the first
                   {none, 0, 0, false}},
                  "wrap");
  EXPECT_GE(ui.input.warps, 2) << "keyboard moves take the cursor along";
  // The cursor now stands on the first item's centre, 0.5 x 1024 = 512 and 0.2205 x 768 = 169.3,
  // cut to 169.
  CursorPoint p = get_cursor_point();
  EXPECT_EQ(p.x, 512);
  EXPECT_EQ(p.y, static_cast<int>(0.2205f * 768.0f));

  menu->set_item_state(1, ITEM_DISABLED);
  menu->set_item_state(2, ITEM_HIDDEN);
  // The last key move left the cursor on an item; it is taken away so that hovering plays no part
  // in the next tape.
  ui.input.move_cursor(5, 5);
  run_button_tape(ui, *menu,
                  {{down, 0, 2, false},  // over the disabled one onto the hidden one (not normal: no sound)
                   {none, 0, 2, false},
                   {up, 0, 0, true}},  // back over the disabled one
                  "disabled and hidden");

  // With no other item to stop at, the search comes back to item 0, which stays selected without a
  // sound.
  for (std::uint32_t i = 1; i < 6; ++i) menu->set_item_state(i, ITEM_DISABLED);
  ui.input.move_cursor(5, 5);
  run_button_tape(ui, *menu, {{down, 0, 0, false}, {none, 0, 0, false}, {up, 0, 0, false}},
                  "all others disabled");
  EXPECT_EQ(menu->get_item_state(0), ITEM_SELECTED);
}

TEST(ButtonMenuTape, EnterActivatesAnywhereAClickOnlyOnTheSelection) {
  Interface ui(1024, 768);
  auto menu = build_button_menu(MENU_SET[MENU_MAIN]);
  // The points come to (512, 169) and (513, 252) after truncation.
  CursorPoint on_first = interface_test::at(0.5f, 0.2205f, 1024, 768);
  CursorPoint on_second = interface_test::at(0.501f, 0.329f, 1024, 768);
  const InputFrame none;
  // A frame without at() leaves the cursor where it was, so the bare click after the hover falls
  // on item 1 and returns 2. In the last step hovering is handled before the click, so the item is
  // selected and activated within one frame.
  run_button_tape(
      ui, *menu,
      {{InputFrame().at(5, 5), 0, 0, false},
       {InputFrame().at(5, 5).pad(PAD_SELECT), 1, 0, false},  // Enter: the selected item
       {none, 0, 0, false},
       {InputFrame().at(5, 5).click(), 0, 0, false},  // a click beside every item
       {none, 0, 0, false},
       {InputFrame().at(on_second.x, on_second.y), 0, 1, true},  // hover selects, one sound
       {none, 0, 1, false},                                      // staying there: no sound
       {InputFrame().click(), 2, 1, false},                      // a click on the selection
       {InputFrame().at(on_first.x, on_first.y), 0, 0, true},
       {InputFrame().pad(PAD_BACK), -1, 0, false},
       {InputFrame().at(on_second.x, on_second.y).click(), 2, 1, true}},  // moved and clicked at once
      "enter and click");
}

TEST(ButtonMenuTape, HoverSkipsDisabledAndHiddenItems) {
  Interface ui(800, 600);
  auto menu = build_button_menu(MENU_SET[MENU_MAIN]);
  menu->set_item_state(1, ITEM_DISABLED);
  menu->set_item_state(2, ITEM_HIDDEN);
  CursorPoint disabled = interface_test::at(0.501f, 0.329f, 800, 600);
  CursorPoint hidden = interface_test::at(0.5f, 0.427f, 800, 600);
  CursorPoint normal = interface_test::at(0.5f, 0.53f, 800, 600);
  // The first two hovers land inside an item's area and still leave the selection at 0 without a
  // sound; only the normal item takes it.
  run_button_tape(ui, *menu,
                  {{InputFrame().at(disabled.x, disabled.y), 0, 0, false},
                   {InputFrame().at(hidden.x, hidden.y), 0, 0, false},
                   {InputFrame().at(normal.x, normal.y), 0, 3, true}},
                  "hover");
  // Losing the selection puts an item back to normal, while the disabled one is left as it was.
  EXPECT_EQ(menu->get_item_state(0), ITEM_NORMAL);
  EXPECT_EQ(menu->get_item_state(1), ITEM_DISABLED);
}

TEST(ButtonMenuTape, HorizontalMenusNavigateWithLeftAndRight) {
  Interface ui(800, 600);
  auto menu = build_button_menu(MENU_SET[MENU_CONFIRM_SAVE]);
  // Fatal, because the tape below makes sense only for a menu that moves with left and right.
  ASSERT_TRUE(menu->horizontal);
  ui.input.move_cursor(5, 5);
  // Down does nothing in a horizontal menu. Left from item 0 wraps to item 2, the last of three.
  run_button_tape(ui, *menu,
                  {{InputFrame().pad(PAD_RIGHT), 0, 1, true},
                   {InputFrame(), 0, 1, false},
                   {InputFrame().pad(PAD_DOWN), 0, 1, false},
                   {InputFrame(), 0, 1, false},
                   {InputFrame().pad(PAD_LEFT), 0, 0, true},
                   {InputFrame(), 0, 0, false},
                   {InputFrame().pad(PAD_LEFT), 0, 2, true}},
                  "horizontal");
}

TEST(ButtonMenu, StatesOutOfRange) {
  Interface ui(800, 600);
  auto menu = build_button_menu(MENU_SET[MENU_MAIN]);
  // An index past the end reads as hidden, and the two setters below ignore it without growing the
  // list.
  EXPECT_EQ(menu->get_item_state(99), ITEM_HIDDEN);
  menu->set_item_state(99, ITEM_DISABLED);
  menu->set_arrows_shown(99, true);
  EXPECT_EQ(menu->items.size(), 6u);

  auto rider = build_button_menu(MENU_SET[MENU_CHOOSE_RIDER]);
  for (std::uint32_t i = 0; i < rider->items.size(); ++i) {
    // Every item has both arrow sprites; arrows_shown alone decides which are visible, here the
    // first five.
    EXPECT_TRUE(rider->items[i]->arrow_left && rider->items[i]->arrow_right) << i;
    EXPECT_EQ(rider->items[i]->arrows_shown, i < 5) << i;
  }
  // Arrows sit 0.128 of the screen's width to either side of the item's x: 0.072 and 0.328 for x
  // 0.2.
  EXPECT_FLOAT_EQ(rider->items[0]->arrow_left->x, 0.2f - 0.128f);
  EXPECT_FLOAT_EQ(rider->items[0]->arrow_right->x, 0.2f + 0.128f);

  auto blank = build_button_menu(MENU_SET[MENU_BLANK]);
  EXPECT_TRUE(blank->items.empty());
  // With no items, moving and selecting must not index the list; the result is 0, yet back still
  // leaves.
  EXPECT_EQ(blank->handle_input(PAD_DOWN | PAD_SELECT, 0), 0);
  EXPECT_EQ(blank->handle_input(PAD_BACK, 0), -1);
  blank->draw();
}

struct SliderStep {
  InputFrame in;
  int result;
  std::uint32_t selected;
  float value;  // of item `of`
  // Chosen apart from the selection, so a step can watch item 0 while item 3 is selected.
  int of;
};

// Key steps are checked closely; tapes that set values from a cursor pass a wider tolerance, as
// whole pixels cannot hit a value exactly.
void run_slider_tape(Interface& ui, SliderMenu& menu, const std::vector<SliderStep>& tape, const char* what,
                     float tolerance = 1e-5f) {
  for (std::size_t i = 0; i < tape.size(); ++i) {
    ui.input.frame(tape[i].in);
    // The slider takes the held bits besides the new presses, since a drag goes on while nothing
    // is newly pressed.
    int r = menu.handle_input(ui.input.pad_pressed(0), ui.input.pad_bits(0));
    EXPECT_EQ(r, tape[i].result) << what << " frame " << i;
    EXPECT_EQ(menu.selected, tape[i].selected) << what << " frame " << i;
    EXPECT_NEAR(menu.get_value(static_cast<std::uint32_t>(tape[i].of)), tape[i].value, tolerance)
        << what << " frame " << i;
  }
}

TEST(SliderMenuTape, StepsOfFiveHundredthsClampedToTheEnds) {
  Interface ui(800, 600);
  auto menu = build_slider_menu(MENU_SET[MENU_OPTIONS]);
  ui.input.move_cursor(5, 5);
  // Both start less than one step from their end: 0.98 + 0.05 would be 1.03 and becomes 1, 0.03 -
  // 0.05 would be -0.02 and becomes 0.
  menu->set_value(0, 0.98f);
  menu->set_value(1, 0.03f);
  const InputFrame none, right = InputFrame().pad(PAD_RIGHT), left = InputFrame().pad(PAD_LEFT);
  run_slider_tape(ui, *menu,
                  {{right, 0, 0, 1.0f, 0},
                   {none, 0, 0, 1.0f, 0},
                   {right, 0, 0, 1.0f, 0},
                   {InputFrame().pad(PAD_DOWN), 0, 1, 0.03f, 1},
                   {left, 0, 1, 0.0f, 1},
                   {none, 0, 1, 0.0f, 1},
                   {left, 0, 1, 0.0f, 1},
                   {InputFrame().pad(PAD_UP), 0, 0, 1.0f, 0},
                   {InputFrame().pad(PAD_UP), 0, 0, 1.0f, 0},  // held: no new press
                   {none, 0, 0, 1.0f, 0},
                   {InputFrame().pad(PAD_UP), 0, 3, 1.0f, 0},  // wraps to back (no knob, still reached)
                   {InputFrame().pad(PAD_BACK), -1, 3, 1.0f, 0}},
                  "steps");
  EXPECT_FALSE(menu->items[3]->knob) << "the back item has no knob";
  EXPECT_FALSE(menu->drag_ready) << "leaving with back clears the drag-ready flag";
}

TEST(SliderMenuTape, DragsOnlyAfterTheButtonWasReleasedOnce) {
  Interface ui(800, 600);
  auto menu = build_slider_menu(MENU_SET[MENU_OPTIONS]);
  menu->set_value(0, 0.5f);
  // The music track: x from 0.53 x 800 = 424 to 0.764 x 800 = 611.2, at y 243.
  const int y = 243;
  // 0.25 x 187.2 = 46.8 is cut to 46, giving x 470. Read back, 46 / 187.2 is 0.2457, inside the
  // tolerance of 0.006.
  const int quarter = 424 + static_cast<int>(0.25f * 800.0f * (0.764f - 0.53f));
  // The button went down on the screen before the options opened.
  ui.input.frame(InputFrame().at(quarter, y).click());
  // The button is already down when the tape starts, so its first frames are a hold and not a
  // click. The frame without it is what makes dragging possible. At x 611 the value is 187 / 187.2
  // = 0.9989, close enough to 1.
  run_slider_tape(ui, *menu,
                  {{InputFrame().click(), 0, 0, 0.5f, 0},  // still held: no drag
                   {InputFrame().click(), 0, 0, 0.5f, 0},
                   {InputFrame(), 0, 0, 0.5f, 0},                     // released once
                   {InputFrame().click(), 0, 0, 0.25f, 0},            // a click sets it
                   {InputFrame().at(611, y).click(), 0, 0, 1.0f, 0},  // held and moved: a drag
                   {InputFrame().at(700, y).click(), 0, 0, 1.0f, 0},  // clamped
                   {InputFrame().at(424, y).click(), 0, 0, 0.0f, 0},
                   {InputFrame().at(424, 100).click(), 0, 0, 0.0f, 0}},  // off the item: no change
                  "drag", 0.006f);  // a pixel of travel is 1/187 of the value
}

TEST(SliderMenuTape, TheBackItemActivatesUnderTheCursorAndKeepsItsValue) {
  Interface ui(800, 600);
  auto menu = build_slider_menu(MENU_SET[MENU_OPTIONS]);
  // Back: knob place (0.467, 0.712), R_OKAY 70 x 32 from x 373.
  CursorPoint back{380, static_cast<int>(0.712f * 600.0f)};
  menu->set_value(3, 0.0f);
  // Hovering selects back, and the click then returns 4, its index 3 plus one.
  run_slider_tape(ui, *menu,
                  {{InputFrame().at(back.x, back.y), 0, 3, 0.0f, 3},  // hover selects it
                   {InputFrame().click(), 4, 3, 0.0f, 3}},
                  "back");
  EXPECT_FALSE(menu->drag_ready);
  // The answer is dropped on purpose: the call clears a sound still playing from the hover.
  ui.selection_sound_played();
  // A click on back while another item is selected sets no value from the
  // cursor (it has no travel) and does not leave.
  menu->items[3]->state = ITEM_NORMAL;
  // States and index are written directly, so they have to be changed together to keep the
  // selected item and the index in step.
  menu->items[0]->state = ITEM_SELECTED;
  menu->selected = 0;
  // Leaving cleared the flag; it is set again so that the click below is not turned down merely
  // for a button that was never released.
  menu->drag_ready = true;
  // A frame with the button up makes the following click a new press.
  ui.input.frame(InputFrame());
  ui.input.frame(InputFrame().at(back.x, back.y).click());
  EXPECT_EQ(menu->handle_input(ui.input.pad_pressed(0), ui.input.pad_bits(0)), 0);
  EXPECT_EQ(menu->get_value(3), 0.0f);
}

TEST(ImagePanel, AnyPressLeaves) {
  Interface ui(800, 600);
  auto panel = build_image_panel(MENU_SET[PANEL_LEADER_SMALL]);
  ASSERT_TRUE(panel->sprite);
  EXPECT_EQ(panel->handle_input(0), 0);
  for (PadBits b : {PAD_SELECT, PAD_BACK, PAD_AUX3, PAD_LEFT}) EXPECT_EQ(panel->handle_input(b), -1) << b;
  // After release the sprite is gone, and drawing the panel must still be harmless.
  panel->release();
  EXPECT_FALSE(panel->sprite);
  panel->draw();
}

// Hours 0 and 12 both read as 12, AM and PM. The hour has no leading zero but the minutes do, so
// 13 and 7 give "1:07 PM".
TEST(FileTime, TwelveHourClock) {
  struct Case {
    std::uint32_t hour, minute;
    const char* text;
  } cases[] = {{0, 5, "12:05 AM"},   {1, 0, "1:00 AM"},  {11, 59, "11:59 AM"},
               {12, 30, "12:30 PM"}, {13, 7, "1:07 PM"}, {23, 0, "11:00 PM"}};
  for (const Case& c : cases) {
    char out[16];
    format_clock_time(c.hour, c.minute, out);
    EXPECT_STREQ(out, c.text) << c.hour << ":" << c.minute;
  }
}

TEST(FileTime, FileTimesAreReadAsLocalTime) {
  const char* old = std::getenv("TZ");
  // Copied because setenv may overwrite the text that getenv points to; later the old pointer is
  // only tested for null.
  std::string kept = old ? old : "";
  // A fixed zone makes the expected text independent of the machine; tzset makes the C library
  // read the variable again.
  setenv("TZ", "UTC0", 1);
  tzset();
  // 2026-12-19 13:07:42 UTC.
  std::tm t{};
  // Years count from 1900 and months from 0, so 126 and 11 are December 2026.
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 19;
  t.tm_hour = 13;
  t.tm_min = 7;
  t.tm_sec = 42;
  // timegm reads the fields as UTC whatever TZ says, which mktime would not.
  std::uint64_t unix_seconds = static_cast<std::uint64_t>(timegm(&t));
  // File times count 100 ns ticks from 1601, which is 11644473600 seconds before the Unix epoch.
  // The added 1234567 ticks are about 0.12 s and must not change the text.
  std::uint64_t file_time = (unix_seconds + 11644473600ull) * 10000000ull + 1234567;
  char out[16];
  format_file_time(file_time, out);
  EXPECT_STREQ(out, "1:07 PM");
  // POSIX zone strings have the sign reversed, so the same instant now reads 13:07 + 5 h = 18:07.
  setenv("TZ", "UTC-5", 1);  // five hours east
  tzset();
  format_file_time(file_time, out);
  EXPECT_STREQ(out, "6:07 PM");
  // A variable that was not set before is removed again, not left behind empty.
  if (old) setenv("TZ", kept.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace
