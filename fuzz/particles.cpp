// The particle dictionary reader on damaged files; a dictionary it accepts
// is run through the manager for a few steps and must write back and read
// again.
#include <cstring>
#include <vector>

#include "engine/file/file.h"
#include "engine/memory/block_pool.h"
#include "engine/particles/particle_manager.h"
#include "fuzz/fuzz_input.h"
#include "tools/assetkit/particle_writer.h"

namespace {

// Two emitters and two effects: the first effect lists emitters 0 and 1, the second only emitter
// 1.
std::vector<std::uint8_t> valid_dictionary() {
  namespace vfx = assetkit::vfx;
  assetkit::EmitterRecord a, b;
  a.f32(vfx::EMISSION_INTERVAL, 0.1f)
      .f32(vfx::EMITTER_LIFETIME, 0.5f)
      .f32(vfx::PARTICLE_LIFETIME, 0.3f)
      .f32(vfx::SPEED, 1.0f)
      .f32(vfx::TURBULENCE, 2.0f)
      .f32(vfx::DRAG, 0.9f)
      .u32(vfx::ATTACHED_EFFECT, 2)
      .ramp(vfx::SIZE_RAMP, 0.5f, {256, 256, 0, 0}, {512, 512, 0, 0}, {0, 0, 0, 0})
      .texture("dust.tga");
  // b starts as a copy of a, so it keeps the texture, ramp and lifetimes and differs only in the
  // three values set next.
  b = a;
  b.u32(vfx::SHAPE, 2).u32(vfx::ATTACHED_EFFECT, 0).u32(vfx::MAX_PARTICLES, 5);
  return assetkit::dictionary_bytes(
      {a, b}, {assetkit::EffectRecord{1, 2, {0, 1}, "one"}, assetkit::EffectRecord{2, 1, {1}, "two"}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> valid = valid_dictionary();
  const std::vector<std::uint8_t> bytes = fuzz_file_bytes(data, size, valid);
  ParticleManager m;
  if (!m.read_dictionary(bytes.data(), bytes.size())) {
    // A refused dictionary must leave both counts at 0, so that nothing half-read looks usable.
    if (m.emitter_count || m.effect_count) __builtin_trap();
    return 0;
  }
  // What init does for dictionary descriptors, without textures.
  // The manager owns these pools as it owns those init makes.
  for (int32_t i = 0; i < m.emitter_count; ++i) {
    // The pool and the back pointer are in place before prepare runs on the descriptor.
    m.emitter_table[i].emitter_pool = new BlockPool(PARTICLE_EMITTER_BLOCK_SIZE, 16, 16, nullptr);
    m.emitter_table[i].manager = &m;
    m.emitter_table[i].prepare();
  }
  // The same pool is both the manager's particle_pool and the parent handed to pool_table, so the
  // two must be set together.
  auto* parent = new BlockPool(static_cast<int32_t>(sizeof(Particle)), 16, 16, nullptr);
  m.particle_pool = parent;
  m.pool_table.create(parent);
  m.instance_pool = new BlockPool(static_cast<int32_t>(sizeof(ParticleEffectInstance)), 16, 16, nullptr);
  // At most four effects are spawned, which bounds the work however many the dictionary holds.
  for (int32_t i = 0; i < m.effect_count && i < 4; ++i) m.spawn_effect_at(i, Vector4(0, 0, 0, 0));
  // Five steps of 0.05 and, fourth, one of 5.0. That long step exceeds the undamaged emitter
  // lifetime of 0.5 and particle lifetime of 0.3, so expiry is reached as well as ordinary motion.
  for (int step = 0; step < 6; ++step) m.update(step == 3 ? 5.0f : 0.05f);
  for (int32_t i = 0; i < m.effect_count; ++i)
    for (int32_t k = 0; k < m.effect_table[i].emitter_count; ++k)
      if (!m.effect_table[i].emitters[k]) __builtin_trap();

  // Collects written bytes in memory. Writes are appended in call order and seek moves nothing, so
  // this suits only a writer that runs straight from start to end.
  struct Sink : File {
    bool open(const char*, const char*) override { return true; }
    void close() override {}
    std::uint32_t read(void*, std::uint32_t) override { return 0; }
    std::uint32_t write(const void* p, std::uint32_t n) override {
      out.insert(out.end(), static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
      return n;
    }
    std::int32_t seek(int, std::int32_t) override { return 0; }
    std::vector<std::uint8_t> out;
  } sink;
  m.write_dictionary(sink);
  ParticleManager again;
  if (!again.read_dictionary(sink.out.data(), sink.out.size())) __builtin_trap();
  // The round trip compares the counts, not the contents of the records.
  if (again.emitter_count != m.emitter_count || again.effect_count != m.effect_count) __builtin_trap();
  m.deinit();
  return 0;
}
