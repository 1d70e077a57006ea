/*
 * Builds the field of rivals for an event, places the player's time in it, and lays out and draws
 * the two time tables. generate_rival_field fills the shared rival_field, where times rise with k
 * and order gives the rival who holds the k-th time; the placing and both tables depend on that.
 * The table builders only return positioned lines, which the draw functions then fit to the panel
 * as one block.
 */
#include "game/season/rivals.h"

#include <algorithm>
#include <cstdio>

#include "engine/math/random.h"
#include "engine/render/bitmap_font.h"
#include "engine/render/screen.h"
#include "engine/system/base/engine.h"
#include "game/ride/horse.h"
#include "game/ride/rider.h"
#include "game/season/season_record.h"

RivalField rival_field;

// Rider and horse names share an index, so a pair must sit at the same position in both lists.
const char* const RIVAL_RIDER_NAMES[RIVAL_COUNT] = {
    "Katie", "Rebecca", "Nicole", "Erin", "Tricia", "Heather", "Jessica", "Megan", "Brooke", "Sue", "Cindy"};
const char* const RIVAL_HORSE_NAMES[RIVAL_COUNT] = {
    "Star", "Dawn", "Cody", "Raja", "Alladin", "Duchess", "Belle", "Casper", "Cheyenne", "Coco", "Copper"};
// Largest gap in seconds between neighbouring rivals, by event: ten gaps spread the field over at
// most 15 seconds in event 0 and 4 in event 9.
const float RIVAL_TIME_STEPS[NUM_EVENTS] = {1.5f, 1.23f, 1.0f, 0.8f, 0.72f, 0.65f, 0.58f, 0.5f, 0.45f, 0.4f};

namespace {

struct OffsetRange {
  float low, high;
};
// Offset of the fastest rival from the base time, by difficulty: index 0 puts that rival 0.5 to 1
// second ahead of it, index 3 up to 3 seconds behind.
constexpr OffsetRange RIVAL_OFFSET_RANGES[] = {
    {-1.0f, -0.5f}, {-0.75f, 0.15f}, {-0.25f, 0.75f}, {0.5f, 3.0f}};
constexpr std::uint32_t MAX_DIFFICULTY = 3;
constexpr std::uint32_t LAST_EVENT = NUM_EVENTS - 1;
constexpr OffsetRange LAST_EVENT_RANGE = {-0.05f, 0.2f};
constexpr float MIN_TIME_STEP = 0.02f;

constexpr float TEXT_SCALE = 0.07f;
constexpr float SHADOW_OFFSET = 0.004f;
constexpr std::uint32_t WHITE = 0xFFFFFFFFu;
constexpr std::uint32_t PLAYER_COLOUR = 0xFFF5FC33u;
constexpr std::uint32_t DISQUALIFIED_COLOUR = 0xFFFF4040u;
constexpr float TABLE_X = -0.7f;
// The inner right edge of the standings panels, a share of the screen's width.
constexpr float TABLE_RIGHT = 0.94f;
constexpr std::uint32_t TOP_TIMES_ROWS = 4;
constexpr float STANDINGS_FIRST_Y = -0.5833333f;
constexpr float ROW_STEP = 0.1f;

std::string format(const char* fmt, auto... args) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// The rival with the k-th time; an order entry out of range (a damaged
// replay) names nobody.
const char* rival_rider(std::uint32_t k) {
  const std::uint32_t r = rival_field.order[k];
  return r < RIVAL_COUNT ? RIVAL_RIDER_NAMES[r] : "";
}
const char* rival_horse(std::uint32_t k) {
  const std::uint32_t r = rival_field.order[k];
  return r < RIVAL_COUNT ? RIVAL_HORSE_NAMES[r] : "";
}

const char* player_rider_name() { return player_rider ? player_rider->name : save_data.rider_name; }
const char* player_horse_name() { return player_horse ? player_horse->name : save_data.horse_name; }

// The table at one size: the line that reaches furthest fitted inside the
// standings panels' right edge, each line kept centred on its row.
void draw_texts(const std::vector<TableText>& texts) {
  BitmapFont* font = screen_font();
  if (!font) return;
  float scale = TEXT_SCALE;
  // The smallest fitting scale is used for all lines, so the columns still line up. x runs from -1
  // to 1 and is turned into a share of the width: -0.7 becomes 0.15, leaving 0.79 of room.
  for (const TableText& t : texts)
    scale =
        std::min(scale, fitted_scale(*font, t.text.c_str(), TEXT_SCALE, TABLE_RIGHT - (t.x + 1.0f) / 2.0f));
  for (const TableText& t : texts)
    font->draw_text_shadowed(t.x, t.y + (TEXT_SCALE - scale), 0.0f, scale, scale, t.colour, t.text.c_str(), 0,
                             SHADOW_OFFSET, SHADOW_OFFSET);
}

}  // namespace

