// From the process's start to its first presented frame and to the main
// menu, with the default asset tree at 1024 x 768 under Xvfb, and the peak
// resident memory at the menu. The logos are skipped with a held key as a
// player in a hurry would. Reported as counters, not judged.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/play/driver/player.h"
#include "tests/play/driver/screens.h"

namespace fs = std::filesystem;
using namespace play;

namespace {

// The first frame is any picture on the screen: the X server's root is black.
bool anything_drawn(const Image& image) {
  for (int y = 0; y < image.height; y += 16)
    for (int x = 0; x < image.width; x += 16) {
      Rgb c = image.at(x, y);
      if (c.r + c.g + c.b > 30) return true;
    }
  return false;
}

void BM_Startup(benchmark::State& state) {
  std::string error;
  Xvfb xvfb;
  XSession x;
  if (!xvfb.start(1024, 768, &error) || !x.open(xvfb.display(), &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  x.move(1023, 767);
  fs::path folder =
      make_run_folder(FW_ASSET_TREE, fs::temp_directory_path() / "hoofbeat_bench", "1024X768", &error);
  if (folder.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  const char* other = std::getenv("FW_STARTUP_EXE");
  const std::string exe = other && *other ? other : FW_HOOFBEAT_EXE;
  double first_sum = 0, menu_sum = 0, rss_max = 0;
  int runs = 0;
  for (auto _ : state) {
    GameProcess game;
    if (!game.start(exe, folder, xvfb.display())) {
      state.SkipWithError("cannot start the game");
      break;
    }
    Clock::time_point first{}, menu{};
    bool ok = wait_until(
        [&] {
          if (anything_drawn(x.grab())) first = Clock::now();
          return first != Clock::time_point{};
        },
        Seconds(60), std::chrono::milliseconds(2));
    x.key("space", true);
    ok = ok && wait_until(
                   [&] {
                     if (looks_like(x.grab(), screens::MAIN_MENU)) menu = Clock::now();
                     return menu != Clock::time_point{};
                   },
                   Seconds(60), std::chrono::milliseconds(2));
    x.key("space", false);
    const long rss = game.peak_rss_kib();
    game.kill_now();
    if (!ok) {
      state.SkipWithError("no first frame or main menu");
      break;
    }
    const double to_menu = Seconds(menu - game.started()).count();
    state.SetIterationTime(to_menu);
    first_sum += Seconds(first - game.started()).count();
    menu_sum += to_menu;
    rss_max = std::max(rss_max, static_cast<double>(rss) / 1024.0);
    ++runs;
  }
  if (runs) {
    state.counters["first_frame_s"] = first_sum / runs;
    state.counters["main_menu_s"] = menu_sum / runs;
    state.counters["peak_rss_MiB"] = rss_max;
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}

BENCHMARK(BM_Startup)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
