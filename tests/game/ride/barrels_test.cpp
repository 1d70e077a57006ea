// Barrels: layouts of every course, knocking and tipping by the horse's
// body, sliding and spinning to rest, drawing only the course's barrels.
#include "game/ride/barrels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/math/math_util.h"
#include "engine/render/renderobject.h"
#include "engine/render/renderobject_humanoid.h"
#include "game/ride/horse.h"
#include "game/ride/scene_set.h"
#include "game/ride/texture_variants.h"
#include "tests/game/ride/world_fixture.h"

namespace {

using ride_world_test::WorldTest;

// Kept at file scope because the sound hook is a plain function and cannot carry a pointer to the
// test.
std::vector<int> knocks;
void record_knock(int slot) { knocks.push_back(slot); }

// A turn about the vertical axis: 0 faces east along +x and PI faces west.
Quaternion heading(float h) {
  Quaternion q;
  q.set_euler(0, 0, h);
  return q;
}

// Gives each test a fresh set of barrels and a hook that notes every knock. Both the hook and
// arena_scene are globals, so they are cleared again afterwards; the fence test points arena_scene
// at one of its own locals.
class Barrels : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    knocks.clear();
    barrel_sound_hook = record_knock;
    set = std::make_unique<BarrelSet>();
  }
  void TearDown() override {
    // The barrels go before the base fixture takes down the world they were made in.
    set.reset();
    barrel_sound_hook = nullptr;
    arena_scene = nullptr;
    WorldTest::TearDown();
  }
  Barrel& barrel(std::uint32_t i) { return *set->barrels[i]; }
  // A horse 1.0 east of barrel i, facing it (west).
  std::uint32_t charge(std::uint32_t i, float speed) {
    // Returns what collide returns: 0 when nothing tipped, otherwise the barrel's index plus one,
    // so tipping barrel 1 gives 2.
    const Vector4 at = barrel(i).object->position;
    return set->collide(Vector4(at.x + 1.0f, at.y, 0, 0), heading(PI), speed);
  }
  std::unique_ptr<BarrelSet> set;
};

TEST_F(Barrels, EveryCourseStandsItsLayoutAndDrawsOnlyIt) {
  ASSERT_EQ(set->barrels.size(), BARREL_SET_SIZE);
  set->set_layout(COURSE_TRIANGLE, 0);
  device().draws.clear();
  set->draw();
  // The triangle stands three barrels, so a third of its draws is the cost of one. The other
  // courses are then checked as multiples of it.
  const std::size_t per_barrel = device().draws.size() / 3;
  ASSERT_GT(per_barrel, 0u);
  for (std::uint32_t course = 0; course < 8; ++course) {
    // Barrel 29 serves as a marker: it must stay at (99, 99), which shows that set_layout moves
    // only the barrels in use.
    barrel(29).object->position = Vector4(99, 99, 0, 0);  // never in a layout
    set->set_layout(course, course);
    ASSERT_EQ(set->active_count, BARREL_COUNTS[course]);
    for (std::uint32_t i = 0; i < set->active_count; ++i) {
      EXPECT_EQ(barrel(i).object->position, BARREL_LAYOUTS[course][i]) << course << " " << i;
      EXPECT_EQ(barrel(i).knocked_over, 0);
    }
    EXPECT_EQ(barrel(29).object->position, Vector4(99, 99, 0, 0));
    EXPECT_EQ(set->colours->get_current(), BARREL_COLOURS[course]);
    device().draws.clear();
    set->draw();
    EXPECT_EQ(device().draws.size(), per_barrel * BARREL_COUNTS[course]) << course;
  }
  EXPECT_EQ(BARREL_LAYOUTS[COURSE_SLALOM_2], BARREL_LAYOUTS[COURSE_SLALOM_1]);
  // The colour kept is the one the last round of the loop chose, that of course 7.
  set->set_layout(COURSE_BIG_T, 99);  // a colour out of range keeps the colour
  EXPECT_EQ(set->colours->get_current(), BARREL_COLOURS[7]);
  set->set_layout(8, 0);  // a course out of range changes nothing
  EXPECT_EQ(set->active_count, BARREL_COUNTS[COURSE_BIG_T]);
}

