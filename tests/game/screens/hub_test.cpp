// The season hub and the save screens run through the frame function on a
// fixed clock with taped input, in a scratch current folder: saving, the
// load list, loading, deleting, a failed save and the overwrite order; the
// event menu's one-frame delay and the won-season rule.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/file/file_system.h"
#include "engine/platform/local_time.h"
#include "engine/system/base/engine.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/game_context.h"
#include "game/interface/menu_set.h"
#include "game/interface/menus.h"
#include "engine/render/renderobject_humanoid.h"
#include "game/ride/horse.h"
#include "game/ride/rider.h"
#include "game/screens/hub.h"
#include "game/screens/loader.h"
#include "game/screens/screens.h"
#include "game/season/save_files.h"
#include "game/season/season_record.h"
#include "game/season/settings.h"
#include "tests/game/interface/interface_fixture.h"
#include "tests/game/screens/screens_fixture.h"

namespace fs = std::filesystem;
using test_support::InputFrame;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// 14 March 2004, 15:30:05.
plt::LocalTime fixed_time() { return {2004, 3, 14, 15, 30, 5}; }
plt::LocalTime a_minute_later() { return {2004, 3, 14, 15, 31, 5}; }
constexpr const char* STAMPED_SAVE = "Emily_Rainbow_03142004153005.dat";

// The C-runtime file system, with writes refused while `refuse_writes` is set.
class FlakyFileSystem : public PltFileSystem {
 public:
  File* open(const char* name, const char* mode) override {
    if (refuse_writes && mode && std::strpbrk(mode, "wa+")) return nullptr;
    return PltFileSystem::open(name, mode);
  }
  bool refuse_writes = false;
};

// One taped frame and the state expected after it.
struct Step {
  InputFrame in;
  ScreenState after;
};

InputFrame idle() { return InputFrame(); }

std::size_t letters(const char* text) {
  std::size_t n = 0;
  for (const char* c = text; *c; ++c) n += *c != ' ';
  return n;
}
InputFrame pad(PadBits bits) { return InputFrame().pad(bits); }

// Taped frames, menu moves and clicks over a game's frame function.
class Taped : public testing::Test {
 protected:
  static constexpr int W = 1024;
  static constexpr int H = 768;

  // Enters a screen with nothing held.
  void start(ScreenState state) {
    input().frame(idle());
    game_context.screen_state = state;
    if (game_context.clock) game_context.clock->restart();
  }
  // One frame of the game with this input.
  virtual void frame(const InputFrame& in) = 0;
  virtual test_support::ScriptedInput& input() = 0;
  void play(const std::vector<Step>& tape) {
    for (std::size_t i = 0; i < tape.size(); ++i) {
      frame(tape[i].in);
      ASSERT_EQ(game_context.screen_state, tape[i].after) << "after step " << i;
    }
  }
  // Presses then releases: one menu move or choice.
  void press(PadBits bits, ScreenState after) { play({{pad(bits), after}, {idle(), after}}); }
  // Presses up or down until item i of a vertical menu is selected
  // (disabled items are passed over). A move warps the cursor onto the item,
  // so the hover of the frames that follow keeps it.
  template <typename Menu>
  void move_to(const Menu& menu, std::uint32_t i, bool horizontal = false) {
    ScreenState here = static_cast<ScreenState>(game_context.screen_state);
    const PadBits forward = horizontal ? PAD_RIGHT : PAD_DOWN;
    const PadBits back = horizontal ? PAD_LEFT : PAD_UP;
    for (std::size_t n = 0; n < menu.items.size() && menu.selected != i; ++n)
      press(menu.selected < i ? forward : back, here);
    ASSERT_EQ(menu.selected, i);
  }
  void move_to(const ButtonMenu& menu, std::uint32_t i) { move_to<ButtonMenu>(menu, i, menu.horizontal); }
  // Idle frames until the state changes (at most `limit`); the frames run.
  int wait_for_change(int limit) {
    std::uint32_t from = game_context.screen_state;
    for (int i = 1; i <= limit; ++i) {
      frame(idle());
      if (game_context.screen_state != from) return i;
    }
    return -1;
  }

  // A point of the client area on item i of a menu and on no other item.
  template <typename Menu>
  CursorPoint spot(const Menu& menu, std::uint32_t i) {
    for (int y = 1; y < H; y += 3)
      for (int x = 1; x < W; x += 3) {
        if (!menu.items[i]->hit_test(x, y)) continue;
        bool alone = true;
        for (std::uint32_t j = 0; j < menu.items.size() && alone; ++j)
          alone = j == i || !menu.items[j]->hit_test(x, y);
        if (alone) return {x, y};
      }
    ADD_FAILURE() << "no spot for item " << i;
    return {};
  }
  // Moves onto item i (the hover selects it), then clicks it.
  template <typename Menu>
  void click(const Menu& menu, std::uint32_t i, ScreenState after) {
    CursorPoint p = spot(menu, i);
    ScreenState here = static_cast<ScreenState>(game_context.screen_state);
    play({{InputFrame().at(p.x, p.y), here}, {InputFrame().at(p.x, p.y).click(), after}, {idle(), after}});
  }
};

