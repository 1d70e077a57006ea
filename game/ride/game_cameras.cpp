/*
 * Creates and owns the game's cameras as global pointers and keeps active_camera pointing at the
 * one in use. create_game_cameras must run first; until then the pointers are null. During a ride
 * update_race_camera moves the active camera, and apply_camera_view hands a camera's matrix to the
 * renderer. The interface views skip the cameras and write that same matrix directly.
 * use_menu_view and activate_camera work as a pair through the context's saved_camera.
 */
#include "game/ride/game_cameras.h"

#include <cmath>

#include "engine/input/input.h"
#include "engine/math/math_util.h"
#include "engine/math/matrix4.h"
#include "engine/render/render.h"
#include "engine/render/renderobject_humanoid.h"
#include "engine/render/rmatrix.h"
#include "engine/render/screen.h"
#include "engine/system/base/engine.h"
#include "game/game_context.h"
#include "game/ride/actor.h"
#include "game/ride/horse.h"

ChaseCamera* chase_camera = nullptr;
FixedCamera* menu_camera = nullptr;
FixedCamera* stall_camera = nullptr;
FixedCamera* stall2_camera = nullptr;
ZoomLookAtCamera* replay_start_camera = nullptr;
ZoomLookAtCamera* gate9_camera = nullptr;
LookAtCamera* gate6_camera = nullptr;
ZoomLookAtCamera* gate10_camera = nullptr;
ZoomLookAtCamera* gate13_camera = nullptr;
FixedCamera* scrapbook_camera = nullptr;
ZoomLookAtCamera* photo_camera = nullptr;

Camera* active_camera = nullptr;
std::uint8_t free_camera_mode = 0;
Vector4 scrapbook_camera_goal(-1.315f, -0.45f, -3.0f, 0.0f);

namespace {

constexpr float CHASE_SPEED = 5.0f;
constexpr float GATE6_FOV = 15.0f;
constexpr float SCRAPBOOK_FOV = 25.0f;
constexpr float SCRAPBOOK_START_PITCH = 328.0f;
constexpr float SCRAPBOOK_FLIGHT_SPEED = 3.36f;   // units per second
constexpr float SCRAPBOOK_PITCH_RATE = -19.605f;  // degrees per second
constexpr float SCRAPBOOK_SNAP_FACTOR = 1.5f;
constexpr float SCRAPBOOK_ARRIVED_DISTANCE = 0.1f;
const Vector4 SCRAPBOOK_START(-7.0f, 0.0f, -6.0f, 0.0f);

// Zooming cameras' max fov, min fov, fov scale, rate and offset.
ZoomLookAtCamera* zoom_camera(const Vector4& position, float min_fov) {
  return new ZoomLookAtCamera(position, 50.0f, min_fov, 252.0f, 150.0f, -1.0f);
}

template <typename T>
void delete_camera(T*& camera) {
  // Nulling the global makes a second delete harmless and lets the null checks in this code see
  // that the camera is gone.
  delete camera;
  camera = nullptr;
}

void copy_pose(Camera& to, const Camera& from) {
  to.position = from.position;
  to.pitch = from.pitch;
  to.heading = from.heading;
  to.roll = from.roll;
}

// R x T x S to the renderer's camera matrix.
void set_interface_view(float a, float b, const Vector3& t, const Vector3& s) {
  Matrix4 scale = Matrix4::IDENTITY;
  scale.scale_diagonal(s.x, s.y, s.z);
  Matrix4 translation = Matrix4::IDENTITY;
  translation.set_translation(t);
  Matrix4 rotation = Matrix4::IDENTITY;
  rotation.from_euler_yzx(a, b, 0.0f);
  if (Engine::renderer != nullptr)
    Engine::renderer->set_matrix(RENDER_MATRIX_CAMERA, rotation * translation * scale);
}

}  // namespace

