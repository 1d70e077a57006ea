#pragma once
// What the game uses of the sound manager beyond the sound interface: plain
// and looping play, the slot queries and the volume settings.

#include <cstdint>
#include <memory>

#include "engine/audio/sound.h"

class SoundPlayer : public SoundManager {
 public:
  // The slot, or -1 when it is empty; nothing starts while paused or muted.
  virtual int play(int slot, std::int32_t level) = 0;
  virtual int play_looped(int slot, std::int32_t level) = 0;
  virtual int play_looped_sfx(int slot, std::int32_t level) = 0;
  // True for an empty slot.
  virtual bool is_playing(int slot) = 0;
  // Whether the slot holds "audio\<name>.wav".
  virtual bool is_loaded_as(int slot, const char* name) = 0;
  virtual int set_master_volume(std::int32_t left, std::int32_t right) = 0;
  virtual void set_all_volumes(std::int32_t left, std::int32_t right) = 0;

  // While set, nothing starts playing.
  std::uint8_t muted = 0;
};

// The platform's sound manager, not yet initialised; null when it cannot be
// made.
std::unique_ptr<SoundPlayer> create_sound_player();