// The hub's screens alone: their menus built over the tree's pictures in a
// scratch folder, the loader's other objects absent.
class HubScreens : public Taped {
 protected:
  void SetUp() override {
    folder.link("interface");
    folder.link("audio");
    Engine::file_system = &files;
    plt::set_local_time_source(fixed_time);
    clock = std::make_unique<GameClock>();
    clock->release();  // without a timer every frame is a 0.1 s step
    game_context.clock = clock.get();
    ui.input.step_on_poll = true;
    build(menus.pause, MENU_PAUSE, pause_menu);
    build(menus.event, MENU_CHOOSE_EVENT, choose_event_menu);
    build(menus.confirm, MENU_CONFIRM, confirm_menu);
    build(menus.confirm_save, MENU_CONFIRM_SAVE, confirm_save_menu);
    build(menus.overwrite, MENU_OVERWRITE, overwrite_menu);
    build(menus.blank, MENU_BLANK, blank_menu);
    build_slots(menus.save, MENU_SAVE_GAME, save_game_menu);
    build_slots(menus.load, MENU_LOAD_GAME, load_game_menu);
    build_slots(menus.remove, MENU_DELETE_GAME, delete_game_menu);
    reset_save_data();
    new_game("Emily", "Rainbow");
    save_dirty = 1;
    confirm_next_state = SCREEN_LOADING;
    return_state = SCREEN_LOADING;
    event_menu_choice = 0;
    save_failed = 0;
    load_failed = 0;
  }
  void TearDown() override {
    for (ButtonMenu** m :
         {&pause_menu, &choose_event_menu, &confirm_menu, &confirm_save_menu, &overwrite_menu, &blank_menu})
      *m = nullptr;
    for (SlotMenu** m : {&save_game_menu, &load_game_menu, &delete_game_menu}) *m = nullptr;
    game_context.clock = nullptr;
    plt::set_local_time_source(nullptr);
    reset_save_data();
    save_dirty = 0;
    Engine::file_system = ui.engine.files.get();
  }

  void build(std::unique_ptr<ButtonMenu>& keep, MenuId id, ButtonMenu*& global) {
    keep = build_button_menu(MENU_SET[id]);
    ASSERT_TRUE(keep);
    global = keep.get();
  }
  void build_slots(std::unique_ptr<SlotMenu>& keep, MenuId id, SlotMenu*& global) {
    keep = build_slot_menu(MENU_SET[id]);
    ASSERT_TRUE(keep);
    global = keep.get();
  }

  void frame(const InputFrame& in) override {
    ui.input.stage(in);
    update_game_frame();
  }
  test_support::ScriptedInput& input() override { return ui.input; }

  // A saved season of other names written straight to the folder.
  std::string write_season(const char* rider, const char* horse, const char* stamp) {
    SaveGameData kept = save_data;
    std::uint8_t kept_dirty = save_dirty;
    new_game(rider, horse);
    SaveGameData d = save_data;
    save_data = kept;
    save_dirty = kept_dirty;
    d.magic = SAVE_MAGIC;
    std::snprintf(d.save_name, sizeof d.save_name, "%s_%s_%s.dat", rider, horse, stamp);
    d.current_event = 4;
    d.events[3] = {1, 2, 20.5f, MODE_COMPETITION, ""};
    std::uint8_t bytes[SAVE_DATA_SIZE];
    encode_save_data(d, bytes);
    std::string why;
    EXPECT_TRUE(files.write_file(d.save_name, bytes, &why)) << why;
    return d.save_name;
  }
  // The save list as the screens that lead to it fill it.
  void fill_list_for_test() {
    find_save_files();
    save_game_menu->fill(save_list);
  }
  // The text shadows the recording device drew since its draws were cleared.
  std::size_t shadow_quads() const {
    std::size_t n = 0;
    for (std::uint32_t colour : interface_test::text_quad_colours(*ui.recording()))
      n += colour == 0xA0000000u;
    return n;
  }
  bool exists(const std::string& name) const { return fs::exists(folder.root / name); }
  std::vector<std::uint8_t> file_bytes(const std::string& name) const {
    std::ifstream in(folder.root / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> saves() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder.root))
      if (e.path().extension() == ".dat") out.push_back(e.path().filename().string());
    return out;
  }

  interface_test::Interface ui{W, H};
  interface_test::ScratchFolder folder;
  FlakyFileSystem files;
  std::unique_ptr<GameClock> clock;
  struct {
    std::unique_ptr<ButtonMenu> pause, event, confirm, confirm_save, overwrite, blank;
    std::unique_ptr<SlotMenu> save, load, remove;
  } menus;
};

// Pause menu items.
constexpr std::uint32_t ITEM_SAVE = 4, ITEM_LOAD = 5, ITEM_DELETE = 6;

