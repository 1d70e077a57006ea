#pragma once
// Guide arrows on the ground: the next gate's arrow blinks red, the three
// after it are white.

#include <cstdint>
#include <memory>

#include "engine/math/vector4.h"

class RenderObject;
class TextureVariantSet;

struct CoursePathPoint {
  float x, y, z, heading;
};

enum ArrowKind : std::uint32_t { ARROW_STRAIGHT = 0, ARROW_LEFT = 1, ARROW_RIGHT = 2 };
inline constexpr std::uint32_t ARROW_KIND_COUNT = 3;
inline constexpr std::uint32_t ARROWS_SHOWN = 4;

extern const std::uint32_t ARROW_COUNTS[8];
extern const char* const ARROW_MODEL_NAMES[ARROW_KIND_COUNT];
extern const char* const ARROW_COLOUR_VARIANTS[];
// The arrow a gate shows (ARROW_COUNTS[course] or above: none).
std::uint32_t gate_arrow(std::uint32_t course, std::uint32_t gate);
std::uint32_t arrow_kind(std::uint32_t course, std::uint32_t arrow);
const CoursePathPoint& arrow_pose(std::uint32_t course, std::uint32_t arrow);

class CourseArrows {
 public:
  CourseArrows();
  ~CourseArrows();
  CourseArrows(const CourseArrows&) = delete;
  CourseArrows& operator=(const CourseArrows&) = delete;

  // A course out of range is ignored.
  void set_course(std::uint32_t course);
  // -1 hides the arrows.
  void set_current_gate(std::int32_t gate);
  void draw(float time);
  void release();

  std::uint32_t first_arrow = 0;
  std::uint32_t blink = 0;
  std::uint32_t arrow_count = 0;
  std::uint32_t course = 0;
  std::unique_ptr<RenderObject> models[ARROW_KIND_COUNT];
  std::unique_ptr<TextureVariantSet> arrow_colours[ARROW_KIND_COUNT];
};

extern CourseArrows* course_arrows;
