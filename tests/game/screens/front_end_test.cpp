// The title and front-end screens run through the frame function on a fixed
// clock with taped input over the whole game: the logos and the loader
// behind them, the main menu's ways out, the stall with its variant arrows,
// the hair turn, the name entry and the options sliders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/sound.h"
#include "engine/platform/keys.h"
#include "engine/render/renderobject_humanoid.h"
#include "engine/system/base/engine.h"
#include "game/game_clock.h"
#include "game/game_context.h"
#include "game/interface/menu_set.h"
#include "game/interface/menus.h"
#include "game/ride/game_cameras.h"
#include "game/ride/horse.h"
#include "game/ride/rider.h"
#include "game/ride/scene_set.h"
#include "game/ride/texture_variants.h"
#include "game/screens/front_end.h"
#include "game/screens/loader.h"
#include "game/screens/screens.h"
#include "game/season/season_record.h"
#include "game/season/settings.h"
#include "tests/game/screens/screens_fixture.h"

using screens_test::Game;
using test_support::InputFrame;

namespace {

// Plays the screens one frame at a time with scripted input and reads the result from the game's
// globals: the screen state, the backdrop, the active camera, the menus, the settings and the
// season record. The FrontEnd fixture skips the logos and waits for the main menu; its helpers
// then turn a choice, a hover or a click into the frames it takes. A press is normally followed by
// a frame without it, so that the next press counts as new. Several tests write the screen state
// directly to enter a screen without walking there. Settings and season data outlive a test, so
// the fixture resets them on both sides.
constexpr int W = 1024;
constexpr int H = 768;

InputFrame pad(PadBits bits) { return InputFrame().pad(bits); }
// Nothing held: used between two presses so that the second one is seen as new.
InputFrame idle() { return InputFrame(); }
// A key as the keyboard gives it: its pad bit and the key itself.
InputFrame enter() { return InputFrame().pad(PAD_SELECT).hold({plt::VK_RETURN}); }
InputFrame escape() { return InputFrame().pad(PAD_BACK).hold({plt::VK_ESCAPE}); }

// Moves a menu's selection to an item without a frame.
void select_item(ButtonMenu* menu, std::uint32_t item) {
  // Sends only Down, so an item above the current one is reached by wrapping past the end. The
  // limit of 20 ends the loop if the item can't be selected.
  for (int i = 0; i < 20 && menu->selected != item; ++i) menu->handle_input(PAD_DOWN, 0);
  ASSERT_EQ(menu->selected, item);
}

// Hit rectangles are in fractions of the window. One from 0.25 to 0.75 across and 0.25 to 0.5 down
// gives the pixel (512, 288).
CursorPoint centre(const HitRect& r) {
  return {static_cast<int>((r.left + r.right) * 0.5f * W), static_cast<int>((r.top + r.bottom) * 0.5f * H)};
}
// Uses the row's own position, also a fraction of the window, as the place to point at.
CursorPoint item_point(const MenuRow* rows, int item) {
  return {static_cast<int>(rows[item].x * W), static_cast<int>(rows[item].y * H)};
}

// The game on its main menu, reached with a key held through the logos.
class FrontEnd : public testing::Test {
 protected:
  // The member game already exists here and stands on its first logo. The globals are put back to
  // defaults before any frame runs, so an earlier test can't colour this one.
  void SetUp() override {
    settings = DEFAULT_SETTINGS;
    reset_save_data();
    save_dirty = 0;
    // One frame for each of the three logos: a held key skips again on the next frame without
    // being let go.
    for (int i = 0; i < 3; ++i) g.frame(pad(PAD_AUX1));
    // Idle frames let the remaining loading finish; the limit turns a loader that never ends into
    // a failed assertion.
    for (int i = 0; i < 200 && g.state() != SCREEN_MAIN_MENU; ++i) g.frame();
    ASSERT_EQ(g.state(), SCREEN_MAIN_MENU);
  }
  void TearDown() override {
    settings = DEFAULT_SETTINGS;
    reset_save_data();
    save_dirty = 0;
  }