TEST_F(HubScreens, SavedSeasonIsListedWithItsPictureAndLoadsBack) {
  save_data.current_event = 3;
  save_data.events[1] = {2, 1, 19.5f, MODE_COMPETITION, ""};
  start(SCREEN_PAUSE_MENU);
  frame(idle());  // the first frame disables "replay"
  move_to(*pause_menu, ITEM_SAVE);
  press(PAD_SELECT, SCREEN_SAVE_GAME);
  EXPECT_EQ(confirm_next_state, SCREEN_PAUSE_MENU);
  for (std::uint32_t i = 0; i < MAX_SAVE_SLOTS; ++i) EXPECT_TRUE(save_game_menu->is_empty(i)) << i;
  press(PAD_SELECT, SCREEN_SAVE_DONE);  // the first slot, empty
  EXPECT_EQ(save_failed, 0);
  EXPECT_EQ(save_dirty, 0);
  EXPECT_EQ(saves(), std::vector<std::string>{STAMPED_SAVE});
  EXPECT_STREQ(save_data.save_name, STAMPED_SAVE);
  // "Game Save Successful" for three seconds of screen time, then the hub.
  int frames = wait_for_change(40);
  EXPECT_GE(frames, 28);
  EXPECT_LE(frames, 31);
  EXPECT_EQ(game_context.screen_state, SCREEN_PAUSE_MENU);

  // The live season moves on without being marked; loading brings back the saved one.
  save_data.current_event = 7;
  save_data.events[1].placing = 9;
  move_to(*pause_menu, ITEM_LOAD);
  press(PAD_SELECT, SCREEN_LOAD_GAME);
  EXPECT_EQ(return_state, SCREEN_PAUSE_MENU);
  const MenuSlot& slot = *load_game_menu->items[0];
  EXPECT_STREQ(slot.text1, "Emily & Rainbow");
  EXPECT_EQ(std::string(slot.text2).rfind("03/14/2004   ", 0), 0u) << slot.text2;
  EXPECT_NE(slot.thumbnail, nullptr);
  EXPECT_TRUE(load_game_menu->is_empty(1));
  move_to(*load_game_menu, 0);
  press(PAD_SELECT, SCREEN_CHOOSE_NEXT_EVENT);
  EXPECT_EQ(save_data.current_event, 3u);
  EXPECT_EQ(save_data.events[1].placing, 1u);
  EXPECT_EQ(save_dirty, 0);
}

TEST_F(HubScreens, EveryScreenOfTheChainAnswersTheMouse) {
  start(SCREEN_PAUSE_MENU);
  click(*pause_menu, ITEM_SAVE, SCREEN_SAVE_GAME);
  click(*save_game_menu, 2, SCREEN_SAVE_DONE);
  EXPECT_TRUE(exists(STAMPED_SAVE));
  frame(InputFrame().click());  // any newly pressed bit leaves the notice
  EXPECT_EQ(game_context.screen_state, SCREEN_PAUSE_MENU);
  frame(idle());
  click(*pause_menu, ITEM_LOAD, SCREEN_LOAD_GAME);
  EXPECT_FALSE(load_game_menu->is_empty(0));
  click(*load_game_menu, MAX_SAVE_SLOTS, SCREEN_PAUSE_MENU);  // the back button
  click(*pause_menu, ITEM_DELETE, SCREEN_DELETE_GAME);
  click(*delete_game_menu, 0, SCREEN_CONFIRM_DELETE);
  click(*confirm_menu, 0, SCREEN_DELETE_GAME);
  EXPECT_FALSE(exists(STAMPED_SAVE));
  EXPECT_TRUE(delete_game_menu->is_empty(0));
  click(*delete_game_menu, MAX_SAVE_SLOTS, SCREEN_PAUSE_MENU);
  // The event menu's back item, acted on a frame after the click.
  click(*pause_menu, 0, SCREEN_CHOOSE_NEXT_EVENT);
  CursorPoint back = spot(*choose_event_menu, 3);
  play({{InputFrame().at(back.x, back.y), SCREEN_CHOOSE_NEXT_EVENT},
        {InputFrame().at(back.x, back.y).click(), SCREEN_CHOOSE_NEXT_EVENT},
        {idle(), SCREEN_PAUSE_MENU}});
}

TEST_F(HubScreens, DeleteAsksFirstAndDeletesOnlyTheChosenSeason) {
  const std::string kate = write_season("Kate", "Star", "01022004101010");
  const std::string zoe = write_season("Zoe", "Comet", "01022004101011");
  start(SCREEN_PAUSE_MENU);
  frame(idle());
  move_to(*pause_menu, ITEM_DELETE);
  press(PAD_SELECT, SCREEN_DELETE_GAME);
  EXPECT_STREQ(delete_game_menu->items[1]->text1, "Zoe & Comet");
  move_to(*delete_game_menu, 1);
  press(PAD_SELECT, SCREEN_CONFIRM_DELETE);
  EXPECT_EQ(delete_slot, 1u);
  move_to(*confirm_menu, 1);  // "no"
  press(PAD_SELECT, SCREEN_DELETE_GAME);
  EXPECT_TRUE(exists(zoe));
  move_to(*delete_game_menu, 1);
  press(PAD_SELECT, SCREEN_CONFIRM_DELETE);
  press(PAD_BACK, SCREEN_DELETE_GAME);  // back from the question keeps it too
  EXPECT_TRUE(exists(zoe));
  move_to(*delete_game_menu, 1);
  press(PAD_SELECT, SCREEN_CONFIRM_DELETE);
  move_to(*confirm_menu, 0);  // "yes"
  press(PAD_SELECT, SCREEN_DELETE_GAME);
  EXPECT_FALSE(exists(zoe));
  EXPECT_TRUE(exists(kate));
  EXPECT_TRUE(delete_game_menu->is_empty(1));
  // An empty slot does nothing; back returns to the hub.
  move_to(*delete_game_menu, 1);
  press(PAD_SELECT, SCREEN_DELETE_GAME);
  press(PAD_BACK, SCREEN_PAUSE_MENU);
}

// Where the chain goes after a save, by its pending state: on to it after a
// save, back to a menu after a failed one.
struct ChainCase {
  ScreenState pending;
  bool writable;
  ScreenState after_notice;
};

