#pragma once
// The game's particle effects built in code: hoof dust on dirt and grass for
// each gait, and four firework glows.

#include <cstdint>

#include "engine/particles/particle_descriptor.h"

inline constexpr std::uint32_t EFFECT_PRESET_COUNT = 10;
enum EffectPreset : std::uint32_t {
  PRESET_WALK_DUST = 0,
  PRESET_TROT_DUST = 1,
  PRESET_GALLOP_DUST = 2,
  PRESET_WALK_GRASS = 3,
  PRESET_TROT_GRASS = 4,
  PRESET_GALLOP_GRASS = 5,
  PRESET_GLOW_FIRST = 6,  // 6 to 9
  PRESET_GLOW_LAST = 9
};

extern ParticleEmitterDescriptor EFFECT_PRESET_EMITTERS[EFFECT_PRESET_COUNT];
extern ParticleEffectDescriptor EFFECT_PRESETS[EFFECT_PRESET_COUNT];

// Fills the ten presets and registers them with the engine's particle
// manager; false, registering nothing, without a manager or a renderer.
bool create_effect_presets();
// Deletes the presets' textures.
void release_effect_presets();
