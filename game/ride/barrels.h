#pragma once
// The barrels of the running course: their layouts, the horse knocking and
// tipping them, sliding and spinning to rest, and drawing with one model.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/quaternion.h"
#include "engine/math/vector4.h"

class Horse;
class RenderObject;
class RenderObjectWorld;
class TextureVariantSet;

inline constexpr std::uint32_t BARREL_SET_SIZE = 30;
inline constexpr float BARREL_NEAR_DISTANCE = 2.5f;
inline constexpr float BARREL_CONTACT_RADIUS = 0.6548815f;
inline constexpr float BARREL_BODY_OFFSET = 0.4705f;
inline constexpr float BARREL_IMPULSE_FACTOR = -96.77419f;
inline constexpr float BARREL_IMPULSE_DIVISOR = 50.0f;
inline constexpr float BARREL_TIP_IMPULSE = 4.0f;
inline constexpr float BARREL_FALLEN_OFFSET = -0.5531265f;
inline constexpr float BARREL_FALLEN_HEIGHT = 0.3433815f;
inline constexpr float BARREL_SLIDE_STOP_SPEED = 0.3f;
inline constexpr float BARREL_MOVING_THRESHOLD = 0.001f;
inline constexpr float BARREL_MIN_SPIN = 0.1f;
inline constexpr int BARREL_KNOCK_SOUND = 38;

inline constexpr std::uint32_t BARREL_COLOUR_COUNT = 10;
extern const std::uint32_t BARREL_COLOURS[BARREL_COLOUR_COUNT];
extern const char* const BARREL_COLOUR_VARIANTS[];
extern const std::uint32_t BARREL_COUNTS[8];
// Barrel positions of a course (x, y, 0, 0); BARREL_COUNTS[course] of them.
extern const Vector4* const BARREL_LAYOUTS[8];

// Plays the knock sound (slot 38) at the effects level; null plays nothing.
using BarrelSoundHook = void (*)(int slot);
extern BarrelSoundHook barrel_sound_hook;

class Barrel {
 public:
  Barrel();
  explicit Barrel(const Vector4& position);
  ~Barrel();
  Barrel(const Barrel&) = delete;
  Barrel& operator=(const Barrel&) = delete;

  // Upright at the position, still.
  void reset(const Vector4& position);
  void update(float dt);
  const Vector4& get_velocity() const { return velocity; }
  void set_velocity(const Vector4& v) { velocity = v; }

  std::unique_ptr<RenderObject> object;
  std::uint8_t knocked_over = 0;
  float spin_rate = 0.0f;
  float spin_angle = 0.0f;
  Vector4 velocity{0, 0, 0, 0};
};

class BarrelSet {
 public:
  BarrelSet();
  explicit BarrelSet(std::uint32_t count);
  ~BarrelSet();
  BarrelSet(const BarrelSet&) = delete;
  BarrelSet& operator=(const BarrelSet&) = delete;

  void load_model(const char* file_name);
  void unload_model();
  void release();
  // A course out of range is ignored; a colour index out of range keeps the colour.
  void set_layout(std::uint32_t course, std::uint32_t colour);
  void update(float dt);
  void draw();
  // 0, or 1 + the index of the last barrel this call knocked over.
  std::uint32_t collide_horse(const Horse& horse);
  // The same for a body at a position, turned by a rotation, moving at speed
  // along its forward axis.
  std::uint32_t collide(const Vector4& position, const Quaternion& orientation, float speed);

  std::vector<std::unique_ptr<Barrel>> barrels;
  std::uint32_t active_count = 0;
  std::unique_ptr<RenderObject> model;
  std::unique_ptr<TextureVariantSet> colours;
};

extern BarrelSet* barrel_set;