  // Moves the menu's selection to an item with Down presses from the top.
  void select_down(ButtonMenu* menu, std::uint32_t item) {
    // Each Down is followed by an idle frame, or the next one would be the same press still held.
    // It starts from the current selection, so callers that count on the top must be there
    // already.
    for (int i = 0; i < 12 && menu->selected != item; ++i) {
      g.frame(pad(PAD_DOWN));
      g.frame();
    }
    // Stops only this helper on failure, so callers check the screen state themselves afterwards.
    ASSERT_EQ(menu->selected, item);
  }
  // Chooses an item from the top with Down presses and Enter.
  void choose(ButtonMenu* menu, std::uint32_t item) {
    select_down(menu, item);
    g.frame(enter());
    // Lets Enter go and gives the newly entered screen a frame, so the caller sees the state two
    // frames after the selection.
    g.frame();
  }
  // The cursor moved over a point.
  void hover(CursorPoint p) { g.frame(InputFrame().at(p.x, p.y)); }
  // The cursor over a point, then a click there.
  void click(CursorPoint p) {
    // The hover comes first because the arrows act only for the selected row; the last frame
    // releases the button at the same point.
    g.frame(InputFrame().at(p.x, p.y));
    g.frame(InputFrame().at(p.x, p.y).click());
    g.frame(InputFrame().at(p.x, p.y));
  }
  void to_rider_screen() {
    choose(main_menu, 0);
    ASSERT_EQ(g.state(), SCREEN_CHOOSE_RIDER);
  }
  void to_horse_screen() {
    to_rider_screen();
    // Item 6 of the rider menu leads on to the stable.
    choose(choose_rider_menu, 6);
    ASSERT_EQ(g.state(), SCREEN_CHOOSE_HORSE);
  }