void generate_rival_field(float t, std::uint32_t difficulty, std::uint32_t event) {
  if (event > LAST_EVENT) event = LAST_EVENT;
  float base;
  OffsetRange range;
  // The last event ignores both t and difficulty: its fastest rival lands between 0.05 below par
  // and 0.2 above.
  if (event == LAST_EVENT) {
    base = EVENT_PAR_TIMES[LAST_EVENT];
    range = LAST_EVENT_RANGE;
  } else {
    // The faster of t and par is the base: with a par of 18, a t of 17 gives 17 and a t of 20
    // gives 18.
    base = t < EVENT_PAR_TIMES[event] ? t : EVENT_PAR_TIMES[event];
    range = RIVAL_OFFSET_RANGES[difficulty < MAX_DIFFICULTY ? difficulty : MAX_DIFFICULTY];
  }
  rival_field.times[0] = base + random_range(range.low, range.high);
  // The positive minimum step keeps the times rising, which player_placing needs.
  for (std::uint32_t k = 1; k < RIVAL_COUNT; ++k)
    rival_field.times[k] = rival_field.times[k - 1] + random_range(MIN_TIME_STEP, RIVAL_TIME_STEPS[event]);
  for (std::uint32_t& o : rival_field.order) o = RIVAL_ORDER_UNSET;
  // A random pick already taken moves on to the next free index, wrapping from 10 to 0. Only k of
  // the rivals are taken at this point, so the search ends and each rival appears once.
  for (std::uint32_t k = 0; k < RIVAL_COUNT; ++k) {
    std::uint32_t r = static_cast<std::uint32_t>(crt_rand()) % RIVAL_COUNT;
    while (rival_already_chosen(k, r)) r = (r + 1) % RIVAL_COUNT;
    rival_field.order[k] = r;
  }
}

// Ties go to the player: equalling the fastest rival gives 1. A time slower than the whole field
// gives RIVAL_COUNT + 1.
std::uint32_t player_placing(float time) {
  for (std::uint32_t k = 0; k < RIVAL_COUNT; ++k)
    if (rival_field.times[k] >= time) return k + 1;
  return RIVAL_COUNT + 1;
}

bool rival_already_chosen(std::uint32_t n, std::uint32_t index) {
  for (std::uint32_t k = 0; k < n && k < RIVAL_COUNT; ++k)
    if (rival_field.order[k] == index) return true;
  return false;
}

std::vector<TableText> top_times_texts(const char* title) {
  std::vector<TableText> out;
  out.push_back({title ? title : "", -0.6f, -0.9666666f, WHITE});
  out.push_back({"Top 4 times", -0.175f, -0.8333333f, WHITE});
  for (std::uint32_t k = 1; k <= TOP_TIMES_ROWS; ++k) {
    // Row 1 lands at y -0.667, and each further row adds 0.1.
    const float y = (30.0f * static_cast<float>(k) + 20.0f - 300.0f) / 300.0f + 1.0f / 6.0f;
    out.push_back({format("   %d   %s & %s", static_cast<int>(k), rival_rider(k - 1), rival_horse(k - 1)),
                   TABLE_X, y, WHITE});
    // Name and time are separate texts at the same x; leading spaces move the time to its column,
    // whatever the length of the names.
    out.push_back(
        {format("                                  %5.2f sec", static_cast<double>(rival_field.times[k - 1])),
         TABLE_X, y, WHITE});
  }
  return out;
}

std::vector<TableText> standings_texts(std::uint32_t placing, float time, const char* title,
                                       std::uint8_t disqualified) {
  std::vector<TableText> out;
  out.push_back({title ? title : "", -0.6f, -0.64f, WHITE});
  std::uint32_t row = 1;
  auto player_row = [&](bool dq) {
    const float y = STANDINGS_FIRST_Y + ROW_STEP * static_cast<float>(row);
    const std::uint32_t colour = dq ? DISQUALIFIED_COLOUR : PLAYER_COLOUR;
    out.push_back({format("%2d %s & %s", static_cast<int>(row), player_rider_name(), player_horse_name()),
                   TABLE_X, y, colour});
    out.push_back({dq ? std::string("                                        DQ")
                      : format("                                      %5.2f sec", static_cast<double>(time)),
                   TABLE_X, y, colour});
    ++row;
  };
  for (std::uint32_t k = 0; k < RIVAL_COUNT; ++k) {
    // The player's row goes in before rival placing - 1 and pushes the rest down: with placing 3,
    // rivals 0 and 1 take rows 1 and 2, the player row 3 and rival 2 row 4.
    if (placing >= 1 && placing - 1 == k) player_row(false);
    const float y = STANDINGS_FIRST_Y + ROW_STEP * static_cast<float>(row);
    out.push_back(
        {format("%2d %s & %s", static_cast<int>(row), rival_rider(k), rival_horse(k)), TABLE_X, y, WHITE});
    out.push_back(
        {format("                                      %5.2f sec", static_cast<double>(rival_field.times[k])),
         TABLE_X, y, WHITE});
    ++row;
  }
  // Last place has no rival behind it, so its row is added after the loop; only here can DQ
  // replace the time.
  if (placing == MAX_PLACING) player_row(disqualified != 0);
  return out;
}

void draw_top_times(const char* title) { draw_texts(top_times_texts(title)); }

void draw_standings(std::uint32_t placing, float time, const char* title, std::uint8_t disqualified) {
  draw_texts(standings_texts(placing, time, title, disqualified));
}
