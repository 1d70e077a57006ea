/*
 * Shows the way round a course with a short run of arrows starting at the current gate. Static
 * tables give each arrow of a course its kind and its pose, and ARROW_COUNTS bounds the lookups in
 * both. Call set_course before set_current_gate, because the first arrow depends on the course.
 * Drawing then walks forward from that arrow, reusing one model per kind and making only the first
 * one blink.
 */
#include "game/ride/course_arrows.h"

#include <cmath>
#include <iterator>

#include "engine/math/quaternion.h"
#include "engine/render/render.h"
#include "engine/render/renderobject_world.h"
#include "engine/system/base/engine.h"
#include "game/ride/texture_variants.h"

CourseArrows* course_arrows = nullptr;

// Each count must equal the length of the course's kind table and must not exceed its pose table.
// A pose table may be longer: course 2 uses 14 of 15 rows.
const std::uint32_t ARROW_COUNTS[8] = {15, 14, 14, 11, 8, 11, 19, 48};
// The order is fixed by the numbers in the kind tables, which index this array: 0 straight, 1
// left, 2 right.
const char* const ARROW_MODEL_NAMES[ARROW_KIND_COUNT] = {"arrow\\arrow.world", "arrow\\arrowLeft.world",
                                                         "arrow\\arrowRight.world"};
const char* const ARROW_COLOUR_VARIANTS[] = {"red1", "red2", "red3", "red4", "red5", nullptr};

