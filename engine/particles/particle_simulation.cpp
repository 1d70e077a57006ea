// Simulation: emission, particle start, integration with the colour and size
// ramps, acceleration, swirl and drag, and the ageing of emitters.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include <xmmintrin.h>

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

using Lanes = float __attribute__((vector_size(16)));
using Mask = std::int32_t __attribute__((vector_size(16)));

inline Lanes load4(const Vector4& v) {
  Lanes r;
  std::memcpy(&r, &v, sizeof r);
  return r;
}

inline void store4(Vector4& v, Lanes r) { std::memcpy(static_cast<void*>(&v), &r, sizeof r); }

// Each component into [low, high] as c > high ? high : c < low ? low : c, so
// that a component that is not a number stays: minps and maxps give their
// second operand when either is not a number.
inline Lanes clamp_lanes(Lanes v, float low, float high) {
  const __m128 c = _mm_min_ps(_mm_set1_ps(high), reinterpret_cast<__m128>(v));
  return reinterpret_cast<Lanes>(_mm_max_ps(_mm_set1_ps(low), c));
}

inline __m128 m128(Lanes v) { return reinterpret_cast<__m128>(v); }
inline Lanes lanes(__m128 v) { return reinterpret_cast<Lanes>(v); }
inline Lanes yzx(Lanes v) { return lanes(_mm_shuffle_ps(m128(v), m128(v), _MM_SHUFFLE(3, 0, 2, 1))); }
inline Lanes zxy(Lanes v) { return lanes(_mm_shuffle_ps(m128(v), m128(v), _MM_SHUFFLE(3, 1, 0, 2))); }

// x, y and z from a, w from b.
inline Lanes select_xyz(Lanes a, Lanes b) {
  const __m128 zw = _mm_shuffle_ps(m128(a), m128(b), _MM_SHUFFLE(3, 3, 2, 2));  // a.z a.z b.w b.w
  return lanes(_mm_shuffle_ps(m128(a), zw, _MM_SHUFFLE(2, 0, 1, 0)));
}

// The lines of a particle block (header included) ahead of their use.
inline void prefetch_block(const void* payload) {
  if (!payload) return;
  const auto* b = static_cast<const char*>(payload) - BLOCK_HEADER_SIZE;
  __builtin_prefetch(b);
  __builtin_prefetch(b + 64);
  __builtin_prefetch(b + 128);
}

// Particle lists of consecutive emitters read side by side.
constexpr int GATHER_EMITTERS = 32;
constexpr int GATHER_BLOCKS = 128;

struct ListGather {
  void* emitters[GATHER_EMITTERS];
  void* blocks[GATHER_EMITTERS][GATHER_BLOCKS];
  int lengths[GATHER_EMITTERS];
  // The block after the last one in the table; null when the list ended.
  void* rest[GATHER_EMITTERS];
  int count = 0;
  int at = 0;

