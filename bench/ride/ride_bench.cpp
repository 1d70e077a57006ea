// One simulated second of a galloping horse with its rider at 60 frames a
// second: the movement step with its hoof dust, sounds and prints, both
// figures' animation and skinning, and the particle and decal updates; no
// drawing. The time per frame is the "frame" counter.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/file/file_system.h"
#include "engine/platform/gpu_device.h"
#include "engine/platform/message_box.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/texture.h"
#include "game/ride/horse.h"
#include "game/ride/rider.h"
#include "game/ride/scene_set.h"
#include "tests/game/ride/ride_engine.h"
#include "tests/support/fake_engine.h"

namespace {

constexpr int FRAMES_PER_SECOND = 60;
constexpr float STEP = 1.0f / FRAMES_PER_SECOND;

struct Ride {
  Ride() {
    std::filesystem::current_path(FW_ASSET_TREE);
    texture_load_quiet = 1;
    engine = std::make_unique<test_support::FakeEngine>();
    services = std::make_unique<RideEngine>();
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
    services.reset();
    engine.reset();
  }
  bool ready() const { return services->presets && horse->loaded() && rider->loaded(); }

  // One frame as the race screen runs it, drawing left out.
  void frame(PadBits held, PadBits pressed) {
    GameClock& clock = *services->clock;
    clock.step = STEP;
    clock.last += STEP;
    horse->update(clock.last, STEP, held, pressed, arena, MODE_COMPETITION);
    arena.update();
    horse->update(STEP);
    rider->update(STEP);
    services->decals->update(STEP);
    services->particles->update(STEP);
  }

  std::unique_ptr<test_support::FakeEngine> engine;
  std::unique_ptr<RideEngine> services;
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
  state.counters["prints"] = static_cast<double>(ride.services->decals->live_total);
  state.counters["gait"] = static_cast<double>(ride.horse->get_gait());
}
BENCHMARK(BM_GallopingSecond)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
