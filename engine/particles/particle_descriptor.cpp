/*
 * Turns particle emitter and effect descriptors into fixed-layout little-endian records and back,
 * and draws the randomised key values and rates of change that a ramp describes. Saving by name
 * builds a path, opens the file, encodes into a stack buffer and writes it whole; loading runs the
 * same path backwards and decodes only after a full read. Encoder and decoder hold the layout as
 * matching literal offsets, so a change to one needs the same change in the other. Sampling
 * consumes the engine's shared random generator, which makes the order of calls part of the
 * result.
 */
#include "engine/particles/particle_descriptor.h"

#include <cmath>
#include <cstring>

#include "engine/file/file.h"
#include "engine/file/file_system.h"
#include "engine/math/random.h"
#include "engine/render/texture.h"
#include "engine/system/base/engine.h"
#include "engine/util/byte_order.h"

namespace {

void put_v4(uint8_t* p, const Vector4& v) {
  write_le_f32(p, v.x);
  write_le_f32(p + 4, v.y);
  write_le_f32(p + 8, v.z);
  write_le_f32(p + 12, v.w);
}
Vector4 get_v4(const uint8_t* p) {
  return Vector4(read_le_f32(p), read_le_f32(p + 4), read_le_f32(p + 8), read_le_f32(p + 12));
}
// A ramp takes 64 bytes: the fraction at 0, three reserved words at 4 to 15, then the keys at 16,
// 32 and 48. The reserved words are carried through so that a loaded record can be written back
// with them intact.
void put_ramp(uint8_t* p, const ParticleRamp& r) {
  write_le_f32(p, r.mid_fraction);
  for (int i = 0; i < 3; ++i) write_le32(p + 4 + 4 * i, r.reserved[i]);
  put_v4(p + 16, r.start);
  put_v4(p + 32, r.mid);
  put_v4(p + 48, r.end);
}
ParticleRamp get_ramp(const uint8_t* p) {
  ParticleRamp r;
  r.mid_fraction = read_le_f32(p);
  for (int i = 0; i < 3; ++i) r.reserved[i] = read_le32(p + 4 + 4 * i);
  r.start = get_v4(p + 16);
  r.mid = get_v4(p + 32);
  r.end = get_v4(p + 48);
  return r;
}

// Each component moves by -spread + 2 * spread * u: key 10, spread 2 and u 0.75 give 11. The four
// draws are made even when the spread is zero, so a call advances the generator alike for any
// spread.
Vector4 sample(const Vector4& key, const Vector4& spread, float lo, float hi) {
  Vector4 out = key;
  // Component order of the draws: z, y, x, w.
  float u[4];
  random_unit4(u);
  out.z += -spread.z + 2.0f * spread.z * u[0];
  out.y += -spread.y + 2.0f * spread.y * u[1];
  out.x += -spread.x + 2.0f * spread.x * u[2];
  out.w += -spread.w + 2.0f * spread.w * u[3];
  // Vector4::clamp, inline.
  const auto clamp = [lo, hi](float c) { return c > hi ? hi : c < lo ? lo : c; };
  return Vector4(clamp(out.x), clamp(out.y), clamp(out.z), clamp(out.w));
}

// Change per unit of time: going from 1 to 4 over 1.5 gives 2. The guard keeps a zero-length
// segment, such as mid_fraction 0 or 1, from dividing by zero.
void rate(Vector4& out, const Vector4& to, const Vector4& from, float time) {
  if (time == 0.0f || !std::isfinite(time)) {
    out = Vector4(0, 0, 0, 0);
    return;
  }
  out.x = (to.x - from.x) / time;
  out.y = (to.y - from.y) / time;
  out.z = (to.z - from.z) / time;
  out.w = (to.w - from.w) / time;
}

// The scan stops at index 1, so a leading dot is never taken as the start of an extension:
// "smoke.tga" becomes "smoke.vfx", but ".tga" becomes ".tga.vfx". A null name counts as empty and
// yields the bare extension. The buffers must not overlap, because the name is copied with memcpy.
void make_name(char* out, const char* name, const char* ext) {
  if (!out) return;
  if (!name) name = "";
  const size_t ext_len = std::strlen(ext);
  size_t len = std::strlen(name);
  size_t cut = len;
  for (size_t i = len; i > 1; --i)
    if (name[i - 1] == '.') {
      cut = i - 1;
      break;
    }
  // Leaves room for the extension and its terminator: with ".vfx" at most 1019 characters of the
  // name survive, 1019 + 4 + 1 = 1024.
  if (cut + ext_len + 1 > PARTICLE_NAME_BUFFER) cut = PARTICLE_NAME_BUFFER - ext_len - 1;
  std::memcpy(out, name, cut);
  std::memcpy(out + cut, ext, ext_len + 1);
}

}  // namespace


