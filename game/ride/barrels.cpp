/*
 * Places a course's barrels, lets a horse knock them about and draws them. set_layout comes first:
 * it stands the barrels up and sets active_count, which bounds the loops of update, draw and the
 * collision test. A collision only adds velocity and spin; update then moves the barrels and lets
 * both die away. Each barrel's own render object serves as a pose, and drawing copies that pose
 * into the one model that has geometry loaded.
 */
#include "game/ride/barrels.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/math/math_util.h"
#include "engine/math/matrix3.h"
#include "engine/render/render.h"
#include "engine/render/renderobject_humanoid.h"
#include "engine/render/renderobject_world.h"
#include "engine/system/base/engine.h"
#include "game/ride/horse.h"
#include "game/ride/scene_set.h"
#include "game/ride/texture_variants.h"

BarrelSet* barrel_set = nullptr;
BarrelSoundHook barrel_sound_hook = nullptr;

// Turns the colour index of set_layout into the number passed to select: index 0 selects 9 and
// index 9 selects 0.
const std::uint32_t BARREL_COLOURS[BARREL_COLOUR_COUNT] = {9, 1, 6, 3, 4, 5, 8, 2, 7, 0};
// The list is handed over without a count, so the null has to stay last.
const char* const BARREL_COLOUR_VARIANTS[] = {"barrel01", "barrel02", "barrel03", "barrel04", "barrel06",
                                              "barrel07", "barrel08", "barrel09", "barrel10", nullptr};
const std::uint32_t BARREL_COUNTS[8] = {3, 5, 8, 7, 5, 6, 8, 28};

namespace {

constexpr const char* BARREL_MODEL = "barrel\\barrel.world";
constexpr const char* BARREL_MATERIAL = "barrel05";
constexpr const char* BARREL_FOLDER = "barrel\\";
constexpr float BARREL_SLIDE_DECAY = 10.0f;  // a tenth of the velocity per update
constexpr float BARREL_SPIN_DECAY = 26.0f;   // a 26th of the rate per update
constexpr float BARREL_SPIN_START = DEG_TO_RAD * 90.0f;
constexpr float BARREL_NORMAL_TOLERANCE = 0.000001f;

const Vector4 LAYOUT_0[] = {{-12.139f, 13.227f, 0, 0}, {-12.211f, -14.242f, 0, 0}, {-41.603f, -0.351f, 0, 0}};
const Vector4 LAYOUT_1[] = {{-12.139f, 13.227f, 0, 0},
                            {-12.211f, -14.242f, 0, 0},
                            {-41.603f, -0.351f, 0, 0},
                            {-3, -5, 0, 0},
                            {-3, 5, 0, 0}};
const Vector4 LAYOUT_2[] = {{-10, 0, 0, 0}, {-20, 0, 0, 0}, {-30, 0, 0, 0}, {-40, 0, 0, 0},
                            {-50, 0, 0, 0}, {-60, 0, 0, 0}, {0, -5, 0, 0},  {0, 5, 0, 0}};
const Vector4 LAYOUT_3[] = {{-10, 0, 0, 0}, {-20, 0, 0, 0}, {-30, 0, 0, 0}, {-40, -7, 0, 0},
                            {-40, 7, 0, 0}, {0, -5, 0, 0},  {0, 5, 0, 0}};
const Vector4 LAYOUT_4[] = {{-10, 0, 0, 0}, {-20, 0, 0, 0}, {-30, 0, 0, 0}, {0, -5, 0, 0}, {0, 5, 0, 0}};
const Vector4 LAYOUT_5[] = {{0, -5, 0, 0}, {0, 5, 0, 0},    {12, -9, 0, 0},
                            {12, 9, 0, 0}, {-12, -9, 0, 0}, {-12, 9, 0, 0}};
const Vector4 LAYOUT_7[] = {{0, -5, 0, 0},     {0, 5, 0, 0},     {-15, -5, 0, 0},   {-15, 10, 0, 0},
                            {-20, 65, 0, 0},   {-20, 75, 0, 0},  {-25, -35, 0, 0},  {-30, 10, 0, 0},
                            {-30, 25, 0, 0},   {-30, 35, 0, 0},  {-30, 45, 0, 0},   {-30, 55, 0, 0},
                            {-30, 65, 0, 0},   {-40, -40, 0, 0}, {-55, 55, 0, 0},   {-65, 35, 0, 0},
                            {-70, -35, 0, 0},  {-70, -5, 0, 0},  {-90, -20, 0, 0},  {-90, 10, 0, 0},
                            {-90, 20, 0, 0},   {-90, 30, 0, 0},  {-105, -45, 0, 0}, {-105, 25, 0, 0},
                            {-110, -10, 0, 0}, {-110, 60, 0, 0}, {-103, 25, 0, 0},  {-112, -10, 0, 0}};
// These sizes are checked against literals, not against BARREL_COUNTS, so a changed layout needs
// its count there edited too. set_layout reads as many entries as that table says.
static_assert(std::size(LAYOUT_0) == 3 && std::size(LAYOUT_1) == 5 && std::size(LAYOUT_2) == 8 &&
              std::size(LAYOUT_3) == 7 && std::size(LAYOUT_4) == 5 && std::size(LAYOUT_5) == 6 &&
              std::size(LAYOUT_7) == 28);

// Null without a renderer. Barrels then have no object, and updating, drawing and colliding pass
// over them.
std::unique_ptr<RenderObject> new_world_object() {
  return Engine::renderer != nullptr ? Engine::renderer->create_render_object(RENDER_OBJECT_WORLD) : nullptr;
}

Quaternion upright() {
  Quaternion q;
  q.set_euler(0.0f, 0.0f, 0.0f);
  return q;
}

}  // namespace

