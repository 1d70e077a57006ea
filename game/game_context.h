#pragma once
// The game's one context record: the frame clock, the sound manager, the
// current screen and the game's heap counter.

#include <cstdint>
#include <memory>

#include "game/screen_state.h"

class GameClock;
class SoundPlayer;
class Camera;

class GameContext {
 public:
  GameContext();
  ~GameContext();
  // False, doing nothing, when already initialised. Makes heap_bytes the
  // heap's current category until shutdown.
  bool init(Camera* camera);
  void shutdown();
  // Puts the given sound manager in place and hands back the one it replaces.
  std::unique_ptr<SoundPlayer> swap_sound(std::unique_ptr<SoundPlayer> player);

  GameClock* clock = nullptr;
  std::unique_ptr<SoundPlayer> sound;
  ScreenState screen_state = SCREEN_LOADING;  // set by init
  std::int32_t heap_bytes = 0;
  std::uint32_t reserved = 0;
  std::uint8_t initialised = 0;
  std::uint8_t replay_mode = 0;
  Camera* saved_camera = nullptr;
};

extern GameContext game_context;

// The levels of the settings' default volumes (0.5 each), set at start.
extern const std::int32_t default_effects_level;
extern const std::int32_t default_music_level;
