// Simulation: emission, particle start, integration with the colour and size
// ramps, acceleration, swirl and drag, and the ageing of emitters.

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/math/math_util.h"
#include "engine/math/random.h"
#include "engine/memory/block_pool.h"
#include "engine/particles/particle_manager.h"

namespace {

constexpr uint32_t FLAG_COLOUR_END = 1u;
constexpr uint32_t FLAG_SIZE_END = 2u;
constexpr float TURBULENCE_FACTOR = 150.0f;
constexpr float TURBULENCE_ANGLE_SCALE = 0.005f;
constexpr float DRAG_RATE = 60.0f;

const Vector4 NO_SPREAD(0, 0, 0, 0);

Vector4 scaled_to(Vector4 v, float length) {
  v.normalize();
  v.scale(length);
  return v;
}

// (2u - 1) per component, drawn z, y, x.
Vector4 random_direction() {
  float z = 2.0f * particle_uniform() - 1.0f;
  float y = 2.0f * particle_uniform() - 1.0f;
  float x = 2.0f * particle_uniform() - 1.0f;
  return Vector4(x, y, z, 0.0f);
}

void add4(Vector4& a, const Vector4& b, float s) {
  a.x += b.x * s;
  a.y += b.y * s;
  a.z += b.z * s;
  a.w += b.w * s;
}

// Each component into [low, high]; a component that is not a number stays.
inline void clamp4(Vector4& v, float low, float high) {
  auto one = [low, high](float c) { return c > high ? high : c < low ? low : c; };
  v.x = one(v.x);
  v.y = one(v.y);
  v.z = one(v.z);
  v.w = one(v.w);
}

// The lines of a particle block (header included) ahead of their use.
inline void prefetch_block(const void* payload) {
  if (!payload) return;
  const auto* b = static_cast<const char*>(payload) - BLOCK_HEADER_SIZE;
  __builtin_prefetch(b);
  __builtin_prefetch(b + 64);
  __builtin_prefetch(b + 128);
}

}  // namespace

// Emitters.

float ParticleEmitter::motion_scale() const {
  const float metric = descriptor->size_metric;
  if (!(metric > 1.0f)) return 1.0f;
  float dx = position.x - previous_position.x;
  float dy = position.y - previous_position.y;
  float dz = position.z - previous_position.z;
  float ratio = std::sqrt(dx * dx + dy * dy + dz * dz) / metric;
  return ratio > 1.0f ? ratio : 1.0f;
}

void ParticleEmitter::burst(int32_t n) {
  if (n > 0 && particle_pool) {
    Vector4 step((previous_position.x - position.x) / n, (previous_position.y - position.y) / n,
                 (previous_position.z - position.z) / n, (previous_position.w - position.w) / n);
    for (int32_t i = 0; i < n; ++i) {
      void* block = particle_pool->alloc();
      // The supply is spent: no later block of this burst can be had either.
      if (!block) break;
      Vector4 at(position.x + i * step.x, position.y + i * step.y, position.z + i * step.z,
                 position.w + i * step.w);
      auto* p = new (block) Particle;
      p->spawn_at(*this, at);
      ++particle_count;
    }
  }
  previous_position = position;
}

void ParticleEmitter::update_colour(float dt) {
  if (life < 0.0f) return;
  const ParticleEmitterDescriptor* d = descriptor;
  if (!test_flag(FLAG_COLOUR_END) && life < (1.0f - d->emitter_ramp.mid_fraction) * d->emitter_lifetime) {
    set_flag(FLAG_COLOUR_END);
    d->emitter_ramp.rate_to_end(colour_rate, d->emitter_lifetime, d->colour_spread, 0.0f, 127.0f);
  }
  add4(colour, colour_rate, dt);
  colour.clamp(0.0f, 255.0f);
}

// Particles.

