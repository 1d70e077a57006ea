// The manager's pools: the particle pool table over the shared supply,
// emitters, effect instances, and the manager's start and end.

#include <algorithm>
#include <new>

#include "engine/memory/block_pool.h"
#include "engine/particles/particle_manager.h"

// Emitters.

bool ParticleEmitter::init(ParticleEmitterDescriptor* d, const Vector4& spawn) {
  position.set(spawn.x + d->spawn_offset.x, spawn.y + d->spawn_offset.y, spawn.z + d->spawn_offset.z,
               spawn.w + d->spawn_offset.w);
  // With both positions equal, the first burst has a zero step and motion_scale gives 1 until
  // something moves the emitter.
  previous_position = position;
  direction = d->direction;
  direction.w = 0.0f;
  // emit waits for this to reach zero or below, so the first particles come a full interval after
  // the spawn.
  emission_timer = d->emission_interval;
  life = d->emitter_lifetime;
  orientation = nullptr;
  descriptor = d;
  dead = 0;
  particle_count = 0;
  flags = 0;
  owner = nullptr;
  ParticleManager* m = d->manager;
  // Fails without a manager or when every pool is in use. The caller then returns the emitter's
  // block itself, so destroy must not be called as well.
  particle_pool = m ? m->pool_table.acquire() : nullptr;
  if (!particle_pool) return false;
  d->emitter_ramp.rate_to_mid(colour_rate, d->emitter_lifetime, d->colour_spread, 0.0f, 127.0f);
  colour = d->emitter_ramp.sample_start(d->colour_spread, 0.0f, 127.0f);
  return true;
}

// The block is back in its pool on return, so the emitter must not be touched afterwards; the
// descriptor's update fetches the next block before calling this.
void ParticleEmitter::destroy() {
  ParticleManager* m = descriptor ? descriptor->manager : nullptr;
  if (particle_pool) {
    // Effects riding on the particles end with them.
    if (m)
      for (void* b = particle_pool->first(); b; b = particle_pool->next(b)) {
        auto* p = static_cast<Particle*>(b);
        // This only marks the effect's emitters dead; they go once their own particles have run
        // out. It must happen before release, which empties the list.
        if (p->effect) m->free_effect_instance(p->effect);
        p->effect = nullptr;
      }
    if (m) m->pool_table.release(particle_pool);
    particle_pool = nullptr;
  }
  // Otherwise the instance would keep a pointer to a freed block, and set_dead and move_to would
  // write through it.
  if (owner) owner->forget(this);
  owner = nullptr;
  if (descriptor && descriptor->emitter_pool) descriptor->emitter_pool->free(this);
}

// Effect instances.

void ParticleEffectInstance::set_dead() {
  // Nothing is freed here: a dead emitter stops emitting, and the descriptor's update destroys it
  // when its last particle is gone.
  for (int32_t i = 0; i < count && i < MAX_EFFECT_EMITTERS; ++i)
    if (emitters[i]) emitters[i]->dead = 1;
}

void ParticleEffectInstance::move_to(const Vector4& p) {
  // previous_position stays behind, so the next burst spreads its particles from the new position
  // back towards the old one.
  for (int32_t i = 0; i < count && i < MAX_EFFECT_EMITTERS; ++i)
    if (emitters[i]) emitters[i]->position = p;
}

void ParticleEffectInstance::forget(const ParticleEmitter* e) {
  for (auto& slot : emitters)
    if (slot == e) slot = nullptr;
}

// The pool table.

ParticlePoolTable::~ParticlePoolTable() { destroy(); }

void ParticlePoolTable::create(BlockPool* parent) {
  destroy();
  for (int32_t i = 0; i < PARTICLE_POOL_COUNT; ++i) {
    // A failed allocation leaves a null entry, which acquire passes over.
    pools[i] = new (std::nothrow)
        BlockPool(static_cast<int32_t>(sizeof(Particle)), 16, PARTICLE_CHUNK_BLOCKS, parent);
    busy[i] = 0;
  }
  ring_index = 0;
}

void ParticlePoolTable::destroy() {
  for (int32_t i = 0; i < PARTICLE_POOL_COUNT; ++i) {
    if (pools[i]) {
      while (void* b = pools[i]->first()) pools[i]->free(b);
      delete pools[i];
    }
    pools[i] = nullptr;
    busy[i] = 0;
  }
  ring_index = 0;
}

BlockPool* ParticlePoolTable::acquire() {
  for (int32_t k = 0; k < PARTICLE_POOL_COUNT; ++k) {
    // The search starts after the last pool handed out and wraps: with ring_index 255 and pool 255
    // busy, k = 1 gives pool 0, and ring_index becomes 1.
    int32_t i = (ring_index + k) % PARTICLE_POOL_COUNT;
    if (!busy[i] && pools[i]) {
      busy[i] = 1;
      ring_index = (i + 1) % PARTICLE_POOL_COUNT;
      return pools[i];
    }
  }
  return nullptr;
}

void ParticlePoolTable::release(BlockPool* pool) {
  for (int32_t i = 0; i < PARTICLE_POOL_COUNT; ++i)
    if (pools[i] == pool) {
      busy[i] = 0;
      while (void* b = pool->first()) pool->free(b);
      return;
    }
}

ParticleManager::ParticleManager() {
  disabled = 0;
  second_flag = 0;
}

ParticleManager::~ParticleManager() { deinit(); }

