/*
 * Moves the ridden horse: key presses choose a gait, the gait sets a target speed, and speed and
 * steering give the step that the arena then limits at its fence. update runs this chain in a
 * fixed order, because later steps use what earlier ones stored, and ends by recording a replay
 * frame when needed and starting the matching animation. step_along_path is the other way to move,
 * steering by a list of points. Position and orientation live in the render object, so without a
 * model the horse does not move.
 */
#include "game/ride/horse.h"

#include <cmath>

#include "engine/animation/animation_player.h"
#include "engine/math/matrix3.h"
#include "engine/math/random.h"
#include "engine/render/render.h"
#include "engine/render/renderobject_humanoid.h"
#include "engine/render/screen.h"
#include "engine/system/base/engine.h"
#include "game/ride/arena_geometry.h"
#include "game/ride/scene_set.h"
#include "game/ride/texture_variants.h"

Horse* player_horse = nullptr;

RenderObject* horse_model() { return player_horse ? player_horse->render_object.get() : nullptr; }
Vector4 horse_position() { return player_horse ? player_horse->get_position() : Vector4(0, 0, 0, 0); }

// The trot and its two turning forms share one speed, so steering does not change the target.
// Backing up is negative, which sends the same forward step the other way.
const float GAIT_TARGET_SPEEDS[HORSE_GAIT_COUNT] = {0.0f,  1.1f,   4.0f, 4.0f, 4.0f,
                                                    10.0f, -1.25f, 0.0f, 0.0f, 0.0f};

const char* const HORSE_GAIT_ANIMATIONS[HORSE_GAIT_COUNT] = {"idle",       "walk",     "trot",   "turn_left",
                                                             "turn_right", "gallop",   "backup", "st_idle01",
                                                             "st_idle02",  "st_idle03"};

const ActorAssets HORSE_ASSETS = {"horse\\", "horse\\horse.ABM", "horse\\horse.materials",
                                  "horse_anim.anim_def"};

namespace {

constexpr float PATH_TURN_PER_STEP = 0.015f;
constexpr float PHASE_MIN_DURATION = 0.01f;

struct TackSet {
  const char* material;
  const char* const* variants;
};

const TackSet HORSE_TACK_SETS[HORSE_TACK_COUNT] = {{HORSE_COAT_MATERIAL, HORSE_COAT_VARIANTS},
                                                   {HORSE_MANE_MATERIAL, HORSE_MANE_VARIANTS},
                                                   {HORSE_SADDLE_MATERIAL, HORSE_SADDLE_VARIANTS},
                                                   {HORSE_PAD_MATERIAL, HORSE_PAD_VARIANTS},
                                                   {HORSE_TAIL_MATERIAL, HORSE_TAIL_VARIANTS}};

}  // namespace

// A press moves one gait up or down, and up wins if both come together. The two turning gaits step
// as a trot does; from backing up, the way out is up to idle.
HorseGait next_gait(std::uint32_t gait, PadBits pressed) {
  const bool faster = (pressed & PAD_UP) != 0;
  const bool slower = (pressed & PAD_DOWN) != 0;
  switch (gait) {
    case GAIT_IDLE: return faster ? GAIT_WALK : slower ? GAIT_BACKUP : GAIT_IDLE;
    case GAIT_WALK: return faster ? GAIT_TROT : slower ? GAIT_IDLE : GAIT_WALK;
    case GAIT_TROT:
    case GAIT_TURN_LEFT:
    case GAIT_TURN_RIGHT: return faster ? GAIT_GALLOP : slower ? GAIT_WALK : static_cast<HorseGait>(gait);
    case GAIT_GALLOP: return faster ? GAIT_GALLOP : slower ? GAIT_TROT : GAIT_GALLOP;
    case GAIT_BACKUP: return faster ? GAIT_IDLE : GAIT_BACKUP;
    default: return static_cast<HorseGait>(gait);
  }
}

std::uint32_t gait_in_zone(std::uint32_t gait, std::uint32_t zone) {
  if (zone == 1 && gait == GAIT_GALLOP) return GAIT_TROT;
  if (zone == 2 && (gait == GAIT_GALLOP || gait == GAIT_TROT)) return GAIT_WALK;
  return gait;
}

float ramp_speed(float speed, float target, float dt) {
  if (speed < target) {
    speed += SPEED_RAMP_UP * dt;
    if (speed > target) speed = target;
  } else if (speed > target) {
    speed -= SPEED_RAMP_DOWN * dt;
    if (speed < target) speed = target;
  }
  return speed;
}

float turn_rate(float speed) {
  const float trot = GAIT_TARGET_SPEEDS[GAIT_TROT];
  const float gallop = GAIT_TARGET_SPEEDS[GAIT_GALLOP];
  if (speed <= trot) return TURN_RATE_SLOW;
  // Faster means wider turns: the rate is 2.55 just above a trot, 1.85 at speed 7 and 1.15 at a
  // full gallop of 10.
  return 1.15f + 1.4f * (1.0f - (speed - trot) / (gallop - trot));
}

