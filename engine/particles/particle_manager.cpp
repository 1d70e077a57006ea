#include "engine/particles/particle_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/file/file.h"
#include "engine/math/math_util.h"
#include "engine/math/random.h"
#include "engine/memory/block_pool.h"
#include "engine/platform/console.h"
#include "engine/platform/host_path.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/pcgl/plt_texture.h"
#include "engine/render/texture.h"
#include "engine/system/base/engine.h"

namespace {

constexpr uint32_t FLAG_COLOUR_END = 1u;
constexpr uint32_t FLAG_SIZE_END = 2u;
constexpr float TURBULENCE_FACTOR = 150.0f;
constexpr float TURBULENCE_ANGLE_SCALE = 0.005f;
constexpr float DRAG_RATE = 60.0f;

const Vector4 NO_SPREAD(0, 0, 0, 0);

// A File over a host file opened straight from the current folder.
class HostFile : public File {
 public:
  ~HostFile() override { close(); }
  bool open(const char* name, const char* mode) override {
    close();
    if (!name || !mode) return false;
    handle_ = std::fopen(plt::host_path(name).c_str(), mode);
    return handle_ != nullptr;
  }
  void close() override {
    if (handle_) std::fclose(handle_);
    handle_ = nullptr;
  }
  uint32_t read(void* b, uint32_t n) override {
    return handle_ && b ? static_cast<uint32_t>(std::fread(b, 1, n, handle_)) : 0;
  }
  uint32_t write(const void* b, uint32_t n) override {
    return handle_ && b ? static_cast<uint32_t>(std::fwrite(b, 1, n, handle_)) : 0;
  }
  int32_t seek(int whence, int32_t offset) override {
    if (!handle_) return -1;
    std::fseek(handle_, offset, whence);
    return static_cast<int32_t>(std::ftell(handle_));
  }
  bool is_open() override { return handle_ != nullptr; }

 private:
  std::FILE* handle_ = nullptr;
};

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

// trunc(c x 255), low 8 bits; a colour that is not a number draws as 0.
uint32_t colour_byte(float c) {
  const float v = std::trunc(c * 255.0f);
  if (!(v >= -2147483648.0f && v < 2147483648.0f)) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFu;
}

}  // namespace

// Emitters.

bool ParticleEmitter::init(ParticleEmitterDescriptor* d, const Vector4& spawn) {
  position.set(spawn.x + d->spawn_offset.x, spawn.y + d->spawn_offset.y, spawn.z + d->spawn_offset.z,
               spawn.w + d->spawn_offset.w);
  previous_position = position;
  direction = d->direction;
  direction.w = 0.0f;
  emission_timer = d->emission_interval;
  life = d->emitter_lifetime;
  orientation = nullptr;
  descriptor = d;
  dead = 0;
  particle_count = 0;
  flags = 0;
  owner = nullptr;
  ParticleManager* m = d->manager;
  particle_pool = m ? m->pool_table.acquire() : nullptr;
  if (!particle_pool) return false;
  d->emitter_ramp.rate_to_mid(colour_rate, d->emitter_lifetime, d->colour_spread, 0.0f, 127.0f);
  colour = d->emitter_ramp.sample_start(d->colour_spread, 0.0f, 127.0f);
  return true;
}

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

