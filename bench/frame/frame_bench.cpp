// Frames of a competition run at 1024 x 768 on the GL device, the horse
// galloping through the corral with its rider, barrels, arrows, dust, prints,
// HUD and the rivals' table. BM_Frame is the whole frame (the game's frame
// function and the present, on a fixed 1/60 s clock), with the CPU time of
// the whole process a frame (the driver's rasterising threads too);
// BM_Logic and BM_Animation run the same ride's movement, gate and barrel
// tests, and its animation and effects updates, alone; drawing is what
// remains of the frame. BM_Passes draws the ride's frame again pass by
// pass, each waited for on its own, and reports the milliseconds of each
// (with LP_NUM_THREADS=1 they add up to the rasteriser's work).
// BM_RepeatedRuns starts the event again and again and reports the peak
// resident memory after the first and the last run. Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1600x1200x24" ./bench_frame
// FW_FRAME_CAPTURE=folder writes frames of a run as pictures first, to
// compare two builds' pictures pixel by pixel.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/pcgl/sound_plt.h"
#include "engine/file/file_system.h"
#include "engine/memory/block_pool.h"
#include "engine/memory/mem_heap.h"
#include "engine/particles/particle_manager.h"
#include "engine/platform/audio_device.h"
#include "engine/platform/clock.h"
#include "engine/platform/gpu_gl.h"
#include "engine/platform/message_box.h"
#include "engine/platform/window.h"
#include "engine/render/decal.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/texture.h"
#include "engine/system/base/engine.h"
#include "game/game.h"
#include "game/game_context.h"
#include "game/interface/menus.h"
#include "game/ride/barrels.h"
#include "game/ride/course_arrows.h"
#include "game/ride/game_cameras.h"
#include "game/ride/horse.h"
#include "game/ride/particle_presets.h"
#include "game/ride/rider.h"
#include "game/ride/scene_set.h"
#include "game/screens/loader.h"
#include "game/screens/race.h"
#include "game/season/rivals.h"
#include "game/season/season_record.h"
#include "tests/support/fake_engine.h"
#include "tests/support/scripted_input.h"

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
constexpr std::int64_t FRAME_MS = 16;
// Frames of one run before the event starts again (the horse nears the fence).
constexpr int RUN_FRAMES = 180;

struct FakeTime {
  static inline std::int64_t ms = 1000;
  static bool frequency(std::int64_t* out) {
    *out = 1000;
    return true;
  }
  static std::int64_t counter() { return ms; }
  static std::uint32_t ticks() { return static_cast<std::uint32_t>(ms); }
};
const plt::ClockSource fake_clock{FakeTime::frequency, FakeTime::counter, FakeTime::ticks};

void ignore(plt::Window*, const plt::Message&) {}

// The CPU time of the whole process (every thread of the GL driver too), ms.
double process_cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
          static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3);
}

double peak_rss_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The game on a GL window, loaded, a season begun.
struct RaceGame {
  bool start(std::string* why) {
    std::filesystem::current_path(FW_ASSET_TREE);
    plt::force_message_box_printing(true);
    texture_load_quiet = 1;
    heap_create_if_absent();
    plt::set_clock_source(&fake_clock);
    if (!plt::init_video()) return *why = "no display", false;
    window = plt::create_window("frame", WIDTH, HEIGHT, ignore);
    if (!window) return *why = "no window", false;
    std::unique_ptr<plt::Device> device = plt::create_gl_device(window, WIDTH, HEIGHT, why);
    if (!device) return false;
    plt::show_window(window);
    engine = std::make_unique<test_support::FakeEngine>(std::move(device));
    input.step_on_poll = true;
    Engine::input = &input;
    EngineConfig::has_focus = 1;
    EngineConfig::client_width = WIDTH;
    EngineConfig::client_height = HEIGHT;
    particles = std::make_unique<ParticleManager>();
    Engine::particles = particles.get();
    decals = std::make_unique<DecalManager>();
    Engine::decals = decals.get();
    game_init();
    game_context.sound = std::make_unique<PltSoundManager>(plt::AudioDevice::open_silent(22050));
    while (!load_step()) {
    }
    reset_save_data();
    new_game("Emily", "Rainbow");
    started = true;
    return true;
  }
  void stop() {
    if (started) game_shutdown();
    Engine::particles = nullptr;
    particles.reset();
    for (ParticleEmitterDescriptor& d : EFFECT_PRESET_EMITTERS) {
      delete d.emitter_pool;
      d.emitter_pool = nullptr;
    }
    Engine::decals = nullptr;
    decals.reset();
    Engine::input = nullptr;
    engine.reset();
    if (window) plt::destroy_window(window);
    plt::shutdown_video();
    plt::set_clock_source(nullptr);
  }