void create_game_cameras() {
  delete_game_cameras();
  chase_camera = new ChaseCamera(Vector3(CHASE_OFFSET_X, 0.0f, CHASE_OFFSET_Z), CHASE_SPEED);
  chase_camera->set_position(Vector4(-CHASE_OFFSET_X, 0.0f, CHASE_OFFSET_Z - 1.0f, 0.0f));
  menu_camera =
      new FixedCamera(Vector4(-CHASE_OFFSET_X, 0.0f, CHASE_OFFSET_Z - 1.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
  stall_camera = new FixedCamera(Vector4(-0.041f, -2.2f, -1.0f, 0.0f), Vector3(0.0f, 0.0f, 105.0f));
  stall2_camera = new FixedCamera(Vector4(-2.041f, -2.4f, -2.0f, 0.0f), Vector3(0.0f, -16.0f, 40.0f));
  replay_start_camera = zoom_camera(Vector4(-3.74f, -33.538f, -5.0f, 0.0f), 4.0f);
  gate9_camera = zoom_camera(Vector4(30.0f, -33.5f, -2.25f, 0.0f), 15.0f);
  gate6_camera = new LookAtCamera(Vector4(17.45f, 26.62f, -3.58f, 0.0f));
  // The field is written directly; make_camera_active passes it to set_fov when this camera is
  // chosen.
  gate6_camera->fov = GATE6_FOV;
  gate10_camera = zoom_camera(Vector4(71.9f, -8.0f, -2.5f, 0.0f), 8.0f);
  gate13_camera = zoom_camera(Vector4(30.0f, 25.0f, -3.25f, 0.0f), 15.0f);
  scrapbook_camera = new FixedCamera(Vector4(-7.0f, -0.45f, -6.0f, 0.0f), Vector3(0.0f, -28.0f, 0.0f));
  photo_camera =
      new ZoomLookAtCamera(Vector4(30.0f, 0.0f, -0.55f, 0.0f), 50.0f, 12.0f, 352.0f, 100.0f, -1.0f);
  photo_camera->look_offset = Vector3(0.0f, 0.0f, 2.5f);
  active_camera = chase_camera;
  free_camera_mode = 0;
}

void delete_game_cameras() {
  // active_camera borrows one of the cameras below, so it is cleared before they are deleted.
  active_camera = nullptr;
  delete_camera(chase_camera);
  delete_camera(menu_camera);
  delete_camera(stall_camera);
  delete_camera(stall2_camera);
  delete_camera(replay_start_camera);
  delete_camera(gate9_camera);
  delete_camera(gate6_camera);
  delete_camera(gate10_camera);
  delete_camera(gate13_camera);
  delete_camera(scrapbook_camera);
  delete_camera(photo_camera);
}

void make_camera_active(Camera* camera) {
  if (camera == nullptr) return;
  camera->set_fov(camera->fov);
  active_camera = camera;
}

void apply_camera_view(Camera* camera) {
  if (camera == nullptr || Engine::renderer == nullptr) return;
  Matrix4 m;
  camera->get_matrix(m);
  Engine::renderer->set_matrix(RENDER_MATRIX_CAMERA, m);
}

void use_menu_view(GameContext& context) {
  set_interface_view(HALF_PI, HALF_PI, Vector3(0.0f, 0.0f, -2.0f), Vector3(2.31f, 2.31f, 0.01f));
  // Without this test a second call would save the menu camera as the one to return to, and
  // activate_camera could no longer bring back the earlier camera.
  if (active_camera != menu_camera) {
    context.saved_camera = active_camera;
    make_camera_active(menu_camera);
  }
}

void use_groom_view(GameContext&) {
  set_interface_view(HALF_PI, HALF_PI, Vector3(0.0f, 0.0f, -2.0f), Vector3(0.005f, 0.005f, 0.01f));
}

void use_spinning_view(GameContext&) {
  set_interface_view(70.0f * DEG_TO_RAD, 0.0f, Vector3(-1.0f, -1.0f, -2.5f), Vector3(2.31f, 2.31f, 0.01f));
}

void activate_camera(GameContext& context) {
  // A null saved_camera leaves the active camera as it is, because make_camera_active ignores
  // null.
  if (active_camera != context.saved_camera) make_camera_active(context.saved_camera);
}

void update_race_camera(float dt, float horse_speed, RenderObject* horse_model) {
  // A gallop at 10 gives 9.75. A trot at 4 gives 3.9 and is raised to 5, so the camera does not
  // crawl behind a slow or standing horse.
  float speed = horse_speed * CHASE_SPEED_FACTOR;
  if (speed < CHASE_MIN_SPEED) speed = CHASE_MIN_SPEED;
  Input* input = Engine::input;
  const float s1x = input ? input->stick1_x(0) : 0.0f;
  const float s1y = input ? input->stick1_y(0) : 0.0f;
  const float s2x = input ? input->stick2_x(0) : 0.0f;
  const float s2y = input ? input->stick2_y(0) : 0.0f;
  if (active_camera == nullptr) return;
  // The free camera moves along the world axes, whatever its heading: stick 1 changes x and y,
  // while the AUX buttons change z.
  if (free_camera_mode == 1) {
    Camera& c = *active_camera;
    c.add_pitch(FREE_CAMERA_TURN_RATE * s2y);
    c.add_heading(FREE_CAMERA_TURN_RATE * s2x);
    Vector4 p = c.position;
    p.x += FREE_CAMERA_MOVE_RATE * s1y;
    p.y -= FREE_CAMERA_MOVE_RATE * s1x;
    const PadBits held = input ? input->pad_bits(0) : 0;
    if ((held & PAD_AUX3) != 0) p.z -= FREE_CAMERA_MOVE_RATE * dt;
    else if ((held & PAD_AUX1) != 0) p.z += FREE_CAMERA_MOVE_RATE * dt;
    c.set_position(p);
    return;
  }
  active_camera->set_speed(speed);
  active_camera->update(dt, horse_model);
}

void update_race_camera(float dt) {
  if (player_horse == nullptr) {
    update_race_camera(dt, 0.0f, nullptr);
    return;
  }
  update_race_camera(dt, player_horse->speed, player_horse->render_object.get());
}

void handle_camera_keys() {
  if (Engine::input == nullptr) return;
  const PadBits pressed = Engine::input->pad_pressed(0);
  if ((pressed & PAD_AUX7) != 0 && chase_camera != nullptr && menu_camera != nullptr) {
    free_camera_mode = free_camera_mode ? 0 : 1;
    if (free_camera_mode) {
      make_camera_active(menu_camera);
      // Copying the pose makes the view carry on from where the chase camera stood; on the way
      // back the chase camera takes over the free camera's pose.
      copy_pose(*menu_camera, *chase_camera);
    } else {
      make_camera_active(chase_camera);
      copy_pose(*chase_camera, *menu_camera);
    }
  }
  if ((pressed & PAD_AUX6) != 0) screen_toggle_wireframe();
}

void start_scrapbook_camera(AnimatedActor* book) {
  if (scrapbook_camera == nullptr) return;
  make_camera_active(scrapbook_camera);
  scrapbook_camera->set_fov(SCRAPBOOK_FOV);
  // From here to the goal is about 6.44 units, or 1.9 seconds at 3.36 a second. Over that time the
  // pitch falls about 37.6 degrees, from 328 to 290.4, close to SCRAPBOOK_CAMERA_PITCH at 288.95.
  // The speed, the pitch rate and both end poses therefore have to be changed together.
  scrapbook_camera->set_position(SCRAPBOOK_START);
  scrapbook_camera->set_pitch(SCRAPBOOK_START_PITCH);
  scrapbook_camera_goal = Vector4(-1.315f, -0.45f, -3.0f, 0.0f);
  if (book != nullptr) {
    book->play("scrap_idle", true);
    for (int i = 0; i < 3; ++i) book->update(1.0f);
  }
}

bool update_scrapbook_camera(float dt, RenderObject* book_model) {
  // A missing camera counts as arrived, so a caller waiting for the end of the flight is not held
  // up.
  if (scrapbook_camera == nullptr) return true;
  Camera& c = *scrapbook_camera;
  Vector4 d = scrapbook_camera_goal - c.position;
  // w is cleared so that the length measures x, y and z alone.
  d.w = 0.0f;
  const float distance = d.length();
  // Tested before moving, so the call that lands on the goal still returns false and the next one
  // returns true.
  if (distance < SCRAPBOOK_ARRIVED_DISTANCE) return true;
  Vector4 p = c.position;
  float pitch = c.pitch;
  const float step = SCRAPBOOK_FLIGHT_SPEED * dt;
  // A step that would reach or pass the goal lands on it, so the flight ends
  // at any frame rate instead of swinging about the goal.
  if (distance > SCRAPBOOK_SNAP_FACTOR * dt && distance > step) {
    p += d * (step / distance);
    pitch += SCRAPBOOK_PITCH_RATE * dt;
  } else {
    // Reached when a step is at least as long as the way left. At 60 frames a second a step is
    // 0.056, so the 0.1 arrival test ends the flight first; at 10 a step is 0.336 and the last one
    // lands here.
    p = scrapbook_camera_goal;
    pitch = SCRAPBOOK_CAMERA_PITCH;
  }
  c.set_position(p);
  c.set_pitch(pitch);
  c.update(dt, book_model);
  return false;
}