namespace {

constexpr const char* ARROW_MATERIAL = "white";
constexpr const char* ARROW_FOLDER = "arrow\\";
// Matches the five names in ARROW_COLOUR_VARIANTS; change both together, as draw selects numbers
// up to this one.
constexpr std::uint32_t BLINK_STEPS = 5;
constexpr float BLINK_RATE = 10.0f;  // colour steps per second

// One byte per arrow, in the order the arrows are met. draw uses the value to pick both the model
// and its colour set.
const std::uint8_t KINDS_0[] = {0, 0, 2, 2, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0};
const std::uint8_t KINDS_1[] = {0, 0, 2, 2, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0};
const std::uint8_t KINDS_2[] = {0, 1, 2, 1, 2, 1, 2, 2, 2, 1, 2, 1, 2, 1};
const std::uint8_t KINDS_3[] = {0, 1, 2, 0, 1, 0, 1, 0, 1, 2, 0};
const std::uint8_t KINDS_4[] = {0, 1, 2, 1, 1, 1, 2, 1};
const std::uint8_t KINDS_5[] = {0, 1, 0, 1, 0, 0, 0, 2, 0, 2, 0};
const std::uint8_t KINDS_6[] = {0, 0, 0, 1, 0, 2, 1, 2, 1, 2, 0, 1, 2, 1, 2, 1, 1, 0, 0};
const std::uint8_t KINDS_7[] = {0, 1, 0, 2, 0, 1, 0, 2, 1, 2, 1, 2, 1, 1, 1, 0, 0, 2, 0, 1, 0, 1, 0, 2,
                                0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 0, 1, 0, 1, 2, 1, 2, 2, 0, 0, 0, 0};
// Rows hold x, y, z and a heading in radians about z. Courses 0 and 1 share this table; course 1
// stops after 14 rows and so leaves out the arrow at (-3.25, -2.89).
const CoursePathPoint POSES_01[] = {
    {-2.88f, 2.11f, 0.02f, -0.174444f},  {-14.21f, 7.73f, 0.02f, -0.959444f},
    {-15.37f, 13.2f, 0.02f, -1.57f},     {-12.39f, 15.42f, 0.02f, 3.14f},
    {-10.05f, 13.45f, 0.02f, 1.39556f},  {-14.9f, -10.5f, 0.02f, 1.65722f},
    {-14.55f, -14.33f, 0.02f, 2.18056f}, {-12.07f, -16.38f, 0.02f, 3.14f},
    {-8.28f, -13.5f, 0.02f, -0.872222f}, {-30.88f, 0.95f, 0.02f, -0.087222f},
    {-41.53f, 2.66f, 0.02f, 0.523333f},  {-44.05f, -0.27f, 0.02f, 1.91889f},
    {-41.6f, -2.86f, 0.02f, 3.14f},      {-31.32f, -2.6f, 0.02f, 3.14f},
    {-3.25f, -2.89f, 0.02f, 3.14f},
};
static_assert(std::size(POSES_01) == 15);
const CoursePathPoint POSES_2[] = {
    {0.0f, 1.0f, 0.0f, 0.0f},     {-10.0f, 1.0f, 0.0f, 0.0f},   {-20.0f, -1.0f, 0.0f, 0.0f},
    {-30.0f, 1.0f, 0.0f, 0.0f},   {-40.0f, -1.0f, 0.0f, 0.0f},  {-50.0f, 1.0f, 0.0f, 0.0f},
    {-60.0f, -1.0f, 0.0f, 0.0f},  {-61.0f, 0.0f, 0.0f, -1.57f}, {-60.0f, 1.0f, 0.0f, 3.14f},
    {-50.0f, -1.0f, 0.0f, 3.14f}, {-40.0f, 1.0f, 0.0f, 3.14f},  {-30.0f, -1.0f, 0.0f, 3.14f},
    {-20.0f, 1.0f, 0.0f, 3.14f},  {-10.0f, -1.0f, 0.0f, 3.14f}, {0.0f, -1.0f, 0.0f, 3.14f},
};
static_assert(std::size(POSES_2) == 15);
const CoursePathPoint POSES_3[] = {
    {0.0f, 1.0f, 0.0f, 0.0f},        {-10.0f, 1.0f, 0.0f, 0.0f},   {-20.0f, -1.0f, 0.0f, 0.0f},
    {-30.0f, 1.0f, 0.0f, 0.523333f}, {-41.0f, -7.0f, 0.0f, 1.57f}, {-39.0f, -7.0f, 0.0f, -1.57f},
    {-39.0f, 7.0f, 0.0f, -1.04667f}, {-41.0f, 7.0f, 0.0f, 2.355f}, {-30.0f, -1.0f, 0.0f, 3.14f},
    {-20.0f, 1.0f, 0.0f, 3.14f},     {-10.0f, -1.0f, 0.0f, 3.14f}, {0.0f, -1.0f, 0.0f, 3.14f},
};
static_assert(std::size(POSES_3) == 12);
const CoursePathPoint POSES_4[] = {
    {0.0f, 1.0f, 0.0f, 0.0f},    {-10.0f, 1.0f, 0.0f, 0.0f},   {-20.0f, -1.0f, 0.0f, 0.0f},
    {-30.0f, 1.0f, 0.0f, 0.0f},  {-31.0f, 0.0f, 0.0f, 1.57f},  {-30.0f, -1.0f, 0.0f, 3.14f},
    {-20.0f, 1.0f, 0.0f, 3.14f}, {-10.0f, -1.0f, 0.0f, 3.14f}, {0.0f, -1.0f, 0.0f, 3.14f},
};
static_assert(std::size(POSES_4) == 9);
const CoursePathPoint POSES_5[] = {
    {0.0f, -3.0f, 0.0f, 0.174444f},  {-13.0f, -9.0f, 0.0f, 1.57f},   {-11.0f, -9.0f, 0.0f, -1.57f},
    {-11.0f, 9.0f, 0.0f, -1.04667f}, {-13.0f, 9.0f, 0.0f, 2.355f},   {-8.0f, 5.0f, 0.0f, 2.61667f},
    {8.0f, -5.0f, 0.0f, 2.61667f},   {13.0f, -9.0f, 0.0f, 1.57f},    {11.0f, -9.0f, 0.0f, -1.57f},
    {11.0f, 9.0f, 0.0f, -2.09333f},  {13.0f, 8.0f, 0.0f, 0.523333f}, {0.0f, 3.0f, 0.0f, 0.174444f},
};
static_assert(std::size(POSES_5) == 12);
const CoursePathPoint POSES_6[] = {
    {0.0f, 3.0f, 0.0f, 0.0f},     {-25.0f, 3.0f, 0.0f, 0.0f},        {-50.0f, 3.0f, 0.0f, 0.0f},
    {-61.0f, 0.0f, 0.0f, 1.57f},  {-60.0f, -1.0f, 0.0f, -2.79111f},  {-50.0f, 1.0f, 0.0f, 3.14f},
    {-40.0f, -1.0f, 0.0f, 3.14f}, {-30.0f, 1.0f, 0.0f, 3.14f},       {-20.0f, -1.0f, 0.0f, 3.14f},
    {-9.0f, 0.0f, 0.0f, 1.57f},   {-10.0f, -1.0f, 0.0f, -0.348889f}, {-20.0f, 1.0f, 0.0f, 0.0f},
    {-30.0f, -1.0f, 0.0f, 0.0f},  {-40.0f, 1.0f, 0.0f, 0.0f},        {-50.0f, -1.0f, 0.0f, 0.0f},
    {-60.0f, 1.0f, 0.0f, 0.0f},   {-61.0f, 0.0f, 0.0f, 1.57f},       {-50.0f, -3.0f, 0.0f, 3.14f},
    {-25.0f, -3.0f, 0.0f, 3.14f}, {0.0f, -3.0f, 0.0f, 3.14f},
};
static_assert(std::size(POSES_6) == 20);
const CoursePathPoint POSES_7[] = {
    {0.0f, 0.0f, 0.0f, 0.0f},         {-16.0f, -5.0f, 0.0f, 1.57f},     {-14.0f, -5.0f, 0.0f, -1.22111f},
    {-15.0f, 11.0f, 0.0f, 3.14f},     {-15.0f, 9.0f, 0.0f, -0.174444f}, {-31.0f, 10.0f, 0.0f, 1.57f},
    {-29.0f, 10.0f, 0.0f, -1.39556f}, {-31.0f, 25.0f, 0.0f, -1.57f},    {-29.0f, 35.0f, 0.0f, -1.57f},
    {-31.0f, 45.0f, 0.0f, -1.57f},    {-29.0f, 55.0f, 0.0f, -1.57f},    {-30.0f, 66.0f, 0.0f, 3.14f},
    {-19.0f, 65.0f, 0.0f, -2.26778f}, {-20.0f, 76.0f, 0.0f, 0.0f},      {-56.0f, 55.0f, 0.0f, 1.57f},
    {-50.0f, 20.0f, 0.0f, 1.91889f},  {-35.0f, -32.0f, 0.0f, 1.57f},    {-40.0f, -41.0f, 0.0f, 0.0f},
    {-40.0f, -39.0f, 0.0f, 3.14f},    {-24.0f, -35.0f, 0.0f, -1.57f},   {-25.0f, -34.0f, 0.0f, 0.0f},
    {-71.0f, -35.0f, 0.0f, 1.57f},    {-69.0f, -35.0f, 0.0f, -1.57f},   {-70.0f, -4.0f, 0.0f, 3.14f},
    {-70.0f, -6.0f, 0.0f, 0.523333f}, {-91.0f, -20.0f, 0.0f, 1.57f},    {-69.0f, -35.0f, 0.0f, -1.57f},
    {-70.0f, -4.0f, 0.0f, 0.0f},      {-92.0f, -20.0f, 0.0f, 1.57f},    {-68.0f, -35.0f, 0.0f, -1.57f},
    {-90.0f, 11.0f, 0.0f, 3.14f},     {-90.0f, 9.0f, 0.0f, 0.0f},       {-90.0f, 21.0f, 0.0f, 3.14f},
    {-90.0f, 19.0f, 0.0f, 0.0f},      {-90.0f, 31.0f, 0.0f, 3.14f},     {-90.0f, 29.0f, 0.0f, 0.0f},
    {-90.0f, 32.0f, 0.0f, 3.14f},     {-64.0f, 35.0f, 0.0f, -1.57f},    {-85.0f, 50.0f, 0.0f, -0.523333f},
    {-111.0f, 60.0f, 0.0f, 1.57f},    {-104.0f, 25.0f, 0.0f, 1.57f},    {-111.0f, -10.0f, 0.0f, 1.57f},
    {-104.0f, -45.0f, 0.0f, 1.57f},   {-106.0f, -45.0f, 0.0f, -1.57f},  {-100.0f, -43.0f, 0.0f, -2.61667f},
    {-70.0f, -37.0f, 0.0f, 3.14f},    {-40.0f, -37.0f, 0.0f, 3.14f},    {-25.0f, -37.0f, 0.0f, -2.44222f},
    {0.0f, 0.0f, 0.0f, 3.14f},        {0.0f, 0.0f, 0.0f, 3.14f},        {0.0f, 0.0f, 0.0f, 3.14f},
};
static_assert(std::size(POSES_7) == 51);
// The kind tables are checked against literals, not against ARROW_COUNTS, so a new arrow means
// editing the table, its assertion and the count.
static_assert(std::size(KINDS_0) == 15);
static_assert(std::size(KINDS_1) == 14);
static_assert(std::size(KINDS_2) == 14);
static_assert(std::size(KINDS_3) == 11);
static_assert(std::size(KINDS_4) == 8);
static_assert(std::size(KINDS_5) == 11);
static_assert(std::size(KINDS_6) == 19);
static_assert(std::size(KINDS_7) == 48);

const std::uint8_t* const ARROW_KINDS[8] = {KINDS_0, KINDS_1, KINDS_2, KINDS_3,
                                            KINDS_4, KINDS_5, KINDS_6, KINDS_7};
// Parallel to ARROW_KINDS: row i here and byte i there describe the same arrow.
const CoursePathPoint* const ARROW_POSES[8] = {POSES_01, POSES_01, POSES_2, POSES_3,
                                               POSES_4,  POSES_5,  POSES_6, POSES_7};

}  // namespace