void ParticleManager::init() {
  deinit();
  particle_pool = new (std::nothrow)
      BlockPool(static_cast<int32_t>(sizeof(Particle)), 16, PARTICLE_CHUNK_BLOCKS, nullptr);
  // At the limit alloc gives null, which ends a burst early.
  if (particle_pool) particle_pool->set_block_limit(PARTICLE_LIMIT);
  pool_table.create(particle_pool);
  instance_pool =
      new (std::nothrow) BlockPool(static_cast<int32_t>(sizeof(ParticleEffectInstance)), 16, 16, nullptr);
  load_dictionary("particles/global.dvfx");
  for (int32_t i = 0; i < emitter_count; ++i) {
    ParticleEmitterDescriptor& d = emitter_table[i];
    load_texture(d);
    d.emitter_pool = new (std::nothrow) BlockPool(PARTICLE_EMITTER_BLOCK_SIZE, 16, 16, nullptr);
    d.manager = this;
    const ParticleRamp& r = d.size_ramp;
    const float m = r.mid_fraction;
    // Mean of width and height over the particle's life, weighted by the ramp's two parts, times
    // 0.01. With m = 0.5 and square sizes 100, 200 and 300 it is 0.01 * (75 + 125) = 2.
    // motion_scale divides the distance moved by it, so a move of 6 triples the emission.
    d.size_metric = 0.01f * (m * (r.start.x + r.start.y + r.mid.x + r.mid.y) / 4.0f +
                             (1.0f - m) * (r.mid.x + r.mid.y + r.end.x + r.end.y) / 4.0f);
  }
  effects = new (std::nothrow) BlockPool(static_cast<int32_t>(sizeof(void*)), 8, 1, nullptr);
  emitter_descriptors = new (std::nothrow) BlockPool(static_cast<int32_t>(sizeof(void*)), 8, 1, nullptr);
  prepare_dictionary();
}

void ParticleManager::deinit() {
  clear_dictionary();
  delete effects;
  delete emitter_descriptors;
  effects = emitter_descriptors = nullptr;
  delete instance_pool;
  instance_pool = nullptr;
  // The table's pools were created with particle_pool as parent, so they must go before it.
  pool_table.destroy();
  delete particle_pool;
  particle_pool = nullptr;
}

void ParticleManager::add_effect(ParticleEffectDescriptor* e) {
  if (!effects || !e) return;
  if (void* b = effects->alloc()) *static_cast<ParticleEffectDescriptor**>(b) = e;
}

void ParticleManager::add_emitter(ParticleEmitterDescriptor* e) {
  if (!emitter_descriptors || !e) return;
  // Only the pointer is stored, so the descriptor must outlive its registration. Adding it twice
  // would step it twice in each update.
  if (void* b = emitter_descriptors->alloc()) *static_cast<ParticleEmitterDescriptor**>(b) = e;
}

ParticleEmitter* ParticleManager::spawn_emitter(ParticleEmitterDescriptor* d, const Vector4& p) {
  if (!d || !d->emitter_pool) return nullptr;
  // A pool of blocks smaller than an emitter would be overrun.
  if (d->emitter_pool->stride() < PARTICLE_EMITTER_BLOCK_SIZE) return nullptr;
  if (!d->manager) d->manager = this;
  void* block = d->emitter_pool->alloc();
  if (!block) return nullptr;
  auto* e = new (block) ParticleEmitter;
  if (!e->init(d, p)) {
    d->emitter_pool->free(block);
    return nullptr;
  }
  return e;
}

ParticleEffectInstance* ParticleManager::spawn_effect_at(int32_t index, const Vector4& p) {
  if (index < 0 || index >= effect_count || !instance_pool) return nullptr;
  const ParticleEffectDescriptor& fx = effect_table[index];
  void* block = instance_pool->alloc();
  if (!block) return nullptr;
  auto* inst = new (block) ParticleEffectInstance;
  // The count comes from descriptor data and must not run past the fixed array.
  inst->count = std::clamp(fx.emitter_count, 0, MAX_EFFECT_EMITTERS);
  for (auto& slot : inst->emitters) slot = nullptr;
  for (int32_t i = 0; i < inst->count; ++i) {
    ParticleEmitter* e = spawn_emitter(fx.emitters[i], p);
    // A failed spawn leaves a null slot, and the effect is still returned with whatever emitters
    // did start.
    inst->emitters[i] = e;
    if (e) e->owner = inst;
  }
  return inst;
}

ParticleEffectInstance* ParticleManager::spawn_effect(uint32_t key, const Vector4& p) {
  // With duplicate keys the first entry wins. Registered effects are not searched, only the
  // dictionary's table.
  for (int32_t i = 0; i < effect_count; ++i)
    if (effect_table[i].key == key) return spawn_effect_at(i, p);
  return nullptr;
}

void ParticleManager::free_effect_instance(ParticleEffectInstance* inst) {
  if (!inst || !instance_pool) return;
  for (int32_t i = 0; i < inst->count && i < MAX_EFFECT_EMITTERS; ++i)
    if (ParticleEmitter* e = inst->emitters[i]) {
      // The emitters outlive the instance until their particles fade, so owner is cleared to keep
      // their later destroy from writing into the freed instance.
      e->dead = 1;
      e->owner = nullptr;
    }
  instance_pool->free(inst);
}

void ParticleManager::destroy_effect_instance(ParticleEffectInstance* inst) {
  if (!inst || !instance_pool) return;
  for (int32_t i = 0; i < inst->count && i < MAX_EFFECT_EMITTERS; ++i)
    if (ParticleEmitter* e = inst->emitters[i]) {
      // Unlike free_effect_instance, this removes emitters and particles at once. With owner null,
      // destroy skips forget and leaves the instance to this loop.
      e->owner = nullptr;
      inst->emitters[i] = nullptr;
      e->destroy();
    }
  instance_pool->free(inst);
}
