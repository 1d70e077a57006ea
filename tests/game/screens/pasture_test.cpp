// The pasture challenges over the whole game: the start line, the run, the
// three ways a try ends and the new try after each, the times to beat and
// the season's next course, the next-challenge button, the ticking of the
// last five seconds and the extra coats of the Big T's fourth barrel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/pcgl/sound_plt.h"
#include "engine/math/vector4.h"
#include "engine/render/renderobject.h"
#include "game/game.h"
#include "game/game_context.h"
#include "game/ride/barrels.h"
#include "game/ride/course_arrows.h"
#include "game/ride/horse.h"
#include "game/ride/scene_set.h"
#include "game/screens/loader.h"
#include "game/screens/pasture.h"
#include "game/screens/race.h"
#include "game/screens/screens.h"
#include "game/season/season_record.h"
#include "game/season/settings.h"
#include "tests/game/screens/race_fixture.h"

using test_support::FakeTime;
using test_support::InputFrame;

namespace {

using Sounds = std::vector<int>;

class PastureScreen : public race_test::RaceScreen {
 protected:
  void SetUp() override {
    RaceScreen::SetUp();
    saved_settings = settings;
  }
  void TearDown() override {
    settings = saved_settings;
    RaceScreen::TearDown();
  }

  // Through the event start into a try on the season's challenge course.
  void enter(std::uint32_t course = COURSE_BARRELS) {
    save_data.challenge_course = course;
    save_data.current_event = 0;
    set_event_mode(0, MODE_PASTURE);
    challenge_phase = CHALLENGE_RUNNING;  // left so by an earlier visit
    game_context.screen_state = SCREEN_EVENT_START;
    game->frame();
    ASSERT_EQ(game->state(), SCREEN_PASTURE_CHALLENGE);
    ASSERT_EQ(challenge_phase, CHALLENGE_READY);
    ASSERT_EQ(current_course, course);
    game->frame();
    heard();
  }
  // The horse moved there in no time: no gate is crossed.
  void place(const Vector4& p) {
    player_horse->set_position(p);
    previous_horse_position = p;
  }

  // The interface and horse sounds playing, in slot order; each is stopped.
  Sounds heard() {
    Sounds out;
    for (int slot : {21, 22, 27, 31, 32, 34, 37, 52, 53, 54}) {
      plt::SoundBuffer* b = screens_test::context_sound()->buffer(slot);
      if (b && b->is_playing()) {
        out.push_back(slot);
        game_context.sound->stop(slot);
      }
    }
    return out;
  }
  bool ticking() {
    plt::SoundBuffer* b = screens_test::context_sound()->buffer(53);
    return b && b->is_playing() && b->is_looping();
  }

  // Gate g of the course: its middle and the unit normal of its line.
  void gate_frame(std::uint32_t g, Vector4& mid, Vector4& n) const {
    const Vector4 a = COURSE_GATE_STARTS[current_course][g];
    const Vector4 b = COURSE_GATE_ENDS[current_course][g];
    mid = Vector4((a.x + b.x) / 2, (a.y + b.y) / 2, 0.0f, 0.0f);
    n = Vector4(-(b.y - a.y), b.x - a.x, 0.0f, 0.0f);
    n.normalize();
  }
  // Across gate g from the side the horse is on; `before` runs just before
  // the crossing frame.
  void through_gate(std::uint32_t g, const std::function<void()>& before = {}) {
    Vector4 mid, n;
    gate_frame(g, mid, n);
    const Vector4 here = player_horse->get_position();
    const float s = (here.x - mid.x) * n.x + (here.y - mid.y) * n.y >= 0.0f ? 0.5f : -0.5f;
    hold_at(Vector4(mid.x + n.x * s, mid.y + n.y * s, 0, 0));
    if (before) before();
    hold_at(Vector4(mid.x - n.x * s, mid.y - n.y * s, 0, 0));
  }
  void ride_gates(std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t g = from; g < to; ++g) through_gate(g);
  }
  // Barrel i set just ahead of the horse, which runs into it this frame.
  void knock(std::uint32_t i, const InputFrame& f = {}) {
    const Vector4 at = player_horse->get_position();
    barrel_set->barrels[i]->reset(Vector4(at.x - 0.35f, at.y, 0, 0));
    player_horse->set_speed(8.0f);
    game->frame(f);
    player_horse->set_speed(0.0f);
    player_horse->set_position(at);
    previous_horse_position = at;
  }
  // The next frame's time stamp is exactly the given second.
  void next_frame_at(int second) {
    const std::int64_t start = FakeTime::ms - static_cast<std::int64_t>(frame_now * 1000.0f + 0.5f);
    FakeTime::ms = start + second * 1000 - game->frame_ms;
  }
  void wait(float seconds) {
    FakeTime::ms += static_cast<std::int64_t>(seconds * 1000.0f);
    game->frame();
  }
  InputFrame click_at(const HitRect& r) const {
    const int x = static_cast<int>((r.left + r.right) / 2 * 1024.0f);
    const int y = static_cast<int>((r.top + r.bottom) / 2 * 768.0f);
    return InputFrame().at(x, y).click();
  }