TEST_F(HubScreens, FailedSaveSaysSoKeepsTheChangesAndDoesNotGoOn) {
  const ChainCase cases[] = {
      {SCREEN_QUIT, true, SCREEN_QUIT},
      {SCREEN_QUIT, false, SCREEN_MAIN_MENU},
      {SCREEN_NEW_GAME, false, SCREEN_MAIN_MENU},
      {SCREEN_REFRESH_LOAD_LIST, true, SCREEN_REFRESH_LOAD_LIST},
      {SCREEN_REFRESH_LOAD_LIST, false, SCREEN_PAUSE_MENU},
      {SCREEN_PAUSE_MENU, false, SCREEN_PAUSE_MENU},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "pending " << c.pending << (c.writable ? " writable" : " refused"));
    for (const std::string& f : saves()) fs::remove(folder.root / f);
    save_data.save_name[0] = 0;
    save_dirty = 1;
    files.refuse_writes = !c.writable;
    confirm_next_state = c.pending;
    std::snprintf(confirm_text, sizeof confirm_text, "%s", "Current Game has not been saved.");
    start(SCREEN_CONFIRM_SAVE);
    move_to(*confirm_save_menu, 0);
    press(PAD_SELECT, SCREEN_SAVE_GAME);  // "yes"
    move_to(*save_game_menu, 0);
    press(PAD_SELECT, SCREEN_SAVE_DONE);  // an empty slot
    EXPECT_EQ(save_failed, c.writable ? 0 : 1);
    EXPECT_EQ(save_dirty, c.writable ? 0 : 1);
    EXPECT_EQ(saves().size(), c.writable ? 1u : 0u);
    ui.recording()->draws.clear();
    frame(idle());
    // The notice: one line after a save, two after a failed one (a shadow
    // quad for each letter).
    EXPECT_EQ(shadow_quads(), c.writable
                                  ? letters("Game Save Successful")
                                  : letters("Game Save Failed") + letters("This Season has not been saved."));
    frame(pad(PAD_SELECT));
    EXPECT_EQ(game_context.screen_state, c.after_notice);
  }
}

TEST_F(HubScreens, BackingOutOfTheSlotListReturnsWhereTheChainBeganWithNothingLost) {
  struct Case {
    ScreenState pending;
    ScreenState back_to;
  } cases[] = {
      {SCREEN_QUIT, SCREEN_MAIN_MENU},
      {SCREEN_NEW_GAME, SCREEN_MAIN_MENU},
      {SCREEN_REFRESH_LOAD_LIST, SCREEN_PAUSE_MENU},
      {SCREEN_PAUSE_MENU, SCREEN_PAUSE_MENU},
  };
  for (const Case& c : cases)
    for (bool back_item : {false, true}) {
      SCOPED_TRACE(testing::Message() << "pending " << c.pending << (back_item ? " back item" : " back"));
      save_data.save_name[0] = 0;
      save_data.current_event = 6;
      save_dirty = 1;
      confirm_next_state = c.pending;
      start(SCREEN_CONFIRM_SAVE);
      move_to(*confirm_save_menu, 0);
      press(PAD_SELECT, SCREEN_SAVE_GAME);  // "yes"
      if (back_item) {
        move_to(*save_game_menu, MAX_SAVE_SLOTS);
        play({{pad(PAD_SELECT), c.back_to}});
      } else {
        play({{pad(PAD_BACK), c.back_to}});
      }
      EXPECT_EQ(save_dirty, 1);
      EXPECT_EQ(save_data.current_event, 6u);
      EXPECT_TRUE(saves().empty());
    }
}

// Two seasons in one folder: Kate's file holds Emily's save name (a copy of
// it, or a hostile file); saving Kate's season from the hub keeps Emily's.
TEST_F(HubScreens, ALoadedSeasonIsSavedToItsOwnFileNotToTheNameItHolds) {
  const std::string emily = write_season("Emily", "Rainbow", "03142004153005");
  ASSERT_EQ(emily, STAMPED_SAVE);
  const std::string kate = write_season("Kate", "Star", "01022004101010");
  {
    const SaveGameData live = save_data;
    new_game("Kate", "Star");
    SaveGameData d = save_data;
    save_data = live;
    d.magic = SAVE_MAGIC;
    d.current_event = 2;
    std::snprintf(d.save_name, sizeof d.save_name, "%s", STAMPED_SAVE);
    std::vector<std::uint8_t> bytes(SAVE_DATA_SIZE);
    encode_save_data(d, bytes.data());
    ASSERT_TRUE(files.write_file(kate.c_str(), bytes));
  }
  const std::vector<std::uint8_t> emily_bytes = file_bytes(emily);
  save_dirty = 0;
  return_state = SCREEN_PAUSE_MENU;
  start(SCREEN_REFRESH_LOAD_LIST);
  frame(idle());
  ASSERT_STREQ(load_game_menu->items[1]->text1, "Kate & Star");
  move_to(*load_game_menu, 1);
  press(PAD_SELECT, SCREEN_CHOOSE_NEXT_EVENT);
  EXPECT_EQ(save_data.current_event, 2u);
  EXPECT_EQ(save_data.save_name, kate);

  save_data.current_event = 5;
  save_dirty = 1;
  confirm_next_state = SCREEN_PAUSE_MENU;
  start(SCREEN_SAVE_GAME);
  frame(idle());  // a season with its file is saved at once
  ASSERT_EQ(game_context.screen_state, SCREEN_SAVE_DONE);
  EXPECT_EQ(save_failed, 0);
  EXPECT_EQ(file_bytes(emily), emily_bytes);
  ASSERT_TRUE(load_game(kate.c_str()));
  EXPECT_STREQ(save_data.rider_name, "Kate");
  EXPECT_EQ(save_data.current_event, 5u);
}