// The push is the horse's speed times 1.9354838. At 1.1 it is about 2.13, which only slides the
// barrel; at 4.0 it is about 7.74, which tips it.
TEST_F(Barrels, WalkPushesTrotTips) {
  set->set_layout(COURSE_TRIANGLE, 0);
  EXPECT_EQ(charge(0, 1.1f), 0u);  // walk: a push and a knock, no tip
  EXPECT_NEAR(barrel(0).velocity.length(), 1.9354838f * 1.1f, 1e-4f);
  EXPECT_LT(barrel(0).velocity.x, 0.0f);  // away from the horse
  EXPECT_EQ(barrel(0).knocked_over, 0);
  EXPECT_EQ(knocks, std::vector<int>{BARREL_KNOCK_SOUND});
  EXPECT_EQ(charge(1, 4.0f), 2u);  // trot: 7.74, over it goes
  EXPECT_NEAR(barrel(1).velocity.length(), 1.9354838f * 4.0f, 1e-4f);
  EXPECT_EQ(barrel(1).knocked_over, 1);
  EXPECT_FLOAT_EQ(barrel(1).object->position.z, BARREL_FALLEN_HEIGHT);
  EXPECT_FLOAT_EQ(barrel(1).spin_angle, HALF_PI);
  const Vector4 up = barrel(1).object->orientation.rotate_vector(Vector4(0, 0, 1, 0));
  EXPECT_NEAR(up.z, 0.0f, 1e-5f);  // on its side
  // Lying down, it can be pushed again but does not count again.
  barrel(1).velocity = Vector4(0, 0, 0, 0);
  const Vector4 at = barrel(1).object->position;
  // A fallen barrel is touched around a centre shifted from its position along the spin angle. At
  // a quarter turn the shift is along +y, so the horse is placed beside the shifted centre.
  const Vector4 centre(at.x + BARREL_FALLEN_OFFSET * std::cos(HALF_PI),
                       at.y + BARREL_FALLEN_OFFSET * std::sin(HALF_PI), 0, 0);
  EXPECT_EQ(set->collide(Vector4(centre.x + 0.6f, centre.y, 0, 0), heading(PI), 4.0f), 0u);
  EXPECT_GT(barrel(1).velocity.length(), 0.0f);
}

TEST_F(Barrels, StillOrMovingAwayDoesNothing) {
  set->set_layout(COURSE_TRIANGLE, 0);
  const Vector4 at = barrel(0).object->position;
  const Vector4 horse(at.x + 1.0f, at.y, 0, 0);
  EXPECT_EQ(set->collide(horse, heading(PI), 0.0f), 0u);
  EXPECT_EQ(set->collide(horse, heading(0), 10.0f), 0u);                              // facing away
  // Facing the barrel is not enough: with a negative speed the horse moves away from it, and the
  // sign of the movement decides.
  EXPECT_EQ(set->collide(horse, heading(PI), -1.25f), 0u);                            // backing away
  EXPECT_EQ(set->collide(Vector4(at.x + 2.0f, at.y, 0, 0), heading(PI), 10.0f), 0u);  // not touching
  EXPECT_EQ(barrel(0).velocity.length(), 0.0f);
  EXPECT_TRUE(knocks.empty());
}

// The two barrels are moved to half a unit either side of the horse's path. Both tip and both
// sound, but only one number comes back: index 4 plus one.
TEST_F(Barrels, TwoTippedInOneCallGiveTheHigherIndex) {
  set->set_layout(COURSE_BARRELS, 0);  // barrels 3 and 4 at (-3, -5) and (-3, 5)
  barrel(3).object->position = Vector4(-3, -0.5f, 0, 0);
  barrel(4).object->position = Vector4(-3, 0.5f, 0, 0);
  EXPECT_EQ(set->collide(Vector4(-2.2f, 0, 0, 0), heading(PI), 10.0f), 5u);
  EXPECT_EQ(barrel(3).knocked_over, 1);
  EXPECT_EQ(barrel(4).knocked_over, 1);
  EXPECT_EQ(knocks.size(), 2u);
}