  // Built anew for each test, before SetUp, and destroyed after TearDown.
  Game g{W, H};
};

// Counts frames per logo with no input at all, so the timer alone moves the screens on. The limit
// of 500 keeps a stuck logo from hanging the run.
TEST(Logos, EachLastsTwoSecondsWhileTheLoaderStepsBehindIt) {
  Game g(W, H);
  // Taken before the first frame, to show later that loading went on during the logo.
  const std::uint32_t first_step = loader_step;
  int frames = 0;
  while (g.state() == SCREEN_LOGO_1 && frames < 500) {
    g.frame();
    ++frames;
  }
  // 16 ms frames: the first frame after 2.0 s of screen time moves on.
  EXPECT_EQ(frames, 126);
  EXPECT_EQ(g.state(), SCREEN_LOGO_2);
  // One loader step (or interface sound) per waiting frame.
  EXPECT_GT(loader_step, first_step);
  for (frames = 0; g.state() == SCREEN_LOGO_2 && frames < 500; ++frames) g.frame();
  EXPECT_EQ(frames, 126);
  for (frames = 0; g.state() == SCREEN_LOGO_3 && frames < 500; ++frames) g.frame();
  EXPECT_EQ(frames, 126);
  EXPECT_EQ(g.state(), SCREEN_LOADING);
  // The menu's scene is in place already while the state still says loading.
  EXPECT_EQ(backdrop_scene->descriptor, &SCENE_MAIN_MENU);
  // The loader finished behind the logos: the next frame shows the menu.
  g.frame();
  EXPECT_EQ(g.state(), SCREEN_MAIN_MENU);
}

// Runs the same input three times from a fresh game, once per logo, and checks both the next state
// and the scene loaded for it.
TEST(Logos, AHeldKeyOrANewMouseButtonSkipsEachLogo) {
  struct Case {
    const char* what;
    InputFrame in;
  };
  const Case cases[] = {
      {"pad bit", pad(PAD_AUX1)},
      {"arrow key", pad(PAD_DOWN).hold({plt::VK_DOWN})},
      {"space bar", InputFrame().hold({plt::VK_SPACE})},
      {"right button", InputFrame().at(10, 10).buttons(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game g(W, H);
    // Tells the button case from the key cases, since only the button needs a release between
    // logos.
    const bool mouse = c.in.mouse != 0;
    const SceneDescriptor* scenes[] = {&SCENE_LOGO2, &SCENE_LOGO3, &SCENE_MAIN_MENU};
    // Entry i is the state after skip i + 1; the third skip ends on the loading screen, whose
    // scene is the main menu's.
    const ScreenState states[] = {SCREEN_LOGO_2, SCREEN_LOGO_3, SCREEN_LOADING};
    for (int i = 0; i < 3; ++i) {
      // A mouse button counts once: it must be let go and pressed again.
      if (mouse && i > 0) g.frame();
      g.frame(c.in);
      EXPECT_EQ(g.state(), states[i]);
      EXPECT_EQ(backdrop_scene->descriptor, scenes[i]);
    }
  }
}

// The ten held frames last 160 ms, far below a logo's two seconds, so a change of screen here
// could come only from the button.
TEST(Logos, AButtonKeptDownDoesNotSkipTheNextLogo) {
  Game g(W, H);
  g.frame(InputFrame().at(10, 10).buttons(2));
  ASSERT_EQ(g.state(), SCREEN_LOGO_2);
  for (int i = 0; i < 10; ++i) g.frame(InputFrame().buttons(2));
  EXPECT_EQ(g.state(), SCREEN_LOGO_2);
}

TEST(Logos, TheFirstLogoShowsFourLegalLinesInBlack) {
  Game g(W, H);
  // Remembers how many draws were recorded before, so that only this frame's are searched.
  const std::size_t from = g.device().draws.size();
  g.frame();
  // The font's quads in opaque black: one per letter of the lines.
  std::size_t black_quads = 0;
  for (std::size_t i = from; i < g.device().draws.size(); ++i) {
    const auto& d = g.device().draws[i];
    // The font's vertices are 28 bytes long; draws with another stride are passed over.
    if (d.stride != 28) continue;
    // A letter is two triangles, six vertices or 168 bytes, so each step lands on the first vertex
    // of the next quad.
    for (std::size_t q = 0; q + 6 * 28 <= d.vertices.size(); q += 6 * 28) {
      std::uint32_t colour;
      // The colour sits 16 bytes into the vertex. It is copied out because a byte array promises
      // no alignment for a 32-bit read.
      std::memcpy(&colour, &d.vertices[q + 16], 4);
      if (colour == 0xFF000000u) ++black_quads;
    }
  }
  std::size_t letters = 0;
  // Spaces are left out of the count because they draw no quad: "a b" would add two.
  for (const char* line : LEGAL_LINES)
    for (const char* c = line; *c; ++c) letters += *c != ' ';
  EXPECT_EQ(black_quads, letters);
  for (const char* line : LEGAL_LINES) EXPECT_LT(std::strlen(line), 64u);
}

// With unsaved changes, leaving for a new or loaded game or quitting passes through the save
// question, which must remember where to go next. Cases with a null text expect no question and
// skip those checks.
TEST_F(FrontEnd, MainMenuChoicesLeadToTheirScreens) {
  struct Case {
    std::uint32_t item;
    bool dirty;
    ScreenState after;
    ScreenState pending;  // for the save question
    const char* text;
  };
  const Case cases[] = {
      {0, false, SCREEN_CHOOSE_RIDER, SCREEN_LOADING, nullptr},
      {0, true, SCREEN_CONFIRM_SAVE, SCREEN_NEW_GAME, "Current Game has not been saved."},
      {1, false, SCREEN_LOAD_GAME, SCREEN_LOADING, nullptr},
      {1, true, SCREEN_CONFIRM_SAVE, SCREEN_REFRESH_LOAD_LIST, "Current Game has not been saved."},
      {2, false, SCREEN_SCRAPBOOK, SCREEN_LOADING, nullptr},
      {3, false, SCREEN_OPTIONS, SCREEN_LOADING, nullptr},
      {5, true, SCREEN_CONFIRM_SAVE, SCREEN_QUIT, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << (c.dirty ? " unsaved" : ""));
    // The previous case ended on another screen, so the state, scene and selection are put back by
    // hand.
    game_context.screen_state = SCREEN_MAIN_MENU;
    backdrop_scene->load(&SCENE_MAIN_MENU);
    select_item(main_menu, 0);
    save_dirty = c.dirty ? 1 : 0;
    // Neutral values that no checked case expects, so a value left by the case before can't make a
    // check pass.
    confirm_next_state = SCREEN_LOADING;
    return_state = SCREEN_LOADING;
    choose(main_menu, c.item);
    EXPECT_EQ(g.state(), c.after);
    if (c.text) {
      EXPECT_EQ(confirm_next_state, c.pending);
      EXPECT_STREQ(confirm_text, c.text);
    }
    if (c.after == SCREEN_SCRAPBOOK) {
      EXPECT_EQ(backdrop_scene->descriptor, &SCENE_DESK);
      EXPECT_EQ(return_state, SCREEN_MAIN_MENU);
      EXPECT_EQ(active_camera, scrapbook_camera);
      EXPECT_EQ(scrapbook_menu->selected, 0u);
    }
    if (c.after == SCREEN_OPTIONS || c.after == SCREEN_LOAD_GAME) {
      EXPECT_EQ(return_state, SCREEN_MAIN_MENU);
    }
  }
}

// The fixture leaves nothing unsaved, so quitting goes straight through without the save question
// of the table above.
TEST_F(FrontEnd, QuitAsksTheMainLoopToStop) {
  click(item_point(MAIN_MENU_ROWS, 5));
  EXPECT_EQ(g.state(), SCREEN_QUIT);
  EXPECT_EQ(quit_requested, 1);
}

// Escape is pressed three times with releases between, to show that repeated presses do not add up
// to a quit.
TEST_F(FrontEnd, BackOnTheMainMenuQuitsOnlyInDeveloperMode) {
  for (int i = 0; i < 3; ++i) {
    g.frame(escape());
    g.frame();
  }
  EXPECT_EQ(g.state(), SCREEN_MAIN_MENU);
  developer_mode = 1;
  g.frame(escape());
  EXPECT_EQ(g.state(), SCREEN_QUIT);
  // The fixture does not reset this flag. The check above is an EXPECT, so this line runs even
  // when it fails.
  developer_mode = 0;
}

TEST_F(FrontEnd, ReplayIsAvailableOnlyWhileTheSeasonNamesOne) {
  // The item's state is worked out while a frame runs, so each change of the name needs a frame
  // before it is read.
  g.frame();
  EXPECT_EQ(main_menu->get_item_state(4), ITEM_DISABLED);
  // The test sets just the name and makes no such file, so the name alone enables the item.
  std::snprintf(save_data.replay_name, sizeof save_data.replay_name, "%s",
                "Emily_Rainbow_03142004153005.rpl");
  g.frame();
  EXPECT_EQ(main_menu->get_item_state(4), ITEM_NORMAL);
  save_data.replay_name[0] = 0;
  g.frame();
  EXPECT_EQ(main_menu->get_item_state(4), ITEM_DISABLED);
}

// Old results and an old portrait are planted first, to show that they are cleared while the names
// on the rider and the horse are carried into the new season.
TEST_F(FrontEnd, NewGameStartsAClearedSeasonWithTheFiguresNamesInTheStall) {
  save_data.events[3].tries = 2;
  std::snprintf(save_data.portrait_name, sizeof save_data.portrait_name, "%s", "captures\\old");
  std::snprintf(player_rider->name, RIDER_NAME_SIZE, "%s", "Anna");
  std::snprintf(player_horse->name, HORSE_NAME_SIZE, "%s", "Comet");
  click(item_point(MAIN_MENU_ROWS, 0));
  EXPECT_EQ(g.state(), SCREEN_CHOOSE_RIDER);
  EXPECT_STREQ(save_data.rider_name, "Anna");
  EXPECT_STREQ(save_data.horse_name, "Comet");
  EXPECT_EQ(save_data.events[3].tries, 0u);
  EXPECT_EQ(save_data.portrait_name[0], 0);
  EXPECT_EQ(backdrop_scene->descriptor, &SCENE_STALL);
  EXPECT_EQ(active_camera, stall_camera);
  // Tack off in the stall; the names can still be changed.
  EXPECT_EQ(player_horse->render_object->get_material_visible("Rein01"), 0);
  // Follows from the cleared portrait name: once a portrait is named, this item is disabled.
  EXPECT_EQ(choose_rider_menu->get_item_state(5), ITEM_NORMAL);
}

// Walks each row through one path that crosses both ends. With five variants it goes 0, 4, 0, 1
// with the arrows, then 0 and 1 with the keys.
TEST_F(FrontEnd, RiderVariantsStepByKeysAndByTheArrowsOfEachRow) {
  to_rider_screen();
  for (std::uint32_t row = 0; row < RIDER_PART_COUNT; ++row) {
    SCOPED_TRACE(testing::Message() << "row " << row);
    const TextureVariantSet* set = player_rider->parts[row].get();
    ASSERT_NE(set, nullptr);
    const std::uint32_t count = set->get_count();
    // With more than two variants, 0, 1 and the last are all different, so a step the wrong way
    // can't give the right number.
    ASSERT_GT(count, 2u);
    // An arrow beside a row that is not selected does nothing.
    const std::uint32_t other = (row + 1) % RIDER_PART_COUNT;
    hover(item_point(CHOOSE_RIDER_ROWS, static_cast<int>(other)));
    // The cursor on an arrow does not select the row beside it, so the selection is still the
    // other row and the click has no effect.
    click(centre(CHOOSE_RIDER_LEFT_ARROWS[row]));
    EXPECT_EQ(player_rider->get_part_variant(row), 0u);
    // The row selected, its arrows step it, wrapping at both ends.
    hover(item_point(CHOOSE_RIDER_ROWS, static_cast<int>(row)));
    ASSERT_EQ(choose_rider_menu->selected, row);
    click(centre(CHOOSE_RIDER_LEFT_ARROWS[row]));
    EXPECT_EQ(player_rider->get_part_variant(row), count - 1);
    click(centre(CHOOSE_RIDER_RIGHT_ARROWS[row]));
    // Two steps right from the last variant: the first wraps to 0, the second reaches 1.
    click(centre(CHOOSE_RIDER_RIGHT_ARROWS[row]));
    EXPECT_EQ(player_rider->get_part_variant(row), 1u);
    g.frame(pad(PAD_LEFT));
    g.frame();
    EXPECT_EQ(player_rider->get_part_variant(row), 0u);
    g.frame(pad(PAD_RIGHT));
    g.frame();
    EXPECT_EQ(player_rider->get_part_variant(row), 1u);
    EXPECT_EQ(g.state(), SCREEN_CHOOSE_RIDER);
  }
}

TEST_F(FrontEnd, TheHairRowTurnsTheRiderAwayAndBackAfterAnyWayOut) {
  to_rider_screen();
  RenderObject* model = player_rider->render_object.get();
  ASSERT_NE(model, nullptr);
  // Copied before any turn. Later poses are compared with this one, so a turn that piled up over
  // several visits would show.
  const Quaternion standing = model->orientation;
  // Exact comparison works because -0.25 and 0.5 have exact float values and the position is set,
  // not approached.
  auto turned = [&] { return model->position.x == -0.25f && model->position.y == 0.5f; };
  auto facing = [&] {
    const Quaternion& q = model->orientation;
    // The same rotation (q or -q).
    const float dot = q.x * standing.x + q.y * standing.y + q.z * standing.z + q.w * standing.w;
    // The dot product of two unit quaternions is 1 for q and -1 for -q, which stand for the same
    // rotation, so the absolute value is compared with 1.
    return std::fabs(std::fabs(dot) - 1.0f) < 1e-4f && model->position.x == 0.0f && model->position.y == 0.0f;
  };

  select_down(choose_rider_menu, 1);
  g.frame();
  EXPECT_TRUE(turned());
  select_down(choose_rider_menu, 2);
  g.frame();
  EXPECT_TRUE(facing());
  // Passes row 3 on the way to row 4; neither is the hair row, so the rider must not move.
  select_down(choose_rider_menu, 4);  // between two other rows: nothing
  EXPECT_TRUE(facing());

  // Leaving with Escape while on "hair", then a new season: the rider is
  // posed afresh and turns away again for the row still selected.
  for (int i = 0; i < 4; ++i) {
    g.frame(pad(PAD_UP));
    g.frame();
  }
  ASSERT_EQ(choose_rider_menu->selected, 0u);
  g.frame(pad(PAD_DOWN));
  g.frame();
  ASSERT_TRUE(turned());
  g.frame(escape());
  g.frame();
  ASSERT_EQ(g.state(), SCREEN_MAIN_MENU);
  choose(main_menu, 0);
  ASSERT_EQ(g.state(), SCREEN_CHOOSE_RIDER);
  // The menu keeps its selection while another screen is up. No row change happens on entering,
  // yet the rider has to be turned for the row already selected.
  ASSERT_EQ(choose_rider_menu->selected, 1u);
  g.frame();
  EXPECT_TRUE(turned());
  g.frame(pad(PAD_DOWN));
  g.frame();
  EXPECT_TRUE(facing());
}

// The same key has two targets: the main menu while the season has no portrait name, the hub once
// it has one.
TEST_F(FrontEnd, BackFromTheRiderGoesToTheHubOnceThePortraitExists) {
  to_rider_screen();
  g.frame(escape());
  EXPECT_EQ(g.state(), SCREEN_MAIN_MENU);
  EXPECT_EQ(backdrop_scene->descriptor, &SCENE_MAIN_MENU);

  // From the hub's stables, with the season's portrait taken.
  std::snprintf(save_data.portrait_name, sizeof save_data.portrait_name, "%s", "captures\\Emily_Rainbow_1");
  // Selects the name item while it is still enabled, to see what happens to the selection when it
  // is then disabled.
  select_item(choose_rider_menu, 5);
  // Entering at this state keeps the portrait name just set; choosing a new game on the main menu
  // would have cleared it.
  game_context.screen_state = SCREEN_NEW_GAME_SETUP;
  g.frame();
  ASSERT_EQ(g.state(), SCREEN_CHOOSE_RIDER);
  // The name item is off and the selection moved up from it.
  EXPECT_EQ(choose_rider_menu->get_item_state(5), ITEM_DISABLED);
  EXPECT_EQ(choose_rider_menu->selected, 4u);
  // Row 8 is the way back, used here by mouse where the first half used Escape.
  click(item_point(CHOOSE_RIDER_ROWS, 8));
  EXPECT_EQ(g.state(), SCREEN_PAUSE_MENU);
}

// Goes to the stable and back, then on to the event menu, checking that scene, camera and tack
// change along with the state.
TEST_F(FrontEnd, StableAndRideLeaveTheRiderScreen) {
  to_horse_screen();
  EXPECT_EQ(backdrop_scene->descriptor, &SCENE_STALL2);
  EXPECT_EQ(active_camera, stall2_camera);
  EXPECT_EQ(choose_horse_menu->get_item_state(4), ITEM_NORMAL);
  g.frame(escape());
  EXPECT_EQ(g.state(), SCREEN_CHOOSE_RIDER);
  EXPECT_EQ(backdrop_scene->descriptor, &SCENE_STALL);
  EXPECT_EQ(active_camera, stall_camera);
  // Lets Escape go before the next key.
  g.frame();

  // "hoofbeat": mounted, tack on, the event menu next.
  select_item(choose_rider_menu, 7);
  g.frame(enter());
  EXPECT_EQ(g.state(), SCREEN_CHOOSE_EVENT);
  EXPECT_EQ(active_camera, stall2_camera);
  // The stall hides the tack, so mounting has to show it again on both models, the horse's and the
  // rider's.
  EXPECT_EQ(player_horse->render_object->get_material_visible("Rein01"), 1);
  EXPECT_EQ(player_rider->render_object->get_material_visible("saddle01"), 1);
}

// Checks both edges in both conditions: locked, 0 steps back to 9 and 9 on to 0; unlocked, 9 goes
// on to 10 and the wrap moves to the last coat.
TEST_F(FrontEnd, CoatsWrapWithinTheFirstTenUntilTheExtraCoatsAreUnlocked) {
  to_horse_screen();
  TextureVariantSet* coat = player_horse->tack[TACK_COAT].get();
  ASSERT_NE(coat, nullptr);
  // Needs at least one coat beyond the free choice, or the locked and unlocked cases could not
  // differ.
  ASSERT_GT(coat->get_count(), COAT_CHOICES);
  struct Case {
    bool unlocked;
    std::uint32_t from;
    bool next;
    std::uint32_t to;
  };
  const Case cases[] = {
      {false, 0, false, 9},
      {false, 9, true, 0},
      {false, 4, true, 5},
      {false, 4, false, 3},
      {true, 0, false, coat->get_count() - 1},
      {true, 9, true, 10},
      {true, coat->get_count() - 1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << (c.next ? " next" : " previous")
                                    << (c.unlocked ? " unlocked" : ""));
    settings.extra_coats_unlocked = c.unlocked ? 1 : 0;
    // Sets the start directly, without the menu, so each case stands alone.
    coat->select(c.from);
    // Selects the coat row, since an arrow works only for the selected row.
    hover(item_point(CHOOSE_HORSE_ROWS, 0));
    click(centre(c.next ? CHOOSE_HORSE_RIGHT_ARROWS[0] : CHOOSE_HORSE_LEFT_ARROWS[0]));
    EXPECT_EQ(coat->get_current(), c.to);
  }
}

TEST_F(FrontEnd, HorseTackStepsByKeysAndArrowsAndTheTailFollows) {
  to_horse_screen();
  // Starts at 1 because row 0, the coat, has its own wrapping rules and its own test. Each row is
  // stepped to 1 and back to 0.
  for (std::uint32_t row = 1; row < 4; ++row) {
    SCOPED_TRACE(testing::Message() << "row " << row);
    const TextureVariantSet* set = player_horse->tack[row].get();
    ASSERT_NE(set, nullptr);
    hover(item_point(CHOOSE_HORSE_ROWS, static_cast<int>(row)));
    click(centre(CHOOSE_HORSE_RIGHT_ARROWS[row]));
    EXPECT_EQ(choose_horse_menu->selected, row);
    EXPECT_EQ(set->get_current(), 1u);
    g.frame(pad(PAD_LEFT));
    g.frame();
    EXPECT_EQ(set->get_current(), 0u);
  }
  // The tail depends on two choices. The coat is put at 3 and the mane steps from 0 to 1, so the
  // tail must be the variant for the pair (3, 1).
  player_horse->tack[TACK_COAT]->select(3);
  hover(item_point(CHOOSE_HORSE_ROWS, TACK_MANE));
  click(centre(CHOOSE_HORSE_RIGHT_ARROWS[TACK_MANE]));
  EXPECT_EQ(player_horse->get_tack_variant(TACK_TAIL), tail_variant_index(3, 1));
}

TEST_F(FrontEnd, GroomAndBackLeaveTheHorseScreen) {
  to_horse_screen();
  choose(choose_horse_menu, 5);
  EXPECT_EQ(g.state(), SCREEN_GROOM);
  EXPECT_FLOAT_EQ(stall2_camera->heading, 55.0f);
  // Entering the grooming screen turned the camera to 55. The test goes back by writing the state,
  // which does not turn it, so the heading is restored by hand.
  stall2_camera->set_heading(40.0f);

  game_context.screen_state = SCREEN_CHOOSE_HORSE;
  click(item_point(CHOOSE_HORSE_ROWS, 7));
  EXPECT_EQ(g.state(), SCREEN_CHOOSE_RIDER);
  // Returns to the horse screen by state alone to try its other way out, item 6, with the pad bit
  // and no key.
  game_context.screen_state = SCREEN_CHOOSE_HORSE;
  select_item(choose_horse_menu, 6);
  g.frame();
  g.frame(pad(PAD_SELECT));
  EXPECT_EQ(g.state(), SCREEN_CHOOSE_EVENT);
}

// Each case plays a tape onto a known name. "Emily" loses its y and gains "ie"; "Ann3 Lee" loses
// the digit and is added to the end; Escape drops what was typed.
TEST_F(FrontEnd, NamesAreAcceptedByEnterOrOkAndKeptOnEscape) {
  struct Case {
    bool horse;
    std::vector<InputFrame> tape;
    const char* name;
  };
  const Case cases[] = {
      {false, {InputFrame().hold({plt::VK_BACK}), idle(), InputFrame().type("ie"), enter()}, "Emilie"},
      {true, {InputFrame().type("xyz"), escape()}, "Rainbow"},
      {true, {InputFrame().hold({plt::VK_BACK}), idle(), InputFrame().type("s")}, "Rainbos"},  // ok clicked
      {false, {InputFrame().type("Ann3 Lee"), enter()}, "EmilyAnn Lee"},
  };
  to_horse_screen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both names are put back for each case, because the one before may have changed them.
    std::snprintf(player_rider->name, RIDER_NAME_SIZE, "%s", "Emily");
    std::snprintf(player_horse->name, HORSE_NAME_SIZE, "%s", "Rainbow");
    ButtonMenu* menu = c.horse ? choose_horse_menu : choose_rider_menu;
    const ScreenState from = c.horse ? SCREEN_CHOOSE_HORSE : SCREEN_CHOOSE_RIDER;
    game_context.screen_state = from;
    // The name item is 4 on the horse menu and 5 on the rider menu.
    select_item(menu, c.horse ? 4 : 5);
    g.frame();
    g.frame(enter());
    ASSERT_EQ(g.state(), SCREEN_CHANGE_NAME);
    EXPECT_EQ(return_state, from);
    // Lets go of the Enter that opened the screen, so that an Enter on the tape is a new press.
    g.frame();
    for (const InputFrame& f : c.tape) g.frame(f);
    // A tape without Enter or Escape leaves the name screen open; that case is finished by a click
    // on ok.
    if (g.state() == SCREEN_CHANGE_NAME) click(item_point(CHANGE_NAME_ROWS, 0));
    EXPECT_EQ(g.state(), from);
    EXPECT_STREQ(c.horse ? player_horse->name : player_rider->name, c.name);
  }
}

// Follows the values from the file to the sliders, from the sliders to the sound and the display,
// and back to the file when the screen is left.
TEST_F(FrontEnd, OptionsSlidersSetVolumesAndGammaLiveAndAreWrittenOnBack) {
  // A file from an earlier session; the unlock earned since is kept.
  {
    // Music, effects and gamma differ from each other, so a mix-up between sliders would show. The
    // unlock is 0 here and 1 in memory.
    Settings old{0.25f, 0.75f, 0.5f, 0};
    std::uint8_t bytes[SETTINGS_SIZE];
    encode_settings(old, bytes);
    // The unnamed stream closes at the end of this statement, so the bytes are on file before the
    // options screen reads them.
    std::ofstream("config.prf", std::ios::binary).write(reinterpret_cast<const char*>(bytes), SETTINGS_SIZE);
  }
  settings.extra_coats_unlocked = 1;
  choose(main_menu, 3);
  ASSERT_EQ(g.state(), SCREEN_OPTIONS);
  EXPECT_FLOAT_EQ(options_menu->get_value(0), 0.25f);
  EXPECT_FLOAT_EQ(options_menu->get_value(1), 0.75f);
  EXPECT_FLOAT_EQ(options_menu->get_value(2), 0.5f);

  // Starts a sound in slot 0, so that there is a buffer whose volume can be seen to follow the
  // slider.
  game_context.sound->play_looped(0, 0);
  g.frame(pad(PAD_RIGHT));  // music up a step
  g.frame();
  // One step is 0.05, so 0.25 becomes 0.3.
  EXPECT_FLOAT_EQ(settings.music_volume, 0.3f);
  EXPECT_EQ(screens_test::context_sound()->buffer(0)->volume(), volume_to_level(0.3f));
  for (int i = 0; i < 2; ++i) {  // down to gamma
    g.frame(pad(PAD_DOWN));
    g.frame();
  }
  ASSERT_EQ(options_menu->selected, 2u);
  for (int i = 0; i < 4; ++i) {
    g.frame(pad(PAD_LEFT));
    g.frame();
  }
  // Four steps down from 0.5. The tolerance allows for rounding in the repeated steps.
  EXPECT_NEAR(settings.gamma, 0.3f, 1e-5f);
  std::uint16_t ramp[3][GAMMA_RAMP_SIZE];
  compute_gamma_ramp(settings.gamma, ramp);
  // Compares the last entry of the first channel, to show that the display got the new ramp before
  // the screen was left.
  EXPECT_EQ(g.device().gamma_ramp()[0][255], ramp[0][255]);
  // A click on the effects slider's track sets it from the cursor.
  g.frame(InputFrame().at(static_cast<int>(0.647f * W), static_cast<int>(0.492f * H)));
  g.frame(InputFrame().click());
  g.frame(InputFrame().buttons(0));
  // The cursor falls on whole pixels: 0.647 of 1024 is 662.5, cut to 662. The value read from the
  // track is therefore only close to 0.5.
  EXPECT_NEAR(settings.effects_volume, 0.5f, 0.01f);

  g.frame(escape());
  EXPECT_EQ(g.state(), SCREEN_MAIN_MENU);
  std::ifstream in("config.prf", std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), SETTINGS_SIZE);
  Settings written;
  decode_settings(bytes.data(), SETTINGS_SIZE, written);
  // Compares with the live settings and not with fixed numbers, as the effects value came from a
  // pixel.
  EXPECT_FLOAT_EQ(written.music_volume, settings.music_volume);
  EXPECT_FLOAT_EQ(written.effects_volume, settings.effects_volume);
  EXPECT_FLOAT_EQ(written.gamma, settings.gamma);
  // Reading the older file on entry must not undo the unlock held in memory.
  EXPECT_EQ(written.extra_coats_unlocked, 1);
}

TEST_F(FrontEnd, OptionsFromTheHubReturnThereByTheBackButton) {
  for (bool mouse : {false, true}) {
    SCOPED_TRACE(mouse ? "mouse" : "keys");
    // Removes the file for each pass, so that finding it later proves this pass wrote it.
    std::filesystem::remove("config.prf");
    game_context.screen_state = SCREEN_OPTIONS;
    // Back goes to the state stored here, which stands in for a visit from the hub.
    return_state = SCREEN_PAUSE_MENU;
    if (mouse) {
      click({static_cast<int>(0.5f * W), static_cast<int>(0.712f * H)});
    } else {
      for (int i = 0; i < 3; ++i) {
        g.frame(pad(PAD_DOWN));
        g.frame();
      }
      ASSERT_EQ(options_menu->selected, 3u);
      g.frame(enter());
    }
    EXPECT_EQ(g.state(), SCREEN_PAUSE_MENU);
    EXPECT_TRUE(std::filesystem::exists("config.prf"));
    // Moves the selection off the back item after the keyboard pass, so the mouse pass can't
    // succeed on a selection left over.
    options_menu->handle_input(PAD_UP, 0);
    g.frame();
  }
}

}  // namespace
