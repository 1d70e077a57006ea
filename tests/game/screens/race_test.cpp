// The race screens: runs through the real triangle course's gates on the
// race screen (start, penalties, disqualification, the practice loop); the
// kept replay played back in its own arena ending in the results without
// touching the season; hostile replay files refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/pcgl/sound_plt.h"
#include "engine/system/base/engine.h"
#include "game/game.h"
#include "game/game_context.h"
#include "game/ride/barrels.h"
#include "game/ride/course_arrows.h"
#include "game/ride/horse.h"
#include "game/ride/scene_set.h"
#include "game/screens/loader.h"
#include "game/screens/race.h"
#include "game/screens/results.h"
#include "game/screens/screens.h"
#include "game/season/rivals.h"
#include "game/season/season_record.h"
#include "tests/game/screens/race_fixture.h"

using test_support::InputFrame;

namespace {

// --- The race screen over the whole game ---

using race_test::RaceScreen;
using race_test::season_bytes;

// Each case writes an event and mode into the season, asks for SCREEN_EVENT_START and runs one
// frame, which must do the whole setup. The arena depends on both inputs: competition gives
// different arenas for events 5 and 9, and event 0 gives another for practice than for pasture.
TEST_F(RaceScreen, EventStartSetsUpTheArenaCourseAndScreenOfEachMode) {
  const struct {
    std::uint32_t event;
    EventMode mode;
    const SceneDescriptor* arena;
    CourseId course;
    ScreenState next;
  } cases[] = {
      {0, MODE_PRACTICE, &SCENE_CORRAL, COURSE_TRIANGLE, SCREEN_RACE},
      {5, MODE_COMPETITION, &SCENE_CORRALCOMP, COURSE_TRIANGLE, SCREEN_RACE},
      {9, MODE_COMPETITION, &SCENE_NIGHTCORRAL, COURSE_TRIANGLE, SCREEN_RACE},
      {0, MODE_PASTURE, &SCENE_PASTURE, COURSE_BIG_T, SCREEN_PASTURE_CHALLENGE},
  };
  // Set for all four cases, though only the pasture case may take its course from it; the other
  // three must still come out on the triangle.
  save_data.challenge_course = COURSE_BIG_T;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    save_data.current_event = c.event;
    set_event_mode(c.event, c.mode);
    // A stale gate number, so the zero expected after the frame has to come from the event start.
    current_gate = 7;
    game_context.screen_state = SCREEN_EVENT_START;
    game->frame();
    EXPECT_EQ(game->state(), c.next);
    EXPECT_EQ(running_event, c.event);
    EXPECT_EQ(current_mode, c.mode);
    EXPECT_EQ(arena_scene->descriptor, c.arena);
    EXPECT_EQ(current_course, c.course);
    EXPECT_EQ(current_gate, 0u);
    EXPECT_EQ(barrel_set->active_count, BARREL_COUNTS[c.course]);
    EXPECT_EQ(player_horse->get_position().x, 20.0f);
    EXPECT_EQ(run_start_time, 0.0f);
  }
}

// The frame without input shows that the panel stays up by itself. The single PAD_UP frame must
// then do both jobs, dismissing the panel and changing the gait, so the key press is not used up
// by the panel.
TEST_F(RaceScreen, TheKeyThatDismissesTheStartPanelAlsoRidesOn) {
  start_event(1, MODE_COMPETITION);
  game->frame();
  EXPECT_EQ(intro_dismissed, 0);
  game->frame(InputFrame().pad(PAD_UP));
  EXPECT_EQ(intro_dismissed, 1);
  EXPECT_NE(player_horse->gait, GAIT_IDLE);
}

