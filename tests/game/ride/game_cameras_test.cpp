// The game cameras: placements, the ride's chase and free cameras, the
// interface views and the scrapbook flight on a fixed step.
#include "game/ride/game_cameras.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/math/math_util.h"
#include "engine/render/render_factory.h"
#include "engine/render/renderobject.h"
#include "engine/render/renderobject_humanoid.h"
#include "engine/render/rmatrix.h"
#include "game/game_context.h"
#include "game/ride/actor.h"
#include "game/ride/horse.h"
#include "tests/game/ride/world_fixture.h"
#include "tests/support/scripted_input.h"

namespace {

using ride_world_test::WorldTest;

// Scripted pad bits with stick axes.
class StickInput : public test_support::ScriptedInput {
 public:
  // The pad number is ignored. Each axis returns its field, which holds its value over frames
  // until a test sets it again.
  float stick1_x(std::uint16_t) override { return s1x; }
  float stick1_y(std::uint16_t) override { return s1y; }
  float stick2_x(std::uint16_t) override { return s2x; }
  float stick2_y(std::uint16_t) override { return s2y; }
  // The new frame carries just these bits, so press(0) releases whatever was down.
  void press(PadBits bits) {
    stage(test_support::InputFrame().pad(bits));
    step();
  }
  float s1x = 0, s1y = 0, s2x = 0, s2y = 0;
};

class Cameras : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Engine::input = &input;
    create_game_cameras();
    // A plain render object will do, since the cameras take the speed as a separate argument.
    horse.reset(make_render_object(RENDER_OBJECT_WORLD, false));
    // Gives activate_camera a camera to go back to before any view has saved one.
    context.saved_camera = chase_camera;
  }
  void TearDown() override {
    delete_game_cameras();
    Engine::input = nullptr;
    // The mode is a global, so a test that stops halfway must not leave it on for the next.
    free_camera_mode = 0;
    WorldTest::TearDown();
  }
  StickInput input;
  std::unique_ptr<RenderObject> horse;
  GameContext context;
};

TEST_F(Cameras, ElevenCamerasInTheirPlaces) {
  struct Case {
    Camera* camera;
    Vector4 position;
    float roll, pitch, heading;
  } cases[] = {
      {chase_camera, {-4.292f, 0, -2.82f, 0}, 0, 0, 0},
      {menu_camera, {-4.292f, 0, -2.82f, 0}, 0, 0, 0},
      {stall_camera, {-0.041f, -2.2f, -1.0f, 0}, 0, 0, 105},
      {stall2_camera, {-2.041f, -2.4f, -2.0f, 0}, 0, -16, 40},
      {replay_start_camera, {-3.74f, -33.538f, -5, 0}, 0, 0, 0},
      {gate9_camera, {30, -33.5f, -2.25f, 0}, 0, 0, 0},
      {gate6_camera, {17.45f, 26.62f, -3.58f, 0}, 0, 0, 0},
      {gate10_camera, {71.9f, -8, -2.5f, 0}, 0, 0, 0},
      {gate13_camera, {30, 25, -3.25f, 0}, 0, 0, 0},
      {scrapbook_camera, {-7, -0.45f, -6, 0}, 0, -28, 0},
      {photo_camera, {30, 0, -0.55f, 0}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.camera, nullptr);
    EXPECT_LT((c.camera->position - c.position).length(), 1e-5f);
    // The fourth component is checked exactly, apart from the tolerance allowed on the position.
    EXPECT_EQ(c.camera->position.w, 0.0f);
    EXPECT_EQ(c.camera->roll, c.roll);
    EXPECT_EQ(c.camera->pitch, c.pitch);
    EXPECT_EQ(c.camera->heading, c.heading);
  }
  EXPECT_EQ(active_camera, chase_camera);
  EXPECT_EQ(chase_camera->offset.x, CHASE_OFFSET_X);
  EXPECT_EQ(chase_camera->offset.z, CHASE_OFFSET_Z);
  EXPECT_EQ(gate6_camera->fov, 15.0f);
  // These cameras share the offset of -1 and the upper limit of 50, and differ mainly in how far
  // they may narrow.
  struct Zoom {
    ZoomLookAtCamera* camera;
    float max, min, scale, rate;
  } zooms[] = {{replay_start_camera, 50, 4, 252, 150},
               {gate9_camera, 50, 15, 252, 150},
               {gate10_camera, 50, 8, 252, 150},
               {gate13_camera, 50, 15, 252, 150},
               {photo_camera, 50, 12, 352, 100}};
  for (const auto& z : zooms) {
    EXPECT_EQ(z.camera->max_fov, z.max);
    EXPECT_EQ(z.camera->min_fov, z.min);
    EXPECT_EQ(z.camera->fov_scale, z.scale);
    EXPECT_EQ(z.camera->fov_rate, z.rate);
    EXPECT_EQ(z.camera->fov_offset, -1.0f);
  }
  EXPECT_EQ(photo_camera->look_offset.z, 2.5f);
}

