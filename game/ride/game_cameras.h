#pragma once
// The game's eleven cameras, the active camera and its view, the ride's
// camera (chase or the developer's free camera), the three fixed interface
// views and the flight of the scrapbook camera to the book.

#include <cstdint>

#include "engine/math/vector4.h"
#include "engine/render/camera.h"

class AnimatedActor;
class GameContext;
class RenderObject;

extern ChaseCamera* chase_camera;
extern FixedCamera* menu_camera;
extern FixedCamera* stall_camera;
extern FixedCamera* stall2_camera;
extern ZoomLookAtCamera* replay_start_camera;
extern ZoomLookAtCamera* gate9_camera;
extern LookAtCamera* gate6_camera;
extern ZoomLookAtCamera* gate10_camera;
extern ZoomLookAtCamera* gate13_camera;
extern FixedCamera* scrapbook_camera;
extern ZoomLookAtCamera* photo_camera;

extern Camera* active_camera;
extern std::uint8_t free_camera_mode;
extern Vector4 scrapbook_camera_goal;

// Chase offset x and z.
inline constexpr float CHASE_OFFSET_X = 4.292f;
inline constexpr float CHASE_OFFSET_Z = -1.82f;
inline constexpr float SCRAPBOOK_CAMERA_PITCH = 288.95f;
inline constexpr float FREE_CAMERA_MOVE_RATE = 0.05f;
inline constexpr float FREE_CAMERA_TURN_RATE = 0.75f;
inline constexpr float CHASE_MIN_SPEED = 5.0f;
inline constexpr float CHASE_SPEED_FACTOR = 0.975f;

// Makes the eleven cameras in order; the chase camera becomes active.
void create_game_cameras();
void delete_game_cameras();

// set_fov with the camera's own field of view, then active.
void make_camera_active(Camera* camera);
// The camera's matrix to the renderer's camera matrix.
void apply_camera_view(Camera* camera);

// The fixed interface views. The menu view also makes the menu camera
// active, keeping the camera it replaced in the context's saved camera.
void use_menu_view(GameContext& context);
void use_groom_view(GameContext& context);
void use_spinning_view(GameContext& context);
// Makes the saved camera active when it is not.
void activate_camera(GameContext& context);

// The ride's camera following the player's horse.
void update_race_camera(float dt);
// The same for a horse moving at horse_speed.
void update_race_camera(float dt, float horse_speed, RenderObject* horse_model);
// Developer keys: AUX7 the free camera, AUX6 wireframe.
void handle_camera_keys();

// The flight to the book: the scrapbook camera active at its start, the book
// posed on "scrap_idle". The caller resets its book and page state.
void start_scrapbook_camera(AnimatedActor* book);
// One step of the flight; true once arrived.
bool update_scrapbook_camera(float dt, RenderObject* book_model);
