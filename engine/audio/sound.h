#pragma once
// The sound interface: numbered slots of WAV sounds, levels and pans in
// hundredths of a decibel (0 full volume, -10000 silence).

#include <cstdint>

namespace plt {
struct Window;
}

inline constexpr int MAXSTREAMS = 70;
inline constexpr std::int32_t MUSIC_DUCK_VOLUME = -5000;

// The level of a volume v (0 silent .. 1 full): 5000 x (v^(1/8) - 1), the
// eighth root as three square roots, truncated toward zero.
std::int32_t volume_to_level(float volume);

struct SoundSlotRecord {
  std::int32_t state = -1;  // -1 free, 1 paused by pause_all
  std::int32_t value1 = 0;  // the volume saved while paused
  std::int32_t value2 = 0;
  std::int16_t value3 = 0;  // 0..360
  std::int32_t value4 = 0;
  std::int32_t value5 = 0;
  std::int32_t value6 = 0;
};

class SoundManager {
 public:
  virtual ~SoundManager() = default;
  virtual void init(plt::Window*) {}
  virtual void init_device() {}
  virtual void pause_all() {}
  virtual void resume_all() {}
  virtual void stop(int) {}
  virtual int reserved_a(int) { return 0; }
  virtual int reserved_b(int) { return 0; }
  virtual void load_if_changed(const char*, int, int = 0) {}
  virtual void load(const char*, int) {}
  virtual int set_volume(int, std::int32_t, std::int32_t) { return 0; }
  virtual void duck_music(int) {}
  virtual void reserved_c() {}
  virtual void changeSPU(int, std::int32_t, int) {}
  virtual void stop_sound(int, int) {}
  virtual std::int32_t GetSFXVol(int, std::int16_t) { return 0; }
};