TEST_F(HubScreens, SeasonWithItsFileIsSavedAtOnceAndAFailureIsShownThereToo) {
  for (bool writable : {true, false}) {
    SCOPED_TRACE(writable ? "writable" : "refused");
    std::snprintf(save_data.save_name, sizeof save_data.save_name, "%s", STAMPED_SAVE);
    save_data.current_event = writable ? 2 : 5;
    save_dirty = 1;
    files.refuse_writes = !writable;
    confirm_next_state = SCREEN_PAUSE_MENU;
    start(SCREEN_SAVE_GAME);
    frame(idle());
    EXPECT_EQ(game_context.screen_state, SCREEN_SAVE_DONE);
    EXPECT_EQ(save_failed, writable ? 0 : 1);
    EXPECT_EQ(save_dirty, writable ? 0 : 1);
    // The file keeps the last season that was written.
    SaveGameData live = save_data;
    ASSERT_TRUE(load_game(STAMPED_SAVE));
    EXPECT_EQ(save_data.current_event, 2u);
    save_data = live;
  }
}

TEST_F(HubScreens, OverwriteWritesTheNewSeasonBeforeTheOldFileGoes) {
  for (bool writable : {true, false}) {
    SCOPED_TRACE(writable ? "writable" : "refused");
    for (const std::string& f : saves()) fs::remove(folder.root / f);
    const std::string kate = write_season("Kate", "Star", "01022004101010");
    save_data.save_name[0] = 0;
    save_dirty = 1;
    files.refuse_writes = !writable;
    start(SCREEN_PAUSE_MENU);
    frame(idle());
    move_to(*pause_menu, ITEM_SAVE);
    press(PAD_SELECT, SCREEN_SAVE_GAME);
    move_to(*save_game_menu, 0);
    press(PAD_SELECT, SCREEN_CONFIRM_OVERWRITE);  // slot 0 holds Kate's season
    EXPECT_EQ(save_slot, 0u);
    move_to(*overwrite_menu, 1);
    press(PAD_SELECT, SCREEN_SAVE_GAME);  // "no" keeps it
    EXPECT_TRUE(exists(kate));
    move_to(*save_game_menu, 0);
    press(PAD_SELECT, SCREEN_CONFIRM_OVERWRITE);
    press(PAD_BACK, SCREEN_SAVE_GAME);  // and so does back
    move_to(*save_game_menu, 0);
    press(PAD_SELECT, SCREEN_CONFIRM_OVERWRITE);
    move_to(*overwrite_menu, 0);
    press(PAD_SELECT, SCREEN_SAVE_DONE);  // "yes"
    EXPECT_EQ(save_failed, writable ? 0 : 1);
    EXPECT_EQ(exists(kate), !writable);
    EXPECT_EQ(exists(STAMPED_SAVE), writable);
    EXPECT_EQ(save_dirty, writable ? 0 : 1);
  }
}

TEST_F(HubScreens, NoFreeSlotNoticeWaitsThenASaveBeginsTheNextSeason) {
  // A press counts only after 4 s; after 8 s the notice goes by itself.
  start(SCREEN_NO_FREE_SLOT);
  for (int i = 0; i < 38; i += 2) press(PAD_SELECT, SCREEN_NO_FREE_SLOT);
  play({{idle(), SCREEN_NO_FREE_SLOT}, {idle(), SCREEN_NO_FREE_SLOT}, {idle(), SCREEN_NO_FREE_SLOT}});
  press(PAD_SELECT, SCREEN_SAVE_GAME);
  EXPECT_EQ(new_season_pending, 1);
  start(SCREEN_NO_FREE_SLOT);
  EXPECT_GE(wait_for_change(90), 79);
  EXPECT_EQ(game_context.screen_state, SCREEN_SAVE_GAME);

  for (bool writable : {false, true}) {
    SCOPED_TRACE(writable ? "writable" : "refused");
    save_data.current_event = 5;
    save_data.events[3] = {2, 1, 18.0f, MODE_COMPETITION, "captures\\Emily_Rainbow_03142004153001"};
    files.refuse_writes = !writable;
    confirm_next_state = SCREEN_PAUSE_MENU;
    start(SCREEN_NO_FREE_SLOT);
    ASSERT_GE(wait_for_change(90), 79);
    fill_list_for_test();
    move_to(*save_game_menu, 0);
    press(PAD_SELECT, SCREEN_SAVE_DONE);
    EXPECT_EQ(new_season_pending, 0);
    // Only a season that was saved makes way for the next one.
    EXPECT_EQ(save_data.current_event, writable ? 1u : 5u);
    EXPECT_EQ(save_data.events[3].placing, writable ? 0u : 1u);
    EXPECT_EQ(save_data.events[3].picture_name[0] == 0, writable);
  }
}

