#pragma once
// The engine and game services a ridden horse reaches, for the horse's tests
// and the ride benchmark: a game clock the caller steps, a sound manager on a
// silent device with the horse's bank, the particle manager with the game's
// presets and the decal manager. The file system and the renderer come first.

#include <memory>

#include "engine/audio/pcgl/sound_plt.h"
#include "engine/math/random.h"
#include "engine/memory/block_pool.h"
#include "engine/particles/particle_manager.h"
#include "engine/render/decal.h"
#include "engine/system/base/engine.h"
#include "game/game_clock.h"
#include "game/game_context.h"
#include "game/ride/hoof_effects.h"
#include "game/ride/particle_presets.h"

struct RideEngine {
  RideEngine() {
    random_seed(RANDOM_DEFAULT_SEED);
    clock = std::make_unique<GameClock>();
    game_context.clock = clock.get();
    game_context.screen_state = SCREEN_RACE;
    auto own_sound = std::make_unique<PltSoundManager>(plt::AudioDevice::open_silent(22050));
    sound = own_sound.get();
    game_context.sound = std::move(own_sound);
    load_horse_sounds();
    particles = std::make_unique<ParticleManager>();
    particles->init();
    Engine::particles = particles.get();
    presets = create_effect_presets();
    decals = std::make_unique<DecalManager>();
    decals->init();
    Engine::decals = decals.get();
  }
  ~RideEngine() {
    Engine::decals = nullptr;
    decals.reset();
    release_effect_presets();
    Engine::particles = nullptr;
    particles.reset();
    // The manager leaves the presets' emitter pools behind; the next set-up
    // makes new ones.
    for (ParticleEmitterDescriptor& d : EFFECT_PRESET_EMITTERS) {
      delete d.emitter_pool;
      d.emitter_pool = nullptr;
    }
    game_context.sound.reset();
    sound = nullptr;
    game_context.clock = nullptr;
    clock.reset();
  }
  RideEngine(const RideEngine&) = delete;
  RideEngine& operator=(const RideEngine&) = delete;

  std::unique_ptr<GameClock> clock;
  PltSoundManager* sound = nullptr;  // owned by the game context
  std::unique_ptr<ParticleManager> particles;
  std::unique_ptr<DecalManager> decals;
  bool presets = false;
};
