#pragma once
// The horse's tests: the world fixture, the ride's services (a game clock
// the tests step, sounds, particles with the game's presets, decals), the
// horse, and arenas loaded from the tree.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/memory/block_pool.h"
#include "game/ride/horse.h"
#include "game/ride/scene_set.h"
#include "game/settings_values.h"
#include "tests/game/ride/ride_engine.h"
#include "tests/game/ride/world_fixture.h"

namespace ride_horse_test {

inline constexpr float STEP = 1.0f / 60.0f;

class HorseTest : public ride_world_test::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    settings = Settings{};
    services = std::make_unique<RideEngine>();
    ASSERT_TRUE(services->presets);
    clock = services->clock.get();
    sound = services->sound;
    decals = services->decals.get();
    horse = std::make_unique<Horse>();
    ASSERT_TRUE(horse->loaded());
    player_horse = horse.get();
  }
  void TearDown() override {
    player_horse = nullptr;
    horse.reset();
    services.reset();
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
  // The recorder as the race screen drives it: the pad's held bits, the
  // event, the clock.
  void start_recording(float start_time) {
    horse->start_recording(start_time, Engine::input ? Engine::input->pad_bits(0) : 0, event);
  }
  void stop_recording(float stop_time) { horse->stop_recording(stop_time, clock); }
  int live_prints() const { return decals->descriptors ? decals->descriptors[0].live_count : 0; }

  std::unique_ptr<RideEngine> services;
  GameClock* clock = nullptr;
  PltSoundManager* sound = nullptr;
  DecalManager* decals = nullptr;
  std::unique_ptr<Horse> horse;
  SceneSet arena;  // open ground until a test loads a scene
  EventMode mode = MODE_PRACTICE;
  std::uint32_t event = 0;
  ReplayRivals field;  // the rival field a replay carries
};

}  // namespace ride_horse_test