TEST_F(HubScreens, LoadWithUnsavedChangesAsksFirst) {
  const std::string kate = write_season("Kate", "Star", "01022004101010");
  start(SCREEN_PAUSE_MENU);
  frame(idle());
  move_to(*pause_menu, ITEM_LOAD);
  press(PAD_SELECT, SCREEN_CONFIRM_SAVE);
  EXPECT_STREQ(confirm_text, "Current Game has not been saved.");
  press(PAD_BACK, SCREEN_PAUSE_MENU);  // back from the question: the hub
  press(PAD_SELECT, SCREEN_CONFIRM_SAVE);
  move_to(*confirm_save_menu, 1);  // "no"
  // "no": the refresh, then the list in the same frame as the refresh.
  play({{pad(PAD_SELECT), SCREEN_REFRESH_LOAD_LIST}, {idle(), SCREEN_LOAD_GAME}});
  EXPECT_STREQ(load_game_menu->items[0]->text1, "Kate & Star");
  move_to(*load_game_menu, 0);
  press(PAD_SELECT, SCREEN_CHOOSE_NEXT_EVENT);
  EXPECT_STREQ(save_data.rider_name, "Kate");
  EXPECT_EQ(save_data.current_event, 4u);
}

TEST_F(HubScreens, DamagedSeasonStaysOnTheListAndLeavesTheLiveSeason) {
  std::vector<std::uint8_t> bytes(SAVE_DATA_SIZE, 0x41);
  ASSERT_TRUE(files.write_file("Kate_Star_01022004101010.dat", bytes));
  save_dirty = 0;
  save_data.current_event = 6;
  return_state = SCREEN_PAUSE_MENU;
  start(SCREEN_REFRESH_LOAD_LIST);
  frame(idle());
  EXPECT_EQ(game_context.screen_state, SCREEN_LOAD_GAME);
  ASSERT_FALSE(load_game_menu->is_empty(0));
  EXPECT_EQ(load_game_menu->items[0]->thumbnail, nullptr);
  move_to(*load_game_menu, 0);
  press(PAD_SELECT, SCREEN_LOAD_GAME);
  EXPECT_EQ(load_failed, 1);
  // The slot's second line says so, within the row.
  EXPECT_STREQ(load_game_menu->items[0]->text1, "Kate & Star");
  EXPECT_STREQ(load_game_menu->items[0]->text2, "This Season could not be loaded.");
  EXPECT_EQ(save_data.current_event, 6u);
  EXPECT_STREQ(save_data.rider_name, "Emily");
  press(PAD_BACK, SCREEN_PAUSE_MENU);
  EXPECT_EQ(load_failed, 0);
}

TEST_F(HubScreens, PauseMenuChoicesLeadWhereTheyShould) {
  std::unique_ptr<SliderMenu> options = build_slider_menu(MENU_SET[MENU_OPTIONS]);
  ASSERT_TRUE(options);
  options_menu = options.get();
  settings.music_volume = 0.25f;
  settings.effects_volume = 0.75f;
  settings.gamma = 0.6f;
  ui.sound->load("Select4", 31);
  struct Case {
    std::uint32_t item;
    ScreenState next;
    bool sound;
  };
  const Case cases[] = {
      {0, SCREEN_CHOOSE_NEXT_EVENT, true},
      {1, SCREEN_NEW_GAME_SETUP, false},
      {3, SCREEN_OPTIONS, true},
      {8, SCREEN_MAIN_MENU, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    start(SCREEN_PAUSE_MENU);
    frame(idle());
    move_to(*pause_menu, c.item);
    ui.sound->stop(31);
    frame(pad(PAD_SELECT));
    EXPECT_EQ(game_context.screen_state, c.next);
    EXPECT_EQ(ui.sound->is_playing(31), c.sound);
  }
  // "options" comes back to the hub, with the sliders at the current values.
  start(SCREEN_PAUSE_MENU);
  move_to(*pause_menu, 3);
  frame(pad(PAD_SELECT));
  EXPECT_EQ(return_state, SCREEN_PAUSE_MENU);
  EXPECT_FLOAT_EQ(options_menu->get_value(0), 0.25f);
  EXPECT_FLOAT_EQ(options_menu->get_value(1), 0.75f);
  EXPECT_FLOAT_EQ(options_menu->get_value(2), 0.6f);
  options_menu = nullptr;
  settings = DEFAULT_SETTINGS;

  // "replay" is passed over until the season names a replay.
  start(SCREEN_PAUSE_MENU);
  frame(idle());
  EXPECT_EQ(pause_menu->get_item_state(2), ITEM_DISABLED);
  std::snprintf(save_data.replay_name, sizeof save_data.replay_name, "%s",
                "Emily_Rainbow_03142004153001.rpl");
  frame(idle());
  EXPECT_EQ(pause_menu->get_item_state(2), ITEM_NORMAL);
}

TEST_F(HubScreens, BackOnTheHubLeavesOnlyInDeveloperMode) {
  start(SCREEN_PAUSE_MENU);
  press(PAD_BACK, SCREEN_PAUSE_MENU);
  developer_mode = 1;
  press(PAD_BACK, SCREEN_MAIN_MENU);
  developer_mode = 0;
}

TEST_F(HubScreens, EventMenuActsOneFrameAfterTheChoice) {
  struct Case {
    PadBits moves;  // before the choice
    ScreenState entered;
    ScreenState after;
    std::uint32_t event;
    std::uint32_t mode;
  };
  const Case cases[] = {
      {0, SCREEN_CHOOSE_NEXT_EVENT, SCREEN_EVENT_START, 0, MODE_PRACTICE},
      {PAD_DOWN, SCREEN_CHOOSE_NEXT_EVENT, SCREEN_EVENT_START, 1, MODE_COMPETITION},
      {0, SCREEN_CHOOSE_EVENT, SCREEN_EVENT_START, 0, MODE_PRACTICE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "entered " << c.entered << " moves " << c.moves);
    reset_save_data();
    new_game("Emily", "Rainbow");
    choose_event_menu->selected = 0;
    event_menu_choice = 0;
    start(c.entered);
    if (c.moves) press(c.moves, c.entered);
    frame(pad(PAD_SELECT));
    EXPECT_EQ(game_context.screen_state, c.entered);  // the press draws the menu once more
    frame(idle());
    EXPECT_EQ(game_context.screen_state, c.after);
    EXPECT_EQ(save_data.current_event, c.event);
    EXPECT_EQ(get_event_mode(c.event), c.mode);
    EXPECT_EQ(event_menu_choice, 0);
  }
  // Back, one frame later too: to the hub or to the horse.
  for (ScreenState entered : {SCREEN_CHOOSE_NEXT_EVENT, SCREEN_CHOOSE_EVENT}) {
    start(entered);
    frame(pad(PAD_BACK));
    EXPECT_EQ(game_context.screen_state, entered);
    frame(idle());
    EXPECT_EQ(game_context.screen_state,
              entered == SCREEN_CHOOSE_EVENT ? SCREEN_CHOOSE_HORSE : SCREEN_PAUSE_MENU);
  }
}

TEST_F(HubScreens, FirstEventOfASeasonTakesItsPortraitOnce) {
  const fs::path captures = folder.root / "textures/captures";
  auto pictures = [&] {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(captures)) n += e.path().extension() == ".bmp";
    return n;
  };
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    // A second capture would have a name of its own.
    if (visit == 1) plt::set_local_time_source(a_minute_later);
    start(SCREEN_CHOOSE_NEXT_EVENT);
    play({{pad(PAD_SELECT), SCREEN_CHOOSE_NEXT_EVENT}, {idle(), SCREEN_EVENT_START}});
    EXPECT_STREQ(save_data.portrait_name, "captures\\Emily_Rainbow_03142004153005");
    EXPECT_EQ(pictures(), 1u);
    EXPECT_TRUE(fs::exists(captures / "Emily_Rainbow_03142004153005_0.bmp"));
  }
}

