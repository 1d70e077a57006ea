/*
 * Declares the point, kind, strip and system records that make up a trail. The system owns an
 * array of kinds, each kind owns a pool of strips, and each strip holds its points inline and
 * points back to its kind. Those back pointers are why kinds must outlive their strips and why the
 * system cannot be copied.
 */
#pragma once
// Ribbon trails: strips of paired edge points left behind by a moving
// object, fading point by point, with u running along the ribbon.

#include <cstdint>
#include <memory>

#include "engine/math/vector3.h"

class BlockPool;
class Material;
class RenderObject;
class TrailSystem;

// Each update() adds four points, so a strip remembers at most 64 updates.
constexpr int32_t TRAIL_POINTS = 256;
constexpr int32_t SUBDIVISION_LEVELS = 3;
constexpr uint32_t TRAIL_ACTIVE = 1u;
constexpr uint32_t TRAIL_ENDING = 2u;
constexpr uint32_t TRAIL_RECOMPUTE_U = 4u;
constexpr const char* DEFAULT_TRAIL_MATERIAL = "trail_default";

struct TrailPoint {
  float u;
  float v;
  uint32_t colour;  // ARGB
  Vector3 position;
};
static_assert(sizeof(TrailPoint) == 24);

struct TrailKind {
  uint32_t word = 0;
  uint32_t colour = 0xFFFFFFFF;
  uint32_t recompute_u = 1;
  uint32_t fade_rate = 0;
  TrailSystem* system = nullptr;
  std::unique_ptr<Material> material;
  // Owned, though a raw pointer: TrailSystem deletes it after destroying the strips inside.
  BlockPool* strip_pool = nullptr;
  float u_width = 4.0f;
};

class TrailStrip {
 public:
  virtual ~TrailStrip() = default;
  virtual void update(const Vector3& a, const Vector3& b);
  virtual void draw();

  void start();
  void stop();
  void fade(float dt);
  void subdivide(int32_t s, int32_t e);
  void set_u_coordinates();
  void set_recompute_u(bool on);
  bool get_recompute_u() const { return (flags & TRAIL_RECOMPUTE_U) != 0; }
  uint32_t alpha(int32_t i) const { return points[i].colour >> 24; }

  uint32_t flags = 0;
  // Not owned and may be null, in which case the strip is white and fades by the minimum step.
  TrailKind* kind = nullptr;
  // The visible count set by fade(), two less than the lit points and so at most 254; update()
  // does not change it.
  uint32_t point_count = 0;
  TrailPoint points[TRAIL_POINTS] = {};
};

class TrailSystem {
 public:
  TrailSystem();
  // Defined in the source file, where Material and RenderObject are complete types, as unique_ptr
  // needs to delete them.
  ~TrailSystem();
  TrailSystem(const TrailSystem&) = delete;
  TrailSystem& operator=(const TrailSystem&) = delete;

  void init();
  void reset();
  TrailStrip* create_strip(int32_t kind);
  void update(float dt);
  void draw();

  uint8_t even_fade() const { return settings[1]; }
  uint8_t xor_colours() const { return settings[3]; }
  uint8_t paused() const { return settings[5]; }

  // Switches read by index: 1 for even fade, 3 for XOR colours and 5 for pause.
  uint8_t settings[7] = {1, 0, 0, 0, 0, 0, 1};
  float u_scale = 0.25f;
  float u_wrap = 16.0f;
  int32_t kind_count = 0;
  TrailKind* kinds = nullptr;
  int32_t live_count = 0;
  int32_t subdivision_points = 0;
  std::unique_ptr<RenderObject> box;

 private:
  void destroy_kinds();
};
