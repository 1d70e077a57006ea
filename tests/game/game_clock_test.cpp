/*
 * Tests the game clock against a fake time source that the tests set in milliseconds, while the
 * clock reports seconds. Each tick returns the timer's reading, stores it in last, derives step
 * from the difference to the previous reading, limited to MAX_FRAME_STEP, and adds step to total.
 * The remaining tests separate restart, reset and release by which of these values each one leaves
 * alone.
 */
#include "game/game_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/platform/clock.h"
#include "tests/support/fake_time.h"

namespace {

using test_support::FakeTime;
const plt::ClockSource& fake_source = test_support::fake_clock;

class GameClockTest : public ::testing::Test {
 protected:
  // The fake time outlives a test, so it goes back to 0, and the source is installed before a test
  // body constructs its clock.
  void SetUp() override {
    FakeTime::ms = 0;
    plt::set_clock_source(&fake_source);
  }
  void TearDown() override { plt::set_clock_source(nullptr); }
};

struct TickCase {
  const char* name;
  std::vector<std::int64_t> readings_ms;  // timer reading at each tick
  float step;                             // step after the last tick
  float total;                            // total after the last tick
};

// GoogleTest finds this overload by argument type and prints the case's name on failure instead of
// the raw bytes.
void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }

class GameClockTicks : public GameClockTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(GameClockTicks, StepIsClampedAndTotalSumsTheSteps) {
  GameClock clock;
  ASSERT_NE(clock.timer, nullptr);
  EXPECT_FLOAT_EQ(clock.step, MAX_FRAME_STEP);
  float t = 0.0f;
  for (std::int64_t ms : GetParam().readings_ms) {
    FakeTime::ms = ms;
    t = clock.tick();
  }
  // The returned time is not clamped, unlike step.
  EXPECT_FLOAT_EQ(t, static_cast<float>(GetParam().readings_ms.back()) / 1000.0f);
  EXPECT_FLOAT_EQ(clock.last, t);
  EXPECT_NEAR(clock.step, GetParam().step, 1e-6);
  EXPECT_NEAR(clock.total, GetParam().total, 1e-5);
}

// In long_pause the 3000 ms gap counts as 0.1, so total is 0.016 + 0.1 = 0.116. When the reading
// does not advance, the previous step is kept and added again: timer_stood_still sums 0.016 three
// times to 0.048, and first_tick_at_zero adds the initial 0.1.
INSTANTIATE_TEST_SUITE_P(Readings, GameClockTicks,
                         ::testing::Values(TickCase{"steady", {16, 32, 48}, 0.016f, 0.048f},
                                           TickCase{"long_pause", {16, 3016}, 0.1f, 0.116f},
                                           TickCase{"exactly_max", {100, 200}, 0.1f, 0.2f},
                                           TickCase{"just_above_max", {16, 117}, 0.1f, 0.116f},
                                           TickCase{"timer_stood_still", {16, 32, 32}, 0.016f, 0.048f},
                                           TickCase{"first_tick_at_zero", {0}, 0.1f, 0.1f},
                                           TickCase{"pause_then_steady", {5000, 5020}, 0.02f, 0.12f}),
                         [](const ::testing::TestParamInfo<TickCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(GameClockTest, RestartCountsOnlyTheStepsAfterIt) {
  GameClock clock;
  FakeTime::ms = 16;
  clock.tick();
  FakeTime::ms = 32;
  clock.tick();
  clock.restart();
  EXPECT_FLOAT_EQ(clock.total, 0.0f);
  // The step is measured from the tick at 32 ms, before the restart: 52 - 32 = 20 ms.
  FakeTime::ms = 52;
  clock.tick();
  EXPECT_NEAR(clock.total, 0.02f, 1e-6);
  EXPECT_NEAR(clock.last, 0.052f, 1e-6);  // restart leaves the timer running
}

TEST_F(GameClockTest, ResetRestartsTheTimer) {
  GameClock clock;
  FakeTime::ms = 500;
  clock.tick();
  clock.reset();
  EXPECT_FLOAT_EQ(clock.last, 0.0f);
  EXPECT_FLOAT_EQ(clock.step, MAX_FRAME_STEP);
  EXPECT_FLOAT_EQ(clock.total, 0.0f);
  // The timer now counts from the reset at 500 ms, so 530 reads as 0.03.
  FakeTime::ms = 530;
  EXPECT_NEAR(clock.tick(), 0.03f, 1e-6);
  EXPECT_NEAR(clock.step, 0.03f, 1e-6);
}

TEST_F(GameClockTest, WithoutATimerTheClockStandsStill) {
  GameClock clock;
  FakeTime::ms = 40;
  clock.tick();
  clock.release();
  EXPECT_EQ(clock.timer, nullptr);
  FakeTime::ms = 90;
  EXPECT_NEAR(clock.tick(), 0.04f, 1e-6);
  EXPECT_NEAR(clock.step, 0.04f, 1e-6);
}

}  // namespace