  // A competition at event 1 with the guide arrows shown.
  void start_event() {
    save_data.current_event = 1;
    set_event_mode(1, MODE_COMPETITION);
    arrows_shown_by_mode[MODE_COMPETITION] = 1;
    game_context.screen_state = SCREEN_EVENT_START;
    frame(0);
    frames = 0;
  }
  // Galloping, now and then steering.
  PadBits keys() const { return PAD_UP | ((frames / 30) % 3 == 1 ? PAD_LEFT : 0); }
  // The rivals' table stays up over the ride.
  void frame(PadBits held) {
    intro_dismissed = 0;
    input.stage(test_support::InputFrame().pad(held));
    FakeTime::ms += FRAME_MS;
    clear_depth_buffer();
    update_game_frame();
    engine->renderer->device->present();
    ++frames;
  }
  void next_frame() {
    if (frames >= RUN_FRAMES || game_context.screen_state != SCREEN_RACE) start_event();
    frame(keys());
  }

  plt::Window* window = nullptr;
  test_support::ScriptedInput input{WIDTH, HEIGHT};
  std::unique_ptr<test_support::FakeEngine> engine;
  std::unique_ptr<ParticleManager> particles;
  std::unique_ptr<DecalManager> decals;
  bool started = false;
  int frames = 0;
};

RaceGame* game = nullptr;
std::string start_error;

bool ready(benchmark::State& state) {
  if (game) return true;
  state.SkipWithError(("no game: " + start_error).c_str());
  return false;
}

void BM_Frame(benchmark::State& state) {
  if (!ready(state)) return;
  game->start_event();
  const double cpu_before = process_cpu_ms();
  for (auto _ : state) game->next_frame();
  state.counters["process_cpu_ms"] =
      (process_cpu_ms() - cpu_before) / static_cast<double>(state.iterations());
  state.counters["peak_rss_MiB"] = peak_rss_mib();
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(600);

// The ride's logic of a frame: the horse's movement under the keys, the gate
// and finish tests and the barrels' knocks and slides.
void BM_Logic(benchmark::State& state) {
  if (!ready(state)) return;
  game->start_event();
  const float dt = static_cast<float>(FRAME_MS) / 1000.0f;
  float now = 1.0f;
  int n = 0;
  for (auto _ : state) {
    if (++n % RUN_FRAMES == 0) {
      state.PauseTiming();
      game->start_event();
      state.ResumeTiming();
    }
    now += dt;
    const Vector4 before = player_horse->get_position();
    player_horse->update(now, dt, PAD_UP | ((n / 30) % 3 == 1 ? PAD_LEFT : 0), 0, *arena_scene, current_mode);
    const Vector4 after = player_horse->get_position();
    benchmark::DoNotOptimize(arena_scene->crossed_gate(before, after, current_gate, current_course));
    benchmark::DoNotOptimize(arena_scene->crossed_finish(before, after, current_course));
    barrel_set->update(dt);
    benchmark::DoNotOptimize(barrel_set->collide_horse(*player_horse));
    update_race_camera(dt);
  }
}
BENCHMARK(BM_Logic)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1200);

