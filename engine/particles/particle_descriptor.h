#pragma once
// Particle emitter and effect descriptors, their 528- and 104-byte file
// records, and the ".vfx" / ".dvfx" name helpers.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/math/random.h"
#include "engine/math/vector4.h"

class BlockPool;
class File;
class ParticleManager;
class Texture;
struct ParticleEmitter;

constexpr uint32_t EMITTER_RECORD_SIZE = 528;
constexpr uint32_t EFFECT_RECORD_SIZE = 104;
constexpr uint32_t DICTIONARY_HEADER_SIZE = 16;
constexpr int32_t MAX_EFFECT_EMITTERS = 8;
constexpr uint32_t PARTICLE_NAME_BUFFER = 1024;

enum ParticleEmitterShape : uint32_t {
  EMITTER_SHAPE_CONE = 0,
  EMITTER_SHAPE_SPHERE = 1,
  EMITTER_SHAPE_BOX = 2
};

// A start-mid-end key set over a lifetime.
struct ParticleRamp {
  float mid_fraction = 0;
  uint32_t reserved[3] = {};
  Vector4 start, mid, end;

  // The key plus a uniform offset in [-spread, +spread) per component
  // (drawn z, y, x, w), then every component clamped to [lo, hi].
  Vector4 sample_start(const Vector4& spread, float lo, float hi) const;
  Vector4 sample_mid(const Vector4& spread, float lo, float hi) const;
  Vector4 sample_end(const Vector4& spread, float lo, float hi) const;
  // (mid - start) / (lifetime x mid_fraction); a zero or non-finite time
  // gives a zero rate.
  void rate_to_mid(Vector4& out, float lifetime, const Vector4& spread, float lo, float hi) const;
  // (end - mid) / ((1 - mid_fraction) x lifetime), guarded the same way.
  void rate_to_end(Vector4& out, float lifetime, const Vector4& spread, float lo, float hi) const;
};

// Every field of an emitter descriptor but the texture it owns.
struct ParticleEmitterFields {
  Vector4 acceleration;
  Vector4 turbulence_axis;
  Vector4 spawn_offset;
  Vector4 box_extents;
  Vector4 direction;
  Vector4 colour_spread;
  Vector4 size_spread;
  ParticleRamp colour_ramp;
  ParticleRamp size_ramp;
  uint32_t reserved_240 = 0;
  uint32_t reserved_244 = 0;
  float speed = 0;
  float scatter = 0;
  float directed_speed = 0;
  float emission_rate = 0;
  float emission_interval = 0;
  float speed_spread = 0;
  float drag = 0;
  float emitter_lifetime = 0;
  float particle_lifetime = 0;
  float lifetime_spread = 0;
  float turbulence = 0;
  float spin = 0;
  float spin_spread = 0;
  uint32_t reserved_300 = 0;
  uint32_t shape = 0;
  uint32_t reserved_308 = 0;
  int32_t max_particles = 0;
  // Run-time slots, with the texture: on file they are stale 32-bit words,
  // written as 0.
  BlockPool* emitter_pool = nullptr;
  ParticleManager* manager = nullptr;
  float size_metric = 0;
  uint32_t attached_effect = 0;
  char texture_name[128] = {};
  ParticleRamp emitter_ramp;
};

class ParticleEmitterDescriptor : public ParticleEmitterFields {
 public:
  ParticleEmitterDescriptor();  // every field zero
  // A copy takes every field but the texture, which keeps its one owner:
  // the copy holds none, and a descriptor copied onto deletes its own.
  ParticleEmitterDescriptor(const ParticleEmitterDescriptor& other);
  ParticleEmitterDescriptor& operator=(const ParticleEmitterDescriptor& other);
  ParticleEmitterDescriptor(ParticleEmitterDescriptor&&) noexcept;
  ParticleEmitterDescriptor& operator=(ParticleEmitterDescriptor&&) noexcept;
  ~ParticleEmitterDescriptor();

  // Size keys (all four components of start, mid and end) times 1/256.
  void prepare();
  void set_emission_rate(float rate);

  // One 528-byte ".vfx" record through the file system; a file that cannot
  // be opened or is short leaves the descriptor unchanged (false).
  bool save(const char* name) const;
  bool load(const char* name);
  bool save(File& file) const;
  bool load(File& file);

  // Run-time passes of the manager over this descriptor's emitters.
  void update(float dt);
  void emit(float dt);
  void render();

  std::unique_ptr<Texture> texture;
};

struct ParticleEffectDescriptor {
  uint32_t key = 0;
  int32_t emitter_count = 0;
  ParticleEmitterDescriptor* emitters[MAX_EFFECT_EMITTERS] = {};
  char name[64] = {};
};

struct ParticleDictionaryHeader {
  uint32_t emitterDescriptorCount = 0;
  uint32_t emitterDescriptorSize = EMITTER_RECORD_SIZE;
  uint32_t effectDescriptorCount = 0;
  uint32_t effectDescriptorSize = EFFECT_RECORD_SIZE;
};

// Field-by-field little-endian codecs of the file records. The emitter
// decoder ignores the pointer slots and terminates the texture name; the
// effect decoder gives the raw emitter indices and terminates the name.
void encode_emitter_record(const ParticleEmitterDescriptor& d, uint8_t out[EMITTER_RECORD_SIZE]);
void decode_emitter_record(const uint8_t in[EMITTER_RECORD_SIZE], ParticleEmitterDescriptor& d);
void encode_effect_record(uint32_t key, int32_t emitter_count, const uint32_t indices[8], const char* name,
                          uint8_t out[EFFECT_RECORD_SIZE]);
void decode_effect_record(const uint8_t in[EFFECT_RECORD_SIZE], uint32_t* key, int32_t* emitter_count,
                          uint32_t indices[8], char name[64]);

// The name with everything from its last '.' (not a leading one) replaced
// by the extension, or the extension appended; out holds 1024 bytes and the
// name is shortened so that the extension always fits.
void make_dvfx_name(char* out, const char* name);
void make_vfx_name(char* out, const char* name);

// A uniform value in [0, 1) from the engine's generator: random_next x 2^-32.
inline float particle_uniform() { return random_unit(); }