TEST_F(RaceScreen, CompetitionRunThroughEveryGateIsTimedPlacedAndRecorded) {
  start_event(3, MODE_COMPETITION);
  EXPECT_EQ(arena_scene->descriptor, &SCENE_CORRALCOMP);
  EXPECT_EQ(current_gate, 0u);
  // Gate 0 alone, to check that crossing the start line sets the clock and begins the recording
  // before the other gates are ridden.
  ride_gates(0, 1);
  EXPECT_EQ(current_gate, 1u);
  EXPECT_NE(run_start_time, 0.0f);
  EXPECT_TRUE(player_horse->recording);
  ride_gates(1, course_gate_count(COURSE_TRIANGLE));
  EXPECT_NE(run_end_time, 0.0f);
  EXPECT_EQ(game->state(), SCREEN_RESULTS);
  EXPECT_EQ(disqualified, 0);
  // The result is the ridden time plus the barrel penalty, and it is this sum that decides the
  // placing and is stored as the event's best time.
  EXPECT_FLOAT_EQ(final_time, run_end_time - run_start_time + barrel_penalty);
  EXPECT_EQ(run_placing, player_placing(final_time));
  EXPECT_EQ(save_data.events[3].tries, 1u);
  EXPECT_FLOAT_EQ(save_data.events[3].best_time, final_time);
  EXPECT_NE(save_data.replay_name[0], '\0');
  EXPECT_TRUE(std::filesystem::exists(save_data.replay_name));
}

TEST_F(RaceScreen, FinishLineBeforeTheTurnsDisqualifies) {
  start_event(2, MODE_COMPETITION);
  ride_gates(0, 3);
  // Back out across the start and finish line, heading +x.
  hold_at(Vector4(-4.0f, 0.0f, 0, 0));
  // The frames held at x = -4 put the horse on the arena side of the line; the jump to x = -2 is
  // the crossing. With only gates 0 to 2 passed, it ends the run as a disqualification.
  hold_at(Vector4(-2.0f, 0.0f, 0, 0));
  EXPECT_EQ(disqualified, 1);
  EXPECT_EQ(run_placing, MAX_PLACING);
  EXPECT_EQ(not_qualified, 1);
  EXPECT_EQ(run_message, "Disqualified: You missed the turn at Barrel 1!");
  EXPECT_EQ(game->state(), SCREEN_RESULTS);
  // A disqualified run leaves the season on the same event and its best time at zero.
  EXPECT_EQ(save_data.current_event, 2u);
  EXPECT_EQ(save_data.events[2].best_time, 0.0f);
}

// Unlike a competition run, a finished practice run stays on the race screen with placing 0,
// though it still counts as a try.
TEST_F(RaceScreen, PracticeNeverFinishesByItselfAndClearsWhenRiddenBack) {
  start_event(0, MODE_PRACTICE);
  EXPECT_EQ(arena_scene->descriptor, &SCENE_CORRAL);
  ride_gates(0, course_gate_count(COURSE_TRIANGLE));
  EXPECT_NE(run_end_time, 0.0f);
  EXPECT_EQ(game->state(), SCREEN_RACE);
  EXPECT_EQ(run_placing, 0u);
  EXPECT_EQ(save_data.events[0].tries, 1u);
  hold_at(Vector4(-2.0f, 0.0f, 0, 0), 3);
  EXPECT_EQ(game->state(), SCREEN_RACE);
  // Ridden back across the finish line into the arena, which is the start
  // line too: the finished run is cleared and the next one starts.
  barrel_penalty = 5.0f;
  // One frame only: run_start_time must equal that frame's frame_now, which further frames would
  // move on. The penalty of 5 planted above shows that the crossing clears it.
  hold_at(Vector4(-4.0f, 0.0f, 0, 0), 1);
  EXPECT_EQ(run_end_time, 0.0f);
  EXPECT_EQ(run_start_time, frame_now);
  EXPECT_EQ(current_gate, 1u);
  EXPECT_EQ(barrel_penalty, 0.0f);
  // Escape at once: the new run has recorded nothing, so no photograph.
  game->frame(InputFrame().pad(PAD_BACK));
  EXPECT_EQ(game->state(), SCREEN_PAUSE_MENU);
}

