// The horse's gait machine, speed ramp, steering, fence zones and sliding,
// path following and replay-frame decisions, on a fixed step.

#include <cmath>

#include "engine/math/math_util.h"
#include "engine/math/name_id.h"
#include "game/ride/arena_geometry.h"
#include "tests/game/ride/horse_fixture.h"

namespace ride_horse_test {
namespace {

// Drives a horse through small time steps and checks the state it ends in. Gait, zone, turn-rate
// and ramp rules are plain functions called directly; the rest runs through the fixture's step and
// hold, which advance the clock, then give the horse its pad bits, then animate it. Tests that
// need a certain state write gait, speed or pose straight into the horse before stepping. The
// arena is open ground unless a test loads a scene, so fence effects belong to the ArenaTest
// cases. Headings are read back from the orientation in radians, left turns counting positive.
float heading(const Horse& h) {
  float ax, ay, az;
  h.get_orientation().to_euler_xyz(&ax, &ay, &az);
  return az;
}

float planar_distance(const Vector4& a, const Vector4& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The animation the horse last asked for (the one a transition leads to).
NameId requested(const Horse& h) {
  // A queued animation goes first, because the current one may still be the transition towards it;
  // 0 stands for no animation at all.
  const AnimDef_Record* r = h.queued ? h.queued : h.current;
  return r ? r->id : 0;
}

// Up wins when both bits are pressed. The turning gaits step as a trot does: Up leads to gallop,
// Down to walk. Gallop and backup are the ends of the scale and stay put when pushed further.
TEST(GaitTable, PressedBitsMoveOneGaitAtATime) {
  struct Case {
    std::uint32_t gait;
    PadBits pressed;
    HorseGait expected;
  } cases[] = {
      {GAIT_IDLE, PAD_UP, GAIT_WALK},
      {GAIT_IDLE, PAD_DOWN, GAIT_BACKUP},
      {GAIT_IDLE, PAD_UP | PAD_DOWN, GAIT_WALK},
      {GAIT_IDLE, PAD_LEFT, GAIT_IDLE},
      {GAIT_WALK, PAD_UP, GAIT_TROT},
      {GAIT_WALK, PAD_DOWN, GAIT_IDLE},
      {GAIT_TROT, PAD_UP, GAIT_GALLOP},
      {GAIT_TURN_LEFT, PAD_UP | PAD_DOWN, GAIT_GALLOP},
      {GAIT_TURN_RIGHT, PAD_DOWN, GAIT_WALK},
      {GAIT_GALLOP, PAD_UP, GAIT_GALLOP},
      {GAIT_GALLOP, PAD_DOWN, GAIT_TROT},
      {GAIT_BACKUP, PAD_UP, GAIT_IDLE},
      {GAIT_BACKUP, PAD_DOWN, GAIT_BACKUP},
      {GAIT_STAND_IDLE_2, PAD_UP, GAIT_STAND_IDLE_2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(next_gait(c.gait, c.pressed), c.expected) << c.gait << " " << c.pressed;
}

// Zone 1 caps a gallop at trot; zone 2 takes a gallop or a straight trot down to walk. The turning
// gaits pass through unchanged, and zone 0 changes nothing.
TEST(GaitTable, ZonesLowerOnlyGallopAndStraightTrot) {
  EXPECT_EQ(gait_in_zone(GAIT_GALLOP, 1), GAIT_TROT);
  EXPECT_EQ(gait_in_zone(GAIT_TROT, 1), GAIT_TROT);
  EXPECT_EQ(gait_in_zone(GAIT_GALLOP, 2), GAIT_WALK);
  EXPECT_EQ(gait_in_zone(GAIT_TROT, 2), GAIT_WALK);
  EXPECT_EQ(gait_in_zone(GAIT_TURN_LEFT, 2), GAIT_TURN_LEFT);
  EXPECT_EQ(gait_in_zone(GAIT_TURN_RIGHT, 2), GAIT_TURN_RIGHT);
  EXPECT_EQ(gait_in_zone(GAIT_GALLOP, 0), GAIT_GALLOP);
}

// Radians per second. Up to speed 4, backing up included, the rate is flat; from 4 to 10 it falls
// in a straight line from 2.55 to 1.15, so halfway, at 7, it is 2.55 - 0.7 = 1.85.
TEST(GaitTable, TurnRateFallsWithSpeedAboveTrot) {
  EXPECT_FLOAT_EQ(turn_rate(0.0f), 2.55f);
  EXPECT_FLOAT_EQ(turn_rate(-1.25f), 2.55f);
  EXPECT_FLOAT_EQ(turn_rate(4.0f), 2.55f);
  EXPECT_NEAR(turn_rate(7.0f), 1.85f, 1e-6f);
  EXPECT_NEAR(turn_rate(10.0f), 1.15f, 1e-6f);
}

TEST_F(HorseTest, PadTapeWalksTheGaitsAndTheirAnimations) {
  // Each entry: bits pressed on one frame, then the gait and the animation.
  struct Press {
    PadBits pressed;
    HorseGait gait;
    const char* animation;
  } tape[] = {
      {PAD_UP, GAIT_WALK, "walk"},     {PAD_UP, GAIT_TROT, "trot"},       {PAD_UP, GAIT_GALLOP, "gallop"},
      {PAD_UP, GAIT_GALLOP, "gallop"}, {PAD_DOWN, GAIT_TROT, "trot"},     {PAD_DOWN, GAIT_WALK, "walk"},
      {PAD_DOWN, GAIT_IDLE, "idle"},   {PAD_DOWN, GAIT_BACKUP, "backup"}, {PAD_UP, GAIT_IDLE, "idle"}};
  for (const Press& p : tape) {
    // The bit is pressed for one frame only; the half second after it lets the speed settle. The
    // longest ramp, trot to gallop, needs (10 - 4) / 12.75 = 0.47 s, so a shorter wait would fail
    // the exact speed check.
    step(0, p.pressed);
    hold(0, 0.5f);
    EXPECT_EQ(horse->get_gait(), p.gait);
    EXPECT_EQ(requested(*horse), name_hash(p.animation)) << p.animation;
    EXPECT_FLOAT_EQ(horse->speed, GAIT_TARGET_SPEEDS[p.gait]);
  }
}

TEST_F(HorseTest, SpeedRampsUpAndDownAtItsRates) {
  const float dt = 0.01f;
  // Two presses on consecutive frames reach the trot before the walk's target of 1.1 can clamp the
  // ramp, so both frames add the full 0.1275.
  step(0, PAD_UP, dt);
  step(0, PAD_UP, dt);  // trot: 2 x 0.1275
  EXPECT_NEAR(horse->speed, 2 * SPEED_RAMP_UP * dt, 1e-5f);
  // 28 more frames make 30 in all: 30 x 0.1275 = 3.825, still short of the trot. The two after
  // that would give 4.08, which is clamped to 4.
  hold(0, 0.30f - 2 * dt, dt);
  EXPECT_LT(horse->speed, 4.0f);  // 4 / 12.75 = 0.314 s
  hold(0, 0.02f, dt);
  EXPECT_FLOAT_EQ(horse->speed, 4.0f);

  horse->gait = GAIT_GALLOP;
  horse->speed = 10.0f;
  step(0, PAD_DOWN, dt);  // trot: falls at 17 per second
  EXPECT_NEAR(horse->speed, 10.0f - SPEED_RAMP_DOWN * dt, 1e-5f);
  // Arguments are the current speed, the target and the step. The first call drops by 17 x 0.1 =
  // 1.7; the second would overshoot to -0.5 and stops at its target instead.
  EXPECT_FLOAT_EQ(ramp_speed(10.0f, 1.1f, 0.1f), 8.3f);
  EXPECT_FLOAT_EQ(ramp_speed(1.2f, 1.1f, 0.1f), 1.1f);
}

TEST_F(HorseTest, StepDistanceIsTheMeanOfOldAndNewSpeed) {
  place(0.0f, 0.0f, 0.0f);
  step(0, PAD_UP, 0.1f);  // walk: 0 -> 1.1 in one step (clamped)
  // The ramp alone would reach 1.275, so the speed is clamped to 1.1; the mean of 0 and 1.1 over
  // 0.1 s is 0.055. The next step covers the full 0.11.
  EXPECT_NEAR(horse->get_position().x, 0.055f, 1e-6f);
  step(0, 0, 0.1f);  // constant speed
  EXPECT_NEAR(horse->get_position().x, 0.165f, 1e-6f);
  EXPECT_EQ(horse->get_position().z, 0.0f);
}

TEST_F(HorseTest, HoldingLeftAtRestTurnsOnTheSpotAndPlaysWalk) {
  place(3.0f, 4.0f, 0.0f);
  // 50 frames of 0.01 s at the slow rate of 2.55. The position must match exactly, since at speed
  // 0 no distance is added, although the walk animation plays.
  hold(PAD_LEFT, 0.5f, 0.01f);
  EXPECT_NEAR(heading(*horse), 2.55f * 0.5f, 1e-3f);
  EXPECT_EQ(horse->get_position(), Vector4(3.0f, 4.0f, 0.0f, 0.0f));
  EXPECT_EQ(horse->get_turn(), TURN_LEFT);
  EXPECT_EQ(requested(*horse), name_hash("walk"));
  hold(PAD_LEFT | PAD_RIGHT, 0.1f, 0.01f);  // left wins
  EXPECT_NEAR(heading(*horse), 2.55f * 0.6f, 1e-3f);
  hold(0, 0.1f);
  EXPECT_EQ(horse->get_turn(), TURN_NONE);
  EXPECT_EQ(requested(*horse), name_hash("idle"));
}

TEST_F(HorseTest, GallopTurnsAtTheFastRateAndTrotTurnsBecomeTurningGaits) {
  horse->gait = GAIT_GALLOP;
  horse->speed = 10.0f;
  place(0.0f, 0.0f, 0.0f);
  // Steering leaves the gallop and its speed of 10 alone, so the rate stays at 1.15 for all 20
  // frames: -0.23 radians, negative for a right turn.
  hold(PAD_RIGHT, 0.2f, 0.01f);
  EXPECT_NEAR(heading(*horse), -1.15f * 0.2f, 1e-3f);
  // Down makes the gait a trot at once, though the speed has barely begun to fall. Only then does
  // a held steering bit turn the gait itself into a turning one, and letting go gives the trot
  // back.
  step(0, PAD_DOWN);
  step(PAD_LEFT, 0);
  EXPECT_EQ(horse->get_gait(), GAIT_TURN_LEFT);
  step(PAD_RIGHT, 0);
  EXPECT_EQ(horse->get_gait(), GAIT_TURN_RIGHT);
  step(0, 0);
  EXPECT_EQ(horse->get_gait(), GAIT_TROT);
}

TEST_F(HorseTest, ZeroStepChangesNothingAndRecordsNothing) {
  start_recording(0.0f);
  const Vector4 before = horse->get_position();
  // Calls the horse directly, with a time five seconds past the start of the recording, so neither
  // the elapsed time nor the pad bits may have an effect when the step is 0.
  horse->update(5.0f, 0.0f, PAD_LEFT, PAD_UP, arena, mode);
  EXPECT_EQ(horse->get_gait(), GAIT_IDLE);
  EXPECT_EQ(horse->get_position(), before);
  EXPECT_EQ(horse->replay_index, 0u);
}

TEST_F(HorseTest, FramesAreRecordedOnChangesAndAtLeastEveryTenthOfASecond) {
  start_recording(0.0f);
  step(0, PAD_UP);  // a gait change
  EXPECT_EQ(horse->replay_index, 1u);
  hold(0, 2.0f);
  for (std::uint32_t i = 1; i < horse->replay_index; ++i)
    EXPECT_LE(horse->frames[i].time - horse->frames[i - 1].time, 0.1f + STEP + 1e-4f);
  // A frame that falls due at 0.1 s is taken at the next step, so gaps reach about 0.117 s and two
  // seconds hold at least 17 frames.
  EXPECT_GE(horse->replay_index, static_cast<std::uint32_t>(2.0f / (0.1f + STEP)));
  const std::uint32_t before = horse->replay_index;
  step(PAD_LEFT, 0);  // a steering change
  EXPECT_EQ(horse->replay_index, before + 1);
  EXPECT_EQ(horse->frames[before].steer_bits, PAD_LEFT);
  // The frame stores the pose after the step's move, not the one before it.
  EXPECT_EQ(horse->frames[before].position, horse->get_position());
}

class ArenaTest : public HorseTest {
 protected:
  // Inside the arena's fence polygon (even-odd rule).
  bool inside_fence(const Vector4& p) const {
    // Counts the edges that a ray from p towards +x crosses; an odd count means inside. Testing
    // one end with > and the other with its opposite counts a shared corner once and skips level
    // edges, which would otherwise divide by zero.
    bool in = false;
    for (std::uint32_t i = 0; i < arena.fence_count; ++i) {
      const Vector4& a = arena.fence_points[i];
      // Reads fence_count + 1 points, so the last one has to close the polygon by repeating the
      // first.
      const Vector4& b = arena.fence_points[i + 1];
      if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
    }
    return in;
  }
};

TEST_F(ArenaTest, NearTheCorralFenceGallopBecomesTrotThenWalkButTurnsKeepTrotting) {
  arena.load(&SCENE_CORRAL);
  ASSERT_GT(arena.zone_count, 0u);
  // The zone segment at x = 32.318 runs along y; the horse faces +x.
  horse->gait = GAIT_GALLOP;
  horse->speed = 10.0f;
  place(32.318f - 2.0f, 0.0f, 0.0f);
  step(0, 0);
  EXPECT_EQ(horse->fence_zone, 1u);
  EXPECT_EQ(horse->get_gait(), GAIT_TROT);
  place(32.318f - 1.0f, 0.0f, 0.0f);
  step(0, 0);
  EXPECT_EQ(horse->fence_zone, 2u);
  EXPECT_EQ(horse->get_gait(), GAIT_WALK);
  horse->gait = GAIT_TURN_LEFT;
  // Placed again because the step before moved the horse. Left is held as well: released, the
  // turning gait would fall back to a trot, which zone 2 lowers to a walk.
  place(32.318f - 1.0f, 0.0f, 0.0f);
  step(PAD_LEFT, 0);
  EXPECT_EQ(horse->get_gait(), GAIT_TURN_LEFT);
  EXPECT_GT(horse->speed, 1.1f);
}

TEST_F(ArenaTest, RunningIntoTheStraightFenceSlidesAlongIt) {
  arena.load(&SCENE_CORRAL);
  // A walk at 45 degrees into the fence at x = 33.318 (running along y).
  horse->gait = GAIT_WALK;
  horse->previous_gait = GAIT_WALK;
  horse->speed = 1.1f;
  // Each axis gets 1.1 x 0.707 = 0.78 per second, so the horse meets the fence before the three
  // seconds are up and slides for the rest, ending near y = -0.67.
  place(31.5f, -3.0f, PI / 4);
  hold(0, 3.0f);
  const Vector4 p = horse->get_position();
  EXPECT_NEAR(p.x, 33.318f - FENCE_NEAR_DISTANCE, 1e-3f);
  EXPECT_NEAR(p.y, -3.0f + 3.0f * 1.1f * std::sin(PI / 4), 0.02f);  // the along-fence part is kept
}

TEST_F(ArenaTest, NoPadTapeLeavesAnyArena) {
  const SceneDescriptor* arenas[] = {&SCENE_CORRAL, &SCENE_CORRALCOMP, &SCENE_NIGHTCORRAL, &SCENE_PASTURE};
  for (const SceneDescriptor* d : arenas) {
    arena.load(d);
    ASSERT_GT(arena.fence_count, 0u);
    horse->reset(true);
    place(-10.0f, 0.0f, 0.0f);
    ASSERT_TRUE(inside_fence(horse->get_position()));
    step(0, PAD_UP);
    step(0, PAD_UP);
    step(0, PAD_UP);
    // Gallop with a steering pattern that sweeps every heading and keeps
    // meeting the fence, re-pressing Up whenever the zone slowed the horse.
    std::uint32_t seed = 12345;
    for (int frame = 0; frame < 60 * 90; ++frame) {
      // Unsigned arithmetic wraps at 32 bits, and the fixed seed makes the tape the same on each
      // run. A press comes when the top four bits are zero, about one frame in 16.
      seed = seed * 1664525u + 1013904223u;
      // Steering changes every 90 frames, 1.5 s. Where both patterns match, as in block 0, left is
      // taken.
      const PadBits held = (frame / 90) % 5 == 0 ? PAD_LEFT : (frame / 90) % 7 == 0 ? PAD_RIGHT : 0;
      const PadBits pressed = (seed >> 28) == 0 ? PAD_UP : 0;
      step(held, pressed);
      ASSERT_TRUE(inside_fence(horse->get_position())) << "arena " << d->world_names[0] << " frame " << frame;
    }
  }
}

TEST_F(HorseTest, PathIsFollowedPointByPointAndEndsAtTheLast) {
  // 1.12 away, already within reach, so the path is done without a move.
  const Vector4 near_end[] = {Vector4(1.0f, 0.5f, 0.0f, 0.0f)};
  place(0.0f, 0.0f, 0.0f);
  horse->set_path(near_end, 1);
  EXPECT_TRUE(horse->step_along_path(1.5f, 0.1f, arena));
  EXPECT_EQ(horse->get_position(), Vector4(0.0f, 0.0f, 0.0f, 0.0f));

  const Vector4 path[] = {Vector4(10.0f, 0.0f, 0.0f, 0.0f), Vector4(40.0f, 20.0f, 0.0f, 0.0f)};
  horse->set_path(path, 2);
  int calls = 0;
  while (!horse->step_along_path(1.5f, 0.1f, arena) && calls < 10000) ++calls;
  EXPECT_LT(calls, 10000);
  // The index stays on the last point instead of running past it.
  EXPECT_EQ(horse->path_index, 1u);
  EXPECT_LE(planar_distance(horse->get_position(), path[1]), PATH_REACH_DISTANCE);

  horse->set_path(path, 0);  // an empty path is done at once
  EXPECT_TRUE(horse->follow_path(0.015f));
  // A null path is no path and reports false, unlike an empty one, which reports done.
  horse->set_path(nullptr, 0);
  EXPECT_FALSE(horse->follow_path(0.015f));
}

TEST_F(HorseTest, ResetFacesAlmostMinusXTurningRightAndKeepsOrClearsTheReplay) {
  start_recording(0.0f);
  hold(0, 0.3f);
  step(0, PAD_UP);
  stop_recording(clock->last);
  ASSERT_GT(horse->replay_last, 0u);
  horse->reset(false);
  EXPECT_EQ(horse->get_turn(), TURN_RIGHT);
  // Compared by sine and cosine because 3.14 lies next to the wrap at pi, where the angle could
  // come back with its sign flipped.
  EXPECT_NEAR(std::cos(heading(*horse)), std::cos(3.14f), 1e-6f);
  EXPECT_NEAR(std::sin(heading(*horse)), std::sin(3.14f), 1e-6f);
  EXPECT_GT(horse->replay_last, 0u);
  EXPECT_EQ(horse->replay_loaded, 1);
  horse->reset(true);
  EXPECT_EQ(horse->replay_last, 0u);
  EXPECT_EQ(horse->replay_loaded, 0);
}

TEST_F(HorseTest, TackVariantsOutOfRangeAreIgnoredAndTheTailFollowsCoatAndMane) {
  horse->set_tack_variant(TACK_COAT, 3);
  horse->set_tack_variant(TACK_MANE, 2);
  // The tail is derived from the coat and mane set at that moment, so this call has to follow
  // both.
  horse->set_tail_variant();
  EXPECT_EQ(horse->get_tack_variant(TACK_TAIL), 17u);
  horse->set_tack_variant(TACK_COAT, 99);
  horse->set_tack_variant(7, 1);
  // The bad value 99 leaves coat 3 in place, and slot 7 reads as 0.
  EXPECT_EQ(horse->get_tack_variant(TACK_COAT), 3u);
  EXPECT_EQ(horse->get_tack_variant(7), 0u);
}

}  // namespace
}  // namespace ride_horse_test