TEST_F(Cameras, ChaseFollowsAtTheHorsesSpeedNeverBelowFive) {
  // The camera moves at 0.975 of the horse's speed but at no less than 5: speed 10 gives 9.75,
  // while speed 4 would give 3.9 and is raised to 5.
  const struct { float horse_speed, camera_speed; } cases[] = {{0.0f, 5.0f}, {4.0f, 5.0f}, {10.0f, 9.75f}};
  for (const auto& c : cases) {
    // Each case starts from the same place, because the previous step has moved the camera.
    chase_camera->set_position(Vector4(-4.292f, 0, -2.82f, 0));
    horse->position = Vector4(-100, 0, 0, 0);  // far ahead: a full step each frame
    const Vector4 before = chase_camera->position;
    update_race_camera(0.1f, c.horse_speed, horse.get());
    EXPECT_NEAR((chase_camera->position - before).length(), c.camera_speed * 0.1f, 1e-4f);
  }
  // The one-argument form follows the player's horse.
  Horse mount;
  mount.render_object->position = Vector4(-100, 0, 0, 0);
  mount.speed = 10.0f;
  // The global points at a local, so it must be cleared before the test returns.
  player_horse = &mount;
  const Vector4 before = chase_camera->position;
  update_race_camera(0.1f);
  // Speed 10 times 0.975 over 0.1 s is 0.975, the same step as when the speed is passed in.
  EXPECT_NEAR((chase_camera->position - before).length(), 0.975f, 1e-4f);
  player_horse = nullptr;
  // Other kinds ignore the speed.
  make_camera_active(stall_camera);
  const Vector4 p = stall_camera->position;
  update_race_camera(0.1f, 10.0f, horse.get());
  EXPECT_EQ(stall_camera->position, p);
}

TEST_F(Cameras, MenuViewSavesTheReplacedCameraOnce) {
  use_menu_view(context);
  EXPECT_EQ(active_camera, menu_camera);
  EXPECT_EQ(context.saved_camera, chase_camera);
  // By now the menu camera is the active one. Saving it here would make activate_camera return to
  // the menu view.
  use_menu_view(context);
  EXPECT_EQ(context.saved_camera, chase_camera);  // never the menu camera
  activate_camera(context);
  EXPECT_EQ(active_camera, chase_camera);
  // With another camera active, the next menu view must save that one and not keep the older
  // entry.
  make_camera_active(stall2_camera);
  use_menu_view(context);
  EXPECT_EQ(context.saved_camera, stall2_camera);
}

TEST_F(Cameras, InterfaceViewsScaleAfterTheTranslation) {
  // R T S: x scaled by sx, then moved by t, then turned; lengths keep sx.
  const struct {
    void (*view)(GameContext&);
    float sx;
    Vector4 t;
  } cases[] = {{use_menu_view, 2.31f, {0, 0, -2, 1}},
               {use_groom_view, 0.005f, {0, 0, -2, 1}},
               {use_spinning_view, 2.31f, {-1, -1, -2.5f, 1}}};
  for (const auto& c : cases) {
    c.view(context);
    const Matrix4& m = renderer->get_matrix(RENDER_MATRIX_CAMERA);
    // The origin maps to the turned translation and the x axis adds the turned scale. Turning
    // keeps lengths, so both can be measured without knowing the rotation. Had the scale reached
    // the translation, the groom view's 2 would shrink to 0.01.
    const Vector4 origin = m * Vector4(0, 0, 0, 1);
    const Vector4 x = m * Vector4(1, 0, 0, 1);
    EXPECT_NEAR((x - origin).length(), c.sx, 1e-5f);
    EXPECT_NEAR(origin.length(), Vector4(c.t.x, c.t.y, c.t.z, 0).length(), 1e-5f);
  }
}

TEST_F(Cameras, FreeCameraOnAndOffKeepsThePose) {
  developer_mode = 1;
  chase_camera->set_position(Vector4(3, 4, -5, 0));
  chase_camera->set_pitch(12);
  chase_camera->set_heading(34);
  input.press(PAD_AUX7);
  handle_camera_keys();
  EXPECT_EQ(free_camera_mode, 1);
  EXPECT_EQ(active_camera, menu_camera);
  // The menu camera is the one flown, and it takes over the chase camera's pose so that the view
  // does not jump.
  EXPECT_EQ(menu_camera->position, Vector4(3, 4, -5, 0));
  input.press(0);
  handle_camera_keys();  // held, not newly pressed: nothing
  EXPECT_EQ(free_camera_mode, 1);
  // Sticks turn and move per frame; AUX3 lowers per second.
  input.s1x = 1.0f;
  input.s1y = 2.0f;
  input.s2x = 4.0f;
  input.s2y = 2.0f;
  input.press(PAD_AUX3);
  update_race_camera(0.5f, 10.0f, horse.get());
  // The left stick's y moves along x and its x moves against y, at 0.05 a frame whatever the step:
  // 3 becomes 3.1 and 4 becomes 3.95. The button is scaled by time, so half a second takes 0.025
  // from z. The right stick turns at 0.75 a frame: heading 37, pitch 13.5.
  EXPECT_NEAR(menu_camera->position.x, 3 + 0.05f * 2, 1e-5f);
  EXPECT_NEAR(menu_camera->position.y, 4 - 0.05f * 1, 1e-5f);
  EXPECT_NEAR(menu_camera->position.z, -5 - 0.05f * 0.5f, 1e-5f);
  EXPECT_NEAR(menu_camera->heading, 34 + 0.75f * 4, 1e-4f);
  EXPECT_NEAR(menu_camera->pitch, 12 + 0.75f * 2, 1e-4f);
  input.press(0);
  input.press(PAD_AUX7);
  handle_camera_keys();
  EXPECT_EQ(free_camera_mode, 0);
  EXPECT_EQ(active_camera, chase_camera);
  // Leaving hands the flown pose back to the chase camera, so riding resumes from the place the
  // free camera reached.
  EXPECT_EQ(chase_camera->position, menu_camera->position);
  EXPECT_EQ(chase_camera->heading, menu_camera->heading);
  developer_mode = 0;
}

