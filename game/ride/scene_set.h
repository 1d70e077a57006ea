#pragma once
// Scene sets: the world models of one scene descriptor with its arena data
// (the zone polygon that limits the gait, the fence polygon movers slide
// along, the lap path and the overlay's gate lines), and the courses' gates.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector4.h"

class RenderObject;

// The eight courses.
enum CourseId : std::uint32_t {
  COURSE_TRIANGLE = 0,
  COURSE_BARRELS = 1,
  COURSE_SLALOM_1 = 2,
  COURSE_BIG_T = 3,
  COURSE_SPEED_BARRELS = 4,
  COURSE_QUADRANGLE = 5,
  COURSE_SLALOM_2 = 6,
  COURSE_THE_BIG_ONE = 7
};
inline constexpr std::uint32_t COURSE_COUNT = 8;
extern const char* const COURSE_NAMES[COURSE_COUNT];

inline constexpr float FENCE_NEAR_DISTANCE = 1.25f;
inline constexpr float FENCE_ZONE_DISTANCE = 2.5f;
inline constexpr std::uint32_t GATE_COUNT_NONE = 99999;

// Polygons of n segments hold n + 1 points.
struct FenceData {
  std::uint32_t zone_count;
  const Vector4* zone_points;
  std::uint32_t fence_count;
  const Vector4* fence_points;
};

struct SceneDescriptor {
  const FenceData* fence_data;
  const char* const* world_names;  // null-terminated
  const Vector4* path_points;
  const Vector4* gate_starts;
  const Vector4* gate_ends;
  std::uint32_t path_count;
  std::uint32_t gate_count;
  const char* const* two_sided_materials;  // null-terminated, or null
};

extern const SceneDescriptor SCENE_STALL;
extern const SceneDescriptor SCENE_STALL2;
extern const SceneDescriptor SCENE_CORRALCOMP;
extern const SceneDescriptor SCENE_NIGHTCORRAL;
extern const SceneDescriptor SCENE_PASTURE;
extern const SceneDescriptor SCENE_DESK;
extern const SceneDescriptor SCENE_CORRAL;
extern const SceneDescriptor SCENE_LOAD_SCREEN;
extern const SceneDescriptor SCENE_MAIN_MENU;
extern const SceneDescriptor SCENE_LOGO1;
extern const SceneDescriptor SCENE_LOGO2;
extern const SceneDescriptor SCENE_LOGO3;
// All twelve, in the order above.
extern const SceneDescriptor* const SCENE_DESCRIPTORS[12];

extern const std::uint32_t COURSE_GATE_COUNTS[COURSE_COUNT];
// Gate g of course c: COURSE_GATE_STARTS[c][g] to COURSE_GATE_ENDS[c][g].
extern const Vector4* const COURSE_GATE_STARTS[COURSE_COUNT];
extern const Vector4* const COURSE_GATE_ENDS[COURSE_COUNT];
// 0 for a course out of range.
std::uint32_t course_gate_count(std::uint32_t course);

extern const Vector4 OVERLAY_PATH_COLOUR;
extern const Vector4 OVERLAY_GATE_COLOUR;
extern const Vector4 OVERLAY_CURRENT_GATE_COLOUR;
extern const Vector4 OVERLAY_FENCE_COLOUR;
extern std::uint8_t overlay_enabled;

// The next gate of the run on the course (the number of gates crossed).
extern std::uint32_t current_gate;

class SceneSet {
 public:
  SceneSet();
  ~SceneSet();
  SceneSet(const SceneSet&) = delete;
  SceneSet& operator=(const SceneSet&) = delete;

  // Loading the descriptor already loaded does nothing.
  void load(const SceneDescriptor* descriptor);
  void unload();
  void update();
  void draw();
  std::uint8_t set_show_arrows(std::uint8_t flag);
  const Vector4* get_path_points() const { return path_points; }
  std::uint32_t get_path_count() const { return path_count; }

  // 2 within 1.25 of a zone segment, 1 within 2.5, else 0.
  std::uint32_t fence_zone(const Vector4& position) const;
  // Moves the position by the step corrected against the fence; true when a
  // fence segment was met. Only x and y change.
  bool slide_along_fence(Vector4& position, const Vector4& step) const;
  bool crossed_gate(const Vector4& p0, const Vector4& p1, std::uint32_t gate, std::uint32_t course) const;
  // Only when heading toward +x.
  bool crossed_finish(const Vector4& p0, const Vector4& p1, std::uint32_t course) const;
  // The developer's overlay; F2 on pad 0 toggles it.
  void draw_overlay();

  std::vector<std::unique_ptr<RenderObject>> models;
  std::uint32_t path_count = 0;
  const Vector4* path_points = nullptr;
  std::uint32_t gate_count = 0;
  std::uint32_t zone_count = 0;
  const Vector4* zone_points = nullptr;
  std::uint32_t fence_count = 0;
  const Vector4* fence_points = nullptr;
  const Vector4* gate_starts = nullptr;
  const Vector4* gate_ends = nullptr;
  std::int32_t arrows_index = -1;
  std::uint8_t show_arrows = 0;
  const SceneDescriptor* descriptor = nullptr;
};

// The venue and the backdrop; made at game start.
extern SceneSet* arena_scene;
extern SceneSet* backdrop_scene;

// Draw mode 4 (no culling) for each listed material found; a null list does nothing.
void set_nodes_two_sided(RenderObject* object, const char* const* names);
// Draw mode 1 (no depth writes) for the material when found.
void set_node_mode(RenderObject* object, const char* name);