void ParticleEmitter::destroy() {
  ParticleManager* m = descriptor ? descriptor->manager : nullptr;
  if (particle_pool) {
    // Effects riding on the particles end with them.
    if (m)
      for (void* b = particle_pool->first(); b; b = particle_pool->next(b)) {
        auto* p = static_cast<Particle*>(b);
        if (p->effect) m->free_effect_instance(p->effect);
        p->effect = nullptr;
      }
    if (m) m->pool_table.release(particle_pool);
    particle_pool = nullptr;
  }
  if (owner) owner->forget(this);
  owner = nullptr;
  if (descriptor && descriptor->emitter_pool) descriptor->emitter_pool->free(this);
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

// Effect instances.

void ParticleEffectInstance::set_dead() {
  for (int32_t i = 0; i < count && i < MAX_EFFECT_EMITTERS; ++i)
    if (emitters[i]) emitters[i]->dead = 1;
}

void ParticleEffectInstance::move_to(const Vector4& p) {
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

// The manager.

template <typename Fn>
void ParticleManager::for_each_descriptor(Fn fn) {
  for (int32_t i = 0; i < emitter_count; ++i) fn(emitter_table[i]);
  if (emitter_descriptors)
    for (void* b = emitter_descriptors->first(); b; b = emitter_descriptors->next(b))
      if (auto* d = *static_cast<ParticleEmitterDescriptor**>(b)) fn(*d);
}

ParticleManager::ParticleManager() {
  disabled = 0;
  second_flag = 0;
}

ParticleManager::~ParticleManager() { deinit(); }

void ParticleManager::clear_dictionary() {
  for (int32_t i = 0; i < emitter_count; ++i) {
    ParticleEmitterDescriptor& d = emitter_table[i];
    if (d.emitter_pool) {
      while (void* b = d.emitter_pool->first()) static_cast<ParticleEmitter*>(b)->destroy();
      delete d.emitter_pool;
      d.emitter_pool = nullptr;
    }
    delete d.texture;
    d.texture = nullptr;
  }
  delete[] emitter_table;
  delete[] effect_table;
  emitter_table = nullptr;
  effect_table = nullptr;
  emitter_count = effect_count = 0;
}

void ParticleManager::init() {
  deinit();
  particle_pool = new (std::nothrow)
      BlockPool(static_cast<int32_t>(sizeof(Particle)), 16, PARTICLE_CHUNK_BLOCKS, nullptr);
  if (particle_pool) particle_pool->set_block_limit(PARTICLE_LIMIT);
  pool_table.create(particle_pool);
  instance_pool =
      new (std::nothrow) BlockPool(static_cast<int32_t>(sizeof(ParticleEffectInstance)), 16, 16, nullptr);
  load_dictionary("particles/global.dvfx");
  for (int32_t i = 0; i < emitter_count; ++i) {
    ParticleEmitterDescriptor& d = emitter_table[i];
    char* dot = std::strrchr(d.texture_name, '.');
    if (dot) *dot = 0;
    else d.texture_name[0] = 0;
    d.texture = Engine::renderer ? Engine::renderer->create_texture() : nullptr;
    if (d.texture) d.texture->load(d.texture_name);
    d.emitter_pool = new (std::nothrow) BlockPool(PARTICLE_EMITTER_BLOCK_SIZE, 16, 16, nullptr);
    d.manager = this;
    const ParticleRamp& r = d.size_ramp;
    const float m = r.mid_fraction;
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
  inst->count = std::clamp(fx.emitter_count, 0, MAX_EFFECT_EMITTERS);
  for (auto& slot : inst->emitters) slot = nullptr;
  for (int32_t i = 0; i < inst->count; ++i) {
    ParticleEmitter* e = spawn_emitter(fx.emitters[i], p);
    inst->emitters[i] = e;
    if (e) e->owner = inst;
  }
  return inst;
}

ParticleEffectInstance* ParticleManager::spawn_effect(uint32_t key, const Vector4& p) {
  for (int32_t i = 0; i < effect_count; ++i)
    if (effect_table[i].key == key) return spawn_effect_at(i, p);
  return nullptr;
}

void ParticleManager::free_effect_instance(ParticleEffectInstance* inst) {
  if (!inst || !instance_pool) return;
  for (int32_t i = 0; i < inst->count && i < MAX_EFFECT_EMITTERS; ++i)
    if (ParticleEmitter* e = inst->emitters[i]) {
      e->dead = 1;
      e->owner = nullptr;
    }
  instance_pool->free(inst);
}

void ParticleManager::destroy_effect_instance(ParticleEffectInstance* inst) {
  if (!inst || !instance_pool) return;
  for (int32_t i = 0; i < inst->count && i < MAX_EFFECT_EMITTERS; ++i)
    if (ParticleEmitter* e = inst->emitters[i]) {
      e->owner = nullptr;
      inst->emitters[i] = nullptr;
      e->destroy();
    }
  instance_pool->free(inst);
}

void ParticleManager::sort_effects() {
  if (effect_count > 1)
    std::sort(
        effect_table, effect_table + effect_count,
        [](const ParticleEffectDescriptor& a, const ParticleEffectDescriptor& b) { return a.key < b.key; });
}

ParticleEffectDescriptor* ParticleManager::find_effect(uint32_t key) {
  for (int32_t i = 0; i < effect_count; ++i)
    if (effect_table[i].key == key) return &effect_table[i];
  return nullptr;
}

void ParticleManager::prepare_dictionary() {
  for (int32_t i = 0; i < emitter_count; ++i) emitter_table[i].prepare();
}

// Dictionary files.

void ParticleManager::load_dictionary(const char* name) {
  char path[PARTICLE_NAME_BUFFER];
  make_dvfx_name(path, name);
  HostFile file;
  if (!file.open(path, "rb")) return;
  read_dictionary(file);
  file.close();
}

void ParticleManager::read_dictionary(File& file) {
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  for (;;) {
    uint32_t n = file.read(chunk, sizeof chunk);
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (bytes.size() > (size_t{1} << 31)) break;  // no dictionary is this large
  }
  read_dictionary(bytes.data(), bytes.size());
}

bool ParticleManager::read_dictionary(const uint8_t* bytes, size_t size) {
  clear_dictionary();
  auto fail = [this] {
    clear_dictionary();
    plt::console_write("failed to read the particle descriptor dictionary\n");
    return false;
  };
  if (!bytes || size < DICTIONARY_HEADER_SIZE) return fail();
  auto u32 = [bytes](size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
  };
  ParticleDictionaryHeader h;
  h.emitterDescriptorCount = u32(0);
  h.emitterDescriptorSize = u32(4);
  h.effectDescriptorCount = u32(8);
  h.effectDescriptorSize = u32(12);
  if (h.emitterDescriptorSize != EMITTER_RECORD_SIZE || h.effectDescriptorSize != EFFECT_RECORD_SIZE) {
    plt::console_printf("header.emitterDescriptorSize (%d), sizeof(ParticleEmitterDescriptor) (%d)\n",
                        static_cast<int>(h.emitterDescriptorSize), static_cast<int>(EMITTER_RECORD_SIZE));
    plt::console_printf("header.effectDescriptorSize (%d), sizeof(ParticleEffectDescriptor) (%d)\n",
                        static_cast<int>(h.effectDescriptorSize), static_cast<int>(EFFECT_RECORD_SIZE));
    plt::console_write("failed to read the particle descriptor dictionary\n");
    return false;
  }
  const uint64_t emitter_bytes = uint64_t{h.emitterDescriptorCount} * EMITTER_RECORD_SIZE;
  const uint64_t effect_bytes = uint64_t{h.effectDescriptorCount} * EFFECT_RECORD_SIZE;
  // Counts must fit the bytes present (and a signed count).
  if (h.emitterDescriptorCount > INT32_MAX || h.effectDescriptorCount > INT32_MAX ||
      DICTIONARY_HEADER_SIZE + emitter_bytes + effect_bytes > size)
    return fail();

  const int32_t ne = static_cast<int32_t>(h.emitterDescriptorCount);
  const int32_t nf = static_cast<int32_t>(h.effectDescriptorCount);
  ParticleEmitterDescriptor* emitters = nullptr;
  ParticleEffectDescriptor* fx = nullptr;
  if (ne > 0) {
    emitters = new (std::nothrow) ParticleEmitterDescriptor[static_cast<size_t>(ne)];
    if (!emitters)
      plt::console_printf("failed to allocate the particle emitter descriptor table (%d bytes)\n",
                          static_cast<int>(emitter_bytes));
  }
  if (nf > 0) {
    fx = new (std::nothrow) ParticleEffectDescriptor[static_cast<size_t>(nf)];
    if (!fx)
      plt::console_printf("failed to allocate the particle effect descriptor table (%d bytes)\n",
                          static_cast<int>(effect_bytes));
  }
  const int32_t have_emitters = emitters ? ne : 0;
  for (int32_t i = 0; i < have_emitters; ++i)
    decode_emitter_record(bytes + DICTIONARY_HEADER_SIZE + size_t(i) * EMITTER_RECORD_SIZE, emitters[i]);
  bool bad = false;
  if (fx) {
    const uint8_t* base = bytes + DICTIONARY_HEADER_SIZE + emitter_bytes;
    for (int32_t i = 0; i < nf && !bad; ++i) {
      uint32_t idx[8];
      ParticleEffectDescriptor& e = fx[i];
      decode_effect_record(base + size_t(i) * EFFECT_RECORD_SIZE, &e.key, &e.emitter_count, idx, e.name);
      if (e.emitter_count < 0 || e.emitter_count > MAX_EFFECT_EMITTERS) bad = true;
      for (int32_t k = 0; k < e.emitter_count && !bad; ++k) {
        // Without an emitter table no index can be resolved.
        if (idx[k] >= static_cast<uint32_t>(have_emitters)) bad = true;
        else e.emitters[k] = &emitters[idx[k]];
      }
    }
  }
  if (bad) {
    delete[] emitters;
    delete[] fx;
    return fail();
  }
  emitter_table = emitters;
  emitter_count = have_emitters;
  effect_table = fx;
  effect_count = fx ? nf : 0;
  return true;
}

bool ParticleManager::write_dictionary(File& file) {
  uint8_t header[DICTIONARY_HEADER_SIZE];
  const uint32_t h[4] = {static_cast<uint32_t>(emitter_count), EMITTER_RECORD_SIZE,
                         static_cast<uint32_t>(effect_count), EFFECT_RECORD_SIZE};
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) header[4 * i + b] = static_cast<uint8_t>(h[i] >> (8 * b));
  bool ok = file.write(header, sizeof header) == sizeof header;
  uint8_t rec[EMITTER_RECORD_SIZE];
  for (int32_t i = 0; i < emitter_count && ok; ++i) {
    encode_emitter_record(emitter_table[i], rec);
    ok = file.write(rec, EMITTER_RECORD_SIZE) == EMITTER_RECORD_SIZE;
  }
  for (int32_t i = 0; i < effect_count && ok; ++i) {
    const ParticleEffectDescriptor& e = effect_table[i];
    uint32_t idx[8] = {};
    for (int32_t k = 0; k < e.emitter_count && k < MAX_EFFECT_EMITTERS; ++k) {
      const ParticleEmitterDescriptor* p = e.emitters[k];
      if (p && p >= emitter_table && p < emitter_table + emitter_count)
        idx[k] = static_cast<uint32_t>(p - emitter_table);
    }
    encode_effect_record(e.key, e.emitter_count, idx, e.name, rec);
    ok = file.write(rec, EFFECT_RECORD_SIZE) == EFFECT_RECORD_SIZE;
  }
  return ok;
}

void ParticleManager::save_dictionary(const char* name) {
  char path[PARTICLE_NAME_BUFFER];
  make_dvfx_name(path, name);
  HostFile file;
  if (!file.open(path, "wb")) return;
  write_dictionary(file);
  file.close();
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

// Drawing.

namespace {

struct RingLock {
  uint8_t* data = nullptr;
};

bool advance_ring(VertexRing& ring, uint8_t** out) {
  ring.position += ring.batch;
  if (ring.position >= ring.capacity) ring.position = 0;
  if (!ring.buffer) return false;
  *out = ring.buffer->lock(size_t{ring.position} * 144, size_t{ring.batch} * 144);
  return *out != nullptr;
}

}  // namespace

void ParticleEmitterDescriptor::render() {
  auto* r = Engine::renderer;
  if (!r || !r->device || !r->vertex_ring || !r->vertex_ring->buffer) return;
  plt::Device& dev = *r->device;
  VertexRing& ring = *r->vertex_ring;
  const Matrix4 v = draw_transform(r->get_matrix(RENDER_MATRIX_CAMERA), Matrix4());
  const Vector4 R(v.m[0][0], v.m[1][0], v.m[2][0], 0.0f);
  const Vector4 U(v.m[0][1], v.m[1][1], v.m[2][1], 0.0f);
  uint8_t* out = nullptr;
  if (!advance_ring(ring, &out)) return;
  uint32_t in_batch = 0;
  const auto* tex = dynamic_cast<PltTexture*>(texture);
  if (emitter_pool)
    for (void* b = emitter_pool->first(); b; b = emitter_pool->next(b)) {
      auto* e = static_cast<ParticleEmitter*>(b);
      dev.set_texture(0, tex ? tex->get_d3d_texture() : nullptr);
      BlockPool* pp = e->particle_pool;
      for (void* pb = pp ? pp->first() : nullptr; pb; pb = pp->next(pb)) {
        const auto* p = static_cast<const Particle*>(pb);
        const float c = std::cos(p->position.w), s = std::sin(p->position.w);
        const float ax = (c * R.x - s * U.x) * p->size.x, ay = (c * R.y - s * U.y) * p->size.x,
                    az = (c * R.z - s * U.z) * p->size.x;
        const float bx = (c * U.x + s * R.x) * p->size.y, by = (c * U.y + s * R.y) * p->size.y,
                    bz = (c * U.z + s * R.z) * p->size.y;
        const uint32_t argb = colour_byte(p->colour.w) << 24 | colour_byte(p->colour.x) << 16 |
                              colour_byte(p->colour.y) << 8 | colour_byte(p->colour.z);
        const float P[3] = {p->position.x, p->position.y, p->position.z};
        // (sign of A, sign of B, u, v) per vertex.
        static const float corner[6][4] = {{-1, 1, 0, 0}, {1, 1, 0, 1},   {-1, -1, 1, 0},
                                           {1, 1, 0, 1},  {-1, -1, 1, 0}, {1, -1, 1, 1}};
        uint8_t* q = out + size_t{in_batch} * 144;
        for (int k = 0; k < 6; ++k) {
          const float xyz[3] = {P[0] + corner[k][0] * ax + corner[k][1] * bx,
                                P[1] + corner[k][0] * ay + corner[k][1] * by,
                                P[2] + corner[k][0] * az + corner[k][1] * bz};
          std::memcpy(q, xyz, 12);
          std::memcpy(q + 12, &argb, 4);
          std::memcpy(q + 16, &corner[k][2], 8);
          q += 24;
        }
        if (++in_batch == ring.batch) {
          ring.buffer->unlock();
          dev.draw_primitive(plt::PT_TRIANGLELIST, ring.position * 6, 2 * ring.batch);
          in_batch = 0;
          if (!advance_ring(ring, &out)) return;
        }
      }
    }
  ring.buffer->unlock();
  if (in_batch) dev.draw_primitive(plt::PT_TRIANGLELIST, ring.position * 6, 2 * in_batch);
}

void ParticleManager::render() {
  auto* r = Engine::renderer;
  if (!r || !r->device || !r->vertex_ring) return;
  plt::Device& d = *r->device;
  using namespace plt;
  d.set_transform(TS_VIEW, device_matrix(draw_transform(r->get_matrix(RENDER_MATRIX_CAMERA), Matrix4())));
  d.set_render_state(RS_ZENABLE, r->get_depth_enabled() ? 1 : 0);
  d.set_texture_stage_state(0, TSS_COLOROP, TOP_MODULATE2X);
  d.set_texture_stage_state(0, TSS_COLORARG1, TA_TEXTURE);
  d.set_texture_stage_state(0, TSS_COLORARG2, TA_DIFFUSE);
  d.set_texture_stage_state(0, TSS_ALPHAOP, TOP_MODULATE2X);
  d.set_texture_stage_state(0, TSS_ALPHAARG1, TA_TEXTURE);
  d.set_texture_stage_state(0, TSS_ALPHAARG2, TA_DIFFUSE);
  d.set_render_state(RS_LIGHTING, 0);
  d.set_render_state(RS_SHADEMODE, SHADE_FLAT);
  d.set_render_state(RS_CULLMODE, CULL_NONE);
  d.set_sampler_state(0, SAMP_ADDRESSU, TADDRESS_CLAMP);
  d.set_sampler_state(0, SAMP_ADDRESSV, TADDRESS_CLAMP);
  d.set_sampler_state(0, SAMP_MAGFILTER, TEXF_LINEAR);
  d.set_sampler_state(0, SAMP_MINFILTER, TEXF_LINEAR);
  d.set_render_state(RS_ZWRITEENABLE, 0);
  d.set_render_state(RS_ALPHABLENDENABLE, 1);
  d.set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
  d.set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
  if (r->device_caps.alpha_cmp_greater_equal) {
    d.set_render_state(RS_ALPHATESTENABLE, 1);
    d.set_render_state(RS_ALPHAREF, 8);
    d.set_render_state(RS_ALPHAFUNC, CMP_GREATEREQUAL);
  }
  d.set_stream_source(r->vertex_ring->buffer.get(), 0, 24);
  d.set_fvf(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
  if (d.begin_scene() != GPU_OK) return;
  for_each_descriptor([](ParticleEmitterDescriptor& e) { e.render(); });
  d.end_scene();
}
