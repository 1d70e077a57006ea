/*
 * Tests the rivals of an event: their random times and order, the player's placing among them, and
 * the text rows of the standings and top times. All of it goes through the global rival_field,
 * which is either generated or filled by hand with 15, 16 and so on up to 25 seconds, so that
 * expected placings can be read off directly.
 */
#include "game/season/rivals.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/math/random.h"
#include "game/season/season_record.h"

namespace {

TEST(Rivals, FieldsAscendWithAPermutedOrderWithinTheirRanges) {
  // low and high bound the fastest rival's time. Both rows for event 9 expect the same range
  // although their time to beat and difficulty differ.
  struct Case {
    float beat;
    std::uint32_t difficulty, event;
    float low, high;
  } cases[] = {{15.0f, 0, 1, 14.0f, 14.5f},
               {15.0f, 3, 1, 15.5f, 18.0f},
               {30.0f, 1, 2, 19.25f, 20.15f},
               {10.0f, 2, 9, 15.70f, 15.95f},
               {30.0f, 7, 9, 15.70f, 15.95f}};
  random_seed(RANDOM_DEFAULT_SEED);
  for (const Case& c : cases)
    for (int run = 0; run < 200; ++run) {
      generate_rival_field(c.beat, c.difficulty, c.event);
      EXPECT_GE(rival_field.times[0], c.low);
      EXPECT_LE(rival_field.times[0], c.high);
      for (std::uint32_t k = 1; k < RIVAL_COUNT; ++k) {
        EXPECT_GT(rival_field.times[k], rival_field.times[k - 1]);
        // A gap may reach the event's full step; the small allowance covers rounding in the
        // subtraction.
        EXPECT_LE(rival_field.times[k] - rival_field.times[k - 1], RIVAL_TIME_STEPS[c.event] + 1e-5f);
      }
      // Sorting a copy and comparing it with 0, 1, 2 and so on shows that no rival is missing or
      // listed twice.
      std::uint32_t sorted[RIVAL_COUNT];
      std::copy(std::begin(rival_field.order), std::end(rival_field.order), sorted);
      std::sort(std::begin(sorted), std::end(sorted));
      for (std::uint32_t k = 0; k < RIVAL_COUNT; ++k) ASSERT_EQ(sorted[k], k);
    }
}

TEST(Rivals, TheOrderFollowsTheCRuntimeGenerator) {
  crt_srand(1);
  EXPECT_EQ(crt_rand(), 41);
  EXPECT_EQ(crt_rand(), 18467);
  // Seeding again replays the two draws just checked, which makes the order predictable.
  crt_srand(1);
  generate_rival_field(20.0f, 0, 1);
  // 41 % 11 is 8 and 18467 % 11 is 9. Had the second draw hit the first rival again, the next
  // index would be taken.
  EXPECT_EQ(rival_field.order[0], 41u % 11);
  EXPECT_EQ(rival_field.order[1], 18467u % 11 == 41u % 11 ? (18467u + 1) % 11 : 18467u % 11);
}

TEST(Rivals, PlacingTable) {
  for (std::uint32_t k = 0; k < RIVAL_COUNT; ++k) rival_field.times[k] = 15.0f + static_cast<float>(k);
  struct Case {
    float time;
    // A tie goes to the player: 16.0 equals the second rival's time and still places 2. Slower
    // than all eleven rivals gives 12.
    std::uint32_t placing;
  } cases[] = {{14.0f, 1}, {15.0f, 1}, {15.5f, 2}, {16.0f, 2}, {25.0f, 11}, {25.01f, 12}, {99.0f, 12}};
  for (const Case& c : cases) EXPECT_EQ(player_placing(c.time), c.placing) << c.time;
}

TEST(Rivals, StandingsPlaceThePlayersRow) {
  reset_save_data();
  std::snprintf(save_data.rider_name, SEASON_NAME_SIZE, "Emily");
  std::snprintf(save_data.horse_name, SEASON_NAME_SIZE, "Rainbow");
  for (std::uint32_t k = 0; k < RIVAL_COUNT; ++k) {
    rival_field.times[k] = 15.0f + static_cast<float>(k);
    rival_field.order[k] = k;
  }
  auto t = standings_texts(5, 18.5f, "Results", 0);
  // After the title each row is two texts, names and time, so placing 5 sits at 9 and 10 and
  // placing 12 at 23 and 24.
  ASSERT_EQ(t.size(), 1u + 2 * 12);
  EXPECT_EQ(t[0].text, "Results");
  EXPECT_EQ(t[1].text, " 1 Katie & Star");
  EXPECT_FLOAT_EQ(t[1].y, -0.4833333f);
  EXPECT_EQ(t[9].text, " 5 Emily & Rainbow");
  EXPECT_EQ(t[9].colour, 0xFFF5FC33u);
  EXPECT_EQ(t[10].text, "                                      18.50 sec");
  EXPECT_EQ(t[11].text, " 6 Tricia & Alladin");
  EXPECT_EQ(t[23].text, "12 Cindy & Copper");
  EXPECT_FLOAT_EQ(t[23].y, 0.6166667f);

  t = standings_texts(12, 40.0f, "Results", 1);
  EXPECT_EQ(t[23].text, "12 Emily & Rainbow");
  EXPECT_EQ(t[24].text, "                                        DQ");
  EXPECT_EQ(t[24].colour, 0xFFFF4040u);
  // Placing 0 leaves the player out, so only the eleven rivals get rows.
  EXPECT_EQ(standings_texts(0, 1.0f, "R", 0).size(), 1u + 2 * 11);  // no player row

  rival_field.order[0] = 99;  // a damaged replay's order names nobody
  t = top_times_texts("Event 1");
  ASSERT_EQ(t.size(), 2u + 2 * 4);
  EXPECT_EQ(t[1].text, "Top 4 times");
  EXPECT_EQ(t[2].text, "   1    & ");
  EXPECT_EQ(t[3].text, "                                  15.00 sec");
  EXPECT_FLOAT_EQ(t[4].y, -0.5666667f);
  reset_save_data();
}

}  // namespace
