#pragma once
// The player's horse: an animated actor with five tack textures, a gait
// machine driven by the pad, a speed ramped toward the gait's target,
// steering, movement that slides along the arena fence, an automatic walk
// along a path, hoof effects and the recorded run (the replay).

#include <cstdint>
#include <memory>

#include "engine/input/input.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"
#include "game/event_mode.h"
#include "game/ride/actor.h"
#include "game/ride/horse_replay.h"

class File;
class RenderObject;
class GameClock;
class SceneSet;
class TextureVariantSet;

enum HorseGait : std::uint32_t {
  GAIT_IDLE = 0,
  GAIT_WALK = 1,
  GAIT_TROT = 2,
  GAIT_TURN_LEFT = 3,
  GAIT_TURN_RIGHT = 4,
  GAIT_GALLOP = 5,
  GAIT_BACKUP = 6,
  GAIT_STAND_IDLE_1 = 7,
  GAIT_STAND_IDLE_2 = 8,
  GAIT_STAND_IDLE_3 = 9
};
inline constexpr std::uint32_t HORSE_GAIT_COUNT = 10;

enum HorseTurn : std::uint32_t { TURN_NONE = 0, TURN_LEFT = 1, TURN_RIGHT = 2 };
inline constexpr std::uint32_t HORSE_TURN_COUNT = 3;

// The tack sets, in the order of the season's horse variants.
enum HorseTack : std::uint32_t { TACK_COAT = 0, TACK_MANE = 1, TACK_SADDLE = 2, TACK_PAD = 3, TACK_TAIL = 4 };
inline constexpr std::uint32_t HORSE_TACK_COUNT = 5;

extern const float GAIT_TARGET_SPEEDS[HORSE_GAIT_COUNT];
inline constexpr float SPEED_RAMP_UP = 12.75f;
inline constexpr float SPEED_RAMP_DOWN = 17.0f;
inline constexpr float TURN_RATE_SLOW = 2.55f;
inline constexpr float REPLAY_FRAME_INTERVAL = 0.1f;
inline constexpr float PATH_REACH_DISTANCE = 1.5f;
inline constexpr std::uint32_t HORSE_NAME_SIZE = 16;

// Animation names by gait.
extern const char* const HORSE_GAIT_ANIMATIONS[HORSE_GAIT_COUNT];
extern const ActorAssets HORSE_ASSETS;

// The gait the pad's newly pressed bits lead to (faster wins over slower).
HorseGait next_gait(std::uint32_t gait, PadBits pressed);
// The gait kept in a fence zone: zone 1 lowers a gallop to a trot, zone 2 a
// gallop or a straight trot to a walk.
std::uint32_t gait_in_zone(std::uint32_t gait, std::uint32_t zone);
// The speed after one step of the ramp toward the target.
float ramp_speed(float speed, float target, float dt);
// Radians per second at a speed.
float turn_rate(float speed);

class Horse : public AnimatedActor {
 public:
  // Loads the model with HORSE_ASSETS. Without a model (load_model false or
  // a failed load) the horse neither moves nor draws, but still holds,
  // writes and reads replays.
  explicit Horse(bool load_model = true);
  ~Horse() override;

  // Frees the tack sets, then the actor.
  void release();
  void reset(bool clear_replay);

  // One movement step under the pad bits; dt 0 does nothing. The screens
  // advance the animation apart, with update (dt).
  void update(float time, float dt, PadBits held, PadBits pressed, const SceneSet& arena, EventMode mode);
  using AnimatedActor::update;
  void play_gait_animation();
  void play_random_idle();

  void set_path(const Vector4* points, std::uint32_t count);
  bool follow_path(float max_turn);
  bool step_along_path(float speed, float dt, const SceneSet& arena);
  const Vector4* get_path_points() const { return path_points; }

  void draw();

  std::uint32_t get_gait() const { return gait; }
  void set_gait(std::uint32_t g) { gait = g; }
  std::uint32_t get_turn() const { return turn; }
  void set_speed(float s) { speed = s; }
  float get_phase() const;
  void set_idle();

  // The tack: a part out of range or a variant not below the set's count is
  // ignored.
  void set_tack_variant(std::uint32_t part, std::uint32_t variant);
  // 0 for a part without a set.
  std::uint32_t get_tack_variant(std::uint32_t part) const;
  // The tail of the current coat and mane.
  void set_tail_variant();
  void set_parts_visible(const char* const* names, std::uint8_t visible);

  // The render object's placement (origin and identity without one).
  Vector4 get_position() const;
  Quaternion get_orientation() const;
  void set_position(const Vector4& p);
  void set_orientation(const Quaternion& q);

  // Hoof effects and idle sounds.
  void update_hoof_phases(EventMode mode);
  void emit_hoof_effects(std::uint32_t hoof, EventMode mode);
  void hoof_position(Vector4& point, const Vector3& offset) const;
  void update_sounds();

  // The recorded run.
  // The run starts with the pad's held bits in the given event.
  void start_recording(float start_time, std::uint32_t held_bits, std::uint32_t event);
  void record_frame(float time, float step, std::uint32_t steer_bits, std::uint32_t gait_bits);
  // The final frame is stamped with the clock's last reading and step (the
  // stop time and 0 without a clock).
  void stop_recording(float stop_time, const GameClock* clock);
  void clear_replay();
  bool start_playback();
  bool play_replay(const SceneSet& arena, float dt, EventMode mode);
  // The five blocks of a ".rpl" file; the sum of the byte counts the file
  // reported, with the rival field of the run. read_replay checks the file
  // first and returns 0, with the replay cleared, the field unchanged and the
  // reason in why, when it is refused.
  std::uint32_t write_replay(File& file, const ReplayRivals& field);
  std::uint32_t read_replay(File& file, ReplayRivals& field, std::string* why = nullptr);
  static void make_frame(ReplayFrame& out, const ReplayFrame& source) { out = source; }

  std::unique_ptr<TextureVariantSet> tack[HORSE_TACK_COUNT];
  const Vector4* path_points = nullptr;
  std::uint32_t path_count = 0;
  std::uint32_t path_index = 0;
  std::uint32_t previous_gait = GAIT_IDLE;
  std::uint32_t gait = GAIT_IDLE;
  std::uint32_t turn = TURN_RIGHT;
  std::uint32_t previous_turn = TURN_RIGHT;
  float speed = 0.0f;
  std::uint32_t last_steer_bits = 0;
  float last_frame_time = 0.0f;
  float idle_sound_time = 0.0f;
  char name[HORSE_NAME_SIZE] = "Rainbow";
  std::uint32_t replay_index = 0;
  std::uint32_t replay_last = 0;
  std::uint8_t recording = 0;
  std::uint8_t playing = 0;
  std::uint8_t replay_loaded = 0;
  float playback_clock = 0.0f;
  float playback_pending = 0.0f;
  std::uint32_t fence_zone = 0;
  ReplayHeader replay_header;
  std::unique_ptr<ReplayFrame[]> frames;  // MAX_REPLAY_FRAMES

 private:
  void run_replay_step(float time, float step, std::uint32_t steer, std::uint32_t gait_bits,
                       const SceneSet& arena, EventMode mode);
  void snap_to(const ReplayFrame& f);
};

// Made by the staged loader.
extern Horse* player_horse;
// The player's horse's model and position (null and the origin without one).
RenderObject* horse_model();
Vector4 horse_position();