// Gate and arrow numbers agree except at the start: outside course 0, gates 0 and 1 both give
// arrow 1, so the run never begins at arrow 0 there.
std::uint32_t gate_arrow(std::uint32_t course, std::uint32_t gate) {
  if (course != 0 && gate == 0) return 1;
  return gate;
}

std::uint32_t arrow_kind(std::uint32_t course, std::uint32_t arrow) {
  // The arrow is compared with the count only after the course is known to be in range, since the
  // count is itself looked up by course.
  if (course >= 8 || arrow >= ARROW_COUNTS[course]) return ARROW_STRAIGHT;
  return ARROW_KINDS[course][arrow];
}

const CoursePathPoint& arrow_pose(std::uint32_t course, std::uint32_t arrow) {
  // Static, so the reference returned for a bad index stays valid after the call.
  static const CoursePathPoint origin = {0.0f, 0.0f, 0.0f, 0.0f};
  if (course >= 8 || arrow >= ARROW_COUNTS[course]) return origin;
  return ARROW_POSES[course][arrow];
}

// Slots may stay null: all of them without a renderer, or a single kind whose object could not be
// created. draw and release allow for both.
CourseArrows::CourseArrows() {
  for (std::uint32_t k = 0; k < ARROW_KIND_COUNT; ++k) {
    if (Engine::renderer == nullptr) break;
    models[k] = Engine::renderer->create_render_object(RENDER_OBJECT_WORLD);
    if (!models[k]) continue;
    static_cast<RenderObjectWorld*>(models[k].get())->load(ARROW_MODEL_NAMES[k]);
    // Each kind has its own colour set because each has its own model to recolour.
    arrow_colours[k] = std::make_unique<TextureVariantSet>(ARROW_MATERIAL, ARROW_FOLDER, models[k].get(),
                                                           ARROW_COLOUR_VARIANTS, true);
  }
}

