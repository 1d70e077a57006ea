#pragma once
// A small float mixer in place of a sound card's static buffers: each buffer
// plays its sound once or looping at a volume and pan in hundredths of a
// decibel (0 full, -10000 silent; pan -10000 left .. 10000 right).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/platform/wav_reader.h"

namespace plt {

inline constexpr std::int32_t VOLUME_MAX = 0;
inline constexpr std::int32_t VOLUME_MIN = -10000;
inline constexpr std::int32_t PAN_LEFT = -10000;
inline constexpr std::int32_t PAN_RIGHT = 10000;

// The amplitude factor of a level in hundredths of a decibel (0 at -10000).
float level_gain(std::int32_t level);

class Mixer;

class SoundBuffer {
 public:
  ~SoundBuffer();
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  // Starts playing from the current position; a playing buffer keeps its
  // position and takes the new looping flag.
  void play(bool looping);
  // Stops and goes back to the start.
  void stop();
  bool is_playing() const;
  bool is_looping() const;
  // False (and no change) outside -10000..0.
  bool set_volume(std::int32_t level);
  std::int32_t volume() const;
  // False (and no change) outside -10000..10000.
  bool set_pan(std::int32_t pan);
  std::int32_t pan() const;
  double position() const;  // in source frames
  void set_position(double frame);
  const PcmSound& sound() const { return *sound_; }

 private:
  friend class Mixer;
  SoundBuffer(Mixer& mixer, std::shared_ptr<const PcmSound> sound);

  Mixer& mixer_;
  std::shared_ptr<const PcmSound> sound_;
  double position_ = 0.0;
  bool playing_ = false;
  bool looping_ = false;
  std::int32_t volume_ = 0;
  std::int32_t pan_ = 0;
};

class Mixer {
 public:
  explicit Mixer(int rate);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  int rate() const { return rate_; }
  // A buffer for a sound with at least one frame; null otherwise.
  std::unique_ptr<SoundBuffer> create_buffer(std::shared_ptr<const PcmSound> sound);
  // Writes frames of interleaved stereo, the sum of every playing buffer,
  // clamped to -1..1. A one-shot buffer that reaches its end stops and goes
  // back to the start.
  void mix(float* out, std::size_t frames);

 private:
  friend class SoundBuffer;
  int rate_;
  mutable std::mutex lock_;
  std::vector<SoundBuffer*> buffers_;
};

}  // namespace plt
