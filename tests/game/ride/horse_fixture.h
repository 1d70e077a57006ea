#pragma once
// The horse's tests: the world fixture plus a fixed game clock, a sound
// manager on a silent device with the horse's bank, the particle and decal
// managers with the game's presets, the horse, and arenas loaded from the
// tree.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/pcgl/sound_plt.h"
#include "engine/math/random.h"
#include "engine/memory/block_pool.h"
#include "engine/particles/particle_manager.h"
#include "engine/render/decal.h"
#include "game/game_clock.h"
#include "game/game_context.h"
#include "game/ride/horse.h"
#include "game/ride/hoof_effects.h"
#include "game/ride/particle_presets.h"
#include "game/ride/scene_set.h"
#include "game/season/rivals.h"
#include "game/season/settings.h"
#include "tests/game/ride/world_fixture.h"

namespace ride_horse_test {

inline constexpr float STEP = 1.0f / 60.0f;

class HorseTest : public ride_world_test::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    random_seed(RANDOM_DEFAULT_SEED);
    settings = Settings{};
    save_data = SaveGameData{};
    rival_field = RivalField{};
    clock = std::make_unique<GameClock>();
    game_context.clock = clock.get();
    game_context.screen_state = SCREEN_RACE;
    sound = std::make_unique<PltSoundManager>(plt::AudioDevice::open_silent(22050));
    game_context.sound = sound.get();
    load_horse_sounds();
    particles = std::make_unique<ParticleManager>();
    particles->init();
    Engine::particles = particles.get();
    ASSERT_TRUE(create_effect_presets());
    decals = std::make_unique<DecalManager>();
    decals->init();
    Engine::decals = decals.get();
    horse = std::make_unique<Horse>();
    ASSERT_TRUE(horse->loaded());
    player_horse = horse.get();
  }
  void TearDown() override {
    player_horse = nullptr;
    horse.reset();
    Engine::decals = nullptr;
    decals.reset();
    release_effect_presets();
    Engine::particles = nullptr;
    particles.reset();
    game_context.sound = nullptr;
    sound.reset();
    game_context.clock = nullptr;
    clock.reset();
    WorldTest::TearDown();
  }

  // One frame of the game clock and the horse on it, moved and animated as
  // the ride's screens do.
  void step(PadBits held, PadBits pressed, float dt = STEP) {
    clock->step = dt;
    clock->last += dt;
    horse->update(clock->last, dt, held, pressed, arena, mode);
    horse->update(dt);
  }
  // Frames at the fixed step for the given time, the bits held throughout.
  void hold(PadBits held, float seconds, float dt = STEP) {
    for (int n = static_cast<int>(seconds / dt + 0.5f); n > 0; --n) step(held, 0, dt);
  }
  void place(float x, float y, float heading) {
    horse->set_position(Vector4(x, y, 0.0f, 0.0f));
    Quaternion q;
    q.set_euler(0.0f, 0.0f, heading);
    horse->set_orientation(q);
  }
  // Live emitters of one preset.
  static int live_emitters(std::uint32_t preset) {
    const BlockPool* pool = EFFECT_PRESET_EMITTERS[preset].emitter_pool;
    int n = 0;
    for (void* b = pool ? pool->first() : nullptr; b; b = pool->next(b)) ++n;
    return n;
  }
  int live_prints() const { return decals->descriptors ? decals->descriptors[0].live_count : 0; }

  std::unique_ptr<GameClock> clock;
  std::unique_ptr<PltSoundManager> sound;
  std::unique_ptr<ParticleManager> particles;
  std::unique_ptr<DecalManager> decals;
  std::unique_ptr<Horse> horse;
  SceneSet arena;  // open ground until a test loads a scene
  EventMode mode = MODE_PRACTICE;
};

}  // namespace ride_horse_test