// Course 6 reuses the eight positions of course 2.
const Vector4* const BARREL_LAYOUTS[8] = {LAYOUT_0, LAYOUT_1, LAYOUT_2, LAYOUT_3,
                                          LAYOUT_4, LAYOUT_5, LAYOUT_2, LAYOUT_7};

Barrel::Barrel() : Barrel(Vector4(0.0f, 0.0f, 0.0f, 0.0f)) {}

Barrel::Barrel(const Vector4& position) : object(new_world_object()) { reset(position); }

Barrel::~Barrel() = default;

// Also brings a fallen barrel back for the next course: the tilt, the raised z and the spin are
// all overwritten. The matrix follows at the next update.
void Barrel::reset(const Vector4& position) {
  if (object) {
    object->set_orientation(upright());
    object->position = position;
  }
  velocity = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
  knocked_over = 0;
  spin_rate = 0.0f;
  spin_angle = 0.0f;
}

void Barrel::update(float dt) {
  if (!object) return;
  if (velocity.length() > BARREL_MOVING_THRESHOLD) {
    const Vector4 step = velocity * dt;
    if (arena_scene != nullptr) {
      // With a scene set, the fence has a say in the step; without one the barrel moves freely.
      arena_scene->slide_along_fence(object->position, step);
    } else {
      object->position.x += step.x;
      object->position.y += step.y;
    }
    // The loss is per call and does not depend on dt. A speed of 5 goes to 4.5, then 4.05, and
    // drops under the stop speed after 27 updates.
    velocity -= velocity / BARREL_SLIDE_DECAY;
    // Shrinking by a fraction would never reach zero, so slow barrels are stopped outright.
    if (velocity.length() < BARREL_SLIDE_STOP_SPEED) velocity = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
  }
  // A barrel that was pushed but still stands keeps its spin rate without turning.
  if (knocked_over && spin_rate >= BARREL_MIN_SPIN) {
    object->orientation.rotate(0.0f, 0.0f, 1.0f, dt * spin_rate);
    // Tracks the same turn as the orientation, because the collision test needs the angle to find
    // where a fallen barrel lies.
    spin_angle += dt * spin_rate;
    spin_rate -= spin_rate / BARREL_SPIN_DECAY;
  }
  object->update_matrix();
}

BarrelSet::BarrelSet() : BarrelSet(BARREL_SET_SIZE) {}

BarrelSet::BarrelSet(std::uint32_t count) {
  barrels.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) barrels.push_back(std::make_unique<Barrel>());
  model = new_world_object();
  load_model(BARREL_MODEL);
}

BarrelSet::~BarrelSet() { release(); }

void BarrelSet::load_model(const char* file_name) {
  if (!model) return;
  // The cast relies on the model having been created as RENDER_OBJECT_WORLD.
  static_cast<RenderObjectWorld*>(model.get())->load(file_name);
  colours = std::make_unique<TextureVariantSet>(BARREL_MATERIAL, BARREL_FOLDER, model.get(),
                                                BARREL_COLOUR_VARIANTS, false);
}

void BarrelSet::unload_model() {
  if (model) static_cast<RenderObjectWorld*>(model.get())->unload();
}

// May run again from the destructor after an explicit call, since each step accepts what is
// already gone. The colours go before the model they were built on.
void BarrelSet::release() {
  barrels.clear();
  if (colours) colours->release();
  colours.reset();
  model.reset();
  active_count = 0;
}