  Settings saved_settings;
};

TEST_F(PastureScreen, ReadyRunningCompletedAndTheNextCourse) {
  enter(COURSE_BARRELS);
  EXPECT_EQ(arena_scene->descriptor, &SCENE_PASTURE);
  EXPECT_EQ(hud_line, "Challenge: Barrels");
  EXPECT_EQ(hud_line2, "Time To Beat: 22.00");
  save_dirty = 0;

  // A barrel knocked over while waiting is forgiven.
  knock(0);
  EXPECT_EQ(barrel_set->barrels[0]->knocked_over, 1);
  EXPECT_EQ(challenge_phase, CHALLENGE_READY);
  EXPECT_EQ(heard(), Sounds{});

  // The start line crossed toward +x counts for nothing.
  Vector4 mid, n;
  gate_frame(0, mid, n);
  place(Vector4(mid.x - 1.0f, mid.y, 0, 0));
  hold_at(Vector4(mid.x + 1.0f, mid.y, 0, 0));
  EXPECT_EQ(current_gate, 0u);
  EXPECT_EQ(challenge_phase, CHALLENGE_READY);

  // Toward -x the run starts with every barrel standing again.
  through_gate(0);
  EXPECT_EQ(challenge_phase, CHALLENGE_RUNNING);
  EXPECT_EQ(current_gate, 1u);
  EXPECT_NE(run_start_time, 0.0f);
  EXPECT_EQ(barrel_set->barrels[0]->knocked_over, 0);
  EXPECT_EQ(course_arrows->first_arrow, gate_arrow(COURSE_BARRELS, 1));
  EXPECT_EQ(heard(), Sounds{37});
  EXPECT_EQ(hud_line2.rfind("Time Left: ", 0), 0u);

  ride_gates(1, course_gate_count(COURSE_BARRELS));
  ASSERT_EQ(challenge_phase, CHALLENGE_COMPLETED);
  EXPECT_FLOAT_EQ(hud_time, run_end_time - run_start_time);
  EXPECT_FLOAT_EQ(save_data.challenge_best_times[COURSE_BARRELS], hud_time);
  EXPECT_EQ(save_data.challenge_course, static_cast<std::uint32_t>(COURSE_SLALOM_1));
  EXPECT_EQ(save_dirty, 1);
  EXPECT_EQ(hud_line, "Challenge: Barrels");
  char line[64];
  std::snprintf(line, sizeof line, "Challenge Completed!    Time: %.2f", static_cast<double>(hud_time));
  EXPECT_EQ(hud_line2, line);
  Sounds s = heard();
  EXPECT_TRUE(std::find(s.begin(), s.end(), 32) != s.end());

  // The texts stay for seven seconds, then the next course's try begins.
  wait(6.5f);
  EXPECT_EQ(challenge_phase, CHALLENGE_COMPLETED);
  wait(1.0f);
  EXPECT_EQ(challenge_phase, CHALLENGE_READY);
  EXPECT_EQ(current_course, COURSE_SLALOM_1);
  EXPECT_EQ(current_gate, 0u);
  EXPECT_EQ(run_start_time, 0.0f);
  EXPECT_EQ(run_end_time, 0.0f);
  EXPECT_EQ(heard(), Sounds{54});
  EXPECT_EQ(start_line_model->position.x, 0.0f);
  EXPECT_EQ(player_horse->get_position().x, 20.0f);
  EXPECT_EQ(barrel_set->active_count, BARREL_COUNTS[COURSE_SLALOM_1]);
  game->frame();
  EXPECT_EQ(hud_line, "Challenge: Slalom 1");
  EXPECT_EQ(hud_line2, "Time To Beat: 18.00");
}

