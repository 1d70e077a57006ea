/*
 * Plays a Mixer through SDL. open() settles the sample format, starts SDL's audio subsystem, opens
 * a device and unpauses it; from then on SDL calls callback(), which pulls stereo float frames
 * from the mixer and converts them to the device's channels and sample size. open_silent() makes
 * no SDL call, so nothing pulls from its mixer.
 */
#include "engine/platform/audio_device.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace plt {

std::unique_ptr<AudioDevice> AudioDevice::open(int rate, int channels, int bits, std::string* error) {
  std::unique_ptr<AudioDevice> dev(new AudioDevice(rate));
  dev->channels_ = channels == 1 ? 1 : 2;
  dev->bits_ = bits == 8 ? 8 : 16;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  dev->subsystem_ = true;
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = dev->bits_ == 8 ? AUDIO_U8 : AUDIO_S16SYS;
  want.channels = Uint8(dev->channels_);
  want.samples = 1024;
  want.callback = &AudioDevice::callback;
  // SDL keeps this raw pointer, so the object must stay at one address until the device is closed;
  // returning the unique_ptr doesn't move it.
  want.userdata = dev.get();
  SDL_AudioSpec have{};
  dev->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (dev->device_ == 0) {
    if (error) *error = SDL_GetError();
    return nullptr;  // the destructor quits the subsystem
  }
  // SDL opens devices paused, so callbacks start only here, once the fields they read are set.
  SDL_PauseAudioDevice(dev->device_, 0);
  return dev;
}

std::unique_ptr<AudioDevice> AudioDevice::open_silent(int rate) {
  return std::unique_ptr<AudioDevice>(new AudioDevice(rate));
}

AudioDevice::~AudioDevice() {
  // Closing ends the callbacks before mixer_ is destroyed.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::callback(void* user, std::uint8_t* stream, int length) {
  auto* dev = static_cast<AudioDevice*>(user);
  const int bytes_per_sample = dev->bits_ / 8;
  const std::size_t frames = std::size_t(length) / std::size_t(bytes_per_sample * dev->channels_);
  static thread_local std::vector<float> mix;
  mix.resize(frames * 2);
  dev->mixer_.mix(mix.data(), frames);
  for (std::size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < dev->channels_; ++c) {
      float v = dev->channels_ == 1 ? 0.5f * (mix[2 * i] + mix[2 * i + 1]) : mix[2 * i + c];
      v = std::clamp(v, -1.0f, 1.0f);
      std::size_t at = i * std::size_t(dev->channels_) + std::size_t(c);
      if (dev->bits_ == 8) {
        // Unsigned silence is 128: -1.0 gives 1, 0 gives 128, 1.0 gives 255.
        stream[at] = std::uint8_t(std::lround(v * 127.0f) + 128);
      } else {
        Sint16 s = Sint16(std::lround(v * 32767.0f));
        SDL_memcpy(stream + at * 2, &s, 2);
      }
    }
  }
}

}  // namespace plt
