/*
 * Checks the life of the game's objects from start to shutdown: what the start draws and makes,
 * what each call of load_step adds, and in which order everything is deleted again. Constructing a
 * Game performs the start, and its going out of scope shuts the game down, so the tests use blocks
 * to decide when that happens. Progress lives in the globals loader_step and loader_substep and
 * the objects in global pointers, which is why a test puts back what it changes. The failure tests
 * take away the sprites, the files or single objects and look at how the loader or the shutdown
 * copes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/audio/sound.h"
#include "engine/file/missing_assets.h"
#include "engine/platform/cursor.h"
#include "engine/render/renderobject.h"
#include "engine/render/sprite.h"
#include "game/game_clock.h"
#include "game/interface/menus.h"
#include "game/interface/scrapbook_book.h"
#include "game/ride/barrels.h"
#include "game/ride/course_arrows.h"
#include "game/ride/game_cameras.h"
#include "game/ride/horse.h"
#include "game/ride/rider.h"
#include "game/ride/scene_set.h"
#include "game/screens/game_media.h"
#include "game/screens/loader.h"
#include "game/screens/screens.h"
#include "game/season/season_record.h"
#include "game/season/settings.h"
#include "tests/game/screens/screens_fixture.h"

namespace {

using screens_test::Game;

// Every object of the loader, in the order game_shutdown deletes them.
const std::vector<std::string> SHUTDOWN_ORDER = {"glow model",     "start line model",
                                                 "Scrapbook",      "next button",
                                                 "back button",    "next challenge button",
                                                 "Groom",          "LeaderSmall",
                                                 "LeaderLarge",    "SeasonSummary",
                                                 "HudShort",       "HudLong",
                                                 "apple",          "carrot",
                                                 "brush",          "Overwrite",
                                                 "Confirm",        "ConfirmSave",
                                                 "DeleteGame",     "SaveGame",
                                                 "LoadGame",       "OptionsMenu",
                                                 "ChangeName",     "Blank",
                                                 "ChooseEvent",    "ChooseHorse",
                                                 "ChooseRider",    "NewGame",
                                                 "PauseMenu",      "MainMenu",
                                                 "barrels",        "course arrows",
                                                 "scrapbook book", "turning page",
                                                 "rider",          "horse",
                                                 "arena scene",    "backdrop scene",
                                                 "cameras"};

// Filled through record_deleted while shutdown_trace points to it, and compared with the expected
// names at the end of the shutdown test.
std::vector<std::string> deleted;
void record_deleted(const char* name) { deleted.emplace_back(name); }

// Whether any loader object or camera is left.
bool anything_left() {
  // The pointers have unrelated types, so they are gathered as plain addresses. Looking at the
  // globals themselves also finds an object that the shutdown neither deleted nor reported.
  const void* objects[] = {
      glow_model,          start_line_model,  scrapbook_menu,     next_button_menu,    back_button_menu,
      next_challenge_menu, groom_menu,        leader_small_panel, leader_large_panel,  season_summary_panel,
      hud_short_sprite,    hud_long_sprite,   apple_sprite,       carrot_sprite,       brush_sprite,
      overwrite_menu,      confirm_menu,      confirm_save_menu,  delete_game_menu,    save_game_menu,
      load_game_menu,      options_menu,      change_name_menu,   blank_menu,          choose_event_menu,
      choose_horse_menu,   choose_rider_menu, new_game_menu,      pause_menu,          main_menu,
      barrel_set,          course_arrows,     scrapbook_book,     scrapbook_page_turn, player_rider,
      player_horse,        arena_scene,       backdrop_scene,     chase_camera,        menu_camera,
      photo_camera,        scrapbook_camera,  game_context.clock, game_context.sound.get()};
  for (const void* p : objects)
    if (p) return true;
  // The ribbons are looked at separately because they are an array of owning pointers and have no
  // names in SHUTDOWN_ORDER.
  for (const std::unique_ptr<Sprite>& r : summary_ribbons)
    if (r) return true;
  return false;
}

TEST(GameInit, DrawsTheFirstLogoTwiceAndStartsItsClock) {
  Game g;
  // Both frames of the logo are presented before the constructor returns, ahead of any call to
  // load_step.
  EXPECT_EQ(g.device().presents, 2u);
  EXPECT_EQ(g.device().depth_clears, 2u);
  EXPECT_EQ(g.state(), SCREEN_LOGO_1);
  EXPECT_FLOAT_EQ(game_context.clock->total, 0.0f);
  ASSERT_NE(backdrop_scene, nullptr);
  EXPECT_EQ(backdrop_scene->descriptor, &SCENE_LOGO1);
  EXPECT_NE(arena_scene, nullptr);
  EXPECT_NE(blank_menu, nullptr);
  EXPECT_EQ(main_menu, nullptr);  // the loader's work has not begun
  // The menu camera is the one in use, while the chase camera is only remembered as the saved one.
  EXPECT_EQ(active_camera, menu_camera);
  EXPECT_EQ(game_context.saved_camera, chase_camera);
  EXPECT_EQ(plt::current_cursor(), plt::CursorShape::wait);
  EXPECT_EQ(loader_step, 0u);
}

// The loader has 35 steps, 0 to 34. All but one take a single call; the sound step takes 17, one
// for each of the 16 sounds and one more to move on, so 34 + 17 = 51.
TEST(Loader, FiftyOneCallsMakeEveryObjectAndLoadTheSoundsInTheirOrder) {
  Game g;
  int calls = 0;
  std::vector<std::uint32_t> sound_calls;  // loader_substep before each call at the sound step
  // The limit of 100 turns a loader that never finishes into a wrong count instead of an endless
  // loop.
  while (calls < 100) {
    // Both counters are read before the call, because the call itself moves them on.
    const std::uint32_t step = loader_step;
    const std::uint32_t sub = loader_substep;
    const bool done = load_step();
    ++calls;
    if (step == LOADER_SOUND_STEP) {
      sound_calls.push_back(sub);
      // Each of the sixteen sounds is loaded by its own call, the next one
      // not yet.
      if (sub < INTERFACE_SOUND_COUNT) {
        EXPECT_EQ(loader_step, LOADER_SOUND_STEP);
        EXPECT_TRUE(game_context.sound->is_loaded_as(static_cast<int>(INTERFACE_SOUNDS[sub].slot),
                                                     INTERFACE_SOUNDS[sub].name));
        // The last sound has no successor, and without this test the check would read past the end
        // of the table.
        if (sub + 1 < INTERFACE_SOUND_COUNT) {
          EXPECT_FALSE(game_context.sound->is_loaded_as(static_cast<int>(INTERFACE_SOUNDS[sub + 1].slot),
                                                        INTERFACE_SOUNDS[sub + 1].name));
        }
      } else {
        // The seventeenth call finds substep 16, past the last sound, and goes on to the next
        // step.
        EXPECT_EQ(loader_step, LOADER_SOUND_STEP + 1);
      }
    }
    if (done) break;
  }
  EXPECT_EQ(calls, 51);
  EXPECT_EQ(sound_calls.size(), 17u);
  // One past the last step, the horse at 34, marks the loader as finished; the substep likewise
  // stays at the number of sounds.
  EXPECT_EQ(loader_step, 35u);
  EXPECT_EQ(loader_substep, 16u);
  EXPECT_EQ(INTERFACE_SOUNDS[5].slot, 36u);  // the applause comes before the cheer
  EXPECT_EQ(INTERFACE_SOUNDS[6].slot, 35u);

  for (const void* p :
       {static_cast<const void*>(scrapbook_book), static_cast<const void*>(scrapbook_page_turn),
        static_cast<const void*>(barrel_set), static_cast<const void*>(course_arrows),
        static_cast<const void*>(options_menu), static_cast<const void*>(load_game_menu),
        static_cast<const void*>(next_challenge_menu), static_cast<const void*>(glow_model),
        static_cast<const void*>(start_line_model), static_cast<const void*>(player_rider),
        static_cast<const void*>(player_horse), static_cast<const void*>(hud_short_sprite)})
    EXPECT_NE(p, nullptr);
  EXPECT_TRUE(overwrite_menu->horizontal);
  EXPECT_FALSE(main_menu->horizontal);
  EXPECT_EQ(screen_viewport.width, 1024u);
  // The HUD pictures are scaled from a 1280x1024 layout to the 1024x768 screen: 1024/1280 = 0.8
  // across and 768/1024 = 0.75 down.
  EXPECT_FLOAT_EQ(hud_long_sprite->scale[0], 1024.0f / 1280.0f);
  EXPECT_FLOAT_EQ(hud_short_sprite->scale[1], 768.0f / 1024.0f);
  EXPECT_FLOAT_EQ(carrot_sprite->scale[0], 0.4f);
  // The options menu must start out showing the volume held in the settings.
  EXPECT_FLOAT_EQ(options_menu->get_value(1), settings.effects_volume);
  EXPECT_EQ(current_gate, 0u);

  // Finished: every further call returns at once and changes nothing.
  Horse* horse = player_horse;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(load_step());
  EXPECT_EQ(loader_step, 35u);
  EXPECT_EQ(loader_substep, 16u);
  // The same address shows that a further call did not build the horse a second time.
  EXPECT_EQ(player_horse, horse);
}

// Releases an object ahead of shutdown, as if its allocation had failed.
void forget(const std::string& name) {
  GameMedia& media = game_media();
  if (name == "horse") media.player_horse.release();
  if (name == "MainMenu") media.main_menu.release();
  if (name == "HudLong") media.hud_long_sprite.release();
  if (name == "glow model") media.glow_model.release();
  if (name == "scrapbook book") media.scrapbook_book.release();
}

// A renderer that cannot make sprites.
class NoSprites : public PltRenderer {
 public:
  // The base class needs a device, so it gets a recording one of its own, separate from the
  // game's.
  NoSprites() : PltRenderer(std::make_unique<plt::RecordingDevice>(1024, 768)) {}
  std::unique_ptr<Sprite> create_sprite(const char*, float, float) override { return nullptr; }
};

TEST(LoaderDeathTest, AnObjectThatCannotBeMadeEndsTheProgramWithItsName) {
  // In this style the child process runs the test again from its beginning instead of carrying on
  // from a fork in the middle, which matters for a program that may have started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the report is written to standard output
        Game g;
        while (loader_step < 21) load_step();
        NoSprites renderer;
        Engine::renderer = &renderer;
        load_step();
      },
      ::testing::ExitedWithCode(255), "Unable to create the apple");
}

// Where the files of a step are missing (the folder holds no asset tree), the
// loader stops at that step: one line names the first file and the folder,
// and the program is asked to end with status 1.
TEST(LoaderWithoutItsFiles, StopsWithOneLineNamingTheFirstFileAndTheFolder) {
  // The game is started before the folder changes, so its own start still finds its files and only
  // the loader's first step goes without.
  Game g;
  const std::filesystem::path was = std::filesystem::current_path();
  const std::filesystem::path empty = std::filesystem::temp_directory_path() / "loader_without_files";
  std::filesystem::create_directories(empty);
  std::filesystem::current_path(empty);
  clear_missing_assets();
  // Switched on just around the two calls and off again after them, so that the rest of the test
  // program is not affected.
  note_missing_assets(true);
  ::testing::internal::CaptureStdout();
  const bool done = load_step();
  // The second call meets the same failure at the same step. It must neither go on nor print the
  // report again, which the search for a second occurrence below checks.
  const bool done_again = load_step();
  const std::string out = ::testing::internal::GetCapturedStdout();
  note_missing_assets(false);
  // The folder is put back before the checks, because a failing assertion leaves the test at once
  // and later tests would then run in the empty folder.
  std::filesystem::current_path(was);
  EXPECT_FALSE(done);
  EXPECT_FALSE(done_again);
  EXPECT_EQ(loader_step, 0u) << "the loader went on";
  EXPECT_EQ(quit_requested, 1);
  const std::string line = "\nHoofbeat cannot load scrapbook\\";
  ASSERT_NE(out.find(line), std::string::npos) << out;
  // Searches on from one character past the first match, so npos here means that the line was
  // printed exactly once.
  EXPECT_EQ(out.find(line, out.find(line) + 1), std::string::npos) << "reported twice";
  EXPECT_NE(out.find(" from the folder " + empty.string() + " ("), std::string::npos) << out;
  EXPECT_NE(out.find("./play"), std::string::npos);
  EXPECT_NE(out.find("assetgen DIR"), std::string::npos);
  clear_missing_assets();
  // The request to quit is a global and would otherwise still stand when the next test starts its
  // game.
  quit_requested = 0;
}

// Shutdown after the loader ran `calls` times, with the listed objects
// already gone (a failed allocation leaves them null): everything else is
// deleted, in order, and nothing is left.
struct ShutdownCase {
  const char* name;
  int calls;
  std::vector<std::string> missing;
};

// Lets GoogleTest show a case by its name instead of its bytes.
void PrintTo(const ShutdownCase& c, std::ostream* os) { *os << c.name; }

class Shutdown : public ::testing::TestWithParam<ShutdownCase> {};

TEST_P(Shutdown, DeletesEveryObjectThatExistsInItsOrder) {
  const ShutdownCase& c = GetParam();
  {
    Game g;
    for (int i = 0; i < c.calls; ++i) load_step();
    for (const std::string& name : c.missing) forget(name);
    // Two ribbons at scattered places, with empty ones between them, must go as well. They do not
    // appear in the expected names, so only anything_left() checks them.
    summary_ribbons[3] = std::make_unique<Sprite>();
    summary_ribbons[9] = std::make_unique<Sprite>();
    // The record is emptied and the trace set as the last things in the block, so that what is
    // recorded comes from the shutdown at its closing brace.
    deleted.clear();
    shutdown_trace = record_deleted;
  }
  // Taken away before the next game, whose shutdown would otherwise go on adding to the list.
  shutdown_trace = nullptr;
  EXPECT_FALSE(anything_left());
  EXPECT_EQ(loader_step, 0u);  // a new start loads again

  // The expected list: the objects made by `calls` steps, without the
  // missing ones, in the shutdown order.
  std::vector<std::string> made = {"Blank", "arena scene", "backdrop scene", "cameras"};
  const std::vector<std::vector<std::string>> by_step = {
      {"scrapbook book"},
      {"turning page"},
      {"barrels"},
      {"course arrows"},
      {},
      {},
      {"OptionsMenu"},
      {"MainMenu"},
      {"PauseMenu"},
      {"NewGame"},
      {"ChooseRider"},
      {"ChooseHorse"},
      {"ChooseEvent"},
      {"ChangeName"},
      {"SaveGame"},
      {"DeleteGame"},
      {"Confirm"},
      {"ConfirmSave"},
      {"Overwrite"},
      {"Scrapbook"},
      {"LoadGame"},
      {"apple"},
      {"brush"},
      {"carrot"},
      {"HudLong"},
      {"HudShort"},
      {"LeaderSmall"},
      {"LeaderLarge"},
      {"SeasonSummary"},
      {"Groom"},
      {"back button", "next button", "next challenge button"},
      {"glow model", "start line model"}};
  // Replays the loader's progress to learn what c.calls calls have made. Calls 0 to 31 do one step
  // each, calls 32 to 48 all belong to the sound step and make no listed object, call 49 makes the
  // rider and call 50 the horse. With 40 calls the replay thus ends among the sounds, with neither
  // rider nor horse.
  for (int call = 0, step = 0; call < c.calls; ++call) {
    if (step == 32) {
      if (call >= 32 + 16) ++step;
      continue;
    }
    // The table ends with step 31, so the rider and the horse, which come after the sounds, are
    // added by the two lines below.
    if (step < static_cast<int>(by_step.size()))
      made.insert(made.end(), by_step[step].begin(), by_step[step].end());
    if (step == 33) made.emplace_back("rider");
    if (step == 34) made.emplace_back("horse");
    ++step;
  }
  std::vector<std::string> expected;
  // Going through the shutdown order, not the order of making, puts the expected names in the
  // sequence in which they must be deleted. An object that was made but is not in that list makes
  // the comparison fail.
  for (const std::string& name : SHUTDOWN_ORDER) {
    bool is_made = false, is_missing = false;
    for (const std::string& m : made) is_made |= m == name;
    for (const std::string& m : c.missing) is_missing |= m == name;
    if (is_made && !is_missing) expected.push_back(name);
  }
  EXPECT_EQ(deleted, expected);
}

// The numbers of calls pick out the edges: nothing loaded, one step, 8 of the 16 sounds (40 - 32),
// all but the horse, and everything. The last case adds gaps spread over the order, to show that a
// null object is passed over without upsetting the rest.
INSTANTIATE_TEST_SUITE_P(
    Cases, Shutdown,
    ::testing::Values(ShutdownCase{"BeforeAnyStep", 0, {}}, ShutdownCase{"AfterTheFirstStep", 1, {}},
                      ShutdownCase{"HalfwayThroughTheSounds", 40, {}}, ShutdownCase{"BeforeTheHorse", 50, {}},
                      ShutdownCase{"Loaded", 51, {}},
                      ShutdownCase{"LoadedWithSomeObjectsMissing",
                                   51,
                                   {"horse", "MainMenu", "HudLong", "glow model", "scrapbook book"}}),
    [](const ::testing::TestParamInfo<ShutdownCase>& info) { return std::string(info.param.name); });

// The shutdown's clean-up: a replay no saved season names goes, unless one
// of the saves cannot be read.
TEST(ShutdownCleanUp, AnOrphanReplayGoesUnlessASaveCannotBeRead) {
  // It carries the same two names as the season saved below, so matching names alone must not be
  // enough to keep a replay.
  const char* orphan = "Amy_Star_01012004000000.rpl";
  for (bool damaged : {false, true}) {
    Game g;
    new_game("Amy", "Star");
    ASSERT_TRUE(save_game());
    // The unnamed stream closes at the end of the statement, so the file is complete on disk
    // before the shutdown looks for it.
    std::ofstream(orphan) << "replay";
    // A few letters are too little to be read as a save. What such a save would have named is
    // unknown, so no replay may be removed.
    if (damaged) std::ofstream("Zed_Zed_01012004000000.dat") << "short";
    // Called directly, so that the folder can be looked at while the Game object still exists.
    game_shutdown();
    // The file must be gone in the first round and still there in the second, which is just the
    // value of damaged.
    EXPECT_EQ(std::filesystem::exists(orphan), damaged);
  }
}

}  // namespace