Horse::Horse(bool load_model) : frames(new ReplayFrame[MAX_REPLAY_FRAMES]) {
  if (load_model) load(&HORSE_ASSETS);
  // The tack sets are built on the render object, so they need the model loaded first; without one
  // they stay null.
  if (render_object) {
    for (std::uint32_t i = 0; i < HORSE_TACK_COUNT; ++i)
      tack[i] = std::make_unique<TextureVariantSet>(HORSE_TACK_SETS[i].material, HORSE_TEXTURE_FOLDER,
                                                    render_object.get(), HORSE_TACK_SETS[i].variants, false);
  }
  replay_header.event_index = 0;
  reset(true);
}

Horse::~Horse() { release(); }

void Horse::release() {
  // The tack sets were given the render object's pointer, so they go before the base class
  // releases its part. Resetting them lets this loop run again from the destructor.
  for (std::unique_ptr<TextureVariantSet>& set : tack) {
    if (set == nullptr) continue;
    set->release();
    set.reset();
  }
  AnimatedActor::release();
}

void Horse::reset(bool clear) {
  path_points = nullptr;
  path_index = 0;
  path_count = 0;
  gait = GAIT_IDLE;
  turn = TURN_RIGHT;
  speed = 0.0f;
  last_steer_bits = 0;
  play(HORSE_GAIT_ANIMATIONS[GAIT_IDLE], true);
  // Matching the previous values keeps play_gait_animation from seeing a change that reset has
  // already dealt with.
  previous_turn = turn;
  previous_gait = gait;
  set_position(Vector4(0.0f, 0.0f, 0.0f, 0.0f));
  Quaternion q;
  q.set_euler(0.0f, 0.0f, 3.14f);
  set_orientation(q);
  if (clear) {
    clear_replay();
    replay_header.position = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    replay_header.rotation = Quaternion();
    replay_header.speed = 0.0f;
    replay_header.gait = 0;
    idle_sound_time = 0.0f;
    fence_zone = 0;
  }
}

Vector4 Horse::get_position() const {
  return render_object ? render_object->position : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
}

Quaternion Horse::get_orientation() const {
  return render_object ? render_object->orientation : Quaternion();
}

void Horse::set_position(const Vector4& p) {
  if (render_object) render_object->position = p;
}

void Horse::set_orientation(const Quaternion& q) {
  if (render_object) render_object->set_orientation(q);
}

float Horse::get_phase() const { return channel_progress(PHASE_MIN_DURATION); }

void Horse::update(float time, float dt, PadBits held, PadBits pressed, const SceneSet& arena,
                   EventMode mode) {
  // A frame with dt 0 leaves gait, phase and replay untouched, and a key press in it is not taken.
  if (dt == 0.0f || !render_object) return;
  const float old_speed = speed;
  const std::uint32_t steer = held & (PAD_LEFT | PAD_RIGHT);
  bool changed = false;

  if (gait == GAIT_IDLE) update_sounds();
  const std::uint32_t before = gait;
  gait = next_gait(gait, pressed);
  changed = gait != before;
  // phase and turn still hold the last update's values here. Storing the new phase first would
  // shrink the strike window to a single point and lose hoof strikes.
  if (before <= GAIT_BACKUP && (before != GAIT_IDLE || turn != TURN_NONE)) update_hoof_phases(mode);

  phase = get_phase();

  const std::uint32_t zone = arena.fence_zone(render_object->position);
  // The zone caps the gait before the speed is worked out, so a press from trot to gallop in zone
  // 1 is undone in this same frame and the target stays 4.
  gait = gait_in_zone(gait, zone);

  speed = ramp_speed(speed, GAIT_TARGET_SPEEDS[gait < HORSE_GAIT_COUNT ? gait : GAIT_IDLE], dt);

  const float rate = turn_rate(speed);
  Quaternion q = render_object->orientation;
  if (steer & PAD_LEFT) {
    q.rotate(0.0f, 0.0f, 1.0f, rate * dt);
    turn = TURN_LEFT;
  } else if (steer & PAD_RIGHT) {
    q.rotate(0.0f, 0.0f, 1.0f, -rate * dt);
    turn = TURN_RIGHT;
  } else {
    turn = TURN_NONE;
  }
  set_orientation(q);

  if (gait == GAIT_TROT || gait == GAIT_TURN_LEFT || gait == GAIT_TURN_RIGHT)
    gait = turn == TURN_LEFT ? GAIT_TURN_LEFT : turn == TURN_RIGHT ? GAIT_TURN_RIGHT : GAIT_TROT;

  // While the speed changes, the mean of old and new is used: going from 4 to 5 over 0.1 seconds
  // moves 0.45.
  const float d = speed == old_speed ? speed * dt : (old_speed + speed) / 2.0f * dt;
  Matrix3 r;
  r.from_quaternion(render_object->orientation);
  const Vector4 step = r * Vector4(d, 0.0f, 0.0f, 0.0f);
  Vector4 p = render_object->position;
  arena.slide_along_fence(p, step);
  set_position(p);

  // A change of gait, steering or zone is recorded at once, not at the next interval, so the
  // recording holds the moment it happened. fence_zone is compared here and so is updated
  // afterwards.
  if (changed || steer != last_steer_bits || zone != fence_zone ||
      time - last_frame_time >= REPLAY_FRAME_INTERVAL) {
    record_frame(time, dt, steer, pressed);
    last_frame_time = time;
    last_steer_bits = steer;
  }
  fence_zone = zone;
  play_gait_animation();
}

