/*
 * Keeps ribbon trails as fixed arrays of points with the newest first, and fades them by lowering
 * the alpha byte of each point. TrailSystem::init() builds the kinds and their pools,
 * create_strip() places a strip in a kind's pool, and the strip's own update() then pushes points
 * in at the front. TrailSystem::update() runs fade() on the strips, and fade() alone works out how
 * many points count as visible. Strips reach the shared settings through kind and system, and fall
 * back to fixed defaults when either is null.
 */
#include "engine/render/trail.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/memory/block_pool.h"
#include "engine/render/material.h"
#include "engine/render/render.h"
#include "engine/render/renderobject.h"
#include "engine/system/base/engine.h"

namespace {

constexpr float EDGE_EPSILON = 0.000001f;

// The next block is looked up after fn returns, so fn must not free the strip it is given. A kind
// whose pool could not be allocated is skipped.
void for_each_strip(TrailKind& k, void (*fn)(TrailStrip*, void*), void* user) {
  if (!k.strip_pool) return;
  for (void* b = k.strip_pool->first(); b; b = k.strip_pool->next(b)) fn(static_cast<TrailStrip*>(b), user);
}

// Strips are built by placement new, so each destructor runs by hand before its block goes back.
// Asking for first() again each time avoids stepping from a freed block.
void destroy_strips(BlockPool* pool) {
  while (void* b = pool->first()) {
    static_cast<TrailStrip*>(b)->~TrailStrip();
    pool->free(b);
  }
}

}  // namespace

// Strips.

void TrailStrip::start() {
  // Only an inactive strip is wiped. Restarting one that is still fading keeps its old points and
  // cancels the ending, and under even fade the points are kept in either case.
  const bool even = kind && kind->system && kind->system->even_fade();
  if (!(flags & TRAIL_ACTIVE) && !even) {
    for (TrailPoint& p : points) p = TrailPoint{};
    point_count = 0;
  }
  flags |= TRAIL_ACTIVE;
  flags &= ~TRAIL_ENDING;
}

// Under even fade this does nothing, so the strip goes on taking points.
void TrailStrip::stop() {
  const bool even = kind && kind->system && kind->system->even_fade();
  if (!even) flags |= TRAIL_ENDING;
}

void TrailStrip::set_recompute_u(bool on) {
  if (on) flags |= TRAIL_RECOMPUTE_U;
  else flags &= ~TRAIL_RECOMPUTE_U;
}

void TrailStrip::update(const Vector3& a, const Vector3& b) {
  TrailSystem* sys = kind ? kind->system : nullptr;
  if ((flags & TRAIL_ENDING) || (sys && sys->paused())) return;
  // Moves everything back four places to free slots 0 to 3; the four oldest points fall off the
  // end. copy_backward is needed because the ranges overlap towards higher addresses.
  std::copy_backward(points, points + TRAIL_POINTS - 4, points + TRAIL_POINTS);
  const uint32_t colour = kind ? kind->colour : 0xFFFFFFFF;
  const Vector3 pos[4] = {a, a, b, b};
  // After the shift, points[4] is the previous update's first point, so u grows with the distance
  // travelled. With scale 0.25, a move of 2 units from u 1.0 gives 1.5. Past the wrap limit u
  // restarts at 0 and drops the remainder.
  const Vector3 d = a - points[4].position;
  float u = points[4].u + d.length() * (sys ? sys->u_scale : 0.25f);
  if (u > (sys ? sys->u_wrap : 16.0f)) u = 0.0f;
  for (int i = 0; i < 4; ++i) {
    points[i].position = pos[i];
    points[i].v = i < 2 ? 0.0f : 1.0f;
    points[i].colour = colour;
    points[i].u = u;
  }
}

