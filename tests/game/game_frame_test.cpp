/*
 * Runs whole game frames on fake time and checks what they leave in the game context, the frame
 * globals and the heap's accounting. The fixture initialises the game before each test and shuts
 * it down afterwards, so each test starts with a fresh clock at 1000 ms.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/memory/mem_heap.h"
#include "engine/platform/clock.h"
#include "tests/support/fake_time.h"
#include "engine/system/base/engine.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/game_context.h"

namespace {

using test_support::FakeTime;
const plt::ClockSource& fake_source = test_support::fake_clock;

class GameFrame : public ::testing::Test {
 protected:
  // The order matters: the time source must be in place before game_init starts the clock, and the
  // heap must exist before the context registers its byte counter there.
  void SetUp() override {
    FakeTime::ms = 1000;
    plt::set_clock_source(&fake_source);
    in_game_frame = 0;
    heap_create_if_absent();
    game_init();
  }
  // A test may already have shut the game down itself, as a repeated game_shutdown changes
  // nothing.
  void TearDown() override {
    game_shutdown();
    plt::set_clock_source(nullptr);
  }
};

TEST_F(GameFrame, InitStartsOnTheFirstLogoWithAFreshClock) {
  EXPECT_EQ(game_context.initialised, 1);
  EXPECT_EQ(game_context.screen_state, SCREEN_LOGO_1);
  ASSERT_NE(game_context.clock, nullptr);
  EXPECT_FLOAT_EQ(game_context.clock->total, 0.0f);
  EXPECT_FALSE(game_context.init(nullptr));  // a second init changes nothing
}

TEST_F(GameFrame, EachFrameTicksTheClockAndClearsTheInFrameFlag) {
  FakeTime::ms = 1016;
  update_game_frame();
  EXPECT_EQ(in_game_frame, 0);
  EXPECT_NEAR(frame_now, 0.016f, 1e-6);
  EXPECT_NEAR(frame_step, 0.016f, 1e-6);
  FakeTime::ms = 4016;  // a long stall inside one frame
  update_game_frame();
  // frame_now follows the timer across the stall, whereas the step is limited, so total is only
  // 0.016 + 0.1 = 0.116.
  EXPECT_NEAR(frame_now, 3.016f, 1e-5);
  EXPECT_FLOAT_EQ(frame_step, MAX_FRAME_STEP);
  EXPECT_NEAR(game_context.clock->total, 0.116f, 1e-5);
}

TEST_F(GameFrame, AStateBeyondTheLastScreenOnlyTicks) {
  game_context.screen_state = static_cast<ScreenState>(35);
  FakeTime::ms = 1050;
  update_game_frame();
  EXPECT_EQ(in_game_frame, 0);
  EXPECT_EQ(game_context.screen_state, static_cast<ScreenState>(35));
  EXPECT_NEAR(frame_step, 0.05f, 1e-6);
}

TEST_F(GameFrame, ShutdownReleasesTheClockAndAllowsANewInit) {
  game_context.replay_mode = 1;
  // The category counters fill downwards: init lowers the index by one and shutdown raises it
  // again.
  const std::int32_t index = mem_heap.category_index;
  EXPECT_EQ(mem_heap.category_counters[index], &game_context.heap_bytes);
  game_shutdown();
  EXPECT_EQ(game_context.clock, nullptr);
  EXPECT_EQ(game_context.initialised, 0);
  EXPECT_EQ(game_context.replay_mode, 0);
  EXPECT_EQ(mem_heap.category_index, index + 1);  // the context's counter is popped
  game_shutdown();                                // a second shutdown pops nothing more
  EXPECT_EQ(mem_heap.category_index, index + 1);
  EXPECT_TRUE(game_context.init(nullptr));
  EXPECT_EQ(mem_heap.category_index, index);  // init after shutdown takes the same slot
}

TEST_F(GameFrame, HeapUseAfterInitIsChargedToTheContext) {
  // Cleared first so that the checks see only this allocation.
  game_context.heap_bytes = 0;
  void* p = mem_heap.alloc(100);
  ASSERT_NE(p, nullptr);
  // The charge is the block's usable size, which may exceed the 100 bytes requested.
  EXPECT_EQ(game_context.heap_bytes, static_cast<std::int32_t>(mem_heap.usable_size(p)));
  EXPECT_GE(game_context.heap_bytes, 100);
  mem_heap.free(p);
  EXPECT_EQ(game_context.heap_bytes, 0);
}

TEST(GameContextLevels, DefaultLevelsAreThoseOfHalfVolume) {
  EXPECT_EQ(default_effects_level, -414);
  EXPECT_EQ(default_music_level, -414);
}

}  // namespace
