// Decoding DDS pictures and laying out text over the recording device.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/platform/dds.h"
#include "engine/platform/gpu_device.h"
#include "engine/render/bitmap_font.h"

namespace {

// Builds a minimal DXT1 file in memory: a 128-byte header, then half a byte per pixel, since each
// 4x4 block takes 8 bytes. A side of 256 gives 128 + 32768 = 32896 bytes.
std::vector<uint8_t> dxt1_file(uint32_t side) {
  std::vector<uint8_t> f(128 + side * side / 2, 0);
  const uint32_t h[] = {124, 0x1007, side, side};
  f[0] = 'D';
  f[1] = 'D';
  f[2] = 'S';
  f[3] = ' ';
  // Header fields are stored low byte first whatever the host's byte order: a side of 1024 becomes
  // 00 04 00 00.
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) f[4 + i * 4 + b] = static_cast<uint8_t>(h[i] >> (8 * b));
  f[76] = 32;
  f[80] = 4;
  f[84] = 'D';
  f[85] = 'X';
  f[86] = 'T';
  f[87] = '1';
  for (size_t i = 128; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i * 31);
  return f;
}

void BM_DecodeDxt1(benchmark::State& state) {
  auto file = dxt1_file(static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) {
    plt::DdsImage img;
    benchmark::DoNotOptimize(plt::decode_dds(file.data(), file.size(), img));
  }
  // Throughput counts the compressed file with its header, not the decoded pixels.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_DecodeDxt1)->Arg(256)->Arg(1024);

void BM_DrawTextScaled(benchmark::State& state) {
  plt::RecordingDevice device(800, 600);
  BitmapFont font("DejaVu Sans", 24, 0);
  // Both steps return 0 on success, and the second runs only if the first succeeded.
  if (font.init_device_objects(&device) != 0 || font.restore_device_objects() != 0) {
    state.SkipWithError("no font");
    return;
  }
  for (auto _ : state) {
    // Emptied each pass so recorded draws don't pile up.
    device.draws.clear();
    font.draw_text_shadowed(0, 0, 0, 0.05f, 0.05f, 0xFFFFFFFF, "Local Barrel Racing Championship 12.34",
                            FONT_CENTERED_X, 0.005f, 0.005f);
  }
}
BENCHMARK(BM_DrawTextScaled);

}  // namespace

BENCHMARK_MAIN();
