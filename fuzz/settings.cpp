// The settings reader on damaged copies of a "config.prf" the game writes,
// and on raw bytes; whatever it reads is a usable setting and a ramp.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "game/season/settings.h"

namespace {

bool usable(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> valid = [] {
    std::vector<std::uint8_t> b(SETTINGS_SIZE);
    encode_settings(Settings{0.3f, 0.8f, 0.6f, 1}, b.data());
    return b;
  }();
  const std::vector<std::uint8_t> bytes = fuzz_file_bytes(data, size, valid);
  Settings s;
  const auto length = static_cast<std::uint32_t>(bytes.size() < SETTINGS_SIZE ? bytes.size() : SETTINGS_SIZE);
  decode_settings(bytes.data(), length, s);
  if (!usable(s.music_volume) || !usable(s.effects_volume) || !usable(s.gamma) || s.extra_coats_unlocked > 1)
    __builtin_trap();
  std::uint16_t ramp[3][GAMMA_RAMP_SIZE];
  compute_gamma_ramp(s.gamma, ramp);
  for (std::uint32_t i = 1; i < GAMMA_RAMP_SIZE; ++i)
    if (ramp[0][i] < ramp[0][i - 1]) __builtin_trap();
  return 0;
}