CourseArrows::~CourseArrows() { release(); }

void CourseArrows::set_course(std::uint32_t c) {
  // A course out of range leaves the previous one in force.
  if (c >= 8) return;
  course = c;
  // first_arrow is left as it was. After course 4 with a negative gate it is 8, so moving to
  // course 0 without setting the gate again would show arrows from number 8 on.
  arrow_count = ARROW_COUNTS[c];
}

void CourseArrows::set_current_gate(std::int32_t gate) {
  // A negative gate puts the start at the end of the list, so nothing is drawn. A gate past the
  // last arrow has the same effect.
  first_arrow = gate < 0 ? arrow_count : gate_arrow(course, static_cast<std::uint32_t>(gate));
}

void CourseArrows::draw(float time) {
  // Infinite, NaN and negative times count as step 0, because converting such values to an
  // unsigned integer is undefined.
  const float steps = std::isfinite(time) && time > 0.0f ? std::floor(time * BLINK_RATE) : 0.0f;
  // The remainder is taken before the conversion, so a very large time still fits. At 0.73 seconds
  // the step is 7, the remainder 2 and the colour 3; the cycle repeats every half second.
  blink = static_cast<std::uint32_t>(std::fmod(steps, static_cast<float>(BLINK_STEPS))) + 1;
  // Near the end of the course fewer arrows are shown, as the second bound cuts the run short.
  for (std::uint32_t i = first_arrow; i < first_arrow + ARROWS_SHOWN && i < arrow_count; ++i) {
    const std::uint32_t k = arrow_kind(course, i);
    RenderObject* model = models[k].get();
    if (model == nullptr) continue;
    // The 0 matters as much as the blink: a later arrow of the same kind uses the same model and
    // would otherwise keep the first one's colour.
    if (arrow_colours[k]) arrow_colours[k]->select(i == first_arrow ? blink : 0);
    const CoursePathPoint& pose = arrow_pose(course, i);
    model->position = Vector4(pose.x, pose.y, pose.z, 0.0f);
    Quaternion q;
    // Arrows turn only about the vertical axis, so they lie level whatever their heading.
    q.set_euler(0.0f, 0.0f, pose.heading);
    model->set_orientation(q);
    // Has to come after both position and orientation and before render, since the model still
    // carries the matrix of the last arrow drawn with it.
    model->update_matrix();
    model->render();
  }
}

// Safe to repeat, as the destructor does after an explicit call: emptied slots are skipped. Colour
// sets are released while their model still exists, and a later draw finds no models and shows
// nothing.
void CourseArrows::release() {
  for (std::uint32_t k = 0; k < ARROW_KIND_COUNT; ++k) {
    if (arrow_colours[k]) arrow_colours[k]->release();
    arrow_colours[k].reset();
    if (models[k]) static_cast<RenderObjectWorld*>(models[k].get())->unload();
    models[k].reset();
  }
}