TEST_F(RaceScreen, BarrelsFallingInOneFrameAddFiveSecondsAndNoneAfterTheFinish) {
  start_event(0, MODE_PRACTICE);
  // Before the start gate too: two barrels at once cost one frame's penalty.
  EXPECT_EQ(knock_two_at(10.0f, 0.0f), 2);
  // Both barrels fell, yet the penalty is 5, not 10: it is charged per frame with a fall. The
  // second call stands the same two barrels up again and knocks them down in a later frame, giving
  // 10.
  EXPECT_FLOAT_EQ(barrel_penalty, 5.0f);
  EXPECT_EQ(knock_two_at(10.0f, 0.0f), 2);
  EXPECT_FLOAT_EQ(barrel_penalty, 10.0f);
  ride_gates(0, course_gate_count(COURSE_TRIANGLE));
  ASSERT_NE(run_end_time, 0.0f);
  // Taken after the finish, so the check below compares with whatever the ride left. The barrels
  // still fall then, but the penalty must not move.
  const float penalty = barrel_penalty;
  EXPECT_EQ(knock_two_at(10.0f, 0.0f), 2);
  EXPECT_FLOAT_EQ(barrel_penalty, penalty);
}

TEST_F(RaceScreen, TheBellRingsAtEachGateOnlyWhileTheArrowsShow) {
  start_event(0, MODE_PRACTICE);
  // Reports whether the bell is playing and stops it, so the next call hears only what has started
  // since.
  auto bell = [] {
    plt::SoundBuffer* b = screens_test::context_sound()->buffer(37);
    const bool playing = b && b->is_playing();
    if (b) b->stop();
    return playing;
  };
  ASSERT_NE(screens_test::context_sound()->buffer(37), nullptr);
  ride_gates(0, 2);
  EXPECT_TRUE(bell());
  game->frame(InputFrame().pad(PAD_F1));
  EXPECT_EQ(arrows_shown_by_mode[MODE_PRACTICE], 0);
  EXPECT_EQ(arena_scene->show_arrows, 0);
  // Silences anything left from before the arrows were hidden, so the check after gates 2 and 3
  // concerns those gates alone.
  bell();
  ride_gates(2, 4);
  EXPECT_FALSE(bell());
  // Hiding the arrows mutes the bell but not the course: the gate count and the first arrow still
  // advance.
  EXPECT_EQ(current_gate, 4u);
  EXPECT_EQ(course_arrows->first_arrow, gate_arrow(COURSE_TRIANGLE, 4));
}

TEST_F(RaceScreen, TheBackButtonLeavesALiveRunThroughThePhotograph) {
  start_event(0, MODE_PRACTICE);
  ride_gates(0, 2);
  // A click beside the button does nothing; on it, the run is left.
  game->frame(InputFrame().at(300, 672));
  game->frame(InputFrame().at(300, 672).click());
  EXPECT_EQ(game->state(), SCREEN_RACE);
  game->frame(InputFrame().at(61, 672));
  game->frame(InputFrame().at(61, 672).click());
  // Two gates have been ridden and recorded, so leaving goes to the scrapbook image; a run with
  // nothing recorded goes straight to the pause menu.
  EXPECT_EQ(game->state(), SCREEN_SAVE_SCRAPBOOK_IMAGE);
}