void TrailStrip::fade(float dt) {
  TrailSystem* sys = kind ? kind->system : nullptr;
  if (sys && sys->paused()) return;
  int32_t step;
  if (sys && sys->even_fade()) {
    // Integer division makes this 2 * (255 / 16) = 30 per call, whatever dt is.
    step = 2 * (255 / (256 / (2 * 7 + 2)));
  } else {
    const float f = static_cast<float>(kind ? kind->fade_rate : 0) * dt;
    // The limit is applied before the conversion because a float too large for int32_t has no
    // defined result. A rate of 448 at dt 0.016 gives 7.168, so the step is 7.
    step = f >= 255.0f ? 255 : f > 0.0f ? static_cast<int32_t>(f) : 0;
  }
  // Without a minimum of 1, a short frame or a zero rate would round to no fading and an ending
  // strip would never finish.
  if (step < 1) step = 1;
  int32_t first_zero = TRAIL_POINTS;
  for (int32_t i = 0; i < TRAIL_POINTS; ++i) {
    int32_t a = static_cast<int32_t>(alpha(i));
    // The first transparent point ends the strip; whatever lies behind it is left alone.
    if (a == 0) {
      first_zero = i;
      break;
    }
    a = a > step ? a - step : 0;
    points[i].colour = (points[i].colour & 0x00FFFFFFu) | static_cast<uint32_t>(a) << 24;
  }
  // Counts again after fading, since a point may just have reached 0. Two are taken off the lit
  // total, so 6 lit points give a point_count of 4.
  int32_t lit = 0;
  while (lit < first_zero && alpha(lit) != 0) ++lit;
  point_count = lit > 2 ? static_cast<uint32_t>(lit - 2) : 0;
  // An ending strip too short to draw becomes inactive, which lets the next start() wipe it.
  if (point_count < 3 && (flags & TRAIL_ENDING)) flags &= ~(TRAIL_ACTIVE | TRAIL_ENDING);
  if (flags & TRAIL_RECOMPUTE_U) set_u_coordinates();
}

// Spreads u evenly over the visible points, replacing the distance-based values. With u_width 4
// and 8 points, the pairs get 0, 1, 2 and 3.
void TrailStrip::set_u_coordinates() {
  if (point_count == 0) return;
  const float w = kind ? kind->u_width : 4.0f;
  for (uint32_t i = 0; i + 1 < TRAIL_POINTS && i < point_count; i += 2) {
    const float u = static_cast<float>(i) * w / static_cast<float>(point_count);
    points[i].u = points[i + 1].u = u;
  }
}

void TrailStrip::subdivide(int32_t s, int32_t e) {
  // Pairs start at even indices and both ends must lie inside the strip.
  if (s < 0 || e <= s || e + 1 >= TRAIL_POINTS || (s & 1) || (e & 1)) return;
  int32_t m = s + (e - s) / 2;
  // Rounds down to the start of a pair. From 0 to 6 the middle 3 becomes 2; from 0 to 2 it becomes
  // 0, which is no new pair, so the call ends.
  m &= ~1;
  if (m <= s) return;
  const Vector3 sa = points[s].position, sb = points[s + 1].position;
  const Vector3 ea = points[e].position, eb = points[e + 1].position;
  const Vector3 c = (sa + sb + ea + eb) * 0.25f;
  const Vector3 ma = (sa + ea) * 0.5f;
  const float w = (sa - sb).length();
  Vector3 d(0, 0, 0);
  const float len = (ma - c).length();
  // When the midpoint of the first edge coincides with the centre there is no direction to scale,
  // so d stays zero and both points land on the centre.
  if (len > EDGE_EPSILON) d = (ma - c) * (w / len);
  points[m].position = c + d;
  points[m + 1].position = c - d;
  const float u = (points[s].u + points[e].u) / 2.0f;
  const uint32_t base = kind ? kind->colour : 0xFFFFFFFF;
  const uint32_t a = (alpha(s) + alpha(e)) / 2;
  for (int k = 0; k < 2; ++k) {
    TrailPoint& p = points[m + k];
    p.u = u;
    p.v = static_cast<float>(k);
    p.colour = (base & 0x00FFFFFFu) | a << 24;
  }
  if (kind && kind->system && kind->system->xor_colours()) {
    points[m].colour =
        (points[m].colour & 0xFF000000u) | ((points[s].colour ^ points[e].colour) & 0x00FFFFFFu);
    points[m + 1].colour =
        (points[m + 1].colour & 0xFF000000u) | ((points[s + 1].colour ^ points[e + 1].colour) & 0x00FFFFFFu);
  }
  // The halves reuse the pair just written as an end. From 0 to 8, pair 4 is set first, then pairs
  // 2 and 6.
  if (e - s > 4) {
    subdivide(s, m);
    subdivide(m, e);
  }
}