TEST_F(Barrels, TheHorseKnocksThroughItsBody) {
  Horse horse;
  ASSERT_NE(horse.render_object, nullptr);
  set->set_layout(COURSE_BIG_T, 0);
  const Vector4 at = barrel(3).object->position;  // the fourth barrel, (-40, -7)
  horse.render_object->position = Vector4(at.x + 1.0f, at.y, 0, 0);
  horse.render_object->orientation = heading(PI);
  horse.speed = 10.0f;
  // The position, heading and speed are now taken from the horse itself; barrel 3 tips, which
  // gives 4.
  EXPECT_EQ(set->collide_horse(horse), 4u);
}

TEST_F(Barrels, SlideDecaysPerUpdateAndSpinRunsDown) {
  set->set_layout(COURSE_TRIANGLE, 0);
  Barrel& b = barrel(0);
  // Each update keeps nine tenths of the speed and stops a barrel that has become too slow. 0.33
  // would fall to 0.297 and is set to zero, while 0.35 falls to 0.315 and goes on. The step itself
  // still uses the speed from before the loss, 0.35 / 30.
  b.set_velocity(Vector4(0.33f, 0, 0, 0));
  set->update(1.0f / 30.0f);
  EXPECT_EQ(b.get_velocity().length(), 0.0f);
  b.set_velocity(Vector4(0.35f, 0, 0, 0));
  const float x = b.object->position.x;
  set->update(1.0f / 30.0f);
  EXPECT_NEAR(b.get_velocity().x, 0.315f, 1e-6f);
  EXPECT_NEAR(b.object->position.x - x, 0.35f / 30.0f, 1e-5f);
  // A fallen barrel spins at pi/2 rad/s, losing a 26th per update.
  b.set_velocity(Vector4(0, 0, 0, 0));
  b.knocked_over = 1;
  b.spin_rate = HALF_PI;
  int updates = 0;
  // The second condition only ends the loop if the spin never runs down.
  while (b.spin_rate >= BARREL_MIN_SPIN && updates < 1000) {
    set->update(1.0f / 30.0f);
    ++updates;
  }
  EXPECT_EQ(updates, 71);  // pi/2 (25/26)^n < 0.1 first at n = 71
  const float angle = b.spin_angle;
  set->update(1.0f / 30.0f);
  EXPECT_EQ(b.spin_angle, angle);  // at rest
}

TEST_F(Barrels, APushedBarrelSlidesAlongTheFence) {
  SceneSet arena;
  // With no renderer set, loading the scene brings in only its arena data. The pointer is put back
  // before the barrel moves.
  Engine::renderer = nullptr;  // arena data only
  arena.load(&SCENE_CORRAL);
  Engine::renderer = renderer;
  arena_scene = &arena;
  Barrel& b = barrel(0);
  b.reset(Vector4(30.0f, 0.0f, 0, 0));
  // Mostly toward the fence with a little sideways. The first step of 40 / 30 takes x to about
  // 31.33, and the next, of 1.2, would carry it to about 32.53, beyond the limit checked below.
  b.set_velocity(Vector4(40.0f, 5.0f, 0, 0));
  for (int i = 0; i < 60; ++i) b.update(1.0f / 30.0f);
  // The barrel is held 1.25 short of the fence line, at x = 32.068. The sideways part is kept, so
  // y still passes 0.5, which takes at least four updates.
  EXPECT_FLOAT_EQ(b.object->position.x, 33.318f - 1.25f);
  EXPECT_GT(b.object->position.y, 0.5f);
}

}  // namespace