void Horse::play_gait_animation() {
  if (gait == previous_gait && turn == previous_turn) return;
  const char* name = nullptr;
  switch (gait) {
    case GAIT_IDLE: name = turn == TURN_NONE ? "idle" : "walk"; break;
    case GAIT_TROT:
    case GAIT_TURN_LEFT:
    case GAIT_TURN_RIGHT: name = HORSE_GAIT_ANIMATIONS[gait]; break;
    case GAIT_WALK:
    case GAIT_GALLOP:
    case GAIT_BACKUP:
    case GAIT_STAND_IDLE_1:
    case GAIT_STAND_IDLE_2:
    case GAIT_STAND_IDLE_3:
      // A change of turn alone leaves name null, so a walk or gallop is not restarted by steering.
      if (previous_gait != gait) name = HORSE_GAIT_ANIMATIONS[gait];
      break;
    default: break;
  }
  if (name != nullptr) play(name, false);
  previous_gait = gait;
  previous_turn = turn;
}

void Horse::play_random_idle() {
  static const char* const IDLES[4] = {"st_idle01", "st_idle02", "st_idle03", "idle"};
  play(IDLES[random_next() & 3], false);
}

void Horse::set_idle() {
  gait = GAIT_IDLE;
  turn = TURN_NONE;
  play_gait_animation();
}

void Horse::set_path(const Vector4* points, std::uint32_t count) {
  // The points are borrowed, not copied: the array must outlive the path.
  path_points = points;
  path_count = count;
  path_index = 0;
}

bool Horse::follow_path(float max_turn) {
  if (path_points == nullptr || !render_object) return false;
  // An empty path has nothing to reach.
  if (path_count == 0) return true;
  if (path_index >= path_count) path_index = path_count - 1;
  Vector4 delta = path_points[path_index] - render_object->position;
  delta.z = 0.0f;
  if (std::sqrt(delta.x * delta.x + delta.y * delta.y) <= PATH_REACH_DISTANCE) {
    // Reaching the last point ends the path. At point 0 of 3 the index moves to 1 instead, and the
    // horse turns toward it in this same call.
    if (path_index >= path_count - 1) return true;
    ++path_index;
  }
  turn_toward(*render_object, path_points[path_index], max_turn);
  return false;
}

bool Horse::step_along_path(float step_speed, float dt, const SceneSet& arena) {
  // With no path set, follow_path returns false, so the horse goes straight ahead at step_speed.
  const bool done = follow_path(PATH_TURN_PER_STEP);
  if (!done && render_object) {
    Matrix3 r;
    r.from_quaternion(render_object->orientation);
    const Vector4 step = r * Vector4(step_speed * dt, 0.0f, 0.0f, 0.0f);
    Vector4 p = render_object->position;
    arena.slide_along_fence(p, step);
    set_position(p);
    play_gait_animation();
  }
  return done;
}

void Horse::draw() {
  screen_set_directional_light(0, 0.4f, 0.4f, 0.4f, 0.2f, 0.2f, -1.0f);
  AnimatedActor::draw(true);
}

void Horse::set_tack_variant(std::uint32_t part, std::uint32_t variant) {
  if (part < HORSE_TACK_COUNT && tack[part] != nullptr) tack[part]->select(variant);
}

std::uint32_t Horse::get_tack_variant(std::uint32_t part) const {
  return part < HORSE_TACK_COUNT && tack[part] != nullptr ? tack[part]->get_current() : 0;
}

void Horse::set_tail_variant() {
  // The tail follows from coat and mane, so this has to be called after either changes.
  set_tack_variant(TACK_TAIL, tail_variant_index(get_tack_variant(TACK_COAT), get_tack_variant(TACK_MANE)));
}

void Horse::set_parts_visible(const char* const* names, std::uint8_t visible) {
  // The leading :: calls the free function; without it the name finds this member, which takes
  // other arguments.
  if (render_object) ::set_parts_visible(render_object.get(), names, visible);
}