  // The emitters from first on, up to GATHER_EMITTERS, and the first
  // GATHER_BLOCKS blocks of each one's list, one link of each list a round;
  // every block found is fetched whole.
  void read(const BlockPool* emitter_pool, void* first) {
    count = 0;
    at = 0;
    BlockPool* pools[GATHER_EMITTERS];
    // The lists not yet at their end.
    int live[GATHER_EMITTERS];
    int lives = 0;
    for (void* b = first; b && count < GATHER_EMITTERS; b = emitter_pool->next(b)) {
      auto* e = static_cast<ParticleEmitter*>(b);
      emitters[count] = b;
      pools[count] = e->particle_pool;
      rest[count] = e->particle_pool ? e->particle_pool->first() : nullptr;
      prefetch_block(rest[count]);
      lengths[count] = 0;
      if (rest[count]) live[lives++] = count;
      ++count;
    }
    for (int k = 0; k < GATHER_BLOCKS && lives; ++k) {
      int kept = 0;
      for (int j = 0; j < lives; ++j) {
        const int i = live[j];
        void* c = rest[i];
        blocks[i][k] = c;
        void* after = pools[i]->next(c);
        rest[i] = after;
        prefetch_block(after);
        if (after) live[kept++] = i;
        else lengths[i] = k + 1;
      }
      lives = kept;
    }
    for (int j = 0; j < lives; ++j) lengths[live[j]] = GATHER_BLOCKS;
  }
};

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
  const float colour_end_at = 1.0f - colour_ramp.mid_fraction;
  const float size_end_at = 1.0f - size_ramp.mid_fraction;
  int32_t visited = 0;

  // One particle's step; false when it died and its block was released.
  const Lanes accel4 = load4(acceleration);
  const Lanes t4 = Lanes{tx, ty, tz, 0.0f};
  const Lanes swirl_f4 = Lanes{} + swirl_f, keep4 = Lanes{} + swirl_keep, k4 = Lanes{} + swirl_k;
  const Lanes drag4 = Lanes{drag_f, drag_f, drag_f, 1.0f};
  // SWIRL and DRAGGED are swirl and dragged as constants, so that each
  // combination has a loop of its own.
  auto step = [&](auto SWIRL, auto DRAGGED, ParticleEmitter* e, BlockPool* pp, void* pb, Lanes a4, Lanes e4)
      __attribute__((always_inline)) {
    auto* p = static_cast<Particle*>(pb);
    if (p->life < 0.0f) {
      if (p->effect && m) m->free_effect_instance(p->effect);
      p->effect = nullptr;
      pp->free(pb);
      --e->particle_count;
      return;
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
    // Four components a lane, with the scalar form's operations in its order.
    const Lanes dt4 = Lanes{} + dt;
    store4(p->colour, clamp_lanes(load4(p->colour) + load4(p->colour_rate) * dt4, 0.0f, 255.0f));
    store4(p->size, load4(p->size) + load4(p->size_rate) * dt4);
    Lanes v = load4(p->velocity) + accel4 * dt4;
    const Lanes pos = load4(p->position);
    if constexpr (decltype(SWIRL)::value) {
      // t1 = axis x r, t2 = turbulence_axis x t1, r = position - emitter;
      // the w lane is left as it is.
      const Lanes r = pos - e4;
      const Lanes t1 = yzx(a4) * zxy(r) - zxy(a4) * yzx(r);
      const Lanes t2 = yzx(t4) * zxy(t1) - zxy(t4) * yzx(t1);
      v = select_xyz(v + swirl_f4 * (keep4 * t1 + k4 * t2), v);
    }
    store4(p->position, pos + v * dt4);
    if constexpr (decltype(DRAGGED)::value) v = v * drag4;
    store4(p->velocity, v);
    p->life -= dt;
    ++visited;
  };

  // Blocks are scattered over the shared supply. The particle lists of the
  // next few emitters are read side by side, so that their links and blocks
  // arrive in parallel, into a table that the steps then walk. Nothing a
  // step does changes the list of an emitter after it, so the walk visits
  // the same blocks in the same order as the lists.
  ListGather gather;
  void* b = emitter_pool->first();
  bool skip_age = false;
  while (b) {
    if (gather.at == gather.count || gather.emitters[gather.at] != b) gather.read(emitter_pool, b);
    const int slot = gather.at++;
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
    const Lanes a4{axis.x, axis.y, axis.z, 0.0f};
    const Lanes e4{e->position.x, e->position.y, e->position.z, 0.0f};
    const auto walk = [&](auto sw, auto dr) {
      void* const* blocks = gather.blocks[slot];
      const int n = gather.lengths[slot];
      for (int j = 0; j < n; ++j) {
        step(sw, dr, e, pp, blocks[j], a4, e4);
      }
      // A list longer than the table goes on link by link, fetching the block
      // after next while this one is worked on.
      void* pb = gather.rest[slot];
      void* pnext = pp ? pp->next(pb) : nullptr;
      prefetch_block(pnext);
      while (pb) {
        void* pafter = pp->next(pnext);
        prefetch_block(pafter);
        step(sw, dr, e, pp, pb, a4, e4);
        pb = pnext;
        pnext = pafter;
      }
    };
    using Yes = std::true_type;
    using No = std::false_type;
    if (swirl) {
      if (dragged) walk(Yes(), Yes());
      else walk(Yes(), No());
    } else {
      if (dragged) walk(No(), Yes());
      else walk(No(), No());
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
