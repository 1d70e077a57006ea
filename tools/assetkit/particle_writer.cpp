/*
 * Builds emitter records by patching little-endian words into a fixed zero-filled buffer, and
 * joins finished records into a dictionary. The setters return the record so calls can be chained;
 * floats, vectors and ramps all end in the bounds check of u32. Later calls overwrite earlier ones
 * at the same offset, and bytes not set stay zero.
 */
#include "tools/assetkit/particle_writer.h"

#include <cstring>

#include "engine/util/byte_writer.h"

namespace assetkit {

namespace {

void put(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

// The last word that fits starts at 524. One at 525 is dropped without an error and the chain goes
// on.
EmitterRecord& EmitterRecord::u32(std::uint32_t offset, std::uint32_t v) {
  if (offset + 4 <= VFX_EMITTER_SIZE) put(bytes.data() + offset, v);
  return *this;
}

// The bit pattern is copied, not the value converted: 1.0f becomes 0x3F800000, stored as 00 00 80
// 3F.
EmitterRecord& EmitterRecord::f32(std::uint32_t offset, float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  return u32(offset, u);
}

EmitterRecord& EmitterRecord::v4(std::uint32_t offset, const Vec4& v) {
  for (std::uint32_t i = 0; i < 4; ++i) f32(offset + 4 * i, v[i]);
  return *this;
}

// A ramp spans 64 bytes, and the 12 between the fraction and the start vector are left as they
// were.
EmitterRecord& EmitterRecord::ramp(std::uint32_t offset, float mid_fraction, const Vec4& start,
                                   const Vec4& mid, const Vec4& end) {
  f32(offset + vfx::RAMP_MID_FRACTION, mid_fraction);
  v4(offset + vfx::RAMP_START, start);
  v4(offset + vfx::RAMP_MID, mid);
  return v4(offset + vfx::RAMP_END, end);
}

EmitterRecord& EmitterRecord::texture(const std::string& name) {
  // Clearing the whole field first keeps the tail of a longer earlier name from showing after a
  // shorter one.
  std::memset(bytes.data() + vfx::TEXTURE_NAME, 0, 128);
  std::memcpy(bytes.data() + vfx::TEXTURE_NAME, name.data(), name.size() < 127 ? name.size() : 127);
  return *this;
}

// The fields add up to VFX_EFFECT_SIZE: 4 + 4 + 32 + 64 = 104. The emitter count is written as
// given and is not checked against the eight indices, which are all stored.
std::vector<std::uint8_t> effect_bytes(const EffectRecord& e) {
  std::vector<std::uint8_t> out;
  LittleEndianWriter w(out);
  w.u32(e.key);
  w.s32(e.emitter_count);
  for (std::uint32_t i : e.indices) w.u32(i);
  w.name(e.name.substr(0, 63), 64);
  return out;
}

// The two size arguments change only the header words; the records keep their real length.
std::vector<std::uint8_t> dictionary_bytes(const std::vector<EmitterRecord>& emitters,
                                           const std::vector<EffectRecord>& effects,
                                           std::uint32_t emitter_size, std::uint32_t effect_size) {
  std::vector<std::uint8_t> out;
  LittleEndianWriter w(out);
  w.u32(static_cast<std::uint32_t>(emitters.size()));
  w.u32(emitter_size);
  w.u32(static_cast<std::uint32_t>(effects.size()));
  w.u32(effect_size);
  for (const auto& e : emitters) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
  for (const auto& e : effects) {
    auto b = effect_bytes(e);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

}  // namespace assetkit