void TrailStrip::draw() {
  if (!(flags & TRAIL_ACTIVE) || point_count < 3) return;
  if (Engine::renderer) Engine::renderer->set_matrix(RENDER_MATRIX_WORLD, Matrix4());
}

// The system.

TrailSystem::TrailSystem() = default;

TrailSystem::~TrailSystem() { destroy_kinds(); }

// Strips go before the kinds array because they point into it. The cleared pointer and count make
// a second call harmless.
void TrailSystem::destroy_kinds() {
  for (int32_t i = 0; i < kind_count; ++i) {
    if (kinds[i].strip_pool) {
      destroy_strips(kinds[i].strip_pool);
      delete kinds[i].strip_pool;
    }
    kinds[i].material.reset();
  }
  delete[] kinds;
  kinds = nullptr;
  kind_count = 0;
}

void TrailSystem::init() {
  // Running init() again destroys the existing strips, so pointers from create_strip() do not
  // survive it.
  destroy_kinds();
  kinds = new (std::nothrow) TrailKind[3];
  if (!kinds) return;
  kind_count = 3;
  static const uint32_t rates[3] = {448, 224, 448};
  for (int32_t i = 0; i < 3; ++i) {
    TrailKind& k = kinds[i];
    k.colour = 0xFFFFFFFF;
    k.recompute_u = 1;
    k.fade_rate = rates[i];
    k.system = this;
    const char* name = i == 1 ? "trail" : DEFAULT_TRAIL_MATERIAL;
    k.material = Engine::renderer ? Engine::renderer->create_material(name) : nullptr;
    // A strip holds a virtual table pointer, so its blocks keep its alignment.
    k.strip_pool = new (std::nothrow)
        BlockPool(static_cast<int32_t>(sizeof(TrailStrip)), alignof(TrailStrip), 1, nullptr);
    k.u_width = 4.0f;
  }
  // The box is kept across later calls, and is tried again if there was no renderer the first
  // time.
  if (!box && Engine::renderer) box = Engine::renderer->create_render_object(RENDER_OBJECT_BOX);
}

void TrailSystem::reset() {
  init();
  subdivision_points = 0;
  // Adds 1 + 2 + 4 = 7 for three levels.
  for (int32_t l = 0; l < SUBDIVISION_LEVELS; ++l) subdivision_points += 1 << l;
}

// Returns null for a bad index, a missing pool or a failed allocation. The new strip is inactive
// until start() is called, and the pool keeps ownership.
TrailStrip* TrailSystem::create_strip(int32_t index) {
  if (index < 0 || index >= kind_count || !kinds[index].strip_pool) return nullptr;
  void* b = kinds[index].strip_pool->alloc();
  if (!b) return nullptr;
  auto* s = new (b) TrailStrip;
  s->flags = kinds[index].recompute_u ? TRAIL_RECOMPUTE_U : 0;
  s->kind = &kinds[index];
  return s;
}

void TrailSystem::update(float dt) {
  live_count = 0;
  for (int32_t i = 0; i < kind_count; ++i) {
    // A lambda without captures is needed to convert to a plain function pointer, so dt and the
    // counter travel through this struct. The count includes inactive strips.
    struct Ctx {
      float dt;
      int32_t* count;
    } ctx{dt, &live_count};
    for_each_strip(
        kinds[i],
        [](TrailStrip* s, void* u) {
          auto* c = static_cast<Ctx*>(u);
          s->fade(c->dt);
          ++*c->count;
        },
        &ctx);
  }
}

void TrailSystem::draw() {
  for (int32_t i = 0; i < kind_count; ++i)
    for_each_strip(
        kinds[i], [](TrailStrip* s, void*) { s->draw(); }, nullptr);
}