void BarrelSet::set_layout(std::uint32_t course, std::uint32_t colour) {
  if (course >= 8) return;
  if (colours && colour < BARREL_COLOUR_COUNT) colours->select(BARREL_COLOURS[colour]);
  // A set built with fewer barrels than the course has takes only the first positions. Barrels
  // past active_count keep their old state but are ignored.
  active_count = std::min<std::uint32_t>(BARREL_COUNTS[course], static_cast<std::uint32_t>(barrels.size()));
  for (std::uint32_t i = 0; i < active_count; ++i) barrels[i]->reset(BARREL_LAYOUTS[course][i]);
}

void BarrelSet::update(float dt) {
  for (std::uint32_t i = 0; i < active_count; ++i) barrels[i]->update(dt);
}

void BarrelSet::draw() {
  if (!model) return;
  for (std::uint32_t i = 0; i < active_count; ++i) {
    const RenderObject* b = barrels[i]->object.get();
    if (b == nullptr) continue;
    model->position = b->position;
    model->orientation = b->orientation;
    // The model is shared, so its matrix must be rebuilt for each barrel before rendering.
    model->update_matrix();
    model->render();
  }
}

std::uint32_t BarrelSet::collide_horse(const Horse& horse) {
  const RenderObject* o = horse.render_object.get();
  if (o == nullptr) return 0;
  return collide(o->position, o->orientation, horse.speed);
}

// Tests three points along the body against each active barrel and pushes those it is moving
// toward. Repeated calls during one contact push again.
std::uint32_t BarrelSet::collide(const Vector4& position, const Quaternion& orientation, float speed) {
  std::uint32_t result = 0;
  const Matrix3 r = orientation.to_matrix3();
  const Vector4 body[3] = {position + r * Vector4(0.0f, 0.0f, 0.0f, 0.0f),
                           position + r * Vector4(BARREL_BODY_OFFSET, 0.0f, 0.0f, 0.0f),
                           position + r * Vector4(-BARREL_BODY_OFFSET, 0.0f, 0.0f, 0.0f)};
  const Vector4 h = r * Vector4(speed, 0.0f, 0.0f, 0.0f);
  for (std::uint32_t i = 0; i < active_count; ++i) {
    Barrel& b = *barrels[i];
    if (!b.object) continue;
    const Vector4 at = b.object->position;
    // A cheap rejection before the three contact tests.
    if ((position - at).length() > BARREL_NEAR_DISTANCE) continue;
    float cx = at.x;
    float cy = at.y;
    if (b.knocked_over) {
      // A fallen barrel's contact centre lies off its position. Right after tipping the angle is
      // 1.571, which shifts the centre by about -0.553 in y and almost nothing in x.
      cx += BARREL_FALLEN_OFFSET * std::cos(b.spin_angle);
      cy += BARREL_FALLEN_OFFSET * std::sin(b.spin_angle);
    }
    bool touching = false;
    for (const Vector4& p : body) {
      const Vector4 gap(p.x - cx, p.y - cy, p.z, 0.0f);
      if (gap.length() < BARREL_CONTACT_RADIUS) touching = true;
    }
    if (!touching) continue;
    Vector4 n = at - position;
    n.normalize(BARREL_NORMAL_TOLERANCE);
    const float approach = n.dot(h);
    // A body standing still or moving away gives no push, even while it overlaps the barrel.
    if (approach <= 0.0f) continue;
    // The two minus signs cancel, so the push points away from the body at about 1.935 times the
    // approach speed. Head on at speed 5 it is 9.68; a barrel tips above an approach of about
    // 2.07.
    const Vector4 impulse = n * (n.dot(-h) * BARREL_IMPULSE_FACTOR / BARREL_IMPULSE_DIVISOR);
    b.velocity += impulse;
    // Velocity adds up over hits, but the spin starts afresh at a quarter turn per second.
    b.spin_rate = BARREL_SPIN_START;
    if (barrel_sound_hook != nullptr) barrel_sound_hook(BARREL_KNOCK_SOUND);
    // Tipping happens once until the next reset, so later hits on a fallen barrel move it without
    // being reported.
    if (!b.knocked_over && impulse.length() > BARREL_TIP_IMPULSE) {
      b.knocked_over = 1;
      result = i + 1;
      b.object->orientation.rotate(1.0f, 0.0f, 0.0f, DEG_TO_RAD * 90.0f);
      b.object->position.z = BARREL_FALLEN_HEIGHT;
      b.spin_angle = b.spin_rate;
    }
  }
  return result;
}