TEST_F(PastureScreen, FailedTriesStartAgainOnTheSameCourse) {
  struct Case {
    const char* what;
    bool by_barrel;
    bool select;  // select cuts the wait short
  };
  for (const Case& c :
       {Case{"a barrel, then seven seconds", true, false}, Case{"a barrel, then select", true, true},
        Case{"time out, then seven seconds", false, false}, Case{"time out, then select", false, true}}) {
    SCOPED_TRACE(c.what);
    enter(COURSE_BIG_T);
    through_gate(0);
    ASSERT_EQ(challenge_phase, CHALLENGE_RUNNING);
    heard();
    if (c.by_barrel) {
      knock(0);
      EXPECT_EQ(challenge_phase, CHALLENGE_HIT_BARREL);
      EXPECT_EQ(hud_line2, "Don't hit those barrels. Try Again!");
    } else {
      wait(18.5f);
      EXPECT_EQ(challenge_phase, CHALLENGE_TIMED_OUT);
      EXPECT_EQ(hud_line2, "Timeout.                 Try Again!");
    }
    EXPECT_EQ(hud_line, "Disqualified.");
    EXPECT_EQ(run_end_time, frame_now);
    EXPECT_EQ(course_arrows->first_arrow, course_arrows->arrow_count);  // none lit
    EXPECT_EQ(heard(), Sounds{52});
    EXPECT_FALSE(ticking());
    EXPECT_FLOAT_EQ(save_data.challenge_best_times[COURSE_BIG_T], 18.0f);
    game->frame();
    EXPECT_NE(challenge_phase, CHALLENGE_READY);
    if (c.select) {
      game->frame(InputFrame().pad(PAD_SELECT));
    } else {
      wait(7.5f);
    }
    EXPECT_EQ(challenge_phase, CHALLENGE_READY);
    EXPECT_EQ(current_course, COURSE_BIG_T);
    EXPECT_EQ(save_data.challenge_course, static_cast<std::uint32_t>(COURSE_BIG_T));
    EXPECT_EQ(heard(), Sounds{54});
    EXPECT_EQ(barrel_set->barrels[0]->knocked_over, 0);
  }
}

TEST_F(PastureScreen, TheClockAtZeroTheTickingAndAFinishAfterTheTimeOut) {
  enter(COURSE_BARRELS);
  save_data.challenge_best_times[COURSE_BARRELS] = 6.0f;
  Vector4 mid, n;
  gate_frame(0, mid, n);
  place(Vector4(mid.x + 0.5f, mid.y, 0, 0));
  next_frame_at(20);
  hold_at(Vector4(mid.x - 0.5f, mid.y, 0, 0), 1);
  ASSERT_EQ(challenge_phase, CHALLENGE_RUNNING);
  ASSERT_EQ(run_start_time, 20.0f);
  next_frame_at(21);
  game->frame();
  EXPECT_EQ(hud_time, 5.0f);
  EXPECT_FALSE(ticking());
  game->frame();
  EXPECT_TRUE(ticking());
  heard();
  game->frame();
  EXPECT_TRUE(ticking());  // started again while the try runs
  next_frame_at(26);
  game->frame();
  EXPECT_EQ(hud_time, 0.0f);
  EXPECT_EQ(challenge_phase, CHALLENGE_RUNNING);
  game->frame();
  EXPECT_EQ(challenge_phase, CHALLENGE_TIMED_OUT);
  EXPECT_FALSE(ticking());

  // Ridden on to the last gate: both times, and seven more seconds.
  ride_gates(1, course_gate_count(COURSE_BARRELS));
  EXPECT_EQ(challenge_phase, CHALLENGE_TIMED_OUT);
  EXPECT_EQ(hud_line, "Disqualified.");
  char line[64];
  std::snprintf(line, sizeof line, "Time to beat: 6.00   Your time: %.2f", static_cast<double>(hud_time));
  EXPECT_EQ(hud_line2, line);
  EXPECT_GT(hud_time, 6.0f);
  EXPECT_FLOAT_EQ(save_data.challenge_best_times[COURSE_BARRELS], 6.0f);
  EXPECT_EQ(save_data.challenge_course, static_cast<std::uint32_t>(COURSE_BARRELS));
  wait(6.5f);
  EXPECT_EQ(challenge_phase, CHALLENGE_TIMED_OUT);
  wait(1.0f);
  EXPECT_EQ(challenge_phase, CHALLENGE_READY);
}