Vector4 ParticleRamp::sample_start(const Vector4& s, float lo, float hi) const {
  return sample(start, s, lo, hi);
}
Vector4 ParticleRamp::sample_mid(const Vector4& s, float lo, float hi) const {
  return sample(mid, s, lo, hi);
}
Vector4 ParticleRamp::sample_end(const Vector4& s, float lo, float hi) const {
  return sample(end, s, lo, hi);
}

// The mid key is drawn before the start key; swapping the two lines would hand them each other's
// random values. With lifetime 4 and mid_fraction 0.25 the divisor is 1.
void ParticleRamp::rate_to_mid(Vector4& out, float lifetime, const Vector4& s, float lo, float hi) const {
  Vector4 m = sample_mid(s, lo, hi);
  Vector4 a = sample_start(s, lo, hi);
  rate(out, m, a, lifetime * mid_fraction);
}

// Draws the end key first, then a fresh mid key, not the one rate_to_mid drew. With lifetime 4 and
// mid_fraction 0.25 the divisor is 3.
void ParticleRamp::rate_to_end(Vector4& out, float lifetime, const Vector4& s, float lo, float hi) const {
  Vector4 e = sample_end(s, lo, hi);
  Vector4 m = sample_mid(s, lo, hi);
  rate(out, e, m, (1.0f - mid_fraction) * lifetime);
}

ParticleEmitterDescriptor::ParticleEmitterDescriptor() = default;
// Only the base is copied, so texture starts null, while the pool and manager pointers are shared
// with the source.
ParticleEmitterDescriptor::ParticleEmitterDescriptor(const ParticleEmitterDescriptor& other)
    : ParticleEmitterFields(other) {}
ParticleEmitterDescriptor::ParticleEmitterDescriptor(ParticleEmitterDescriptor&&) noexcept = default;
ParticleEmitterDescriptor& ParticleEmitterDescriptor::operator=(ParticleEmitterDescriptor&&) noexcept =
    default;
// Defined here, where texture.h is included: unique_ptr needs the complete Texture type to delete
// it, and the header only declares it.
ParticleEmitterDescriptor::~ParticleEmitterDescriptor() = default;

ParticleEmitterDescriptor& ParticleEmitterDescriptor::operator=(const ParticleEmitterDescriptor& other) {
  // Without this test, assigning a descriptor to itself would delete its own texture.
  if (this == &other) return *this;
  ParticleEmitterFields::operator=(other);
  texture.reset();
  return *this;
}

// Scales in place, so it must run once per loaded set of keys: 128 becomes 0.5, and a second call
// would make it 1/512.
void ParticleEmitterDescriptor::prepare() {
  const float k = 1.0f / 256.0f;
  for (Vector4* v : {&size_ramp.start, &size_ramp.mid, &size_ramp.end}) {
    v->x *= k;
    v->y *= k;
    v->z *= k;
    v->w *= k;
  }
}

// Keeps the interval the reciprocal of the rate (20 gives 0.05). Both are stored in the record, so
// writing emission_rate directly would leave them disagreeing.
void ParticleEmitterDescriptor::set_emission_rate(float r) {
  emission_rate = r;
  emission_interval = 1.0f / r;
}

void encode_emitter_record(const ParticleEmitterDescriptor& d, uint8_t* out) {
  std::memset(out, 0, EMITTER_RECORD_SIZE);
  put_v4(out + 0, d.acceleration);
  put_v4(out + 16, d.turbulence_axis);
  put_v4(out + 32, d.spawn_offset);
  put_v4(out + 48, d.box_extents);
  put_v4(out + 64, d.direction);
  put_v4(out + 80, d.colour_spread);
  put_v4(out + 96, d.size_spread);
  put_ramp(out + 112, d.colour_ramp);
  put_ramp(out + 176, d.size_ramp);
  write_le32(out + 240, d.reserved_240);
  write_le32(out + 244, d.reserved_244);
  // Thirteen consecutive floats fill bytes 248 to 299. The decoder lists the same fields in the
  // same order, and the two lists must stay in step.
  const float f[13] = {
      d.speed,        d.scatter, d.directed_speed,   d.emission_rate,     d.emission_interval,
      d.speed_spread, d.drag,    d.emitter_lifetime, d.particle_lifetime, d.lifetime_spread,
      d.turbulence,   d.spin,    d.spin_spread};
  for (int i = 0; i < 13; ++i) write_le_f32(out + 248 + 4 * i, f[i]);
  write_le32(out + 300, d.reserved_300);
  write_le32(out + 304, d.shape);
  write_le32(out + 308, d.reserved_308);
  write_le32(out + 312, static_cast<uint32_t>(d.max_particles));
  // 316, 320, 324: the pointer slots stay 0.
  write_le_f32(out + 328, d.size_metric);
  write_le32(out + 332, d.attached_effect);
  std::memcpy(out + 336, d.texture_name, 128);
  put_ramp(out + 464, d.emitter_ramp);
}

