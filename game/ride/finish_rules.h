#pragma once
// The finish of a run, from the run alone: the placing, the move on, the
// result to record, the sounds and the message.

#include <cstdint>
#include <string>
#include <vector>

#include "game/event_mode.h"

// By placing 0..3.
extern const char* const PLACE_NAMES[4];

// What the finish of a run decides, from the run alone: the placing, the
// move on to the next event, the result to record, the sounds in order and
// the message. A replay records nothing and changes no event of the season.
struct FinishInput {
  EventMode mode = MODE_PRACTICE;
  bool live = true;
  std::uint32_t season_event = 0;   // the season's current_event
  std::uint32_t running_event = 0;  // the event on show
  float elapsed = 0.0f;             // with the penalty
  bool disqualified = false;
  std::uint32_t gates_passed = 0;
  std::uint32_t recorded_placing = 0;  // a replay's placing, from the season
  std::uint32_t field_placing = 0;     // the elapsed time's place among the rivals (1 to 12)
};
struct FinishOutcome {
  std::uint32_t placing = 0;
  std::uint8_t not_qualified = 0;
  bool count_up = false;       // current_event += 1
  bool set_next_mode = false;  // set_event_mode (current_event, mode) after the count-up
  bool record = false;         // record_event_result (season_event, elapsed, placing, disqualified)
  bool stand_barrels = false;  // practice: barrels and arrows back to the start
  std::vector<std::uint32_t> sounds;
  std::string message;
};
FinishOutcome decide_finish(const FinishInput& in);

// The barrel a disqualified run missed the turn at (1 to 3).
std::uint32_t missed_barrel(std::uint32_t gates_passed);
// "First" to "Third" for places 1 to 3, else "%dth".
std::string place_text(std::uint32_t placing);
// The finish time stamp: frame_now truncated to whole milliseconds, never
// before the run's start.
float finish_time_stamp(float now, float start);