TEST_F(RaceScreen, ReplayPlaysInItsOwnArenaAndLeavesTheSeasonAsItWas) {
  start_event(4, MODE_COMPETITION);
  ride_gates(0, course_gate_count(COURSE_TRIANGLE));
  ASSERT_EQ(game->state(), SCREEN_RESULTS);
  const float live_time = final_time;
  const std::uint32_t live_placing = run_placing;
  // To the hub, then the season moves on to practice.
  game->frame(InputFrame().pad(PAD_BACK));
  game_context.screen_state = SCREEN_PAUSE_MENU;
  // The season now differs from the recorded run in both event and mode, so event 4 and
  // competition can only come from the replay itself.
  save_data.current_event = 0;
  set_event_mode(0, MODE_PASTURE);
  const std::vector<std::uint8_t> before = season_bytes();
  // save_dirty is kept outside save_data, so the byte snapshot does not cover it and it is
  // compared separately.
  const std::uint8_t dirty = save_dirty;

  ASSERT_TRUE(start_replay());
  EXPECT_EQ(game->state(), SCREEN_RACE);
  EXPECT_EQ(running_event, 4u);
  EXPECT_EQ(current_mode, MODE_COMPETITION);
  EXPECT_EQ(arena_scene->descriptor, &SCENE_CORRALCOMP);
  // The limit of 3000 frames keeps a replay that does not end from hanging the test; the assertion
  // after the loop then fails.
  for (int i = 0; i < 3000 && game->state() == SCREEN_RACE; ++i) game->frame();
  ASSERT_EQ(game->state(), SCREEN_RESULTS);
  EXPECT_EQ(run_placing, live_placing);
  EXPECT_NEAR(final_time, live_time, 0.002f);
  // The season is compared here and again after leaving the results, so both reaching the results
  // and going back to the menu are covered.
  EXPECT_EQ(season_bytes(), before);
  game->frame(InputFrame().pad(PAD_BACK));
  EXPECT_EQ(game->state(), SCREEN_PAUSE_MENU);
  EXPECT_EQ(game_context.replay_mode, 0);
  EXPECT_EQ(season_bytes(), before);
  EXPECT_EQ(save_dirty, dirty);
}

TEST_F(RaceScreen, PracticeReplayIsShownInThePracticeCorral) {
  start_event(0, MODE_PRACTICE);
  ride_gates(0, course_gate_count(COURSE_TRIANGLE));
  ASSERT_NE(save_data.replay_name[0], '\0');
  // The event is 0 in both, so the mode alone tells the replay's arena from the season's.
  set_event_mode(0, MODE_PASTURE);
  ASSERT_TRUE(start_replay());
  EXPECT_EQ(current_mode, MODE_PRACTICE);
  EXPECT_EQ(arena_scene->descriptor, &SCENE_CORRAL);
}

// A file that cannot be opened gives an empty vector, not an error, so callers check the size.
std::vector<char> read_bytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole file. The temporary stream closes at the end of the statement, so the bytes
// are written out before the next call reads them.
void write_bytes(const char* name, const std::vector<char>& bytes) {
  std::ofstream(name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(RaceScreen, HostileReplayFilesAreRefused) {
  start_event(0, MODE_PRACTICE);
  ride_gates(0, course_gate_count(COURSE_TRIANGLE));
  const std::string name = save_data.replay_name;
  ASSERT_FALSE(name.empty());
  const std::vector<char> good = read_bytes(name.c_str());
  // More than one frame is needed, so that the case cut by a frame still has frame data left.
  ASSERT_GT(good.size(), replay_file_size(1));
  // Copies the good file and overwrites four bytes, so each patched case differs from a playable
  // file in one value.
  auto patched = [&](std::size_t offset, std::uint32_t value) {
    std::vector<char> b = good;
    std::memcpy(&b[offset], &value, 4);
    return b;
  };
  const struct {
    const char* what;
    std::vector<char> bytes;
  } files[] = {
      {"5000 frames", patched(64, 5000)},
      {"event 77", patched(60, 77)},
      {"one frame short", std::vector<char>(good.begin(), good.end() - REPLAY_FRAME_SIZE)},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    write_bytes(name.c_str(), f.bytes);
    // A replay that starts switches to SCREEN_RACE, so setting the menu first shows that a refusal
    // leaves the screen alone, along with replay_mode and the season.
    game_context.screen_state = SCREEN_PAUSE_MENU;
    const std::vector<std::uint8_t> before = season_bytes();
    EXPECT_FALSE(start_replay());
    EXPECT_EQ(game_context.replay_mode, 0);
    EXPECT_EQ(game->state(), SCREEN_PAUSE_MENU);
    EXPECT_EQ(season_bytes(), before);
  }
  // The file as written plays.
  write_bytes(name.c_str(), good);
  // Playing the restored bytes under the same name shows that the refusals came from the altered
  // contents.
  EXPECT_TRUE(start_replay());
  EXPECT_EQ(game->state(), SCREEN_RACE);
}

}  // namespace
