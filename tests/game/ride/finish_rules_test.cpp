// The finish rules: one table of placing, qualification, recording, sound
// and message cases, and the finish time stamp.
#include "game/ride/finish_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Runs decide_finish over a table of finishes and checks the fields of each outcome, then checks
// the finish time stamp by itself. Three builders fill the input: competition() for a live run,
// replayed() to turn such a run into a playback, and practice() for a run that leaves the mode and
// events at their defaults. The cases show how placing and event decide qualification, and how the
// result picks the flags, sounds and message.
struct FinishCase {
  const char* what;
  FinishInput in;
  std::uint32_t placing;
  std::uint8_t not_qualified;
  bool count_up, set_mode, record;
  std::vector<std::uint32_t> sounds;
  const char* message;
};

// A competition run whose time places it `field` among the rivals.
FinishInput competition(std::uint32_t event, float elapsed, std::uint32_t field, bool dq = false,
                        std::uint32_t gates = 15) {
  FinishInput in;
  // The placing is handed in ready made, so the elapsed time of a case need not agree with it.
  in.field_placing = field;
  in.mode = MODE_COMPETITION;
  in.season_event = event;
  // Both event fields start equal. replayed() later changes the season's alone, which lets a case
  // tell which of the two is used.
  in.running_event = event;
  in.elapsed = elapsed;
  in.disqualified = dq;
  in.gates_passed = gates;
  return in;
}

// The running event keeps the value of the original run. A recorded placing of 0 means none was
// stored, and the field placing is used: field 12 with recorded 1 gives 1, while field 7 with
// recorded 0 gives 7.
FinishInput replayed(FinishInput in, std::uint32_t season_event, std::uint32_t recorded) {
  in.live = false;
  in.season_event = season_event;
  in.recorded_placing = recorded;
  return in;
}

FinishInput practice(float elapsed, bool dq, std::uint32_t gates, bool live = true) {
  FinishInput in;
  in.elapsed = elapsed;
  in.disqualified = dq;
  in.gates_passed = gates;
  in.live = live;
  return in;
}

TEST(FinishRules, FinishPlacingAndQualification) {
  // Placings one to three qualify, except at event 9, where only first does. A competition
  // disqualification places 12th even when the field placing is 1. The replay run at event 9 shows
  // the running event deciding: its second place fails, though second would pass at the season's
  // event 8. Gate counts 4, 8 and 9 sit at the borders between the barrels.
  const FinishCase cases[] = {
      {"second among the rivals moves on",
       competition(3, 31.0f, 2),
       2,
       0,
       true,
       true,
       true,
       {32, 40, 35},
       "You finished Second!"},
      {"fastest of all",
       competition(3, 12.5f, 1),
       1,
       0,
       true,
       true,
       true,
       {32, 39, 35},
       "You finished First!"},
      {"fourth does not move on",
       competition(3, 32.5f, 4),
       4,
       1,
       false,
       false,
       true,
       {36, 42},
       "You finished 4th!"},
      {"DQ before gate 5: barrel 1",
       competition(2, 20.0f, 1, true, 4),
       12,
       1,
       false,
       false,
       true,
       {36, 42},
       "Disqualified: You missed the turn at Barrel 1!"},
      {"DQ before gate 9: barrel 2",
       competition(2, 20.0f, 1, true, 8),
       12,
       1,
       false,
       false,
       true,
       {36, 42},
       "Disqualified: You missed the turn at Barrel 2!"},
      {"DQ at gate 9: barrel 3",
       competition(2, 20.0f, 1, true, 9),
       12,
       1,
       false,
       false,
       true,
       {36, 42},
       "Disqualified: You missed the turn at Barrel 3!"},
      {"event 8 qualifies for event 9",
       competition(8, 32.0f, 3),
       3,
       0,
       true,
       true,
       true,
       {32, 41, 35},
       "You finished Third!"},
      {"second at event 9 does not count",
       competition(9, 30.5f, 2),
       2,
       1,
       false,
       false,
       true,
       {40, 35},
       "You finished Second!"},
      {"first at event 9 stays at event 9",
       competition(9, 29.0f, 1),
       1,
       0,
       false,
       false,
       true,
       {32, 39, 35},
       "You finished First!"},
      {"a replay of event 3 moves nothing",
       replayed(competition(3, 50.0f, 12), 0, 1),
       1,
       0,
       false,
       false,
       false,
       {32, 39, 35},
       "You finished First!"},
      {"a replay is judged by its own event",
       replayed(competition(9, 50.0f, 12), 8, 2),
       2,
       1,
       false,
       false,
       false,
       {40, 35},
       "You finished Second!"},
      {"a replay without its placing takes its place among the rivals",
       replayed(competition(5, 40.0f, 7), 5, 0),
       7,
       1,
       false,
       false,
       false,
       {36, 42},
       "You finished 7th!"},
      {"practice DQ names the barrel",
       practice(11.0f, true, 6),
       0,
       0,
       false,
       false,
       true,
       {},
       "You missed the turn at Barrel 2!"},
      {"a practice replay records nothing",
       practice(11.0f, false, 15, false),
       0,
       0,
       false,
       false,
       false,
       {},
       ""},
  };
  for (const FinishCase& c : cases) {
    // A failed EXPECT does not stop the loop, so the trace tells which row it came from.
    SCOPED_TRACE(c.what);
    const FinishOutcome out = decide_finish(c.in);
    EXPECT_EQ(out.placing, c.placing);
    EXPECT_EQ(out.not_qualified, c.not_qualified);
    EXPECT_EQ(out.count_up, c.count_up);
    EXPECT_EQ(out.set_next_mode, c.set_mode);
    EXPECT_EQ(out.record, c.record);
    // The vectors are compared whole, so the order of the sounds counts as well as their numbers.
    EXPECT_EQ(out.sounds, c.sounds);
    EXPECT_EQ(out.message, c.message);
    // This has no column in the table because it follows from the mode alone, live or replayed.
    EXPECT_EQ(out.stand_barrels, c.in.mode == MODE_PRACTICE);
  }
}

TEST(FinishRules, FinishStampIsWholeMillisecondsNeverBeforeTheStart) {
  // The stamp is cut, not rounded: 2.0019 would round to 2.002.
  EXPECT_FLOAT_EQ(finish_time_stamp(2.0019f, 1.0f), 2.001f);
  // A finish at the start gate's own reading takes 0.00, not a hair below.
  const float start = 1.2345678f;
  // Cutting 1.2345678 to 1.234 would land before the start and give about -0.0006 s, so the
  // difference must be exactly zero.
  EXPECT_EQ(finish_time_stamp(start, start) - start, 0.0f);
}

}  // namespace