// Frames of the flight at a fixed step, with the distance and pitch it ends at.
struct Flight {
  // Counts the updates that returned false. The call that reports arrival is not included.
  int moves = 0;
  float distance = 0, pitch = 0;
};
// Starts from a given point without start_scrapbook_camera, so the pitch is set here. The limit
// ends a flight that never arrives, and moves equal to the limit then tells of it.
Flight fly(float dt, const Vector4& start, int limit) {
  scrapbook_camera->set_position(start);
  scrapbook_camera->set_pitch(328.0f);
  Flight f;
  while (f.moves < limit && !update_scrapbook_camera(dt, nullptr)) ++f.moves;
  f.distance = (scrapbook_camera_goal - scrapbook_camera->position).length();
  f.pitch = scrapbook_camera->pitch;
  return f;
}

TEST_F(Cameras, ScrapbookFlightAtSixtyFramesStopsShort) {
  AnimatedActor book;
  const ActorAssets table = {"scrapbook\\", "scrapbook\\scrapbook.ABM", "scrapbook\\scrapbook.materials",
                             "scrap_anim.anim_def"};
  ASSERT_TRUE(book.load(&table));
  start_scrapbook_camera(&book);
  EXPECT_EQ(active_camera, scrapbook_camera);
  EXPECT_EQ(scrapbook_camera->fov, 25.0f);
  EXPECT_EQ(scrapbook_camera->pitch, 328.0f);
  ASSERT_NE(book.current, nullptr);
  EXPECT_STREQ(book.current->name, "scrap_idle");
  Flight f;
  while (f.moves < 1000 && !update_scrapbook_camera(1.0f / 60.0f, book.render_object.get())) ++f.moves;
  f.distance = (scrapbook_camera_goal - scrapbook_camera->position).length();
  // 114 moves of 1/60 s are 1.9 s, and 19.605 degrees a second over that time takes the pitch from
  // 328 to 290.75. The arriving call adds no turn.
  EXPECT_EQ(f.moves, 114);
  EXPECT_NEAR(f.distance, 0.06f, 0.01f);
  EXPECT_NEAR(scrapbook_camera->pitch, 290.75f, 0.01f);
  EXPECT_TRUE(update_scrapbook_camera(1.0f / 60.0f, nullptr));  // stays arrived
}

TEST_F(Cameras, ScrapbookFlightEndsAtLowFrameRates) {
  // Without the landing, dt 0.08 from 0.1344 away swings about the goal forever.
  const Vector4 goal = scrapbook_camera_goal;
  for (float dt : {0.06f, 0.07f, 0.08f, 0.09f, 0.1f}) {
    // Swinging about the goal from 0.1344 means that a step at dt 0.08 covers twice that, 0.2688,
    // which is a speed of 3.36. The shortest lead repeats that case.
    for (float lead : {0.1344f, 0.2f, 0.25f, 1.0f, 6.44f}) {
      // The start differs from the goal in x alone, so the lead is the whole distance.
      const Vector4 start(goal.x - lead, goal.y, goal.z, 0);
      const Flight f = fly(dt, start, 200);
      // The longest lead at the smallest step, 6.44 at 0.06 s, needs about 32 moves, so 40 leaves
      // little room for circling.
      EXPECT_LT(f.moves, 40) << dt << " " << lead;
      EXPECT_LT(f.distance, 0.1f);
      // Landed on the goal with its pitch, or arrived short with the pitch flown.
      if (f.distance == 0.0f) {
        EXPECT_EQ(f.pitch, SCRAPBOOK_CAMERA_PITCH);
      } else {
        // The pitch falls by time flown, so an early arrival leaves it wherever the moves so far
        // have brought it.
        EXPECT_NEAR(f.pitch, 328.0f - 19.605f * dt * f.moves, 1e-3f);
      }
    }
    const Flight full = fly(dt, Vector4(-7, 0, -6, 0), 200);
    EXPECT_LT(full.distance, 0.1f) << dt;
    EXPECT_LT(full.moves, 40) << dt;
  }
}

}  // namespace
