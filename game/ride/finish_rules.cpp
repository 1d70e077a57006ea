/*
 * Turns the facts of a finished run into a FinishOutcome, changing no game state itself: its
 * decisions come back as flags, sound numbers and a message. Outside competition decide_finish
 * returns early with no placing. In competition it settles the placing first, because
 * qualification, sounds and message are derived from it.
 */
#include "game/ride/finish_rules.h"
#include "game/interface_sounds.h"

#include <cstdio>

namespace {

}  // namespace

const char* const PLACE_NAMES[4] = {"Empty", "First", "Second", "Third"};

std::uint32_t missed_barrel(std::uint32_t gates_passed) {
  if (gates_passed < 5) return 1;
  if (gates_passed < 9) return 2;
  return 3;
}

std::string place_text(std::uint32_t placing) {
  if (placing >= 1 && placing <= 3) return PLACE_NAMES[placing];
  char text[16];
  std::snprintf(text, sizeof text, "%uth", placing);
  return text;
}

float finish_time_stamp(float now, float start) {
  // 12.3456 becomes 12345 and then 12.345. If the run also started at 12.3456, the start is
  // returned, so the elapsed time cannot go negative.
  const float stamp = static_cast<float>(static_cast<std::uint32_t>(now * 1000.0f)) * 0.001f;
  return stamp < start ? start : stamp;
}

FinishOutcome decide_finish(const FinishInput& in) {
  FinishOutcome out;
  char text[96];
  if (in.mode != MODE_COMPETITION) {
    out.stand_barrels = true;
    out.record = in.live;
    if (in.disqualified) {
      std::snprintf(text, sizeof text, "You missed the turn at Barrel %1u!", missed_barrel(in.gates_passed));
      out.message = text;
    }
    return out;
  }
  if (in.live) {
    out.placing = in.disqualified ? MAX_PLACING : in.field_placing;
    out.record = true;
  } else {
    // A recorded placing of 0 or above MAX_PLACING falls back to the field placing.
    out.placing = in.recorded_placing >= 1 && in.recorded_placing <= MAX_PLACING ? in.recorded_placing
                                                                                 : in.field_placing;
  }
  // A replay is judged by the event it shows and moves the season nowhere.
  const std::uint32_t event = in.live ? in.season_event : in.running_event;
  // Before the national event the first three places qualify; at the national event second place
  // no longer does.
  const bool qualified = event < NATIONAL_EVENT ? (out.placing >= 1 && out.placing <= 3) : out.placing == 1;
  if (qualified) {
    if (event < NATIONAL_EVENT && in.live) {
      out.count_up = true;
      out.set_next_mode = true;
    }
    out.sounds.push_back(SOUND_SUCCESS);
  }
  out.not_qualified = qualified ? 0 : 1;
  if (out.placing >= 1 && out.placing <= 3) {
    // The place sounds must be numbered in order: placing 2 plays SOUND_FIRST_PLACE + 1.
    out.sounds.push_back(SOUND_FIRST_PLACE + out.placing - 1);
    out.sounds.push_back(SOUND_CHEER);
  } else {
    out.sounds.push_back(SOUND_APPLAUSE);
    out.sounds.push_back(SOUND_NOT_IN_TOP_3);
  }
  if (in.disqualified) {
    std::snprintf(text, sizeof text, "Disqualified: You missed the turn at Barrel %1u!",
                  missed_barrel(in.gates_passed));
  } else {
    std::snprintf(text, sizeof text, "You finished %s!", place_text(out.placing).c_str());
  }
  out.message = text;
  return out;
}