TEST_F(PastureScreen, AFinishInTheFrameTheTimeRunsOutCounts) {
  enter(COURSE_SLALOM_2);
  const std::uint32_t last = course_gate_count(COURSE_SLALOM_2) - 1;
  ride_gates(0, last);
  ASSERT_EQ(challenge_phase, CHALLENGE_RUNNING);
  float old_best = 0.0f;
  through_gate(last, [&] {
    // The time to beat runs out in the next frame, the one that crosses.
    old_best = frame_now - run_start_time;
    save_data.challenge_best_times[COURSE_SLALOM_2] = old_best;
    heard();
  });
  EXPECT_EQ(challenge_phase, CHALLENGE_COMPLETED);
  Sounds s = heard();
  EXPECT_TRUE(std::find(s.begin(), s.end(), 52) == s.end());
  const float best = save_data.challenge_best_times[COURSE_SLALOM_2];
  EXPECT_FLOAT_EQ(best, hud_time);
  EXPECT_GT(best, old_best);
  EXPECT_LT(best, old_best + 0.017f);
}

TEST_F(PastureScreen, LeavingStopsTheTickingAndKeepsTheSeason) {
  enter(COURSE_SPEED_BARRELS);
  through_gate(0);
  wait(9.0f);
  ASSERT_TRUE(ticking());
  heard();
  game->frame(InputFrame().pad(PAD_BACK));
  EXPECT_EQ(game->state(), SCREEN_PAUSE_MENU);
  EXPECT_EQ(heard(), Sounds{31});
  EXPECT_EQ(backdrop_scene->descriptor, &SCENE_MAIN_MENU);
  EXPECT_EQ(challenge_phase, CHALLENGE_RUNNING);
  EXPECT_EQ(save_data.challenge_course, static_cast<std::uint32_t>(COURSE_SPEED_BARRELS));

  // The back button leaves as well.
  enter(COURSE_SPEED_BARRELS);
  game->frame();
  game->frame(click_at(BACK_BUTTON_RECT));
  EXPECT_EQ(game->state(), SCREEN_PAUSE_MENU);
}

