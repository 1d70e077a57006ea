#pragma once
// The sound manager over the platform's mixer and audio device.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/sound_player.h"
#include "engine/platform/audio_device.h"
#include "engine/platform/mixer.h"

// One loaded WAV file: its path as given and its buffer.
struct PltSound {
  std::string path;
  std::unique_ptr<plt::SoundBuffer> buffer;
};

class PltSoundManager final : public SoundPlayer {
 public:
  PltSoundManager();
  // Uses the given device instead of opening one (init then opens nothing).
  explicit PltSoundManager(std::unique_ptr<plt::AudioDevice> device);
  ~PltSoundManager() override;

  void init(plt::Window* window) override;
  void init_device() override;
  void pause_all() override;
  void resume_all() override;
  void stop(int slot) override;
  void load_if_changed(const char* name, int slot, int unused = 0) override;
  void load(const char* name, int slot) override;
  int set_volume(int slot, std::int32_t left, std::int32_t right) override;
  void duck_music(int on) override;
  void reserved_c() override {}
  void changeSPU(int slot, std::int32_t value, int kind) override;
  void stop_sound(int slot, int flag) override;
  std::int32_t GetSFXVol(int slot, std::int16_t which) override;

  int play(int slot, std::int32_t level) override;
  int play_looped(int slot, std::int32_t level) override;
  int play_looped_sfx(int slot, std::int32_t level) override;
  int play_at_full_volume(int slot);
  bool is_playing(int slot) override;
  bool is_loaded_as(int slot, const char* name) override;
  int set_master_volume(std::int32_t left, std::int32_t right) override;
  void set_all_volumes(std::int32_t left, std::int32_t right) override;

  // A silent secondary buffer for streaming: 10 seconds of 22050 Hz 16-bit
  // stereo (882000 bytes). False, with *out null, when it cannot be made.
  bool create_streaming_buffer(plt::SoundBuffer** out);
  void delete_streaming_sound();
  plt::SoundBuffer* streaming_sound() { return streaming_.get(); }

  // The slot's buffer (null for an empty slot or a number outside 0..69).
  plt::SoundBuffer* buffer(int slot);
  const SoundSlotRecord* record(int slot) const;
  bool is_paused() const { return paused != 0; }
  plt::AudioDevice* device() { return device_.get(); }

 private:
  int start(int slot, std::int32_t level, bool looping);
  PltSound* sound(int slot);

  SoundSlotRecord slots_[MAXSTREAMS];
  std::uint8_t paused = 0;
  plt::Window* window_ = nullptr;
  std::unique_ptr<plt::AudioDevice> device_;
  std::unique_ptr<PltSound> sounds_[MAXSTREAMS];
  std::unique_ptr<plt::SoundBuffer> streaming_;
  char names_[MAXSTREAMS][16] = {};
  bool device_given_ = false;
};

// The level and pan that a pair of left and right levels give: the mean
// truncated toward zero, silence below -4950, at most 0; pan 0 for equal levels, else
// the difference toward the louder side.
std::int32_t mean_level(std::int32_t left, std::int32_t right);
std::int32_t level_pan(std::int32_t left, std::int32_t right);
