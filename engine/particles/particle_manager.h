#pragma once
// The particle manager: pools of emitters and particles, the dictionary of
// descriptors, the game's registered descriptors, update and drawing.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/math/matrix4.h"
#include "engine/math/vector4.h"
#include "engine/memory/block_pool.h"
#include "engine/particles/particle_descriptor.h"

class File;
struct ParticleEffectInstance;

constexpr int32_t PARTICLE_POOL_COUNT = 256;
constexpr int32_t PARTICLE_BATCH = 128;
// The most particles one emission may start (a long step of an emitter
// without a particle limit would otherwise ask for any number).
constexpr int32_t MAX_BURST = 65536;
// Particles per chunk of the shared particle supply, and the most particles
// alive at once across all emitters: a full supply starts no more.
constexpr int32_t PARTICLE_CHUNK_BLOCKS = 512;
constexpr int32_t PARTICLE_LIMIT = 65536;
// The most particles one emission pass (all emitters together) starts, so
// that no data can make a frame spawn without bound.
constexpr int32_t PARTICLE_SPAWN_BUDGET = 4096;

struct ParticleEmitter {
  Vector4 position;
  Vector4 previous_position;
  Vector4 direction;
  float emission_timer;
  float life;
  const Matrix4* orientation;
  ParticleEmitterDescriptor* descriptor;
  uint8_t dead;
  BlockPool* particle_pool;
  int32_t particle_count;
  Vector4 colour;
  Vector4 colour_rate;
  uint32_t flags;
  // The effect instance that lists this emitter, or null.
  ParticleEffectInstance* owner;

  bool test_flag(uint32_t bit) const { return (flags & bit) != 0; }
  void set_flag(uint32_t bit) { flags |= bit; }

  // False when no particle pool is free (nothing is started).
  bool init(ParticleEmitterDescriptor* d, const Vector4& spawn);
  void burst(int32_t n);
  float motion_scale() const;
  // Releases the particle pool (freeing the particles and their effects)
  // and returns the block to the descriptor's emitter pool.
  void destroy();
  void update_colour(float dt);
};

// Bytes of a block of an emitter pool; pools handed to add_emitter must
// have blocks at least this large.
constexpr int32_t PARTICLE_EMITTER_BLOCK_SIZE = static_cast<int32_t>(sizeof(ParticleEmitter));

struct Particle {
  Vector4 position;  // w: quad angle
  Vector4 colour;
  Vector4 size;
  Vector4 velocity;  // w: spin
  Vector4 colour_rate;
  Vector4 size_rate;
  Vector4 start_position;
  ParticleEffectInstance* effect;
  uint32_t flags;
  float life;
  float lifetime;

  bool test_flag(uint32_t bit) const { return (flags & bit) != 0; }
  void set_flag(uint32_t bit) { flags |= bit; }

  void spawn(ParticleEmitter& emitter, const Vector4& at);
  void spawn_at_emitter(ParticleEmitter& emitter);
  void spawn_at(ParticleEmitter& emitter, const Vector4& at);
};

struct ParticleEffectInstance {
  int32_t count;
  ParticleEmitter* emitters[MAX_EFFECT_EMITTERS];

  void set_dead();
  void move_to(const Vector4& position);
  // The slot that holds the emitter is cleared.
  void forget(const ParticleEmitter* emitter);
};

class ParticlePoolTable {
 public:
  ParticlePoolTable() = default;
  ~ParticlePoolTable();
  void create(BlockPool* parent);
  void destroy();
  BlockPool* acquire();
  void release(BlockPool* pool);
  bool busy_at(int32_t i) const { return busy[i] != 0; }

  int32_t ring_index = 0;
  uint32_t busy[PARTICLE_POOL_COUNT] = {};
  BlockPool* pools[PARTICLE_POOL_COUNT] = {};
};

class ParticleManager {
 public:
  ParticleManager();
  virtual ~ParticleManager();
  ParticleManager(const ParticleManager&) = delete;
  ParticleManager& operator=(const ParticleManager&) = delete;

  void init();
  void deinit();

  void add_effect(ParticleEffectDescriptor* effect);
  void add_emitter(ParticleEmitterDescriptor* emitter);

  ParticleEmitter* spawn_emitter(ParticleEmitterDescriptor* d, const Vector4& position);
  ParticleEffectInstance* spawn_effect(uint32_t key, const Vector4& position);
  ParticleEffectInstance* spawn_effect_at(int32_t index, const Vector4& position);
  void free_effect_instance(ParticleEffectInstance* instance);
  void destroy_effect_instance(ParticleEffectInstance* instance);

  void sort_effects();
  ParticleEffectDescriptor* find_effect(uint32_t key);
  void prepare_dictionary();

  // Dictionary files. A missing file prints nothing; a damaged one leaves
  // the dictionary empty.
  void load_dictionary(const char* name);
  void read_dictionary(File& file);
  bool read_dictionary(const uint8_t* bytes, size_t size);
  void save_dictionary(const char* name);
  bool write_dictionary(File& file);
  void clear_dictionary();

  void update(float dt);
  void emit(float dt);
  void render();
  // Strips the descriptor's texture name of its extension and loads that
  // texture through the renderer.
  void load_texture(ParticleEmitterDescriptor& d);

  // Calls fn for every dictionary descriptor, then every registered one.
  template <typename Fn>
  void for_each_descriptor(Fn fn);

  int32_t emitters_updated = 0;
  int32_t particles_updated = 0;
  int32_t emitter_count = 0;
  ParticleEmitterDescriptor* emitter_table = nullptr;
  int32_t effect_count = 0;
  ParticleEffectDescriptor* effect_table = nullptr;
  BlockPool* instance_pool = nullptr;
  ParticlePoolTable pool_table;
  BlockPool* particle_pool = nullptr;
  BlockPool* effects = nullptr;
  BlockPool* emitter_descriptors = nullptr;
  uint8_t disabled = 0;
  uint8_t second_flag = 0;
  // Particles the running emission pass may still start.
  int32_t spawn_budget = PARTICLE_SPAWN_BUDGET;
};

template <typename Fn>
void ParticleManager::for_each_descriptor(Fn fn) {
  for (int32_t i = 0; i < emitter_count; ++i) fn(emitter_table[i]);
  if (emitter_descriptors)
    for (void* b = emitter_descriptors->first(); b; b = emitter_descriptors->next(b))
      if (auto* d = *static_cast<ParticleEmitterDescriptor**>(b)) fn(*d);
}