void decode_emitter_record(const uint8_t* in, ParticleEmitterDescriptor& d) {
  // Resets everything first: a texture the descriptor owned is deleted, and the pool and manager
  // pointers become null, since the record supplies none of them.
  d = ParticleEmitterDescriptor();
  d.acceleration = get_v4(in + 0);
  d.turbulence_axis = get_v4(in + 16);
  d.spawn_offset = get_v4(in + 32);
  d.box_extents = get_v4(in + 48);
  d.direction = get_v4(in + 64);
  d.colour_spread = get_v4(in + 80);
  d.size_spread = get_v4(in + 96);
  d.colour_ramp = get_ramp(in + 112);
  d.size_ramp = get_ramp(in + 176);
  d.reserved_240 = read_le32(in + 240);
  d.reserved_244 = read_le32(in + 244);
  float* f[13] = {
      &d.speed,        &d.scatter, &d.directed_speed,   &d.emission_rate,     &d.emission_interval,
      &d.speed_spread, &d.drag,    &d.emitter_lifetime, &d.particle_lifetime, &d.lifetime_spread,
      &d.turbulence,   &d.spin,    &d.spin_spread};
  for (int i = 0; i < 13; ++i) *f[i] = read_le_f32(in + 248 + 4 * i);
  d.reserved_300 = read_le32(in + 300);
  d.shape = read_le32(in + 304);
  d.reserved_308 = read_le32(in + 308);
  d.max_particles = static_cast<int32_t>(read_le32(in + 312));
  d.size_metric = read_le_f32(in + 328);
  d.attached_effect = read_le32(in + 332);
  std::memcpy(d.texture_name, in + 336, 128);
  // A name filling all 128 bytes loses its last one to the terminator.
  d.texture_name[127] = 0;
  d.emitter_ramp = get_ramp(in + 464);
}

void encode_effect_record(uint32_t key, int32_t count, const uint32_t indices[8], const char* name,
                          uint8_t* out) {
  std::memset(out, 0, EFFECT_RECORD_SIZE);
  write_le32(out, key);
  write_le32(out + 4, static_cast<uint32_t>(count));
  for (int i = 0; i < 8; ++i) write_le32(out + 8 + 4 * i, indices[i]);
  // A name of 64 or more characters fills the field with no terminator, and the decoder then keeps
  // 63 of them. Shorter names are padded by the zeros set above, as is a null one.
  if (name) std::memcpy(out + 40, name, strnlen(name, 64));
}

void decode_effect_record(const uint8_t* in, uint32_t* key, int32_t* count, uint32_t indices[8],
                          char name[64]) {
  *key = read_le32(in);
  *count = static_cast<int32_t>(read_le32(in + 4));
  for (int i = 0; i < 8; ++i) indices[i] = read_le32(in + 8 + 4 * i);
  std::memcpy(name, in + 40, 64);
  name[63] = 0;
}

void make_dvfx_name(char* out, const char* name) { make_name(out, name, ".dvfx"); }
void make_vfx_name(char* out, const char* name) { make_name(out, name, ".vfx"); }

bool ParticleEmitterDescriptor::save(File& file) const {
  uint8_t rec[EMITTER_RECORD_SIZE];
  encode_emitter_record(*this, rec);
  return file.write(rec, EMITTER_RECORD_SIZE) == EMITTER_RECORD_SIZE;
}

bool ParticleEmitterDescriptor::load(File& file) {
  uint8_t rec[EMITTER_RECORD_SIZE];
  // Reading into a local buffer first is what leaves the descriptor, texture included, untouched
  // on a short read.
  if (file.read(rec, EMITTER_RECORD_SIZE) != EMITTER_RECORD_SIZE) return false;
  decode_emitter_record(rec, *this);
  return true;
}

bool ParticleEmitterDescriptor::save(const char* name) const {
  if (!Engine::file_system) return false;
  char path[PARTICLE_NAME_BUFFER];
  make_vfx_name(path, name);
  File* f = Engine::file_system->open(path, "wb");
  if (!f) return false;
  // The result is held in ok so that the file is closed whether or not the write succeeded.
  bool ok = save(*f);
  Engine::file_system->close(f);
  return ok;
}

bool ParticleEmitterDescriptor::load(const char* name) {
  if (!Engine::file_system) return false;
  char path[PARTICLE_NAME_BUFFER];
  make_vfx_name(path, name);
  File* f = Engine::file_system->open(path, "rb");
  if (!f) return false;
  bool ok = load(*f);
  Engine::file_system->close(f);
  return ok;
}