TEST_F(HubScreens, EventMusicStartsOnlyWhereItChanges) {
  struct Case {
    const char* playing;  // slot 0 before the choice
    std::uint32_t item;
    const char* music;  // slot 0 after it
    bool same_buffer;   // the music went on without a reload
    const char* ambience;
  };
  const Case cases[] = {
      {"Race", 1, "Race", true, "PastureAmbience1"},
      {"Hoofbeat2", 1, "Race", false, "PastureAmbience1"},
      {"Hoofbeat2", 0, "Hoofbeat2", true, "PastureAmbience1"},
      {"Hoofbeat2", 2, "ThePasture", false, "PastureAmbience3"},
  };
  PltSoundManager& sound = *ui.sound;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.playing << " then item " << c.item);
    sound.load(c.playing, 0);
    sound.play_looped(0, 0);
    const plt::SoundBuffer* before = sound.buffer(0);
    ASSERT_NE(before, nullptr);
    start(SCREEN_CHOOSE_NEXT_EVENT);
    frame(idle());
    move_to(*choose_event_menu, c.item);
    play({{pad(PAD_SELECT), SCREEN_CHOOSE_NEXT_EVENT}, {idle(), SCREEN_EVENT_START}});
    EXPECT_TRUE(sound.is_loaded_as(0, c.music));
    EXPECT_TRUE(sound.is_playing(0));
    EXPECT_EQ(sound.buffer(0) == before, c.same_buffer);
    EXPECT_TRUE(sound.is_loaded_as(1, c.ambience));
    EXPECT_TRUE(sound.is_playing(1));
  }
}

TEST_F(HubScreens, WonSeasonDisablesCompetitionOnTheEventMenu) {
  save_dirty = 0;
  start(SCREEN_PAUSE_MENU);
  press(PAD_SELECT, SCREEN_CHOOSE_NEXT_EVENT);  // "hoofbeat"
  EXPECT_EQ(choose_event_menu->get_item_state(1), ITEM_NORMAL);
  press(PAD_DOWN, SCREEN_CHOOSE_NEXT_EVENT);
  EXPECT_EQ(choose_event_menu->selected, 1u);
  play({{pad(PAD_BACK), SCREEN_CHOOSE_NEXT_EVENT}, {idle(), SCREEN_PAUSE_MENU}});

  save_data.events[9].tries = 1;
  save_data.events[9].placing = 1;
  press(PAD_SELECT, SCREEN_CHOOSE_NEXT_EVENT);
  EXPECT_EQ(choose_event_menu->get_item_state(1), ITEM_DISABLED);
  EXPECT_EQ(choose_event_menu->selected, 0u);  // moved off the item first
  press(PAD_DOWN, SCREEN_CHOOSE_NEXT_EVENT);
  EXPECT_EQ(choose_event_menu->selected, 2u);  // "pasture": competition is passed over

  // A season that is not won sets it back, here through a load.
  write_season("Kate", "Star", "01022004101010");
  return_state = SCREEN_PAUSE_MENU;
  start(SCREEN_REFRESH_LOAD_LIST);
  frame(idle());
  move_to(*load_game_menu, 0);
  press(PAD_SELECT, SCREEN_CHOOSE_NEXT_EVENT);
  EXPECT_EQ(choose_event_menu->get_item_state(1), ITEM_NORMAL);
}

