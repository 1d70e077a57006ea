#pragma once
// Writer of particle emitter records (".vfx") and dictionaries (".dvfx"),
// byte by byte at the record offsets, little-endian.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace assetkit {

constexpr std::uint32_t VFX_EMITTER_SIZE = 528;
constexpr std::uint32_t VFX_EFFECT_SIZE = 104;

// Offsets in an emitter record.
namespace vfx {
constexpr std::uint32_t ACCELERATION = 0, TURBULENCE_AXIS = 16, SPAWN_OFFSET = 32, BOX_EXTENTS = 48,
                        DIRECTION = 64, COLOUR_SPREAD = 80, SIZE_SPREAD = 96, COLOUR_RAMP = 112,
                        SIZE_RAMP = 176, SPEED = 248, SCATTER = 252, DIRECTED_SPEED = 256,
                        EMISSION_RATE = 260, EMISSION_INTERVAL = 264, SPEED_SPREAD = 268, DRAG = 272,
                        EMITTER_LIFETIME = 276, PARTICLE_LIFETIME = 280, LIFETIME_SPREAD = 284,
                        TURBULENCE = 288, SPIN = 292, SPIN_SPREAD = 296, SHAPE = 304, MAX_PARTICLES = 312,
                        TEXTURE_SLOT = 316, POOL_SLOT = 320, MANAGER_SLOT = 324, SIZE_METRIC = 328,
                        ATTACHED_EFFECT = 332, TEXTURE_NAME = 336, EMITTER_RAMP = 464;
// Within a ramp.
constexpr std::uint32_t RAMP_MID_FRACTION = 0, RAMP_START = 16, RAMP_MID = 32, RAMP_END = 48;
}  // namespace vfx

using Vec4 = std::array<float, 4>;

class EmitterRecord {
 public:
  EmitterRecord() { bytes.fill(0); }
  EmitterRecord& f32(std::uint32_t offset, float v);
  EmitterRecord& u32(std::uint32_t offset, std::uint32_t v);
  EmitterRecord& v4(std::uint32_t offset, const Vec4& v);
  EmitterRecord& ramp(std::uint32_t offset, float mid_fraction, const Vec4& start, const Vec4& mid,
                      const Vec4& end);
  EmitterRecord& texture(const std::string& name);  // at most 127 characters kept
  std::array<std::uint8_t, VFX_EMITTER_SIZE> bytes;
};

struct EffectRecord {
  std::uint32_t key = 0;
  std::int32_t emitter_count = 0;
  std::array<std::uint32_t, 8> indices{};
  std::string name;
};

std::vector<std::uint8_t> effect_bytes(const EffectRecord& e);

// Header (counts, 528, 104), the emitter records, the effect records. The
// header's sizes may be overridden to make damaged files.
std::vector<std::uint8_t> dictionary_bytes(const std::vector<EmitterRecord>& emitters,
                                           const std::vector<EffectRecord>& effects,
                                           std::uint32_t emitter_size = VFX_EMITTER_SIZE,
                                           std::uint32_t effect_size = VFX_EFFECT_SIZE);

// The one file writer of the kit, built with materials_writer.cpp.
bool write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace assetkit
