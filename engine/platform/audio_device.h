#pragma once
// The sound output: SDL's audio device fed by a Mixer.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/platform/mixer.h"

namespace plt {

class AudioDevice {
 public:
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Opens the default output at the given format (frames per second, 1 or 2
  // channels, 8 or 16 bits); SDL converts when the hardware differs. Null,
  // with the reason in error, when there is no device.
  static std::unique_ptr<AudioDevice> open(int rate, int channels, int bits, std::string* error);
  // A device that plays nowhere: the caller drives mixer().mix() itself.
  static std::unique_ptr<AudioDevice> open_silent(int rate);

  Mixer& mixer() { return mixer_; }
  bool has_output() const { return device_ != 0; }

 private:
  explicit AudioDevice(int rate) : mixer_(rate) {}
  static void callback(void* user, std::uint8_t* stream, int length);

  Mixer mixer_;
  std::uint32_t device_ = 0;
  int channels_ = 2;
  int bits_ = 16;
  bool subsystem_ = false;
};

}  // namespace plt