// The animation and effects of a frame: both figures' animation and skinning,
// the particles and the hoof prints.
void BM_Animation(benchmark::State& state) {
  if (!ready(state)) return;
  game->start_event();
  for (int i = 0; i < 60; ++i) game->next_frame();
  const float dt = static_cast<float>(FRAME_MS) / 1000.0f;
  for (auto _ : state) {
    player_horse->AnimatedActor::update(dt);
    player_rider->update(dt);
    Engine::particles->update(dt);
    Engine::decals->update(dt);
  }
}
BENCHMARK(BM_Animation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1200);

// The passes of the ride's frame in the game's order, each drawn after the
// last one's pixels are done and timed until its own are: after a whole
// frame of the game, the same picture is drawn again piece by piece.
void BM_Passes(benchmark::State& state) {
  if (!ready(state)) return;
  using Clock = std::chrono::steady_clock;
  plt::Device& d = *game->engine->renderer->device;
  // A pixel read waits for every draw before it.
  auto finish = [&d] { benchmark::DoNotOptimize(d.read_back_buffer(0, 0, 1, 1)); };
  struct Pass {
    const char* name;
    void (*draw)();
    double ms = 0.0;
  } passes[] = {
      {"clear", [] { clear_depth_buffer(); }},
      {"arena", [] { arena_scene->draw(); }},
      {"horse", [] { player_horse->draw(); }},
      {"rider", [] { player_rider->draw(); }},
      {"barrels", [] { barrel_set->draw(); }},
      {"arrows", [] { course_arrows->draw(frame_now); }},
      {"decals", [] { Engine::decals->render(); }},
      {"particles", [] { Engine::particles->render(); }},
      {"hud",
       [] {
         draw_race_hud_texts();
         if (back_button_menu) back_button_menu->draw();
       }},
      {"panel",
       [] {
         if (leader_small_panel) leader_small_panel->draw();
       }},
      {"panel_text", [] { draw_top_times(EVENT_NAMES[running_event < EVENT_COUNT ? running_event : 0]); }},
      {"present", [] { plt_renderer()->device->present(); }},
  };
  game->start_event();
  for (int i = 0; i < 30; ++i) game->next_frame();
  for (auto _ : state) {
    game->next_frame();
    finish();
    for (Pass& p : passes) {
      const Clock::time_point t0 = Clock::now();
      p.draw();
      finish();
      p.ms += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
  }
  const double n = static_cast<double>(state.iterations());
  for (const Pass& p : passes) state.counters[std::string(p.name) + "_ms"] = p.ms / n;
}
BENCHMARK(BM_Passes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(150);

// Six runs from the event start: the peak resident memory after the first
// and after the last.
void BM_RepeatedRuns(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    double first = 0.0;
    for (int run = 0; run < 6; ++run) {
      game->start_event();
      for (int i = 0; i < RUN_FRAMES; ++i) game->frame(game->keys());
      if (run == 0) first = peak_rss_mib();
    }
    state.counters["rss_first_MiB"] = first;
    state.counters["rss_last_MiB"] = peak_rss_mib();
  }
}
BENCHMARK(BM_RepeatedRuns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

// With FW_FRAME_CAPTURE naming a folder, frames 30, 90 and 150 of a run
// are written there as PPM pictures before the benchmarks, so that two
// builds' pictures can be compared pixel by pixel.
void capture_frames(RaceGame& g, const char* folder) {
  g.start_event();
  for (int i = 1; i <= 150; ++i) {
    g.frame(g.keys());
    if (i % 60 != 30) continue;
    const std::vector<uint8_t> rgba = g.engine->renderer->device->read_back_buffer(0, 0, WIDTH, HEIGHT);
    const std::string path = std::string(folder) + "/frame" + std::to_string(i) + ".ppm";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) continue;
    std::fprintf(f, "P6\n%d %d\n255\n", WIDTH, HEIGHT);
    for (size_t p = 0; p < rgba.size(); p += 4) std::fwrite(&rgba[p], 1, 3, f);
    std::fclose(f);
  }
}

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RaceGame g;
  if (g.start(&start_error)) game = &g;
  if (const char* folder = std::getenv("FW_FRAME_CAPTURE"); folder && game) capture_frames(g, folder);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  game = nullptr;
  g.stop();
  return 0;
}
