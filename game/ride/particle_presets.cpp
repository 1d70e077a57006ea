/*
 * Fills a fixed table of particle emitter descriptors, gives each a texture and a block pool, and
 * registers it with the particle manager together with an effect that uses it alone. The values
 * are built by copying: one emitter is set in full and its relatives change only what differs, so
 * the order of assignments matters. The particle manager and the renderer must exist before the
 * presets are created, and the textures are dropped separately at release.
 */
#include "game/ride/particle_presets.h"

#include <algorithm>
#include <cstdio>

#include "engine/memory/block_pool.h"
#include "engine/particles/particle_manager.h"
#include "engine/render/render.h"
#include "engine/render/texture.h"
#include "engine/system/base/engine.h"

// The manager is handed the addresses of these entries, and each effect points at the emitter with
// its own index, so both tables need storage that outlasts the function that fills them.
ParticleEmitterDescriptor EFFECT_PRESET_EMITTERS[EFFECT_PRESET_COUNT];
ParticleEffectDescriptor EFFECT_PRESETS[EFFECT_PRESET_COUNT];

namespace {

constexpr std::int32_t PRESET_POOL_BLOCK_SIZE = 112;
constexpr std::int32_t PRESET_POOL_ALIGNMENT = 16;
constexpr std::int32_t PRESET_POOL_BLOCKS_PER_CHUNK = 16;

// The brace lists in fill_presets follow this field order, so a field inserted here shifts their
// values: {50, 75, 100, 1.25f, 1.2f, 100, 0.9f, 0.6f, 10} means sizes 50 to 100, speed 1.25,
// scatter 1.2, rate 100, drag 0.9, particle lifetime 0.6 and 10 particles.
struct Gait {
  float size_start, size_mid, size_end;
  float speed, scatter, rate, drag, particle_lifetime;
  std::int32_t max_particles;
};

void set_sizes(ParticleEmitterDescriptor& d, float start, float mid, float end) {
  d.size_ramp.mid_fraction = 0.5f;
  d.size_ramp.start = Vector4(start, start, 0.0f, 0.0f);
  d.size_ramp.mid = Vector4(mid, mid, 0.0f, 0.0f);
  d.size_ramp.end = Vector4(end, end, 0.0f, 0.0f);
}

void set_gait(ParticleEmitterDescriptor& d, const Gait& g) {
  set_sizes(d, g.size_start, g.size_mid, g.size_end);
  d.speed = g.speed;
  d.scatter = g.scatter;
  d.emission_rate = g.rate;
  // Kept as the inverse of the rate, so 200 gives 0.005; the rate must not be 0.
  d.emission_interval = 1.0f / g.rate;
  d.drag = g.drag;
  d.particle_lifetime = g.particle_lifetime;
  d.max_particles = g.max_particles;
}

void set_colours(ParticleEmitterDescriptor& d, float mid_fraction, const Vector4& start, const Vector4& mid,
                 const Vector4& end) {
  d.colour_ramp.mid_fraction = mid_fraction;
  d.colour_ramp.start = start;
  d.colour_ramp.mid = mid;
  d.colour_ramp.end = end;
}

void fill_presets() {
  ParticleEmitterDescriptor* p = EFFECT_PRESET_EMITTERS;
  // Starts from defaults, which also clears the texture, pool and manager of each entry, so this
  // has to run before create_effect_presets assigns them.
  for (std::uint32_t i = 0; i < EFFECT_PRESET_COUNT; ++i) p[i] = ParticleEmitterDescriptor();

  ParticleEmitterDescriptor& dust = p[PRESET_WALK_DUST];
  dust.shape = EMITTER_SHAPE_CONE;
  dust.direction = Vector4(0.0f, -1.0f, 0.3f, 1.0f);
  dust.colour_spread = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
  set_colours(dust, 0.5f, Vector4(0.5f, 0.5f, 0.5f, 1.0f), Vector4(0.5f, 0.5f, 0.5f, 0.68f),
              Vector4(0.5f, 0.5f, 0.5f, 0.0f));
  dust.speed_spread = 1.0f;
  dust.emitter_lifetime = 0.6f;
  dust.turbulence = 120.0f;
  set_gait(dust, {50, 75, 100, 1.25f, 1.2f, 100, 0.9f, 0.6f, 10});
  // The copy brings over shape, direction, colours and turbulence; set_gait then replaces just the
  // sizes, motion, rate and limits.
  p[PRESET_TROT_DUST] = dust;
  set_gait(p[PRESET_TROT_DUST], {75, 112, 150, 3.0f, 1.25f, 200, 0.8f, 1.0f, 20});
  p[PRESET_GALLOP_DUST] = dust;
  set_gait(p[PRESET_GALLOP_DUST], {100, 150, 200, 3.0f, 1.35f, 300, 0.8f, 1.2f, 30});

  ParticleEmitterDescriptor& grass = p[PRESET_WALK_GRASS];
  // Takes the finished walk dust as its base, so a later change to the dust's direction, speed
  // spread or emitter lifetime reaches the grass presets too.
  grass = dust;
  set_colours(grass, 0.5f, Vector4(0.3f, 0.35f, 0.3f, 0.6f), Vector4(0.3f, 0.35f, 0.3f, 0.35f),
              Vector4(0.3f, 0.35f, 0.3f, 0.0f));
  set_gait(grass, {40, 60, 80, 1.0f, 1.1f, 75, 0.92f, 0.5f, 10});
  p[PRESET_TROT_GRASS] = grass;
  set_gait(p[PRESET_TROT_GRASS], {75, 110, 140, 1.2f, 1.2f, 90, 0.88f, 0.75f, 18});
  p[PRESET_GALLOP_GRASS] = grass;
  set_gait(p[PRESET_GALLOP_GRASS], {95, 140, 180, 1.7f, 1.7f, 110, 0.82f, 0.95f, 25});

  ParticleEmitterDescriptor& glow = p[PRESET_GLOW_FIRST];
  glow.shape = EMITTER_SHAPE_SPHERE;
  glow.acceleration = Vector4(0.0f, 0.0f, -25.0f, 0.0f);
  glow.size_ramp.mid_fraction = 0.5f;
  set_sizes(glow, 45, 38, 24);
  glow.speed = 37.0f;
  glow.emission_rate = 5000.0f;
  glow.emission_interval = 1.0f / 5000.0f;
  glow.speed_spread = 25.0f;
  glow.drag = 0.95f;
  glow.emitter_lifetime = 0.1f;
  glow.turbulence = 120.0f;
  glow.max_particles = 300;
  glow.particle_lifetime = 4.0f;
  // The copies take the glow before its direction and colours are set.
  p[7] = glow;
  p[7].colour_spread = Vector4(0.5f, 0.5f, 0.5f, 1.0f);
  set_colours(p[7], 0.5f, Vector4(0.5f, 0.5f, 0.5f, 1.0f), Vector4(0.5f, 0.5f, 0.5f, 0.78f),
              Vector4(0.5f, 0.5f, 0.5f, 0.0f));
  p[7].particle_lifetime = 5.0f;
  // Copied from the glow and not from p[7], so the colour spread set there does not carry over.
  p[8] = glow;
  set_colours(p[8], 0.5f, Vector4(0.5f, 0.0f, 0.0f, 1.0f), Vector4(0.5f, 0.0f, 0.4f, 0.78f),
              Vector4(0.5f, 0.4f, 0.0f, 0.0f));
  p[8].particle_lifetime = 4.5f;
  p[9] = glow;
  set_colours(p[9], 0.5f, Vector4(0.0f, 0.5f, 0.0f, 1.0f), Vector4(0.0f, 0.5f, 0.0f, 0.78f),
              Vector4(0.5f, 0.5f, 0.0f, 0.0f));
  p[9].particle_lifetime = 4.0f;
  glow.direction = Vector4(0.0f, -1.0f, 0.3f, 1.0f);
  set_colours(glow, 0.3f, Vector4(0.0f, 0.0f, 0.5f, 1.0f), Vector4(0.5f, 0.5f, 0.5f, 0.78f),
              Vector4(0.5f, 0.5f, 0.5f, 0.0f));
}

}  // namespace

