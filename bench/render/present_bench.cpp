// Presenting a 1024x768 back buffer into the desktop-size window on the GL
// device (run under Xvfb at 1600x1200): with the identity gamma ramp and with
// a ramp set, through GL and (on a software rasteriser) on the CPU. The time
// is the process's CPU, Mesa's threads included.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/frame_scale.h"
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

// The CPU present's pixel work alone, no display: the 1024x768 frame scaled
// to 1600x1200, with the identity ramp (no tables) or through a ramp's
// tables, at the widest vector width or SSE2's.
void BM_ScaleFrame(benchmark::State& state) {
  const bool ramp = state.range(0) != 0;
  const auto width = state.range(1) ? plt::ScaleWidth::sse2 : plt::ScaleWidth::widest;
  std::vector<uint8_t> frame(1024 * 768 * 4), window(1600 * 1200 * 4);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
  plt::ChannelTables tables{};
  for (size_t c = 0; c < 3; ++c)
    for (size_t i = 0; i < 256; ++i)
      tables[c][i] = static_cast<uint8_t>(std::lround(255.0 * std::pow(static_cast<double>(i) / 255.0, 1.0 / 1.4)));
  for (auto _ : state) {
    plt::scale_frame(frame.data(), 1024, 768, window.data(), 1600, 1200, 1600 * 4, ramp ? &tables : nullptr, width);
    benchmark::DoNotOptimize(window.data());
  }
  state.SetLabel(std::string(ramp ? "ramp" : "identity") + (state.range(1) ? " sse2" : " widest"));
}
BENCHMARK(BM_ScaleFrame)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