void Particle::spawn(ParticleEmitter& e, const Vector4& at) {
  const ParticleEmitterDescriptor& d = *e.descriptor;
  const float spin = d.spin - d.spin_spread + 2.0f * d.spin_spread * particle_uniform();
  position = at;
  velocity = Vector4(0, 0, 0, 0);
  switch (d.shape) {
    case EMITTER_SHAPE_CONE: {
      position = at;
      float s = d.speed - d.speed_spread + 2.0f * d.speed_spread * particle_uniform();
      Vector4 dir = e.direction;
      if (e.orientation) e.orientation->rotate_vector(dir);
      velocity = scaled_to(dir, s);
      if (d.scatter != 0.0f) {
        const float a = d.scatter * HALF_PI;
        float r1 = random_range(-a, a);
        float r2 = random_range(-a, a);
        float r3 = random_range(-a, a);
        Matrix4 turn;
        turn.from_euler_xyz(r1, r2, r3);
        turn.rotate_vector(velocity);
      }
      break;
    }
    case EMITTER_SHAPE_SPHERE: {
      position = at;
      float s = d.speed - d.speed_spread + 2.0f * d.speed_spread * particle_uniform();
      velocity = scaled_to(random_direction(), s);
      break;
    }
    case EMITTER_SHAPE_BOX: {
      const Vector4& ext = d.box_extents;
      float oy = ext.y * (2.0f * particle_uniform() - 1.0f);
      float ox = ext.x * (2.0f * particle_uniform() - 1.0f);
      float oz = ext.z * (2.0f * particle_uniform() - 1.0f);
      Vector4 offset(ox, oy, oz, 0.0f);
      if (e.orientation) e.orientation->rotate_vector(offset);
      Vector4 v(0, 0, 0, 0);
      if (d.speed != 0.0f) v.add(scaled_to(offset, d.speed + random_range(-d.speed_spread, d.speed_spread)));
      if (d.scatter != 0.0f)
        v.add(scaled_to(random_direction(), d.scatter + random_range(-d.speed_spread, d.speed_spread)));
      if (d.directed_speed != 0.0f) {
        Vector4 dir =
            scaled_to(d.direction, d.directed_speed + random_range(-d.speed_spread, d.speed_spread));
        if (e.orientation) e.orientation->rotate_vector(dir);
        v.add(dir);
      }
      velocity = v;
      position.set(at.x + offset.x, at.y + offset.y, at.z + offset.z, at.w + offset.w);
      break;
    }
    default: break;  // other shapes start at the point, at rest
  }
  velocity.w = spin;
  position.w = 0.0f;
  colour = d.colour_ramp.sample_start(d.colour_spread, 0.0f, 127.0f);
  size = d.size_ramp.sample_start(d.size_spread, 0.0f, 65535.0f);
  lifetime = d.particle_lifetime - d.lifetime_spread + 2.0f * d.lifetime_spread * particle_uniform();
  life = lifetime;
  d.colour_ramp.rate_to_mid(colour_rate, lifetime, d.colour_spread, 0.0f, 127.0f);
  d.size_ramp.rate_to_mid(size_rate, lifetime, d.size_spread, 0.0f, 65535.0f);
  flags = 0;
  start_position = position;
  effect = nullptr;
  if (d.attached_effect != 0 && d.manager) effect = d.manager->spawn_effect(d.attached_effect, position);
}

void Particle::spawn_at_emitter(ParticleEmitter& e) { spawn_at(e, e.position); }

void Particle::spawn_at(ParticleEmitter& e, const Vector4& at) {
  position.w = colour.w = size.w = velocity.w = 0.0f;
  colour_rate.w = size_rate.w = start_position.w = 0.0f;
  spawn(e, at);
}

// Update.

