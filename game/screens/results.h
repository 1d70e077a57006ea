#pragma once
// What follows a competition run: the results, the season summary and the
// national champion's victory lap.

#include <cstdint>
#include <string>

#include "engine/math/vector4.h"

// Seconds of screen time until the victory lap's next firework.
extern float firework_delay;

// The two message lines of the results screen, and whether they are red.
struct ResultLines {
  std::string first;
  std::string second;
  bool red = false;
};
// event: the event run; qualified_event: the event the rider moves on to.
ResultLines result_lines(std::uint32_t event, std::uint8_t not_qualified, std::uint8_t disqualified,
                         const std::string& run_message, std::uint32_t qualified_event);

// The season summary's text.
void draw_results(std::uint32_t placing, std::uint32_t event, float time, std::uint8_t disqualified);
// The summary's ribbons: the run's big ribbon and the earlier events' small
// ones (places 1 to 3 only). The old ones go first.
void build_summary_ribbons(std::uint32_t placing, std::uint32_t event);
// Where a firework of the victory lap starts (three random numbers drawn).
Vector4 firework_launch_point(const Vector4& camera_position, const Vector4& subject_position);
