// Particle update and emission: a field of dust emitters such as a race
// keeps alive, stepped at 60 frames a second.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/math/random.h"
#include "engine/memory/block_pool.h"
#include "engine/particles/particle_manager.h"

namespace {

void BM_ParticleUpdate(benchmark::State& state) {
  random_seed(42);
  ParticleManager m;
  m.init();
  BlockPool pool(PARTICLE_EMITTER_BLOCK_SIZE, 16, 16, nullptr);
  ParticleEmitterDescriptor d;
  d.emitter_pool = &pool;
  d.manager = &m;
  d.set_emission_rate(60.0f);
  d.emitter_lifetime = 0.0f;  // lives until destroyed
  d.particle_lifetime = 1.5f;
  d.lifetime_spread = 0.3f;
  d.speed = 1.0f;
  d.speed_spread = 0.5f;
  d.scatter = 0.5f;
  d.direction = Vector4(0, 0, 1, 0);
  d.acceleration = Vector4(0, 0, -1, 0.2f);
  d.turbulence = 1.0f;
  d.turbulence_axis = Vector4(0, 0, 1, 0);
  d.drag = 0.95f;
  d.colour_spread = Vector4(0.05f, 0.05f, 0.05f, 0.05f);
  d.colour_ramp.mid_fraction = 0.3f;
  d.colour_ramp.start = Vector4(0.5f, 0.45f, 0.4f, 0.0f);
  d.colour_ramp.mid = Vector4(0.5f, 0.45f, 0.4f, 0.3f);
  d.size_ramp.mid_fraction = 0.5f;
  d.size_ramp.start = Vector4(0.2f, 0.2f, 0, 0);
  d.size_ramp.mid = Vector4(0.5f, 0.5f, 0, 0);
  d.size_ramp.end = Vector4(0.8f, 0.8f, 0, 0);
  m.add_emitter(&d);
  const int emitters = static_cast<int>(state.range(0));
  for (int i = 0; i < emitters; ++i) m.spawn_emitter(&d, Vector4(float(i), 0, 0, 0));
  for (int i = 0; i < 120; ++i) m.update(1.0f / 60);  // warm: steady particle count
  for (auto _ : state) m.update(1.0f / 60);
  state.counters["particles"] = m.particles_updated;
  state.counters["ns_per_particle"] =
      benchmark::Counter(static_cast<double>(m.particles_updated) * 1e-9,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  m.deinit();
}
BENCHMARK(BM_ParticleUpdate)->Arg(8)->Arg(64)->Arg(256);

// Frames of emitters whose interval is damaged to almost nothing, without a
// particle limit, beside the dust field: the argument is the particles'
// lifetime in milliseconds (1: all of them are replaced every frame).
void BM_DamagedEmitterFrame(benchmark::State& state) {
  random_seed(42);
  ParticleManager m;
  m.init();
  BlockPool pool(PARTICLE_EMITTER_BLOCK_SIZE, 16, 16, nullptr);
  ParticleEmitterDescriptor d;
  d.emitter_pool = &pool;
  d.manager = &m;
  d.emission_interval = 3e-22f;
  d.emitter_lifetime = 0.0f;
  d.particle_lifetime = static_cast<float>(state.range(0)) / 1000.0f;
  d.speed = 1.0f;
  d.drag = 1.0f;
  d.colour_ramp.mid_fraction = 0.3f;
  d.size_ramp.mid_fraction = 0.5f;
  m.add_emitter(&d);
  for (int i = 0; i < 4; ++i) m.spawn_emitter(&d, Vector4(float(i), 0, 0, 0));
  for (int i = 0; i < 30; ++i) m.update(1.0f / 60);
  for (auto _ : state) m.update(1.0f / 60);
  state.counters["particles"] = m.particles_updated;
  m.deinit();
}
BENCHMARK(BM_DamagedEmitterFrame)->Arg(1)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