void ParticleEmitterDescriptor::update(float dt) {
  if (!emitter_pool) return;
  ParticleManager* m = manager;
  float swirl_k = 0.0f;
  if (turbulence != 0.0f) {
    swirl_k = std::fabs(fast_sin0(turbulence * TURBULENCE_ANGLE_SCALE));
    if (turbulence < 0.0f) swirl_k = -swirl_k;
  }
  // Descriptor values for the particle loop, which writes only particles.
  const bool swirl = turbulence != 0.0f;
  const float swirl_f = TURBULENCE_FACTOR * swirl_k * dt;
  const float swirl_keep = 1.0f - swirl_k;
  const float tx = turbulence_axis.x, ty = turbulence_axis.y, tz = turbulence_axis.z;
  const bool dragged = drag != 1.0f;
  const float drag_f = 1.0f - dt * (1.0f - drag) * DRAG_RATE;
  const Vector4 accel = acceleration;
  const float colour_end_at = 1.0f - colour_ramp.mid_fraction;
  const float size_end_at = 1.0f - size_ramp.mid_fraction;
  int32_t visited = 0;
  void* b = emitter_pool->first();
  bool skip_age = false;
  while (b) {
    auto* e = static_cast<ParticleEmitter*>(b);
    if (!skip_age) {
      e->emission_timer -= dt;
      e->life -= dt;
      if (emitter_lifetime > 0.0f && e->life < 0.0f) e->dead = 1;
    }
    skip_age = false;
    if (e->dead && (!e->particle_pool || !e->particle_pool->first())) {
      void* next = emitter_pool->next(b);
      e->destroy();
      b = next;
      skip_age = true;  // the next emitter goes on at the destroy test
      continue;
    }
    BlockPool* pp = e->particle_pool;
    // The swirl's axis and strength are the same for every particle.
    Vector4 axis = turbulence_axis;
    if (swirl && e->orientation) e->orientation->rotate_vector(axis);
    const float ax = axis.x, ay = axis.y, az = axis.z;
    const float ex = e->position.x, ey = e->position.y, ez = e->position.z;
    // Blocks are scattered over the shared supply: the walk fetches the block
    // after next while this one is worked on.
    void* pb = pp ? pp->first() : nullptr;
    void* pnext = pp ? pp->next(pb) : nullptr;
    prefetch_block(pnext);
    while (pb) {
      void* pafter = pp->next(pnext);
      prefetch_block(pafter);
      auto* p = static_cast<Particle*>(pb);
      if (p->life < 0.0f) {
        if (p->effect && m) m->free_effect_instance(p->effect);
        p->effect = nullptr;
        pp->free(pb);
        --e->particle_count;
        pb = pnext;
        pnext = pafter;
        continue;
      }
      if (p->effect) p->effect->move_to(p->position);
      if (!p->test_flag(FLAG_COLOUR_END) && colour_end_at * p->lifetime > p->life) {
        p->set_flag(FLAG_COLOUR_END);
        colour_ramp.rate_to_end(p->colour_rate, p->lifetime, NO_SPREAD, 0.0f, 127.0f);
      }
      if (!p->test_flag(FLAG_SIZE_END) && size_end_at * p->lifetime > p->life) {
        p->set_flag(FLAG_SIZE_END);
        size_ramp.rate_to_end(p->size_rate, p->lifetime, size_spread, 0.0f, 65535.0f);
      }
      add4(p->colour, p->colour_rate, dt);
      add4(p->size, p->size_rate, dt);
      clamp4(p->colour, 0.0f, 255.0f);
      // Velocity and position in registers, each stored once.
      float vx = p->velocity.x + accel.x * dt, vy = p->velocity.y + accel.y * dt,
            vz = p->velocity.z + accel.z * dt, vw = p->velocity.w + accel.w * dt;
      float px = p->position.x, py = p->position.y, pz = p->position.z, pw = p->position.w;
      if (swirl) {
        const float rx = px - ex, ry = py - ey, rz = pz - ez;
        // t1 = axis x r, t2 = turbulence_axis x t1.
        const float t1x = ay * rz - az * ry, t1y = az * rx - ax * rz, t1z = ax * ry - ay * rx;
        const float t2x = ty * t1z - tz * t1y, t2y = tz * t1x - tx * t1z, t2z = tx * t1y - ty * t1x;
        vx += swirl_f * (swirl_keep * t1x + swirl_k * t2x);
        vy += swirl_f * (swirl_keep * t1y + swirl_k * t2y);
        vz += swirl_f * (swirl_keep * t1z + swirl_k * t2z);
      }
      px += vx * dt;
      py += vy * dt;
      pz += vz * dt;
      pw += vw * dt;
      if (dragged) {
        vx *= drag_f;
        vy *= drag_f;
        vz *= drag_f;
      }
      p->velocity.set(vx, vy, vz, vw);
      p->position.set(px, py, pz, pw);
      p->life -= dt;
      ++visited;
      pb = pnext;
      pnext = pafter;
    }
    if (m) ++m->emitters_updated;
    b = emitter_pool->next(b);
  }
  if (m) m->particles_updated += visited;
}

void ParticleEmitterDescriptor::emit(float) {
  if (!emitter_pool) return;
  // A zero, negative or broken interval emits nothing.
  if (!(emission_interval > 0.0f) || !std::isfinite(emission_interval)) return;
  for (void* b = emitter_pool->first(); b; b = emitter_pool->next(b)) {
    auto* e = static_cast<ParticleEmitter*>(b);
    if (e->dead || !(e->emission_timer <= 0.0f)) continue;
    double d = std::trunc(1.0 - double(e->emission_timer) / double(emission_interval));
    if (!(d >= 1.0)) d = 1.0;
    if (d > MAX_BURST) d = MAX_BURST;
    e->emission_timer += static_cast<float>(d) * emission_interval;
    double n = std::trunc(double(e->motion_scale()) * d);
    if (!(n >= 0.0)) n = 0.0;
    if (n > MAX_BURST) n = MAX_BURST;
    int32_t count = static_cast<int32_t>(n);
    if (max_particles > 0) count = std::min(count, max_particles - e->particle_count);
    if (manager) count = std::min(count, manager->spawn_budget);
    if (count < 0) count = 0;
    const int32_t before = e->particle_count;
    e->burst(count);
    if (manager) manager->spawn_budget -= e->particle_count - before;
  }
}

void ParticleManager::update(float dt) {
  if (disabled) return;
  emitters_updated = 0;
  particles_updated = 0;
  for_each_descriptor([dt](ParticleEmitterDescriptor& d) { d.update(dt); });
  emit(dt);
}

void ParticleManager::emit(float dt) {
  if (disabled) return;
  spawn_budget = PARTICLE_SPAWN_BUDGET;
  for_each_descriptor([dt](ParticleEmitterDescriptor& d) { d.emit(dt); });
}
