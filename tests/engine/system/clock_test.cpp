/*
 * Checks that the platform clock turns a time source into seconds since its start, with the
 * counter and with the tick fallback. A fake source is installed before each clock is built, and
 * the tests then move its values by hand; the last two tests run without it.
 */
#include "engine/system/pcgl/plt_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/platform/clock.h"

namespace {

// A hand-driven time source.
struct FakeTime {
  // Static because the source is made of plain functions with no object to carry state. A
  // frequency of 1000 makes one count a millisecond.
  static inline bool counter_present = true;
  static inline std::int64_t count = 0;
  static inline std::uint32_t ticks = 0;
  static bool frequency(std::int64_t* out) {
    *out = 1000;
    return counter_present;
  }
  static std::int64_t counter() { return count; }
  static std::uint32_t tick() { return ticks; }
};

const plt::ClockSource fake_source{FakeTime::frequency, FakeTime::counter, FakeTime::tick};

class PltClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeTime::counter_present = true;
    FakeTime::count = 5000;
    FakeTime::ticks = 0;
    plt::set_clock_source(&fake_source);
  }
  // Takes the fake source out again, so the monotonic test below does not read frozen values.
  void TearDown() override { plt::set_clock_source(nullptr); }
};

TEST_F(PltClockTest, ReadsSecondsSinceStartAndRestartsFromZero) {
  PltClock clock;
  EXPECT_FLOAT_EQ(clock.inverse_refresh, 1.0f / 60.0f);  // no display: 60 Hz
  FakeTime::count = 5250;
  EXPECT_FLOAT_EQ(clock.elapsed(), 0.25f);
  FakeTime::count = 6500;
  EXPECT_FLOAT_EQ(clock.elapsed(), 1.5f);
  // Holds the reading before the latest one, not the latest.
  EXPECT_FLOAT_EQ(clock.previous, 0.25f);
  FakeTime::count = 7000;
  // Returns the time up to now, 7000 - 5000 counts, and makes 7000 the new start, so 7100 then
  // reads as 0.1.
  EXPECT_FLOAT_EQ(clock.restart(), 2.0f);
  EXPECT_FLOAT_EQ(clock.current, 0.0f);
  EXPECT_FLOAT_EQ(clock.elapsed(), 0.0f);
  FakeTime::count = 7100;
  EXPECT_FLOAT_EQ(clock.elapsed(), 0.1f);
}

TEST_F(PltClockTest, WithoutACounterReadsWholeMillisecondsAcrossTheWrap) {
  FakeTime::counter_present = false;
  // Set before the clock is built, which takes this as its start. From here it is 16 ticks to the
  // wrap and 16 after it, 32 in all, as the unsigned difference gives.
  FakeTime::ticks = 0xFFFFFFF0u;
  PltClock clock;
  EXPECT_EQ(clock.has_counter, 0);
  FakeTime::ticks = 0x00000010u;  // wrapped: 32 ms later
  EXPECT_FLOAT_EQ(clock.elapsed(), 0.032f);
  FakeTime::ticks = 0x00000011u;
  EXPECT_FLOAT_EQ(clock.restart(), 0.033f);
  FakeTime::ticks = 0x00000020u;
  EXPECT_FLOAT_EQ(clock.elapsed(), 0.015f);
}

TEST(PltClockMonotonic, ReadingsNeverGoBack) {
  PltClock clock;
  float a = clock.elapsed();
  float b = clock.elapsed();
  EXPECT_GE(a, 0.0f);
  EXPECT_GE(b, a);
}

TEST(ClockBase, NeverAdvancesByItself) {
  Clock clock;
  clock.current = 2.0f;
  // A reading copies current into previous and leaves current as it is.
  EXPECT_FLOAT_EQ(clock.elapsed(), 2.0f);
  EXPECT_FLOAT_EQ(clock.previous, 2.0f);
  EXPECT_FLOAT_EQ(clock.restart(), 2.0f);
  EXPECT_FLOAT_EQ(clock.elapsed(), 0.0f);
}

}  // namespace
