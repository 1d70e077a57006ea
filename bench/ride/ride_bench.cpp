// One simulated second of a galloping horse with its rider at 60 frames a
// second: the movement step with its hoof dust, sounds and prints, both
// figures' animation and skinning, and the particle and decal updates; no
// drawing. The time per frame is the "frame" counter.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/audio/pcgl/sound_plt.h"
#include "engine/file/file_system.h"
#include "engine/math/random.h"
#include "engine/particles/particle_manager.h"
#include "engine/platform/gpu_device.h"
#include "engine/platform/message_box.h"
#include "engine/render/decal.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/texture.h"
#include "engine/system/base/engine.h"
#include "game/game_clock.h"
#include "game/game_context.h"
#include "game/ride/hoof_effects.h"
#include "game/ride/horse.h"
#include "game/ride/particle_presets.h"
#include "game/ride/rider.h"
#include "game/ride/scene_set.h"

namespace {

constexpr int FRAMES_PER_SECOND = 60;
constexpr float STEP = 1.0f / FRAMES_PER_SECOND;

struct Ride {
  Ride() {
    std::filesystem::current_path(FW_ASSET_TREE);
    plt::force_message_box_printing(true);
    texture_load_quiet = 1;
    files = std::make_unique<PltFileSystem>();
    Engine::file_system = files.get();
    renderer = std::make_unique<PltRenderer>(std::make_unique<plt::RecordingDevice>(64, 64));
    Engine::renderer = renderer.get();
    random_seed(RANDOM_DEFAULT_SEED);
    game_context.clock = &clock;
    game_context.screen_state = SCREEN_RACE;
    sound = std::make_unique<PltSoundManager>(plt::AudioDevice::open_silent(22050));
    game_context.sound = sound.get();
    load_horse_sounds();
    particles = std::make_unique<ParticleManager>();
    particles->init();
    Engine::particles = particles.get();
    create_effect_presets();
    decals = std::make_unique<DecalManager>();
    decals->init();
    Engine::decals = decals.get();
    arena.load(&SCENE_CORRAL);
    horse = std::make_unique<Horse>();
    player_horse = horse.get();
    rider = std::make_unique<Rider>();
    player_rider = rider.get();
    rider->pose_mounted();
    horse->set_position(Vector4(-20.0f, 0.0f, 0.0f, 0.0f));
    for (int i = 0; i < 3; ++i) frame(0, PAD_UP);  // up to a gallop
  }
  ~Ride() {
    player_rider = nullptr;
    rider.reset();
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
    Engine::renderer = nullptr;
    renderer.reset();
    Engine::file_system = nullptr;
  }
  bool ready() const { return horse->loaded() && rider->loaded(); }

  // One frame as the race screen runs it, drawing left out.
  void frame(PadBits held, PadBits pressed) {
    clock.step = STEP;
    clock.last += STEP;
    horse->update(clock.last, STEP, held, pressed, arena, MODE_COMPETITION);
    arena.update();
    horse->update(STEP);
    rider->update(STEP);
    decals->update(STEP);
    particles->update(STEP);
  }

  GameClock clock;
  std::unique_ptr<PltFileSystem> files;
  std::unique_ptr<PltRenderer> renderer;
  std::unique_ptr<PltSoundManager> sound;
  std::unique_ptr<ParticleManager> particles;
  std::unique_ptr<DecalManager> decals;
  SceneSet arena;
  std::unique_ptr<Horse> horse;
  std::unique_ptr<Rider> rider;
};

void BM_GallopingSecond(benchmark::State& state) {
  if (!std::filesystem::is_directory(FW_ASSET_TREE)) {
    state.SkipWithError("no asset tree: run assetgen " FW_ASSET_TREE);
    return;
  }
  Ride ride;
  if (!ride.ready()) {
    state.SkipWithError("the horse or the rider did not load");
    return;
  }
  for (auto _ : state) {
    // A gallop round a left-hand circle (radius about 8.7), which keeps it
    // clear of the fence.
    for (int f = 0; f < FRAMES_PER_SECOND; ++f) ride.frame(PAD_LEFT, 0);
  }
  state.counters["frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * FRAMES_PER_SECOND,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["prints"] = static_cast<double>(ride.decals->live_total);
  state.counters["gait"] = static_cast<double>(ride.horse->get_gait());
}
BENCHMARK(BM_GallopingSecond)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
