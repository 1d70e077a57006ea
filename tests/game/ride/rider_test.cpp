// The rider on the horse: its animation by the horse's gait and turn, in
// step with the horse, screen by screen.

#include <cmath>

#include "engine/animation/animation_player.h"
#include "engine/math/name_id.h"
#include "engine/render/renderobject_humanoid.h"
#include "game/ride/rider.h"
#include "tests/game/ride/horse_fixture.h"

namespace ride_horse_test {
namespace {

// Calls rider_animation on its own, with no horse or fixture. The turn matters at idle: GAIT_IDLE
// gives "r_idle" with TURN_NONE but "r_walk" with either turn, while GAIT_GALLOP with TURN_LEFT
// still gives "r_gallop".
TEST(RiderAnimations, OnePerGaitAndIdleByTurn) {
  struct Case {
    std::uint32_t gait, turn;
    const char* name;
  } cases[] = {{GAIT_IDLE, TURN_NONE, "r_idle"},
               {GAIT_IDLE, TURN_LEFT, "r_walk"},
               {GAIT_IDLE, TURN_RIGHT, "r_walk"},
               {GAIT_WALK, TURN_NONE, "r_walk"},
               {GAIT_TROT, TURN_NONE, "r_trot"},
               {GAIT_TURN_LEFT, TURN_LEFT, "r_turn_left"},
               {GAIT_TURN_RIGHT, TURN_RIGHT, "r_turn_right"},
               {GAIT_GALLOP, TURN_LEFT, "r_gallop"},
               {GAIT_BACKUP, TURN_NONE, "r_backup01"},
               {GAIT_STAND_IDLE_2, TURN_NONE, nullptr}};
  for (const Case& c : cases) {
    const char* got = rider_animation(c.gait, c.turn);
    if (c.name == nullptr) EXPECT_EQ(got, nullptr);
    else EXPECT_STREQ(got, c.name);
  }
}

// Adds a rider to the horse of HorseTest and publishes it through the global player_rider for the
// length of one test.
class RiderTest : public HorseTest {
 protected:
  void SetUp() override {
    HorseTest::SetUp();
    rider = std::make_unique<Rider>();
    ASSERT_TRUE(rider->loaded());
    player_rider = rider.get();
  }
  // Takes things down in reverse: the global is cleared before the rider it points to is freed,
  // and the rider goes before the horse's own set-up.
  void TearDown() override {
    player_rider = nullptr;
    rider.reset();
    HorseTest::TearDown();
  }
  // One frame of horse and rider.
  void ride(PadBits held, PadBits pressed) {
    // The horse moves first, so the rider's update reads this frame's gait and position; swapped,
    // the rider would trail by a frame.
    step(held, pressed);
    rider->update(STEP);
  }
  // The animation last asked for: a queued one counts before the one still playing, and 0 means
  // neither is set.
  NameId requested() const {
    const AnimDef_Record* r = rider->queued ? rider->queued : rider->current;
    return r ? r->id : 0;
  }
  float rider_phase() const { return rider->player->channels[0].get_progress(0.01f); }

  std::unique_ptr<Rider> rider;
};

TEST_F(RiderTest, FollowsTheHorseAndItsGaitInStep) {
  rider->pose_mounted();
  EXPECT_EQ(requested(), name_hash("r_walk"));  // the reset horse turns right
  place(5.0f, -3.0f, 1.0f);
  ride(0, PAD_UP);
  ride(0, PAD_UP);
  for (int i = 0; i < 30; ++i) ride(0, 0);
  EXPECT_EQ(requested(), name_hash("r_trot"));
  EXPECT_EQ(rider->render_object->position, horse->get_position());

  // Trot to a trotting turn left: "r_turn_left" at the horse's phase.
  step(PAD_LEFT, 0);
  ASSERT_EQ(horse->get_gait(), GAIT_TURN_LEFT);
  // Zero time, so the new animation is not advanced and its phase can be compared directly with
  // the horse's.
  rider->update(0.0f);
  EXPECT_EQ(requested(), name_hash("r_turn_left"));
  EXPECT_NEAR(rider_phase(), horse->get_phase(), 1e-4f);
  const Quaternion q = horse->get_orientation();
  EXPECT_EQ(rider->render_object->orientation.z, q.z);
  EXPECT_EQ(rider->render_object->orientation.w, q.w);
}

TEST_F(RiderTest, IdleTurnsSwitchBetweenIdleAndWalk) {
  rider->pose_mounted();
  // Ten frames without input let the turn of the reset horse end, so the idle is tested from rest.
  for (int i = 0; i < 10; ++i) ride(0, 0);
  EXPECT_EQ(requested(), name_hash("r_idle"));
  // The gait stays idle here, so only the turn can have changed the animation.
  ride(PAD_RIGHT, 0);
  EXPECT_EQ(horse->get_gait(), GAIT_IDLE);
  EXPECT_EQ(requested(), name_hash("r_walk"));
  ride(0, 0);
  EXPECT_EQ(requested(), name_hash("r_idle"));
}

TEST_F(RiderTest, ScreensDecideWhetherTheRiderFollows) {
  game_context.screen_state = SCREEN_CHOOSE_RIDER;
  rider->pose_standing();
  const Vector4 standing = rider->render_object->position;
  // Moves the horse away from the standing place, so a rider that followed it would fail the
  // position check below.
  place(7.0f, 7.0f, 0.0f);
  for (ScreenState screen : {SCREEN_CHOOSE_RIDER, SCREEN_CHANGE_NAME}) {
    game_context.screen_state = screen;
    ride(0, PAD_UP);
    EXPECT_EQ(rider->render_object->position, standing) << screen;
    EXPECT_EQ(requested(), name_hash("r_idle01")) << screen;
  }
  // The event choice follows only on a change, with the idle.
  game_context.screen_state = SCREEN_CHOOSE_EVENT;
  // Clearing the remembered gait makes the next update see a change. The later update finds the
  // same gait, so the rider stays behind when the horse is placed at (9, 9).
  rider->last_gait = RIDER_NO_GAIT;
  rider->update(STEP);
  EXPECT_EQ(rider->render_object->position, horse->get_position());
  EXPECT_EQ(requested(), name_hash("r_idle"));
  place(9.0f, 9.0f, 0.0f);
  rider->update(STEP);
  EXPECT_NE(rider->render_object->position, horse->get_position());
}

TEST_F(RiderTest, ClothingVariantsOutOfRangeAreIgnored) {
  // 20 is the last shirt variant accepted. The calls after it, with a variant or a part out of
  // range, must leave the stored values alone.
  rider->set_part_variant(PART_SHIRT, 20);
  EXPECT_EQ(rider->get_part_variant(PART_SHIRT), 20u);
  rider->set_part_variant(PART_SHIRT, 21);
  rider->set_part_variant(PART_HAT, 7);
  rider->set_part_variant(9, 1);
  EXPECT_EQ(rider->get_part_variant(PART_SHIRT), 20u);
  EXPECT_EQ(rider->get_part_variant(PART_HAT), 0u);
  EXPECT_STREQ(rider->name, "Emily");
}

}  // namespace
}  // namespace ride_horse_test