// The whole game, loaded, with its figures and backdrop.
class HubInGame : public Taped {
 protected:
  void SetUp() override {
    game = std::make_unique<screens_test::Game>(W, H);
    for (int i = 0; i < 200 && !load_step(); ++i) {
    }
    ASSERT_TRUE(load_step());
    ASSERT_NE(player_horse, nullptr);
    ASSERT_NE(player_rider, nullptr);
    plt::set_local_time_source(fixed_time);
    reset_save_data();
    new_game("Emily", "Rainbow");
  }
  void TearDown() override {
    plt::set_local_time_source(nullptr);
    game.reset();
    reset_save_data();
  }
  void frame(const InputFrame& in) override { game->frame(in); }
  test_support::ScriptedInput& input() override { return game->input; }

  std::unique_ptr<screens_test::Game> game;
};

TEST_F(HubInGame, BackFromTheStallsEventMenuTakesTheTackOff) {
  ASSERT_NE(player_horse->render_object->find_material("Rein01"), nullptr);
  ASSERT_NE(player_rider->render_object->find_material("saddle01"), nullptr);
  set_stall_tack_visible(true);
  start(SCREEN_CHOOSE_EVENT);
  play({{idle(), SCREEN_CHOOSE_EVENT}, {pad(PAD_BACK), SCREEN_CHOOSE_EVENT}, {idle(), SCREEN_CHOOSE_HORSE}});
  EXPECT_EQ(player_horse->render_object->get_material_visible("Rein01"), 0);
  EXPECT_EQ(player_rider->render_object->get_material_visible("stirrup01"), 0);
  EXPECT_EQ(player_rider->render_object->get_material_visible("saddle01"), 0);
}

TEST_F(HubInGame, SeasonSavedFromTheHubLoadsBackWithTheFiguresLooks) {
  player_horse->set_tack_variant(0, 7);
  player_rider->set_part_variant(2, 5);
  start(SCREEN_PAUSE_MENU);
  frame(idle());
  move_to(*pause_menu, 4);
  press(PAD_SELECT, SCREEN_SAVE_GAME);
  move_to(*save_game_menu, 0);
  press(PAD_SELECT, SCREEN_SAVE_DONE);
  EXPECT_TRUE(std::filesystem::exists(game->scratch.root / STAMPED_SAVE));
  press(PAD_SELECT, SCREEN_PAUSE_MENU);

  player_horse->set_tack_variant(0, 2);
  player_rider->set_part_variant(2, 1);
  move_to(*pause_menu, 5);
  press(PAD_SELECT, SCREEN_LOAD_GAME);
  EXPECT_STREQ(load_game_menu->items[0]->text1, "Emily & Rainbow");
  EXPECT_NE(load_game_menu->items[0]->thumbnail, nullptr);
  move_to(*load_game_menu, 0);
  press(PAD_SELECT, SCREEN_CHOOSE_NEXT_EVENT);
  EXPECT_EQ(player_horse->get_tack_variant(0), 7u);
  EXPECT_EQ(player_rider->get_part_variant(2), 5u);
}

// A replay that is missing or damaged: the menu stays, says so until its
// next choice, and the console says why.
TEST_F(HubInGame, ARefusedReplayIsShownOnTheMenuItWasChosenOn) {
  constexpr const char* REPLAY = "Emily_Rainbow_03142004153002.rpl";
  constexpr const char* NOTICE = "The Replay could not be loaded.";
  struct Case {
    ScreenState menu_state;
    ButtonMenu** menu;
    std::uint32_t replay_item;
    const char* file;  // null: no file
    const char* console;
  } cases[] = {
      {SCREEN_PAUSE_MENU, &pause_menu, 2, nullptr, "Unable to open Replay File\n"},
      {SCREEN_PAUSE_MENU, &pause_menu, 2, "short",
       "Replay not loaded: Emily_Rainbow_03142004153002.rpl: the file ends before its frames\n"},
      {SCREEN_MAIN_MENU, &main_menu, 4, "short",
       "Replay not loaded: Emily_Rainbow_03142004153002.rpl: the file ends before its frames\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.menu_state << " " << (c.file ? c.file : "missing"));
    std::filesystem::remove(game->scratch.root / REPLAY);
    if (c.file) std::ofstream(game->scratch.root / REPLAY, std::ios::binary) << c.file;
    std::snprintf(save_data.replay_name, sizeof save_data.replay_name, "%s", REPLAY);
    save_dirty = 0;
    start(c.menu_state);
    frame(idle());
    move_to(**c.menu, c.replay_item);
    CaptureStdout();
    press(PAD_SELECT, c.menu_state);
    const std::string console = GetCapturedStdout();
    EXPECT_NE(console.find(c.console), std::string::npos) << console;
    EXPECT_EQ(replay_failed, 1);
    EXPECT_EQ(game_context.replay_mode, 0);

    // The notice's letters, each with its shadow, on the frames that follow.
    auto shadows = [&] {
      game->device().draws.clear();
      frame(idle());
      std::size_t n = 0;
      for (std::uint32_t colour : interface_test::text_quad_colours(game->device()))
        n += colour == 0xA0000000u;
      return n;
    };
    const std::size_t with_notice = shadows();
    EXPECT_EQ(replay_failed, 1);
    move_to(**c.menu, c.replay_item == 2 ? 1 : 3);  // moving is no choice
    EXPECT_EQ(replay_failed, 1);
    replay_failed = 0;
    EXPECT_EQ(with_notice - shadows(), letters(NOTICE));
  }
  save_data.replay_name[0] = 0;
}

}  // namespace