// Returns false before changing anything when the manager or the renderer is missing. A texture
// that could not be created does not make it fail.
bool create_effect_presets() {
  ParticleManager* manager = Engine::particles;
  if (manager == nullptr || Engine::renderer == nullptr) return false;
  fill_presets();
  // The pool's blocks hold a whole emitter on this platform.
  const std::int32_t block = std::max(PRESET_POOL_BLOCK_SIZE, PARTICLE_EMITTER_BLOCK_SIZE);
  for (std::uint32_t i = 0; i < EFFECT_PRESET_COUNT; ++i) {
    ParticleEmitterDescriptor& d = EFFECT_PRESET_EMITTERS[i];
    d.texture = Engine::renderer->create_texture();
    d.emitter_pool = new BlockPool(block, PRESET_POOL_ALIGNMENT, PRESET_POOL_BLOCKS_PER_CHUNK, nullptr);
    d.manager = manager;
    // Called once the texture, pool and manager are in place, and before the manager gets the
    // descriptor.
    d.prepare();
    manager->add_emitter(&d);
  }
  for (std::uint32_t i = 0; i < EFFECT_PRESET_COUNT; ++i) {
    // A null texture is skipped here, and its emitter stays registered.
    Texture* t = EFFECT_PRESET_EMITTERS[i].texture.get();
    if (t != nullptr) t->load(i < PRESET_GLOW_FIRST ? "dust" : "yellowglow");
  }
  for (std::uint32_t i = 0; i < EFFECT_PRESET_COUNT; ++i) {
    ParticleEffectDescriptor& e = EFFECT_PRESETS[i];
    e = ParticleEffectDescriptor();
    // The name is the index in decimal, so effect 3 has the name "3", the key 3 and emitter 3.
    std::snprintf(e.name, sizeof e.name, "%u", i);
    e.key = i;
    e.emitter_count = 1;
    e.emitters[0] = &EFFECT_PRESET_EMITTERS[i];
    manager->add_effect(&e);
  }
  return true;
}

// The table is static, so without this the descriptors would hold their textures until the program
// exits. The other fields keep their values.
void release_effect_presets() {
  for (ParticleEmitterDescriptor& d : EFFECT_PRESET_EMITTERS) d.texture.reset();
}
