#pragma once
// The eleven rivals of a competition: their times, generated when the event
// starts, the player's placing among them and the two tables that show them.

#include <cstdint>
#include <string>
#include <vector>

#include "game/ride/horse_replay.h"

inline constexpr std::uint32_t RIVAL_COUNT = 11;
inline constexpr std::uint32_t RIVAL_ORDER_UNSET = 0xFFFFFFFFu;

// Times in seconds, ascending; order entry k: the rival with the k-th time.
// A replay file carries the field of its run.
using RivalField = ReplayRivals;
static_assert(RIVAL_COUNT == REPLAY_RIVAL_COUNT);

extern RivalField rival_field;

extern const char* const RIVAL_RIDER_NAMES[RIVAL_COUNT];
extern const char* const RIVAL_HORSE_NAMES[RIVAL_COUNT];
extern const float RIVAL_TIME_STEPS[10];

void generate_rival_field(float time_to_beat, std::uint32_t difficulty, std::uint32_t event);
// 1 to 12: one more than the index of the first rival time >= time.
std::uint32_t player_placing(float time);
bool rival_already_chosen(std::uint32_t n, std::uint32_t index);
// One text of a table: where, in which colour.
struct TableText {
  std::string text;
  float x = 0.0f;
  float y = 0.0f;
  std::uint32_t colour = 0;
};

// The texts the two tables draw, in drawing order. The player's names come
// from the figures (the season's names without them).
std::vector<TableText> top_times_texts(const char* title);
std::vector<TableText> standings_texts(std::uint32_t placing, float time, const char* title,
                                       std::uint8_t disqualified);
// Shadowed in the renderer's normal font.
void draw_top_times(const char* title);
void draw_standings(std::uint32_t placing, float time, const char* title, std::uint8_t disqualified);
