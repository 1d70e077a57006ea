// The WAV reader on arbitrary bytes; a sound it accepts is also mixed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/platform/mixer.h"
#include "engine/platform/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto sound = std::make_shared<plt::PcmSound>();
  if (!plt::parse_wav(data, size, *sound)) return 0;
  if (sound->samples.size() != sound->frames() * std::size_t(sound->channels)) __builtin_trap();
  plt::Mixer mixer(44100);
  auto buffer = mixer.create_buffer(sound);
  if (!buffer) __builtin_trap();
  buffer->play(true);
  std::vector<float> out(2 * 256);
  mixer.mix(out.data(), 256);
  return 0;
}
