/*
 * Feeds scripted input to the screen state machine frame by frame and compares the state after
 * each frame. The scripts are tapes: a setup, steps of repeated input with the state they should
 * give, and a last check, each played on a fresh Game by one parameterised test. Two further tests
 * run without a tape, one timing the logos and one trying state values above the last screen. Much
 * of the state involved is global, so setups set what they depend on.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/system/base/engine.h"
#include "game/game_clock.h"
#include "game/screens/loader.h"
#include "game/screens/screens.h"
#include "game/season/season_record.h"
#include "tests/game/screens/screens_fixture.h"

namespace {

using screens_test::Game;
using test_support::InputFrame;

constexpr std::uint32_t ANY = 0xFFFFFFFFu;  // the state after this frame is not checked

// `repeat` frames of the same input; the state is checked after each.
struct Step {
  InputFrame input;
  int repeat;
  std::uint32_t expected;
};

// One scripted run. An empty setup or check is skipped. The name becomes part of the test's name,
// so it must be unique and hold only letters, digits and underscores.
struct Tape {
  const char* name;
  std::int64_t frame_ms;
  std::function<void(Game&)> setup;  // before the first frame
  std::vector<Step> steps;
  std::function<void(Game&)> check;  // after the last frame
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; otherwise it
// would dump the bytes of the struct.
void PrintTo(const Tape& tape, std::ostream* os) { *os << tape.name; }

InputFrame none() { return {}; }
InputFrame pad(PadBits bits) { return InputFrame().pad(bits); }
InputFrame right_button() { return InputFrame().buttons(2); }

// The loader finished and the game on the given screen.
std::function<void(Game&)> loaded_on(ScreenState state, std::uint8_t developer = 0) {
  // Captures by copy, because the function is stored in a tape and runs long after the arguments
  // are gone.
  return [=](Game&) {
    while (!load_step()) {
    }
    developer_mode = developer;
    // With save_dirty at 0, Back in developer mode quits without the question about saving. A tape
    // that needs unsaved changes sets the flag after this has run.
    save_dirty = 0;
    return_state = SCREEN_MAIN_MENU;
    game_context.screen_state = state;
  };
}

const std::vector<Tape>& tapes() {
  // A held pad button passes one logo per frame, while a mouse button counts only in the frame it
  // goes down and needs a release before it counts again. A frame that leaves a logo takes no
  // loader step: in the mouse tape two of the six frames leave a logo, so loader_step ends at 4.
  static const std::vector<Tape> t = {
      {"LogosSkippedByAHeldKeyThenTheLoaderRunsOnTheLoadingScreen",
       16,
       nullptr,
       {{pad(PAD_SELECT), 1, SCREEN_LOGO_2},
        {pad(PAD_SELECT), 1, SCREEN_LOGO_3},
        {pad(PAD_SELECT), 1, SCREEN_LOADING},
        // The logos left without calling the loader: all 51 calls remain.
        {none(), 50, SCREEN_LOADING},
        {none(), 1, SCREEN_MAIN_MENU},
        {none(), 3, SCREEN_MAIN_MENU}},
       [](Game&) { EXPECT_EQ(loader_step, LOADER_STEP_COUNT); }},
      {"LogosSkippedByANewMouseButtonOnly",
       16,
       nullptr,
       {{right_button(), 1, SCREEN_LOGO_2},
        {right_button(), 3, SCREEN_LOGO_2},  // held, not new
        {none(), 1, SCREEN_LOGO_2},
        {right_button(), 1, SCREEN_LOGO_3}},
       [](Game&) { EXPECT_EQ(loader_step, 4u); }},  // one step per waiting frame
      {"BackOnTheMainMenuDoesNothing",
       16,
       loaded_on(SCREEN_MAIN_MENU),
       {{pad(PAD_BACK), 1, SCREEN_MAIN_MENU}, {none(), 2, SCREEN_MAIN_MENU}},
       [](Game&) { EXPECT_EQ(quit_requested, 0); }},
      {"BackOnTheMainMenuQuitsInDeveloperMode",
       16,
       loaded_on(SCREEN_MAIN_MENU, 1),
       {{pad(PAD_BACK), 1, SCREEN_QUIT}, {none(), 1, SCREEN_QUIT}},
       [](Game&) { EXPECT_EQ(quit_requested, 1); }},
      {"BackOnTheMainMenuAsksToSaveUnsavedChangesInDeveloperMode",
       16,
       [](Game& g) {
         loaded_on(SCREEN_MAIN_MENU, 1)(g);
         save_dirty = 1;
       },
       {{pad(PAD_BACK), 1, SCREEN_CONFIRM_SAVE}},
       [](Game&) {
         // The quit is not dropped but waits in confirm_next_state while the question is on
         // screen.
         EXPECT_EQ(confirm_next_state, SCREEN_QUIT);
         EXPECT_STREQ(confirm_text, "");
       }},
      {"BackOnTheHubDoesNothing",
       16,
       loaded_on(SCREEN_PAUSE_MENU),
       {{pad(PAD_BACK), 1, SCREEN_PAUSE_MENU}, {none(), 2, SCREEN_PAUSE_MENU}},
       nullptr},
      {"BackOnTheHubGoesToTheMainMenuInDeveloperMode",
       16,
       loaded_on(SCREEN_PAUSE_MENU, 1),
       {{pad(PAD_BACK), 1, SCREEN_MAIN_MENU}},
       nullptr},
      {"ANewSeasonRunsTheStallSetUpInTheSameFrame",
       16,
       loaded_on(SCREEN_NEW_GAME),
       {{none(), 1, SCREEN_CHOOSE_RIDER}},
       nullptr},
      {"TheRefreshedLoadListTakesInputInTheSameFrame",
       16,
       loaded_on(SCREEN_REFRESH_LOAD_LIST),
       {{pad(PAD_BACK), 1, SCREEN_MAIN_MENU}},  // back from the list, to return_state
       nullptr},
      {"AStateAboveTheLastIdles",
       16,
       [](Game& g) {
         // Developer mode is on because Back then leaves the main menu and the hub, so a state
         // that ignores it here really idles.
         loaded_on(static_cast<ScreenState>(SCREEN_LAST + 1))(g);
         developer_mode = 1;
       },
       {{pad(PAD_BACK), 1, SCREEN_LAST + 1},
        {pad(PAD_SELECT), 1, SCREEN_LAST + 1},
        {right_button(), 5, SCREEN_LAST + 1}},
       nullptr},
  };
  return t;
}

class StateMachine : public ::testing::TestWithParam<Tape> {};

TEST_P(StateMachine, StateAfterEachFrame) {
  const Tape& tape = GetParam();
  Game g;
  g.frame_ms = tape.frame_ms;
  if (tape.setup) tape.setup(g);
  int frame = 0;
  for (const Step& s : tape.steps) {
    for (int i = 0; i < s.repeat; ++i) {
      g.frame(s.input);
      // Counts across all steps, so a failure names the frame within the whole tape, starting at
      // 1.
      ++frame;
      // The in-frame flag must be down again whenever a frame has returned. ASSERT ends the tape
      // at the first wrong frame, since later ones would only follow from it.
      ASSERT_EQ(in_game_frame, 0);
      if (s.expected != ANY) {
        ASSERT_EQ(g.state(), s.expected) << "after frame " << frame;
      }
    }
  }
  if (tape.check) tape.check(g);
}

INSTANTIATE_TEST_SUITE_P(Tapes, StateMachine, ::testing::ValuesIn(tapes()),
                         [](const ::testing::TestParamInfo<Tape>& info) {
                           return std::string(info.param.name);
                         });

// Without input each logo leaves on the first frame past 2 s of its own
// screen time while the loader runs behind it; the loading screen then
// needs one frame.
TEST(StateMachineLogos, EachLogoTimesOutJustPastTwoSeconds) {
  Game g;
  g.frame_ms = 20;
  // Each entry is a state and the number of further frames that ended in it, not counting the
  // frame that entered it; the first entry is the starting state.
  std::vector<std::pair<std::uint32_t, int>> runs = {{g.state(), 0}};
  // The limit of 1000 frames ends the loop if the main menu is never reached; three logos of about
  // 101 frames each stay well below it.
  for (int i = 0; i < 1000 && g.state() != SCREEN_MAIN_MENU; ++i) {
    g.frame();
    if (g.state() == runs.back().first) ++runs.back().second;
    else runs.emplace_back(g.state(), 0);
  }
  const std::vector<std::uint32_t> order = {SCREEN_LOGO_1, SCREEN_LOGO_2, SCREEN_LOGO_3, SCREEN_LOADING,
                                            SCREEN_MAIN_MENU};
  ASSERT_EQ(runs.size(), order.size());
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(runs[i].first, order[i]);
    // Frames kept, then the leaving frame: just past 2.0 s.
    const float seconds = 0.02f * static_cast<float>(runs[i].second + 1);
    // At 20 ms a frame, 100 frames give exactly 2.0 s, which is not yet past it, and 102 give 2.04
    // s. Only 101 frames, 2.02 s, meet both bounds.
    EXPECT_GT(seconds, 2.0f) << i;
    EXPECT_LE(seconds, 2.021f) << i;
  }
  EXPECT_EQ(runs[3].first, SCREEN_LOADING);
  // The logos wait for far more frames than the loader has steps, so nothing is left to load when
  // this screen is entered.
  EXPECT_EQ(runs[3].second, 0);  // left in its first frame
  EXPECT_EQ(loader_step, LOADER_STEP_COUNT);
}

TEST(StateMachineIdle, AStateAboveTheLastDrawsNothingButTheClockRuns) {
  Game g;
  // The values run from just past the last screen to the largest 32-bit number, which would be -1
  // in a signed comparison.
  for (std::uint32_t state : {SCREEN_LAST + 1, SCREEN_LAST + 2, 1000u, 0xFFFFFFFFu}) {
    game_context.screen_state = static_cast<ScreenState>(state);
    // Taken anew for each state, because draws and clock time add up on the one Game used for the
    // whole loop.
    const std::size_t draws = g.device().draws.size();
    const float total = game_context.clock->total;
    g.frame(pad(PAD_SELECT));
    EXPECT_EQ(g.state(), state);
    EXPECT_EQ(g.device().draws.size(), draws);
    EXPECT_NEAR(game_context.clock->total, total + 0.016f, 1e-5);
    EXPECT_NEAR(frame_step, 0.016f, 1e-6);
    EXPECT_EQ(loader_step, 0u);
  }
}

}  // namespace
