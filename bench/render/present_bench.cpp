// Presenting a 1024x768 back buffer into the desktop-size window on the GL
// device (run under Xvfb at 1600x1200): with the identity gamma ramp and with
// a ramp set, through GL and (on a software rasteriser) on the CPU. The time
// is the process's CPU, Mesa's threads included.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/platform/gpu_device.h"
#include "engine/platform/gpu_gl.h"
#include "engine/platform/window.h"

namespace {

void ignore(plt::Window*, const plt::Message&) {}

void BM_PresentGl(benchmark::State& state) {
  const bool ramp = state.range(0) != 0;
  const bool cpu = state.range(1) != 0;
  // One video start for every run: a start can fall back from X11 to an
  // offscreen driver now and then, which would measure something else.
  static const bool video = plt::init_video();
  if (!video) {
    state.SkipWithError("no display");
    return;
  }
  plt::Window* window = plt::create_window("present", 1024, 768, ignore);
  std::string error;
  std::unique_ptr<plt::Device> device = window ? plt::create_gl_device(window, 1024, 768, &error) : nullptr;
  if (!device) {
    state.SkipWithError(("no GL device: " + error).c_str());
    if (window) plt::destroy_window(window);
    return;
  }
  plt::show_window(window);
  plt::gl_allow_cpu_present(*device, cpu);
  if (ramp) {
    uint16_t curve[256];
    for (int i = 0; i < 256; ++i)
      curve[i] = static_cast<uint16_t>(std::lround(65535.0 * std::pow(i / 255.0, 1.0 / 1.4)));
    device->set_gamma_ramp(curve, curve, curve);
  }
  int ww = 0, wh = 0;
  plt::gl_window_size(*device, &ww, &wh);
  device->present();
  if (cpu && !plt::gl_last_present_on_cpu(*device)) {
    state.SkipWithError("no present on the CPU here");
    device.reset();
    plt::destroy_window(window);
    return;
  }
  state.SetLabel(std::to_string(ww) + "x" + std::to_string(wh) + (ramp ? " ramp" : " identity") +
                 (cpu ? " cpu" : " gl"));
  for (auto _ : state) benchmark::DoNotOptimize(device->present());
  device.reset();
  plt::destroy_window(window);
}
BENCHMARK(BM_PresentGl)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
