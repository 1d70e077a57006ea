// The results, the season summary and the victory lap after a competition
// run: the message lines, the standings two seconds in, the way on to the
// summary with its ribbons or to the champion's lap, the lap's photograph
// and its fireworks' launch point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/math/random.h"
#include "engine/memory/block_pool.h"
#include "game/ride/particle_presets.h"
#include "engine/platform/keys.h"
#include "game/game.h"
#include "game/game_context.h"
#include "game/ride/game_cameras.h"
#include "game/ride/horse.h"
#include "game/screens/loader.h"
#include "game/screens/race.h"
#include "game/screens/results.h"
#include "game/season/rivals.h"
#include "game/season/season_record.h"
#include "tests/game/screens/race_fixture.h"

using test_support::InputFrame;

namespace {

// Each row holds the event, the not-qualified and disqualified flags and the next event. The third
// row fixes the precedence: with nq and dq both 1, the disqualification text replaces the top-3
// message, and it is the one row with red set. The last row shows that 9 as the next event brings
// the championship wording.
TEST(ResultsRules, MessageLines) {
  const std::string dq = "Disqualified: You missed the turn at Barrel 2!";
  struct Case {
    std::uint32_t event;
    std::uint8_t nq, dq;
    std::uint32_t next;
    const char* first;
    const char* second;
    bool red;
  } cases[] = {
      {9, 1, 0, 9, "You did not win the National Championship on this try.", "Better luck next time.", false},
      {9, 0, 0, 9, "Congratulations! You are the National Champion!",
       "Good luck defending your title next season.", false},
      {4, 1, 1, 4, dq.c_str(), "You cannot move onto the next event.", true},
      {4, 1, 0, 4, "Only the top 3 places qualify to move", "onto the next event.", false},
      {8, 0, 0, 9, "You qualified for the", "National Barrel Racing Championship!", false},
  };
  for (const Case& c : cases) {
    const ResultLines lines = result_lines(c.event, c.nq, c.dq, dq, c.next);
    EXPECT_EQ(lines.first, c.first);
    EXPECT_EQ(lines.second, c.second);
    EXPECT_EQ(lines.red, c.red);
  }
}

// The launch point lies 200 units from the eye, towards a spot 3.5 above the rider, plus random
// offsets. The test repeats the sum by hand, so it depends on the function drawing its numbers in
// the order z, y, x.
TEST(ResultsRules, FireworkLaunchPoint) {
  const Vector4 camera(-30.0f, 0.0f, 0.55f, 0.0f);  // the eye at (30, 0, -0.55)
  const Vector4 rider(12.0f, 4.0f, 1.0f, 0.0f);
  random_seed(77);
  const Vector4 p = firework_launch_point(camera, rider);
  // Seeding again with 77 replays the numbers the function just drew.
  random_seed(77);
  const float r1 = random_range(0.0f, 5.0f);
  const float r2 = random_range(-25.0f, 25.0f);
  const float r3 = random_range(-25.0f, 25.0f);
  // The rider's x is mirrored and camera.x taken away, hence -12 + 30. This gives d = (18, 4,
  // 3.95), length about 18.86, so before the offsets p is about (-160.9, 42.4, 42.4), with x
  // mirrored back at the end.
  Vector4 d(-12.0f + 30.0f, 4.0f, 1.0f - 0.55f + 3.5f, 0.0f);
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  EXPECT_NEAR(p.x, -(-30.0f + 200.0f * d.x / len + r3), 1e-3f);
  EXPECT_NEAR(p.y, 200.0f * d.y / len + r2, 1e-3f);
  EXPECT_NEAR(p.z, 0.55f + 200.0f * d.z / len + r1, 1e-3f);
}

using race_test::RaceScreen;

InputFrame enter_key() {
  InputFrame f;
  f.keys.push_back(plt::VK_RETURN);
  return f;
}

class ResultsScreen : public RaceScreen {
 protected:
  // A live competition run at the event, every rival slower (or faster).
  void run_event(std::uint32_t event, bool win) {
    start_event(event, MODE_COMPETITION);
    // Written after start_event so that these times stand when the run ends. A win sets 100, 101,
    // 102 seconds and so on, a loss 0.5, 0.51, 0.52.
    for (std::uint32_t k = 0; k < RIVAL_COUNT; ++k)
      rival_field.times[k] = (win ? 100.0f : 0.5f) + static_cast<float>(k) * (win ? 1.0f : 0.01f);
    ride_gates(0, course_gate_count(COURSE_TRIANGLE));
    // A failed ASSERT ends just this helper; the calling test carries on.
    ASSERT_EQ(game->state(), SCREEN_RESULTS);
  }
  void frames_for(float seconds) {
    // The count is cut to whole frames: at 16 ms a frame, 2.1 s gives 131 frames, or 2.096 s,
    // still past the two-second mark.
    for (int n = static_cast<int>(seconds * 1000.0f / static_cast<float>(game->frame_ms)); n > 0; --n)
      game->frame();
  }
};

TEST_F(ResultsScreen, StandingsAfterTwoSecondsWhileTheHorseTrotsThenStands) {
  run_event(3, true);
  EXPECT_EQ(run_placing, 1u);
  EXPECT_EQ(save_data.current_event, 4u);
  EXPECT_EQ(get_event_mode(4), MODE_COMPETITION);
  // As the finish frame leaves them (the tape rode on a few frames).
  results_panel_time = -1.0f;
  // With both timers back at -1 the next frame arms them afresh, so the two seconds are measured
  // from a known frame.
  trot_until = -1.0f;
  game->frame();
  const float opened = frame_now;
  EXPECT_FLOAT_EQ(results_panel_time, opened + 2.0f);
  EXPECT_EQ(player_horse->gait, GAIT_TROT);
  frames_for(2.1f);
  EXPECT_GT(frame_now, results_panel_time);
  EXPECT_EQ(player_horse->gait, GAIT_IDLE);
  EXPECT_EQ(game->state(), SCREEN_RESULTS);
}

TEST_F(ResultsScreen, SummaryShowsRibbonsOnlyForTheTopThree) {
  save_data.events[1].placing = 2;
  save_data.events[1].best_time = 30.0f;
  save_data.events[2].placing = 5;
  save_data.events[2].best_time = 31.0f;
  run_event(3, true);
  game->frame();
  game->frame(enter_key());
  ASSERT_EQ(game->state(), SCREEN_SEASON_SUMMARY);
  EXPECT_NE(summary_ribbons[3], nullptr);
  EXPECT_NE(summary_ribbons[1], nullptr);
  EXPECT_EQ(summary_ribbons[2], nullptr);
  EXPECT_EQ(player_horse->gait, GAIT_IDLE);
  game->frame();
  game->frame(InputFrame().pad(PAD_BACK));
  EXPECT_EQ(game->state(), SCREEN_SAVE_SCRAPBOOK_IMAGE);
  for (const std::unique_ptr<Sprite>& ribbon : summary_ribbons) EXPECT_EQ(ribbon, nullptr);
}

TEST_F(ResultsScreen, SecondAtTheNationalsGoesToTheSummary) {
  save_data.events[8].placing = 1;
  run_event(9, false);
  EXPECT_EQ(not_qualified, 1);
  EXPECT_EQ(save_data.current_event, 9u);
  EXPECT_EQ(arena_scene->descriptor, &SCENE_NIGHTCORRAL);
  game->frame();
  game->frame(InputFrame().pad(PAD_BACK));
  EXPECT_EQ(game->state(), SCREEN_SEASON_SUMMARY);
}

TEST_F(ResultsScreen, TheNationalChampionRidesTheVictoryLapAndIsPhotographed) {
  run_event(9, true);
  EXPECT_EQ(not_qualified, 0);
  EXPECT_EQ(save_data.current_event, 9u);
  game->frame();
  game->frame(InputFrame().pad(PAD_BACK));
  ASSERT_EQ(game->state(), SCREEN_AWARD_PHOTO);
  EXPECT_EQ(active_camera, photo_camera);
  EXPECT_EQ(player_horse->path_points, arena_scene->path_points);
  // Fireworks every 0.25 to 1.75 s of screen time.
  int launched = 0;
  // At 16 ms a frame, 120 frames are 1.92 s, longer than the longest wait of 1.75 s, so at least
  // one launch falls inside. A change of firework_delay marks it.
  for (int i = 0; i < 120; ++i) {
    const float before = firework_delay;
    game->frame();
    if (firework_delay != before) ++launched;
  }
  EXPECT_GE(launched, 1);
  int glowing = 0;
  // A preset without a pool is passed over; a non-null first() means its pool has a block in use.
  for (std::uint32_t k = 6; k < 10; ++k)
    if (const BlockPool* pool = EFFECT_PRESET_EMITTERS[k].emitter_pool) glowing += pool->first() != nullptr;
  EXPECT_GE(glowing, 1);
  EXPECT_EQ(player_horse->gait, GAIT_WALK);
  EXPECT_EQ(game->state(), SCREEN_AWARD_PHOTO);
  save_dirty = 0;
  game->frame(InputFrame().pad(PAD_BACK));
  EXPECT_EQ(game->state(), SCREEN_PAUSE_MENU);
  // The photograph of the frame just drawn is event 9's picture.
  const char* picture = save_data.events[NATIONAL_EVENT].picture_name;
  // The prefix is nine characters with its backslash. The path below skips it with picture + 9, so
  // a name without it has to stop the test here.
  ASSERT_EQ(std::strncmp(picture, "captures\\", 9), 0);
  EXPECT_TRUE(std::filesystem::exists(std::string("textures/captures/") + (picture + 9) + "_0.bmp"));
  EXPECT_EQ(save_dirty, 1);
}

}  // namespace