TEST_F(PastureScreen, AfterTheBigOneEveryChallengeIsDoneAndTheButtonOpens) {
  enter(COURSE_THE_BIG_ONE);
  // Before The Big One is beaten the button is neither drawn nor active.
  game->frame();
  game->frame(click_at(NEXT_CHALLENGE_RECT));
  EXPECT_EQ(current_course, COURSE_THE_BIG_ONE);
  EXPECT_EQ(heard(), Sounds{});
  // The button's own draws are the difference between a frame with it and
  // one without.
  auto frame_draws = [&] {
    const std::size_t before = game->device().draws.size();
    game->frame();
    return game->device().draws.size() - before;
  };
  const std::size_t closed = frame_draws();
  EXPECT_EQ(frame_draws(), closed);
  const std::size_t before = game->device().draws.size();
  next_challenge_menu->draw();
  const std::size_t button = game->device().draws.size() - before;
  ASSERT_GT(button, 0u);
  const float default_time = save_data.challenge_best_times[COURSE_THE_BIG_ONE];
  save_data.challenge_best_times[COURSE_THE_BIG_ONE] = 139.0f;
  EXPECT_EQ(frame_draws(), closed + button);
  save_data.challenge_best_times[COURSE_THE_BIG_ONE] = default_time;

  ride_gates(0, course_gate_count(COURSE_THE_BIG_ONE));
  ASSERT_EQ(challenge_phase, CHALLENGE_COMPLETED);
  EXPECT_LT(save_data.challenge_best_times[COURSE_THE_BIG_ONE], 140.0f);
  EXPECT_EQ(save_data.challenge_course, static_cast<std::uint32_t>(COURSE_BARRELS));
  const float end = run_end_time;
  wait(end + 6.9f - frame_now);
  EXPECT_EQ(hud_line2.rfind("Challenge Completed!", 0), 0u);
  wait(0.2f);
  EXPECT_EQ(challenge_phase, CHALLENGE_COMPLETED);
  EXPECT_EQ(hud_line, "You finished every challenge!");
  EXPECT_EQ(hud_line2, "Try to beat your best time on each one.");
  EXPECT_EQ(current_course, COURSE_BARRELS);
  wait(6.7f);
  EXPECT_EQ(challenge_phase, CHALLENGE_COMPLETED);
  EXPECT_EQ(hud_line, "You finished every challenge!");
  heard();
  game->frame(InputFrame().at(10, 10).pad(PAD_SELECT));
  EXPECT_EQ(heard(), Sounds{54});
  EXPECT_EQ(challenge_phase, CHALLENGE_READY);
  EXPECT_EQ(current_course, COURSE_BARRELS);

  // Now the button moves on, in any phase.
  heard();
  game->frame();
  game->frame(click_at(NEXT_CHALLENGE_RECT));
  EXPECT_EQ(current_course, COURSE_SLALOM_1);
  EXPECT_EQ(save_data.challenge_course, static_cast<std::uint32_t>(COURSE_SLALOM_1));
  EXPECT_EQ(heard(), Sounds{54});
  through_gate(0);
  ASSERT_EQ(challenge_phase, CHALLENGE_RUNNING);
  game->frame();
  game->frame(click_at(NEXT_CHALLENGE_RECT));
  EXPECT_EQ(challenge_phase, CHALLENGE_READY);
  EXPECT_EQ(current_course, COURSE_BIG_T);

  // After a completion the button goes one course further than the completion.
  save_dirty = 0;
  ride_gates(0, course_gate_count(COURSE_BIG_T));
  ASSERT_EQ(challenge_phase, CHALLENGE_COMPLETED);
  EXPECT_EQ(save_data.challenge_course, static_cast<std::uint32_t>(COURSE_SPEED_BARRELS));
  game->frame();
  game->frame(click_at(NEXT_CHALLENGE_RECT));
  EXPECT_EQ(current_course, COURSE_QUADRANGLE);
  EXPECT_EQ(challenge_phase, CHALLENGE_READY);
}

std::vector<char> read_bytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(PastureScreen, TheBigTsFourthBarrelEarnsTheExtraCoatsOnce) {
  settings.extra_coats_unlocked = 0;
  struct Case {
    const char* what;
    std::uint32_t course, barrel;
    bool running;
    Sounds sounds;
    ChallengePhase phase;
    std::uint8_t unlocked;
  };
  const Case cases[] = {
      {"another course's fourth barrel", COURSE_SLALOM_1, 3, true, {52}, CHALLENGE_HIT_BARREL, 0},
      {"the Big T's third barrel", COURSE_BIG_T, 2, true, {52}, CHALLENGE_HIT_BARREL, 0},
      {"the fourth while waiting", COURSE_BIG_T, 3, false, {34}, CHALLENGE_READY, 1},
      {"the fourth again: earned once", COURSE_BIG_T, 3, true, {52}, CHALLENGE_HIT_BARREL, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enter(c.course);
    if (c.running) through_gate(0);
    heard();
    knock(c.barrel);
    EXPECT_EQ(heard(), c.sounds);
    EXPECT_EQ(challenge_phase, c.phase);
    EXPECT_EQ(settings.extra_coats_unlocked, c.unlocked);
  }
  // Kept in the settings file at once.
  const std::vector<char> file = read_bytes(SETTINGS_FILE_NAME);
  ASSERT_EQ(file.size(), SETTINGS_SIZE);
  EXPECT_EQ(file[12], 1);

  // Earned in a running try: the try still fails, without the alarm.
  settings.extra_coats_unlocked = 0;
  enter(COURSE_BIG_T);
  through_gate(0);
  heard();
  knock(3);
  EXPECT_EQ(heard(), Sounds{34});
  EXPECT_EQ(challenge_phase, CHALLENGE_HIT_BARREL);
  EXPECT_EQ(settings.extra_coats_unlocked, 1);
}

}  // namespace
